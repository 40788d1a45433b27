// Centring, normalising, covariance and correlation.
#include "lib/stats/covariance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/core/dim.h"
#include "support/matrix_fixture.h"
#include "support/program_exit.h"

namespace {

using matrix_test::ExpectMatrix;
using matrix_test::kMiss;
using matrix_test::MakeMatrix;
using matrix_test::Rows;

TEST(PairwiseCorrelation, UsesOnlyCompletePairs) {
  // Three pairs: r = 5 / (sqrt(2) * sqrt(114) / 3) = 15 / sqrt(228).
  double x[] = {1, 2, 3, kMiss};
  double y[] = {2, 4, 7, 5};
  EXPECT_DOUBLE_EQ(Correlation2VecMV(4, x, y), 0.9933992677987828);
  // Swapping the arguments puts the missing value in the second vector, and the result must stay
  // the same.
  EXPECT_DOUBLE_EQ(Correlation2VecMV(4, y, x), 0.9933992677987828);
  // A missing value in either vector drops the pair.
  double y2[] = {2, kMiss, 7, 5};
  double x2[] = {1, 5, 3, 4};
  // Pairs (1,2), (3,7), (4,5): by hand, r = (51/9) / sqrt(42/9 * 114/9).
  EXPECT_NEAR(Correlation2VecMV(4, x2, y2), 51.0 / std::sqrt(4788.0), 1e-15);

  // The integer form has to recognise -999 as missing too, or (-999, 5) would enter as a fourth
  // pair.
  int xi[] = {1, 2, 3, -999};
  EXPECT_DOUBLE_EQ(Correlation2VecMV(4, xi, y), 0.9933992677987828);
  int sel[] = {1, 1, 1, 0};
  // The value 100 is present, so only sel keeps it out. The second call below drops the same pair
  // twice, by selection and as missing, with no further effect.
  double x3[] = {1, 2, 3, 100};
  EXPECT_DOUBLE_EQ(Correlation2VecSelectMV(4, x3, y, sel), 0.9933992677987828);
  EXPECT_DOUBLE_EQ(Correlation2VecSelectMV(4, x, y, sel), 0.9933992677987828);
}

// A constant vector has no spread and an all-missing one has no pairs, so the pairwise form has
// nothing to divide by and returns NaN.
TEST(PairwiseCorrelation, ConstantOrEmptyGivesNaN) {
  double c[] = {2, 2, 2};
  double y[] = {1, 2, 3};
  EXPECT_TRUE(std::isnan(Correlation2VecMV(3, c, y)));
  double m[] = {kMiss, kMiss, kMiss};
  EXPECT_TRUE(std::isnan(Correlation2VecMV(3, m, y)));
  // The complete-vector form normalises by a unit divisor instead: 0.
  EXPECT_EQ(Correlation2Vec(3, c, y), 0.0);
}

TEST(PairwiseCorrelation, SelectedRowsAndColumns) {
  // The flag picks the direction: true takes row 0 of A, false takes column 0 of B. The 9s and 0s
  // are fillers that would change r if the wrong line were read.
  auto A = MakeMatrix({{1, 2, 3, kMiss}, {9, 9, 9, 9}});
  auto B = MakeMatrix({{2, 0}, {4, 0}, {7, 0}, {5, 0}});
  EXPECT_DOUBLE_EQ(Correlation2SelectedVecMV(4, true, 0, A, false, 0, B), 0.9933992677987828);
  auto At = MakeMatrix({{1, 0}, {2, 0}, {3, 0}, {kMiss, 0}});
  EXPECT_DOUBLE_EQ(Correlation2SelectedVecMV(4, false, 0, At, false, 0, B), 0.9933992677987828);
}

// Cells are paired by position, (1,2), (2,4), (3,7) and (missing,5), which gives the same r as the
// vector test.
TEST(PairwiseCorrelation, OverAllCellsOfTwoMatrices) {
  auto A = MakeMatrix({{1, 2}, {3, kMiss}});
  auto B = MakeMatrix({{2, 4}, {7, 5}});
  EXPECT_DOUBLE_EQ(Correlation2Matrices(2, 2, 2, 2, A, B), 0.9933992677987828);
  // A mismatch of 3 against 2 columns ends the program with status 1, so the call runs through
  // ProgramExitStatus. Capture has to start before it for the message to be seen.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ProgramExitStatus([&] { Correlation2Matrices(2, 3, 2, 2, A, B); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Matrix dimensions do not match.\n");
}

TEST(CorrelationMatrix, CompleteDataFullMatrixWithConstantRowZero) {
  // Row 2 is constant, so its whole line is 0, the diagonal included. Row 3 is row 0 reversed,
  // which gives -1 against row 0 and -r01 against row 1.
  auto A = MakeMatrix({{1, 2, 3}, {2, 4, 7}, {5, 5, 5}, {3, 2, 1}});
  Dim2<double> R(4, 4);
  CorrelationMV(4, 3, A, R);
  const double r01 = Correlation2VecMV(3, A[0], A[1]);
  ExpectMatrix(R, {{1, r01, 0, -1}, {r01, 1, 0, -r01}, {0, 0, 0, 0}, {-1, -r01, 0, 1}});
  EXPECT_NEAR(r01, 0.9933992677987828, 1e-15);  // 15 / sqrt(228), by hand
}

TEST(CorrelationMatrix, MissingDataFillsUpperTriangleOnly) {
  auto A = MakeMatrix({{1, 2, 3, kMiss}, {2, 4, 7, 5}, {4, 1, 0, 2}});
  Dim2<double> R(3, 3);
  // The fill value 42 shows afterwards which cells CorrelationMV did not write.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) R[i][j] = 42.0;
  }
  CorrelationMV(3, 4, A, R);
  EXPECT_DOUBLE_EQ(R[0][1], 0.9933992677987828);
  EXPECT_DOUBLE_EQ(R[0][0], 1.0);
  // Rows 1 and 2 have no gaps, so this pair uses all four columns although row 0 has only three.
  EXPECT_DOUBLE_EQ(R[1][2], Correlation2VecMV(4, A[1], A[2]));
  EXPECT_EQ(R[1][0], 42.0);
  EXPECT_EQ(R[2][0], 42.0);
  EXPECT_EQ(R[2][1], 42.0);
}

TEST(CorrelationMatrix, PartitionOfRows) {
  // Rows 0, 1 against rows 2, 3; R is q x p.
  auto A = MakeMatrix({{1, 2, 3, 4}, {1, 0, 1, 0}, {2, 4, 7, 5}, {4, 3, 2, 1}});
  Dim2<double> R(2, 2);
  CorrelationPartition(2, 2, 4, A, R);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      // The indices are swapped on purpose: the second group of rows runs down R and the first
      // group runs across it.
      EXPECT_NEAR(R[j][i], Correlation2VecMV(4, A[i], A[2 + j]), 1e-14) << i << "," << j;
    }
  }
  // Row 3 is row 0 reversed, and it lands in R[1][0] as the second row of its group.
  EXPECT_NEAR(R[1][0], -1.0, 1e-14);
  EXPECT_EQ(A[0][0], 1.0);  // input untouched
}

TEST(CrossProducts, PairwiseWhenAnyValueMissing) {
  // Only column 0 is complete for the two rows, so C[0][1] = 1 * 2 = 2, while row 1 with itself
  // uses both cells: 4 + 9 = 13. Both triangles are filled, unlike in CorrelationMV with missing
  // data.
  auto A = MakeMatrix({{1, kMiss}, {2, 3}});
  Dim2<double> C(2, 2);
  CrossProductMV(2, 2, A, C);
  ExpectMatrix(C, {{1, 2}, {2, 13}}, 0.0);
  auto B = MakeMatrix({{1, 2}, {3, 4}});
  CrossProductMV(2, 2, B, C);
  ExpectMatrix(C, {{5, 11}, {11, 25}}, 0.0);
  double x[] = {1, kMiss, 3};
  double y[] = {2, 5, kMiss};
  // Just the first position is present in both vectors: 1 * 2 = 2.
  EXPECT_EQ(CrossProduct2VecMV(3, x, y), 2.0);
}

TEST(Covariances, CompleteAndPairwise) {
  // Deviations are (-1, 0, 1) and (-2, 0, 2), so the sums 2, 4 and 8 divided by n - 1 = 2 give 1,
  // 2 and 4.
  auto A = MakeMatrix({{1, 2, 3}, {2, 4, 6}});
  Dim2<double> C(2, 2);
  CovarianceMV(2, 3, A, C);
  ExpectMatrix(C, {{1, 2}, {2, 4}});
  Covariance(2, 3, A, C);
  ExpectMatrix(C, {{1, 2}, {2, 4}});

  // Pairwise: cov over the complete pairs, variances over each row's own
  // pairs with itself.
  auto M = MakeMatrix({{1, 2, 3, kMiss}, {2, 4, 7, 5}});
  CovarianceMV(2, 4, M, C);
  // Pairs (1,2), (2,4), (3,7): means 2 and 13/3, sum of products 5, / 2.
  EXPECT_NEAR(C[0][1], 2.5, 1e-14);
  // Here the lower triangle is filled even with a missing value in the data.
  EXPECT_NEAR(C[1][0], 2.5, 1e-14);
  EXPECT_NEAR(C[0][0], 1.0, 1e-14);
  // Row 1 over all four values: mean 4.5, squares 6.25 + 0.25 + 6.25 + 0.25.
  EXPECT_NEAR(C[1][1], 13.0 / 3.0, 1e-14);
}

TEST(CorrelationFromCrossProducts, GuardsAndClamps) {
  auto C = MakeMatrix({{4, 2}, {2, 1}});
  Dim2<double> R(2, 2);
  Correlation(2, C, R);
  EXPECT_EQ(R[0][1], 1.0);
  EXPECT_EQ(R[0][0], 1.0);
  EXPECT_EQ(R[1][1], 1.0);
  // A zero on the diagonal would mean dividing by 0, and the guard gives a correlation of 0
  // instead.
  auto Z = MakeMatrix({{0, 1}, {1, 1}});
  Correlation(2, Z, R);
  EXPECT_EQ(R[0][1], 0.0);
  // Slightly above 1 by rounding is clamped.
  auto O = MakeMatrix({{1, 1.0000001}, {1.0000001, 1}});
  Correlation(2, O, R);
  EXPECT_EQ(R[0][1], 1.0);
  // In place: the diagonal is read before it becomes 1.
  auto S = MakeMatrix({{4, 3, 0}, {3, 9, 1}, {0, 1, 16}});
  // S[1][2] = 1 / (3 * 4). Had S[1][1] already been overwritten with 1, it would come out as 1 /
  // 4.
  Correlation(3, S, S);
  EXPECT_DOUBLE_EQ(S[0][1], 0.5);
  EXPECT_DOUBLE_EQ(S[1][2], 1.0 / 12.0);
  EXPECT_EQ(S[1][1], 1.0);

  auto N = MakeMatrix({{4, 3, 2}, {3, 9, 6}, {2, 6, 16}});
  Dim2<double> RN(3, 3);
  RN[0][2] = 42.0;
  // The last argument limits the work to pairs at most one index apart: 3 / (2 * 3) and 6 / (3 *
  // 4) are both 0.5, and the cell two apart keeps its 42.
  CorrelationNeighbours(3, N, RN, 1);
  EXPECT_DOUBLE_EQ(RN[0][1], 0.5);
  EXPECT_DOUBLE_EQ(RN[1][2], 0.5);
  EXPECT_EQ(RN[0][2], 42.0);
  EXPECT_EQ(RN[2][2], 1.0);
}

TEST(Centring, RowsAndColumnsWithAndWithoutMissing) {
  auto A = MakeMatrix({{1, 2, 6}, {kMiss, 4, 8}});
  Dim2<double> B(2, 3);
  CenterRowsMV(2, 3, A, B);
  ExpectMatrix(B, {{-2, -1, 3}, {kMiss, -2, 2}}, 0.0);
  // Column 0 has a single present value, which is its own mean and so becomes 0. The other means
  // are 3 and 7.
  CenterColsMV(2, 3, A, B);
  ExpectMatrix(B, {{0, -1, -1}, {kMiss, 1, 1}}, 0.0);
  // Plain forms take -999 as a number.
  CenterRows(2, 3, A, B);
  EXPECT_DOUBLE_EQ(B[1][0], -999.0 - (-999.0 + 12.0) / 3.0);
  // The mean of column 0 is (1 - 999) / 2 = -499, hence 500 and -500.
  CenterCols(2, 3, A, A);  // in place
  ExpectMatrix(A, {{500, -1, -1}, {-500, 1, 1}}, 0.0);

  double x[] = {1, 2, 6};
  double y[3];
  // The return value is the mean that was subtracted, 9 / 3.
  EXPECT_EQ(CenterVector(3, x, y), 3.0);
  EXPECT_EQ(y[0], -2.0);
  EXPECT_EQ(y[2], 3.0);
}

TEST(Centring, CovarianceScalingAndItsFloatDivisor) {
  auto col = MakeMatrix({{1}, {2}, {3}});
  Dim2<double> B(3, 1);
  // Deviations are divided by sqrt(n - 1), so the squares of a column add up to its variance, here
  // 1. The exact comparisons pin the single precision divisor, while the row form below matches
  // the double precision value.
  CenterColsCovMV(3, 1, col, B);
  // sqrt(2) in single precision is 1.4142135381698608.
  EXPECT_EQ(B[0][0], -0.7071067932881648);
  EXPECT_EQ(B[1][0], 0.0);
  EXPECT_EQ(B[2][0], 0.7071067932881648);
  auto row = MakeMatrix({{1, 2, 3}});
  Dim2<double> Br(1, 3);
  CenterRowsCovMV(1, 3, row, Br);
  EXPECT_EQ(Br[0][0], -0.7071067811865475);
  EXPECT_EQ(Br[0][2], 0.7071067811865475);
  // Missing values: m counts present ones; the cell stays -999.
  auto mv = MakeMatrix({{1, kMiss, 3, 5}});
  Dim2<double> Bm(1, 4);
  CenterRowsCovMV(1, 4, mv, Bm);
  // The mean of 1, 3 and 5 is 3 and m = 3, so the divisor is sqrt(2) and not sqrt(3).
  ExpectMatrix(Bm, {{-2 / std::sqrt(2.0), kMiss, 0, 2 / std::sqrt(2.0)}});
  // One present value: 0 / 0.
  auto one = MakeMatrix({{7, kMiss}});
  Dim2<double> Bo(1, 2);
  CenterRowsCovMV(1, 2, one, Bo);
  EXPECT_TRUE(std::isnan(Bo[0][0]));
}

TEST(Centring, DeviationsFromGroupMeans) {
  auto A = MakeMatrix({{1, 10}, {3, kMiss}, {10, 4}, {20, 8}, {kMiss, 6}});
  int groups[] = {1, 1, 2, 2, 2};
  Dim2<double> B(5, 2);
  // Means are taken per group and column over present values: 2 and 15 in column 0, 10 and 6 in
  // column 1.
  ASSERT_EQ(DeviationsGroupMeansMV(5, 2, A, B, groups), 0);
  ExpectMatrix(B, {{-1, 0}, {1, kMiss}, {-5, -2}, {5, 2}, {kMiss, 0}});

  // Labels that are not exactly 1..k are refused and nothing is written.
  const std::vector<std::vector<int>> bad = {{0, 0, 1, 1, 1}, {1, 1, 3, 3, 3}, {2, 2, 2, 2, 2}};
  // The three label sets start at 0, skip 2 and lack 1.
  for (const auto& labels : bad) {
    std::vector<int> g = labels;
    Dim2<double> C(5, 2);
    C[0][0] = 42.0;
    EXPECT_EQ(DeviationsGroupMeansMV(5, 2, A, C, g.data()), 1);
    EXPECT_EQ(C[0][0], 42.0);
  }
}

TEST(Normalising, UnitNormsZeroNormAndSelection) {
  auto A = MakeMatrix({{3, 4}, {0, 0}});
  Dim2<double> B(2, 2);
  // Row 0 has norm 5. The zero row has norm 0 and must stay 0 instead of becoming NaN.
  NormalizeRows(2, 2, A, B);
  ExpectMatrix(B, {{0.6, 0.8}, {0, 0}});
  NormalizeMatrixRows(2, 2, A, B);
  ExpectMatrix(B, {{0.6, 0.8}, {0, 0}});
  NormalizeCols(2, 2, A, B);
  ExpectMatrix(B, {{1, 1}, {0, 0}});

  auto M = MakeMatrix({{3, kMiss, 4}, {kMiss, 5, 12}});
  Dim2<double> BM(2, 3);
  NormalizeRowsMV(2, 3, M, BM);
  ExpectMatrix(BM, {{0.6, kMiss, 0.8}, {kMiss, 5.0 / 13, 12.0 / 13}});
  // Missing cells add nothing to the norm: column 2 has 16 + 144 = 160, and columns 0 and 1 have
  // one value each, which becomes 1.
  NormalizeColsMV(2, 3, M, BM);
  ExpectMatrix(BM, {{1, kMiss, 4.0 / std::sqrt(160.0)}, {kMiss, 1, 12.0 / std::sqrt(160.0)}});

  auto S = MakeMatrix({{3, 6}, {4, kMiss}, {12, 8}});
  int sel[] = {1, 0, 1};
  Dim2<double> BS(3, 2);
  // Norms come from rows 0 and 2 alone, 9 + 144 = 153 and 36 + 64 = 100. The deselected row is
  // written as missing, even where it held a 4.
  NormalizeColsSelectedRowsMV(3, 2, S, BS, sel);
  ExpectMatrix(BS, {{3.0 / std::sqrt(153.0), 0.6}, {kMiss, kMiss}, {12.0 / std::sqrt(153.0), 0.8}});
  auto S2 = MakeMatrix({{3}, {4}});
  int sel2[] = {1, 0};
  Dim2<double> BS2(2, 1);
  NormalizeColsSelectedRowsMV(2, 1, S2, BS2, sel2);
  ExpectMatrix(BS2, {{1}, {kMiss}}, 0.0);

  double v[] = {3, kMiss, 4};
  double w[] = {9, 9, 9};
  NormalizeVector(3, v, w);
  EXPECT_DOUBLE_EQ(w[0], 0.6);
  // Unlike the matrix forms, NormalizeVector leaves the output at a missing position as it was.
  EXPECT_EQ(w[1], 9.0);
  EXPECT_DOUBLE_EQ(w[2], 0.8);
}

}  // namespace
