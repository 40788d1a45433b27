#include "support/team_forms.h"
#include "lib/resemblance/distances.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lib/core/dim.h"
#include "support/matrix_fixture.h"

using matrix_test::Filled;
using matrix_test::MatrixOf;

namespace {

constexpr double kNA = matrix_test::kMiss;

TEST(Euclidean, ThreeFourFiveFullAndSymmetric) {
  auto A = MatrixOf(3, 2, {0, 0, 3, 4, 6, 8});
  auto D = Filled(3, 3, 7.0);
  EucliDist(3, 2, A, D);
  EXPECT_EQ(D[0][1], 5.0);
  EXPECT_EQ(D[0][2], 10.0);
  EXPECT_EQ(D[1][2], 5.0);
  EXPECT_EQ(D[2][0], 10.0);
  EXPECT_EQ(D[1][1], 0.0);
  EucliDistMV(3, 2, A, D);
  EXPECT_EQ(D[2][1], 5.0);
}

TEST(Euclidean, MissingValuesSkipped) {
  auto A = MatrixOf(3, 2, {0, kNA, 3, 4, kNA, kNA});
  auto D = Filled(3, 3, 7.0);
  EucliDistMV(3, 2, A, D);
  EXPECT_EQ(D[0][1], 3.0);
  EXPECT_EQ(D[1][0], 3.0);
  EXPECT_EQ(D[0][2], 0.0);  // nothing in common
  EXPECT_EQ(D[1][2], 0.0);
}

TEST(Euclidean, SelectedVariablesUpperTriangleOnly) {
  auto A = MatrixOf(2, 3, {0, 0, 100, 3, 4, kNA});
  auto D = Filled(2, 2, 7.0);
  int sel[] = {1, 1, 1};
  EucliDistMVSelect(2, 3, A, D, sel);
  EXPECT_EQ(D[0][1], 5.0);
  EXPECT_EQ(D[0][0], 0.0);
  EXPECT_EQ(D[1][0], 7.0);
  int none[] = {0, 0, 0};
  EucliDistMVSelect(2, 3, A, D, none);
  EXPECT_EQ(D[0][1], 0.0);
  EXPECT_EQ(D[1][0], 7.0);
  int second[] = {0, 2, 0};  // any non-zero entry selects
  EucliDistMVSelect(2, 3, A, D, second);
  EXPECT_EQ(D[0][1], 4.0);
}

// Every thread count gives the same bytes, also with fewer rows than threads.
TEST(Euclidean, ParallelResultIndependentOfThreadCount) {
  const int sizes[] = {1, 2, 3, 5, 17, 40};
  const int threads[] = {1, 2, 3, 16};
  for (int n : sizes) {
    const int p = 7;
    Dim2<double> A(n, p);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < p; ++k)
        A[i][k] = ((i * 37 + k * 11) % 13 == 0) ? kNA : std::sin(0.7 * i + 1.3 * k) * 10;
    int sel[p] = {1, 0, 1, 1, 0, 1, 1};
    Dim2<double> ref(n, n), refMV(n, n), refSel(n, n);
    int saved = omp_get_max_threads();
    TeamsOnSmallData teams;
    for (int t : threads) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " threads=" << t);
      omp_set_num_threads(t);
      auto D = Filled(n, n, 7.0), DMV = Filled(n, n, 7.0), DSel = Filled(n, n, 7.0);
      EucliDist(n, p, A, D);
      EucliDistMV(n, p, A, DMV);
      EucliDistMVSelect(n, p, A, DSel, sel);
      if (t == 1) {
        for (int i = 0; i < n; ++i) {
          std::memcpy(ref[i], D[i], sizeof(double) * n);
          std::memcpy(refMV[i], DMV[i], sizeof(double) * n);
          std::memcpy(refSel[i], DSel[i], sizeof(double) * n);
        }
        continue;
      }
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(std::memcmp(ref[i], D[i], sizeof(double) * n), 0);
        EXPECT_EQ(std::memcmp(refMV[i], DMV[i], sizeof(double) * n), 0);
        EXPECT_EQ(std::memcmp(refSel[i], DSel[i], sizeof(double) * n), 0);
      }
    }
    omp_set_num_threads(saved);
    // Independent check of one cell of the selected form.
    if (n >= 2) {
      double sum = 0;
      for (int k = 0; k < p; ++k)
        if (sel[k] && A[0][k] != kNA && A[n - 1][k] != kNA)
          sum += (A[0][k] - A[n - 1][k]) * (A[0][k] - A[n - 1][k]);
      EXPECT_DOUBLE_EQ(refSel[0][n - 1], std::sqrt(sum));
      EXPECT_EQ(refSel[n - 1][0], 7.0);
    }
  }
}

// Complete data (and data with a NaN, which is not a missing value): both
// forms give, for every thread count, the bits of the plain sum of squared
// differences in ascending variable order.
TEST(Euclidean, CompleteDataGivesTheBitsOfThePlainSum) {
  const int threads[] = {1, 3, 16};
  for (int n : {1, 2, 9, 41}) {
    for (bool withNaN : {false, true}) {
      const int p = 23;
      Dim2<double> A(n, p);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < p; ++k) A[i][k] = std::cos(1.9 * i + 0.37 * k) * (k + 1);
      if (withNaN && n > 1) A[1][4] = std::nan("");
      Dim2<double> want(n, n);
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          double sum = 0;
          for (int k = 0; k < p; ++k) {
            const double d = A[i][k] - A[j][k];
            sum += d * d;
          }
          want[i][j] = want[j][i] = sum > 0 ? std::sqrt(sum) : 0.0;
        }
      const int saved = omp_get_max_threads();
      TeamsOnSmallData teams;
      for (int t : threads) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " nan=" << withNaN << " threads=" << t);
        omp_set_num_threads(t);
        auto D = Filled(n, n, 7.0), DMV = Filled(n, n, 7.0);
        EucliDist(n, p, A, D);
        EucliDistMV(n, p, A, DMV);
        for (int i = 0; i < n; ++i) {
          EXPECT_EQ(std::memcmp(want[i], D[i], sizeof(double) * n), 0) << "row " << i;
          EXPECT_EQ(std::memcmp(want[i], DMV[i], sizeof(double) * n), 0) << "row " << i;
        }
      }
      omp_set_num_threads(saved);
    }
  }
}

// The upper-triangle form: for variable counts on both sides of the four
// variables a pass takes, with missing values and constant columns, the
// diagonal and upper triangle hold the bits of EucliDistMV and of the plain
// sum over the variables present in both rows; the lower triangle is left
// as it was.
TEST(Euclidean, UpperFormGivesTheBitsOfTheMirroredForm) {
  struct Case {
    int n, p;
    bool missing, constantColumn;
  };
  const Case cases[] = {{1, 3, false, false}, {2, 1, false, false}, {7, 4, false, true},
                        {9, 5, true, false},  {13, 8, false, false}, {30, 23, true, true},
                        {41, 9, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " p=" << c.p);
    Dim2<double> A(c.n, c.p);
    for (int i = 0; i < c.n; ++i)
      for (int k = 0; k < c.p; ++k) A[i][k] = std::sin(0.7 * i + 1.3 * k) * (k + 2) / 3.0;
    if (c.constantColumn)
      for (int i = 0; i < c.n; ++i) A[i][0] = 2.5;
    if (c.missing) {
      A[0][1] = kNA;
      A[c.n - 1][c.p - 1] = kNA;
      A[c.n / 2][0] = kNA;
    }
    auto mirrored = Filled(c.n, c.n, 7.0), upper = Filled(c.n, c.n, 7.0);
    EucliDistMV(c.n, c.p, A, mirrored);
    EucliDistMVUpper(c.n, c.p, A, upper);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_EQ(upper[i][i], 0.0);
      for (int j = 0; j < i; ++j) EXPECT_EQ(upper[i][j], 7.0) << i << "," << j;
      for (int j = i + 1; j < c.n; ++j) {
        double sum = 0;
        for (int k = 0; k < c.p; ++k) {
          if (A[i][k] == kNA || A[j][k] == kNA) continue;
          const double d = A[i][k] - A[j][k];
          sum += d * d;
        }
        const double want = sum > 0 ? std::sqrt(sum) : 0.0;
        EXPECT_EQ(std::memcmp(&upper[i][j], &want, sizeof want), 0) << i << "," << j;
        EXPECT_EQ(std::memcmp(&upper[i][j], &mirrored[i][j], sizeof want), 0) << i << "," << j;
        EXPECT_EQ(mirrored[j][i], mirrored[i][j]);
      }
    }
  }
  // By hand: rows (0, 0, 0, 0, 0) and (1, 2, 2, 0, 4) are 5 apart.
  auto A = MatrixOf(2, 5, {0, 0, 0, 0, 0, 1, 2, 2, 0, 4});
  auto D = Filled(2, 2, 7.0);
  EucliDistMVUpper(2, 5, A, D);
  EXPECT_EQ(D[0][1], 5.0);
  EXPECT_EQ(D[1][0], 7.0);
}

// Complete data handed over in blocks of variables, each block laid out
// column after column: for any split of the variables, in ascending order,
// the diagonal and upper triangle hold the bits of EucliDistMVUpper on the
// whole data and of the plain sum, whether D is a full matrix (its lower
// triangle left as it was) or an UpperTriangle.
TEST(Euclidean, BlocksOfVariablesGiveTheBitsOfTheWholeData) {
  struct Split {
    const char* name;
    std::vector<int> widths;  // repeated until the variables are covered
  };
  const Split splits[] = {
      {"all at once", {1 << 20}}, {"64", {64}}, {"1", {1}}, {"5 + 59 + 66", {5, 59, 66}}};
  for (int n : {1, 2, 9, 33}) {
    for (int p : {1, 3, 64, 130}) {
      Dim2<double> A(n, p);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < p; ++k) A[i][k] = std::sin(0.7 * i + 1.3 * k) * (k % 7 + 1) / 3.0;
      if (n > 2)
        for (int k = 0; k < p; ++k) A[2][k] = A[1][k];  // two objects at distance 0
      auto want = Filled(n, n, 7.0);
      EucliDistMVUpper(n, p, A, want);
      for (const Split& split : splits) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " p=" << p << " " << split.name);
        auto full = Filled(n, n, 7.0);
        UpperTriangle<double> upper(n);
        for (int i = 0; i < n; ++i)
          for (int j = i; j < n; ++j) upper[i][j] = 7.0;
        EuclideanBlocksStart(n, full);
        EuclideanBlocksStart(n, upper);
        std::vector<double> columns;
        int blocks = 0;
        for (int k0 = 0; k0 < p; ++blocks) {
          const int width = std::min(split.widths[blocks % split.widths.size()], p - k0);
          columns.assign(static_cast<std::size_t>(width) * n, 0.0);
          for (int k = 0; k < width; ++k)
            for (int i = 0; i < n; ++i) columns[static_cast<std::size_t>(k) * n + i] = A[i][k0 + k];
          EuclideanBlocksAdd(n, width, columns.data(), full);
          EuclideanBlocksAdd(n, width, columns.data(), upper);
          k0 += width;
        }
        EuclideanBlocksFinish(n, full);
        EuclideanBlocksFinish(n, upper);
        for (int i = 0; i < n; ++i) {
          EXPECT_EQ(full[i][i], 0.0);
          EXPECT_EQ(upper[i][i], 0.0);
          for (int j = 0; j < i; ++j) EXPECT_EQ(full[i][j], 7.0) << i << "," << j;
          for (int j = i + 1; j < n; ++j) {
            double sum = 0;
            for (int k = 0; k < p; ++k) {
              const double d = A[i][k] - A[j][k];
              sum += d * d;
            }
            const double plain = sum > 0 ? std::sqrt(sum) : 0.0;
            EXPECT_EQ(std::memcmp(&want[i][j], &plain, sizeof plain), 0) << i << "," << j;
            EXPECT_EQ(std::memcmp(&full[i][j], &want[i][j], sizeof plain), 0) << i << "," << j;
            EXPECT_EQ(std::memcmp(&upper[i][j], &want[i][j], sizeof plain), 0) << i << "," << j;
          }
        }
      }
    }
  }
  // By hand: the points (0, 0), (3, 4) and (6, 8), one variable per block,
  // are 5, 10 and 5 apart.
  const double x[] = {0, 3, 6}, y[] = {0, 4, 8};
  UpperTriangle<double> D(3);
  EuclideanBlocksStart(3, D);
  EuclideanBlocksAdd(3, 1, x, D);
  EuclideanBlocksAdd(3, 1, y, D);
  EuclideanBlocksFinish(3, D);
  EXPECT_EQ(D[0][0], 0.0);
  EXPECT_EQ(D[0][1], 5.0);
  EXPECT_EQ(D[0][2], 10.0);
  EXPECT_EQ(D[1][2], 5.0);
  EXPECT_EQ(D[2][2], 0.0);
}

TEST(Euclidean, SingleVariableAndSquaredForms) {
  auto A = MatrixOf(3, 2, {1, 0, 4, 2, kNA, 5});
  auto D = Filled(3, 3, 7.0);
  EucliDistMVSelectOne(3, 2, A, D, 1);
  EXPECT_EQ(D[0][1], 3.0);
  EXPECT_EQ(D[0][2], 0.0);
  EXPECT_EQ(D[1][0], 7.0);
  EucliDistMVSelectOne(3, 2, A, D, 2);
  EXPECT_EQ(D[1][2], 3.0);
  EucliDistMVSelectOne(3, 2, A, D, 3);  // no such variable
  EXPECT_EQ(D[1][2], 0.0);

  auto B = MatrixOf(2, 2, {0, 0, 3, 4});
  auto Q = Filled(2, 2, 7.0);
  EucliDistSq(2, 2, B, Q);
  EXPECT_EQ(Q[0][1], 25.0);
  EXPECT_EQ(Q[1][0], 7.0);
  double x[] = {0, 0}, y[] = {3, 4};
  EXPECT_EQ(EucliDistSq2Vec(2, x, y), 25.0);
}

TEST(Chord, BothBranchesAgreeAwayFromTheMissingValue) {
  auto A = MatrixOf(3, 3, {1, 0, 0, 0, 1, 0, 1, 1, 5});
  auto B = MatrixOf(3, 3, {1, 0, 0, 0, 1, 0, 1, 1, kNA});
  auto DA = Filled(3, 3, 7.0), DB = Filled(3, 3, 7.0);
  ChordDistMV(3, 3, A, DA);
  ChordDistMV(3, 3, B, DB);
  EXPECT_DOUBLE_EQ(DA[0][1], std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(DB[0][1], DA[0][1]);
  EXPECT_EQ(DA[1][0], DA[0][1]);  // complete data: full matrix
  EXPECT_EQ(DB[1][0], 7.0);       // with a missing value: upper triangle only
  EXPECT_EQ(DB[2][2], 0.0);
  // Pair (0, 2) with the third position left out: (1,0) against (1,1).
  EXPECT_DOUBLE_EQ(DB[0][2], std::sqrt(2.0 - std::sqrt(2.0)));
}

TEST(Chord, ZeroNormCountsAsOneInBothBranches) {
  auto A = MatrixOf(2, 2, {0, 0, 3, 4});
  auto B = MatrixOf(2, 3, {0, 0, kNA, 3, 4, 1});
  auto DA = Filled(2, 2, 7.0), DB = Filled(2, 2, 7.0);
  ChordDistMV(2, 2, A, DA);
  ChordDistMV(2, 3, B, DB);
  EXPECT_DOUBLE_EQ(DA[0][1], 1.0);
  EXPECT_DOUBLE_EQ(DB[0][1], 1.0);
  double z[] = {0, 0}, y[] = {3, 4};
  EXPECT_DOUBLE_EQ(ChordDistSq2Vec(2, z, y), 1.0);
  EXPECT_DOUBLE_EQ(ChordDistSq2VecMV(2, z, y), 1.0);
}

TEST(CityBlock, PlainMissingAndVectorForms) {
  auto A = MatrixOf(2, 3, {1, 5, kNA, 4, 1, 2});
  auto D = Filled(2, 2, 9.0);
  AbsValFunctionMV(2, 3, A, D);
  EXPECT_EQ(D[0][1], 7.0);  // 3 + 4, the missing position adds 0
  EXPECT_EQ(D[1][0], 9.0);
  AbsValFunction(2, 2, A, D);
  EXPECT_EQ(D[0][1], 7.0);
  double x[] = {1, 5}, y[] = {4, 1};
  EXPECT_EQ(AbsValFunction2VecD(2, x, y), 7.0);
  double v[] = {1, 4, kNA};
  auto V = Filled(3, 3, 7.0);
  EXPECT_EQ(AbsValFunctionMV(3, v, V), 0.0);  // last pair has a missing value
  EXPECT_EQ(V[0][1], 3.0);
  EXPECT_EQ(V[0][2], 0.0);
  EXPECT_EQ(V[2][2], 0.0);
  EXPECT_EQ(V[1][0], 7.0);
  double w[] = {1, 4};
  EXPECT_EQ(AbsValFunctionMV(2, w, V), 3.0);
}

// One variable, complete or with a missing value: each upper cell is the
// plain |a - b| (0 with a missing value), the lower triangle untouched,
// negative values and equal values (a zero distance) included.
TEST(CityBlock, OneVariableGivesThePlainDifferences) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "complete");
    const int n = 9;
    Dim2<double> A(n, 1);
    for (int i = 0; i < n; ++i) A[i][0] = std::sin(2.1 * i) * 3 - 1;
    A[4][0] = A[2][0];
    if (missing) A[6][0] = kNA;
    auto D = Filled(n, n, 7.0);
    AbsValFunctionMV(n, 1, A, D);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(D[i][i], 0.0);
      for (int j = 0; j < i; ++j) EXPECT_EQ(D[i][j], 7.0);
      for (int j = i + 1; j < n; ++j) {
        const double a = A[i][0], b = A[j][0];
        const double want = a == kNA || b == kNA ? 0.0 : std::fabs(a - b);
        EXPECT_EQ(std::memcmp(&D[i][j], &want, sizeof want), 0) << i << "," << j;
      }
    }
    EXPECT_EQ(D[2][4], 0.0);
  }
}

TEST(Mahalanobis, UncorrelatedVariablesByHand) {
  // Covariance diag(4/3, 4/3): delta (2, 0) gives sqrt(3), (2, 2) sqrt(6).
  auto A = MatrixOf(4, 2, {0, 0, 2, 0, 0, 2, 2, 2});
  auto D = Filled(4, 4, 7.0);
  Mahalanobis(4, 2, A, D);
  EXPECT_NEAR(D[0][1], std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(D[0][3], std::sqrt(6.0), 1e-12);
  EXPECT_EQ(D[0][0], 0.0);
  EXPECT_EQ(D[1][0], 7.0);
}

TEST(Mahalanobis, MissingValueAndSingularCovarianceGiveMissing) {
  auto A = MatrixOf(5, 2, {0, 0, 2, 0, 0, 2, 2, 2, 1, kNA});
  auto D = Filled(5, 5, 7.0);
  Mahalanobis(5, 2, A, D);
  EXPECT_EQ(D[0][4], kNA);
  EXPECT_EQ(D[3][4], kNA);
  EXPECT_GT(D[0][1], 0.0);

  auto S = MatrixOf(3, 2, {1, 2, 2, 4, 3, 6});  // second column = 2 x first
  auto E = Filled(3, 3, 7.0);
  Mahalanobis(3, 2, S, E);
  EXPECT_EQ(E[0][1], kNA);
  EXPECT_EQ(E[1][2], kNA);
  EXPECT_EQ(E[0][0], 0.0);
}

TEST(BrayCurtis, ByHandShiftAndEmptyPair) {
  auto A = MatrixOf(4, 2, {1, 2, 3, 0, 0, 0, 0, 0});
  auto D = Filled(4, 4, 7.0);
  BrayCurtisMV(4, 2, A, D);
  EXPECT_DOUBLE_EQ(D[0][1], 4.0 / 6);
  EXPECT_EQ(D[2][3], kNA);  // zero denominator
  EXPECT_EQ(D[1][0], 7.0);
  EXPECT_EQ(D[3][3], 0.0);

  auto N = MatrixOf(2, 2, {-1, 1, 1, 1});  // shifted by -1
  BrayCurtisMV(2, 2, N, D);
  EXPECT_DOUBLE_EQ(D[0][1], 2.0 / 6);
}

}  // namespace
