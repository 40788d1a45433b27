/*
 * Checks summaries of single vectors and of whole matrices, and the scalings built on them,
 * against values worked out by hand. Each test builds its own small input, and a cell holding M
 * counts as missing, to be skipped and not treated as a number. Table-driven tests walk a list of
 * cases and copy the const data first, so that the functions get a mutable pointer. Several
 * outputs start from a value that cannot be right, which shows whether the function wrote to them.
 */
#include "lib/stats/descriptive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"

namespace {

constexpr double M = MissingValue;

TEST(Median, SelectionAndMissingValues) {
  double x[4] = {5, M, 1, 3};
  struct Case {
    const char* name;
    std::vector<int> sel;  // empty: no selection
    double want;
  };
  const std::vector<Case> cases = {
      {"all present", {}, 3.0},
      {"last deselected", {1, 1, 1, 0}, 3.0},
      {"first deselected", {0, 1, 1, 1}, 2.0},
      {"nothing counts", {0, 1, 0, 0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> sel = c.sel;
    // A null selection means every element counts. With all present, the values 1, 3, 5 give 3;
    // without the 5 they give 2.
    EXPECT_DOUBLE_EQ(Median(4, x, sel.empty() ? nullptr : sel.data()), c.want);
  }
  // All cases share x, so sorting it in place would also upset the positions that later selections
  // refer to.
  EXPECT_DOUBLE_EQ(x[0], 5);  // input untouched
  double even[4] = {4, 1, 3, 2};
  EXPECT_DOUBLE_EQ(Median(4, even, nullptr), 2.5);
}

TEST(SumsOfSquares, MissingValuesSkipped) {
  double x[4] = {1, 2, 3, M};
  EXPECT_DOUBLE_EQ(SumOfSquares(4, x), 14);
  // The mean of the three present values is 2, so the squares are 1 + 0 + 1 = 2, and the variance
  // divides by 3 - 1.
  EXPECT_DOUBLE_EQ(SumOfSquaresDev(4, x), 2);
  EXPECT_DOUBLE_EQ(Variance(4, x), 1);
  float f[3] = {1.5f, -999.0f, 2.0f};
  EXPECT_DOUBLE_EQ(SumOfSquares(3, f), 6.25);
}

// One-pass sums cancel badly for large constant values: the deviations must
// come out 0, never negative (a NaN standard deviation).
TEST(SumsOfSquares, ConstantVectorsHaveZeroSpread) {
  for (double c : {0.1, 1e8 + 0.3, -7.7, 123456.789}) {
    SCOPED_TRACE(c);
    std::vector<double> x(7, c);
    // The start value -1 makes sure that the 0 was really written.
    double mean = 0, sd = -1;
    EXPECT_EQ(MeanStDev(7, x.data(), mean, sd), 0.0);
    EXPECT_EQ(sd, 0.0);
    EXPECT_EQ(SumOfSquaresDev(7, x.data()), 0.0);
    EXPECT_EQ(Variance(7, x.data()), 0.0);
  }
}

TEST(SumsOfSquares, LargeOffsetKeepsAccuracy) {
  // Variance of (1e9 + 1, 1e9 + 2, 1e9 + 3) is exactly 1.
  double x[3] = {1e9 + 1, 1e9 + 2, 1e9 + 3};
  EXPECT_DOUBLE_EQ(Variance(3, x), 1.0);
}

TEST(MeanStDev, TextbookExample) {
  double x[8] = {2, 4, 4, 4, 5, 5, 7, 9};
  double mean = 0, sd = 0;
  const double r = MeanStDev(8, x, mean, sd);
  EXPECT_DOUBLE_EQ(mean, 5);
  // The squared deviations add up to 32; the standard deviation divides by n - 1 = 7, whereas
  // Moment below divides by n = 8.
  EXPECT_DOUBLE_EQ(sd, std::sqrt(32.0 / 7.0));
  EXPECT_EQ(r, sd);
  EXPECT_DOUBLE_EQ(Mean(8, x), 5);
  // Central moments from the deviations (-3, -1, -1, -1, 0, 0, 2, 4).
  EXPECT_DOUBLE_EQ(Moment(8, x, 2), 4.0);
  EXPECT_DOUBLE_EQ(Moment(8, x, 3), (-27.0 - 1 - 1 - 1 + 0 + 0 + 8 + 64) / 8.0);
}

TEST(Range, SignsAndEmpty) {
  struct Case {
    std::vector<double> x;
    double want;
  };
  // Neither extreme may start from 0: (-5, -2) would then give 5 and (1, 4, 2) would give 4. An
  // empty vector has range 0.
  const std::vector<Case> cases = {
      {{-5, -2}, 3}, {{1, 4, 2}, 3}, {{-1, 6}, 7}, {{2, 2}, 0}, {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> x = c.x;
    EXPECT_DOUBLE_EQ(Range(static_cast<int>(x.size()), x.data()), c.want);
  }
}

TEST(MatrixSummaries, MeansVariancesAndMax) {
  Dim2<double> A(2, 3);
  double v[2][3] = {{1, 2, 3}, {2, 4, 9}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) A[i][j] = v[i][j];
  double rows[2], cols[3];
  MeanVectorRows(2, 3, A, rows);
  EXPECT_DOUBLE_EQ(rows[0], 2);
  EXPECT_DOUBLE_EQ(rows[1], 5);
  MeanVectorCols(2, 3, A, cols);
  EXPECT_DOUBLE_EQ(cols[2], 6);
  // The result is the sum of the row variances, with row 1 giving (9 + 1 + 16) / 2 = 13.
  EXPECT_DOUBLE_EQ(MatrixVarianceRows(2, 3, A), 1.0 + 13.0);
  EXPECT_DOUBLE_EQ(MatrixVarianceCols(2, 3, A), 0.5 + 2.0 + 18.0);
  EXPECT_DOUBLE_EQ(MatrixMax(2, 3, A), 9);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) A[i][j] = -v[i][j];
  // The maximum never falls below 0, so an all-negative matrix gives 0 and not -1.
  EXPECT_DOUBLE_EQ(MatrixMax(2, 3, A), 0);
}

TEST(GowerStandardization, CentredRowsAndColumns) {
  Dim2<double> A(2, 3);
  double v[2][3] = {{-1, 0, 1}, {-2, 0, 2}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) A[i][j] = v[i][j];
  // Works in place on rows that are already centred: s = (2 + 8) / 2 = 5, and each cell is divided
  // by sqrt(s).
  GowerStandardizationRows(2, 3, A);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(A[i][j], v[i][j] / std::sqrt(5.0));

  // Columns (1, -1) and (3, -3) with a missing cell: s = (2 + 9) / 1.
  Dim2<double> B(2, 2);
  B[0][0] = 1;
  B[1][0] = -1;
  B[0][1] = 3;
  B[1][1] = M;
  GowerStandardizationCols(2, 2, B);
  EXPECT_DOUBLE_EQ(B[0][0], 1 / std::sqrt(11.0));
  EXPECT_DOUBLE_EQ(B[0][1], 3 / std::sqrt(11.0));
  EXPECT_EQ(B[1][1], M);
}

TEST(UnitMax, PositiveAndNonPositiveMaximum) {
  Dim2<double> A(1, 2), B(1, 2);
  A[0][0] = 2;
  A[0][1] = 4;
  EXPECT_EQ(MatrixUnitMaxTransf(1, 2, A, B), 1);
  EXPECT_DOUBLE_EQ(B[0][0], 0.5);
  EXPECT_DOUBLE_EQ(B[0][1], 1.0);
  A[0][0] = -2;
  A[0][1] = -4;
  B[0][0] = 9;
  // A maximum that is not positive returns 0 and leaves B alone.
  EXPECT_EQ(MatrixUnitMaxTransf(1, 2, A, B), 0);
  EXPECT_EQ(B[0][0], 9);

  Dim3<double> C(1, 1, 2), D(1, 1, 2);
  C[0][0][0] = -2;
  C[0][0][1] = -4;
  // The 3D form copies the values unchanged in that case.
  MatrixUnitMaxTransf3D(1, 1, 2, C, D);
  EXPECT_EQ(D[0][0][0], -2);
  EXPECT_EQ(D[0][0][1], -4);
  C[0][0][0] = 8;
  MatrixUnitMaxTransf3D(1, 1, 2, C, D);
  EXPECT_DOUBLE_EQ(D[0][0][0], 1);
  EXPECT_DOUBLE_EQ(D[0][0][1], -0.5);
}

}  // namespace
