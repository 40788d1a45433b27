#include "lib/resemblance/rao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/matrix_fixture.h"

using matrix_test::MatrixOf;

namespace {

// Two OTUs of equal abundance at dissimilarity 1.
TEST(RaoIndex, TwoOtuExampleInEveryForm) {
  auto D = MatrixOf(2, 2, {0, 1, 0, 0});
  double x[] = {3, 3};
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, D, true, false), 0.5);
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, D, true), 0.5);
  int sel[] = {1, 1};
  EXPECT_DOUBLE_EQ(RaoIndex_Weight(2, x, D, true, sel, true), 0.5);
  EXPECT_DOUBLE_EQ(RaoIndex_Weight(2, x, D, true, false, sel, true), 0.5);

  auto W = MatrixOf(1, 2, {0.5, 0.5});
  double R[1];
  EXPECT_TRUE(RaoIndex_Weight_Matrix(1, 2, W, D, R, true, false, sel, true, false));
  EXPECT_DOUBLE_EQ(R[0], 0.5);
}

TEST(RaoIndex, SimilaritiesCountAsOneMinusS) {
  // Similarity 0 is dissimilarity 1 (its square root too); similarity 1 gives 0.
  auto S0 = MatrixOf(2, 2, {1, 0, 0, 1});
  auto S1 = MatrixOf(2, 2, {1, 1, 1, 1});
  double x[] = {1, 1};
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, S0, false), 0.5);
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, S1, false), 0.0);
  // 1 - s = 0.36 with the square root gives 0.6.
  auto S = MatrixOf(2, 2, {1, 0.64, 0, 1});
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, S, false, true), 0.5 * 0.6);
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, S, false, false), 0.5 * 0.36);
}

TEST(RaoIndex, SingleFormsMirrorTheUpperTriangleMatrixFormDoesNot) {
  auto D = MatrixOf(2, 2, {0, 0.8, 5, 0});
  double x[] = {1, 1};
  auto W = MatrixOf(1, 2, {0.5, 0.5});
  double R[1];
  RaoIndex_Weight_Matrix(1, 2, W, D, R, true, false, nullptr, false, false);
  EXPECT_EQ(D[1][0], 5.0);
  EXPECT_DOUBLE_EQ(R[0], 0.4);
  EXPECT_DOUBLE_EQ(RaoIndex(2, x, D, true, false), 0.4);
  EXPECT_EQ(D[1][0], 0.8);
}

TEST(RaoIndex, EmptyCommunityAndMissingAbundances) {
  auto D = MatrixOf(3, 3, {0, 1, 1, 0, 0, 1, 0, 0, 0});
  double empty[] = {0, 0, -999};
  EXPECT_EQ(RaoIndex(3, empty, D, true, false), 0.0);
  double x[] = {1, -999, 1};
  EXPECT_DOUBLE_EQ(RaoIndex(3, x, D, true, false), 0.5);
  auto W = MatrixOf(2, 3, {0, 0, 0, 1, -999, 1});
  double R[2];
  RaoIndex_Weight_Matrix(2, 3, W, D, R, true, false, nullptr, false, true);
  EXPECT_EQ(R[0], 0.0);
  EXPECT_DOUBLE_EQ(R[1], 0.5);
}

TEST(RaoIndexMatrix, MissingResemblanceCreditedWithTheMeanOfTheOthers) {
  // Pair (0, 1) has no resemblance; the other two pairs average 0.5, so the
  // result is that of three pairs at 0.5: 2 * 3 * (1/9) * 0.5.
  auto D = MatrixOf(3, 3, {0, -999, 0.4, 0, 0, 0.6, 0, 0, 0});
  auto W = MatrixOf(1, 3, {1, 1, 1});
  double R[1];
  RaoIndex_Weight_Matrix(1, 3, W, D, R, true, false, nullptr, false, true);
  EXPECT_DOUBLE_EQ(R[0], 1.0 / 3);
}

TEST(RaoIndexMatrix, SelectionWeights) {
  auto D = MatrixOf(3, 3, {0, 1, 1, 0, 0, 1, 0, 0, 0});
  auto W = MatrixOf(1, 3, {1.0 / 3, 1.0 / 3, 1.0 / 3});
  int sel[] = {1, 0, 1};
  double R[1];
  RaoIndex_Weight_Matrix(1, 3, W, D, R, true, false, sel, false, false);
  EXPECT_DOUBLE_EQ(R[0], 2.0 * 3 / 9);  // every pair touches a selected OTU
  RaoIndex_Weight_Matrix(1, 3, W, D, R, true, false, sel, true, false);
  EXPECT_DOUBLE_EQ(R[0], 2.0 / 9);  // only the pair (0, 2)

  double x[] = {1, 1, 1};
  EXPECT_DOUBLE_EQ(RaoIndex_Weight(3, x, D, true, false, sel, false), 6.0 / 9);
  EXPECT_DOUBLE_EQ(RaoIndex_Weight(3, x, D, true, false, sel, true), 2.0 / 9);
}

TEST(RaoIndexMatrix, FloatSimilarityJustAboveOneUnderTheSquareRoot) {
  // s = 1 + 1e-7 (a float-rounded 1) counts as dissimilarity 0, not NaN.
  auto W = MatrixOf(1, 3, {1, 1, 1});
  double R[1];
  auto nearOne = MatrixOf(3, 3, {1, 1 + 1e-7, 0, 0, 1, 0, 0, 0, 1});
  RaoIndex_Weight_Matrix(1, 3, W, nearOne, R, false, true, nullptr, false, true);
  EXPECT_DOUBLE_EQ(R[0], 4.0 / 9);
  // s = 1.01 is no similarity: the pair is treated as one without resemblance.
  auto above = MatrixOf(3, 3, {1, 1.01, 0, 0, 1, 0, 0, 0, 1});
  RaoIndex_Weight_Matrix(1, 3, W, above, R, false, true, nullptr, false, true);
  EXPECT_DOUBLE_EQ(R[0], 2.0 / 3);

  double x[] = {1, 1, 1};
  auto single = MatrixOf(3, 3, {1, 1 + 1e-7, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_DOUBLE_EQ(RaoIndex(3, x, single, false), 4.0 / 9);
}

// The matrix form written as the plain loop over every pair of present
// abundances, zeros included.
double PlainRao(int nOTU, const double* x, double** D, bool isDissimilarity, bool sqrtOpt,
                const int* sel, bool bothSelected, bool unitSum) {
  std::vector<double> p(x, x + nOTU);
  if (unitSum) {
    double sum = 0;
    for (int j = 0; j < nOTU; ++j)
      if (x[j] != -999) sum += x[j];
    for (int j = 0; j < nOTU; ++j)
      if (x[j] != -999) p[j] = sum > 0 ? x[j] / sum : 0.0;
  }
  double q = 0, a = 0, b = 0;
  for (int j = 0; j < nOTU; ++j) {
    if (p[j] == -999) continue;
    for (int k = j + 1; k < nOTU; ++k) {
      if (p[k] == -999) continue;
      b += p[j] * p[k];
      if (D[j][k] == -999) continue;
      double arg = isDissimilarity ? D[j][k] : 1.0 - D[j][k];
      if (sqrtOpt) {
        if (arg <= -1e-6) continue;
        arg = std::sqrt(arg < 0 ? 0.0 : arg);
      }
      const double g = sel == nullptr  ? 1.0
                       : bothSelected ? static_cast<double>(sel[j] * sel[k])
                                      : ((sel[j] == 1 || sel[k] == 1) ? 1.0 : 0.0);
      q += g * arg * p[j] * p[k];
      a += p[j] * p[k];
    }
  }
  if (a > 0 && b > 0) q *= b / a;
  return 2 * q;
}

// Sparse communities (zeros, -0, missing abundances), similarities above 1
// and missing resemblances, with a NaN, an infinity or a huge value in a row:
// the matrix form, with and without a kept workspace, carries the bits of
// the plain loop.
TEST(RaoIndexMatrix, ZeroAbundancesGiveTheBitsOfThePlainLoop) {
  std::mt19937 gen(5u);
  std::uniform_real_distribution<double> value(0.0, 1.2);
  std::uniform_int_distribution<int> coin(0, 9);
  const int nComm = 9, nOTU = 40;
  Dim2<double> D(nOTU, nOTU), W(nComm, nOTU);
  for (int j = 0; j < nOTU; ++j)
    for (int k = 0; k < nOTU; ++k) D[j][k] = coin(gen) == 0 ? -999 : value(gen);
  for (int i = 0; i < nComm; ++i)
    for (int j = 0; j < nOTU; ++j) {
      const int c = coin(gen);
      W[i][j] = c < 5 ? (c % 2 == 0 ? 0.0 : -0.0) : c == 5 ? -999 : 3 * value(gen);
    }
  for (int j = 0; j < nOTU; ++j) W[2][j] = 0.0;
  W[5][7] = std::numeric_limits<double>::quiet_NaN();
  W[6][7] = std::numeric_limits<double>::infinity();
  W[7][7] = 1e300;
  std::vector<int> sel(nOTU);
  for (int j = 0; j < nOTU; ++j) sel[j] = coin(gen) < 7 ? 1 : 0;

  RaoWorkspace kept;
  for (int form = 0; form < 16; ++form) {
    const bool isDiss = form & 1, sqrtOpt = form & 2, both = form & 4, unit = form & 8;
    SCOPED_TRACE(form);
    for (const int* s : {static_cast<const int*>(nullptr), static_cast<const int*>(sel.data())}) {
      std::vector<double> R(nComm), Rk(nComm);
      int* sp = const_cast<int*>(s);
      RaoIndex_Weight_Matrix(nComm, nOTU, W, D, R.data(), isDiss, sqrtOpt, sp, both, unit);
      RaoIndex_Weight_Matrix(nComm, nOTU, W, D, Rk.data(), isDiss, sqrtOpt, sp, both, unit, kept);
      for (int i = 0; i < nComm; ++i) {
        const double want = PlainRao(nOTU, W[i], D, isDiss, sqrtOpt, s, both, unit);
        ASSERT_EQ(std::memcmp(&R[i], &want, sizeof want), 0) << "community " << i;
        ASSERT_EQ(std::memcmp(&Rk[i], &want, sizeof want), 0) << "community " << i;
      }
    }
  }
}

}  // namespace

namespace {

// Prepared once, computed for several reorderings of the OTUs: the bits of
// the matrix routine on the reordered matrix, for similarities and
// dissimilarities, with and without square roots (arguments slightly and
// clearly below 0), missing resemblances, selection weights of both rules
// (0, 1 and 2), unit-sum rows, missing and zero abundances, an empty
// community and an abundance too large for zero terms to be left out.
TEST(PreparedRao, EveryReorderingGivesTheBitsOfTheMatrixRoutine) {
  struct Case {
    const char* name;
    int nComm, nOTU;
    bool dissimilarity, sqrtOpt, missingD, unitSum, huge;
    int selRule;  // 0: none, 1: weights 0/1, 2: weights 0/1/2
    bool both;
  };
  const Case cases[] = {
      {"similarities", 5, 7, false, false, false, true, false, 0, false},
      {"similarities, square root", 4, 8, false, true, false, false, false, 0, false},
      {"dissimilarities, missing", 6, 9, true, false, true, true, false, 0, false},
      {"selection either", 5, 6, false, true, true, true, false, 1, false},
      {"selection both, weight 2", 4, 7, true, false, false, false, false, 2, true},
      {"huge abundance", 3, 5, false, false, true, false, true, 1, true},
      {"one OTU", 2, 1, false, false, false, true, false, 0, false},
  };
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.nOTU;
    Dim2<double> D(n, n), W(c.nComm, n), Dl(n, n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) D[a][b] = a == b ? (c.dissimilarity ? 0 : 1) : u(g);
    if (!c.dissimilarity && n > 2) {
      D[0][1] = 1 + 1e-8;  // square root of a tiny negative: 0
      D[2][0] = 1.5;       // clearly negative: no resemblance
    }
    if (c.missingD && n > 3) D[1][3] = D[3][2] = MissingValue;
    for (int i = 0; i < c.nComm; ++i)
      for (int j = 0; j < n; ++j) W[i][j] = u(g) < 0.3 ? 0.0 : std::floor(10 * u(g));
    if (c.nComm > 2) {
      for (int j = 0; j < n; ++j) W[c.nComm - 1][j] = 0.0;  // empty
      W[0][0] = MissingValue;
    }
    if (c.huge) {
      // Zero terms are no longer exact zeros: 0 * inf is not a number.
      W[1][n - 1] = 1e200;
      W[1][n - 2] = std::numeric_limits<double>::infinity();
      W[1][0] = 0.0;
    }
    std::vector<int> sel(n, 1);
    for (int j = 0; j < n; ++j)
      if (c.selRule > 0) sel[j] = j % 3 == 0 ? 0 : (c.selRule == 2 && j % 3 == 2 ? 2 : 1);
    int* s = c.selRule > 0 ? sel.data() : nullptr;
    PreparedRao rao;
    rao.PrepareResemblance(n, D, c.dissimilarity, c.sqrtOpt, s, c.both);
    rao.PrepareCommunities(c.nComm, W, c.unitSum);
    RaoWorkspace work;
    std::vector<int> list(n);
    for (int j = 0; j < n; ++j) list[j] = j + 1;
    for (int shuffle = 0; shuffle < 4; ++shuffle) {
      if (shuffle > 0) std::shuffle(list.begin(), list.end(), g);
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) Dl[j][k] = D[list[j] - 1][list[k] - 1];
      std::vector<double> want(c.nComm), got(c.nComm, 7.0);
      RaoIndex_Weight_Matrix(c.nComm, n, W, Dl, want.data(), c.dissimilarity, c.sqrtOpt, s,
                             c.both, c.unitSum);
      rao.Compute(list.data(), got.data(), work);
      for (int i = 0; i < c.nComm; ++i)
        EXPECT_EQ(std::memcmp(&want[i], &got[i], sizeof(double)), 0)
            << "shuffle " << shuffle << " community " << i << ": " << want[i] << " " << got[i];
    }
  }
  // By hand: two OTUs of equal abundance at dissimilarity 0.4 give
  // 2 * 0.4 * 0.5 * 0.5, in either order.
  auto D = MatrixOf(2, 2, {0, 0.4, 0.4, 0});
  auto W = MatrixOf(1, 2, {3, 3});
  PreparedRao rao;
  rao.PrepareResemblance(2, D, true, false, nullptr, false);
  rao.PrepareCommunities(1, W, true);
  RaoWorkspace work;
  const int swapped[] = {2, 1};
  double r = 0;
  rao.Compute(swapped, &r, work);
  EXPECT_EQ(r, 0.4 * 0.5);
}

}  // namespace
