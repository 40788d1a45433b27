// z-scores, unit length, unit sums, Hellinger profiles, maximum and range
// scaling, chi-square deviations and profile components.
#include "lib/stats/standardize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "support/matrix_fixture.h"

namespace {

using namespace matrix_test;

// --- argument order and in-place use ------------------------------------------

// Every matrix transformation, called as (rows, cols, in, out) whatever its
// own argument order.
struct MatrixTransform {
  std::string name;
  std::function<void(int, int, double**, double**)> apply;
};

// CorrAdj and the unit-sum and Hellinger routines take the output before the input, so their
// wrappers swap a and b; the others take the input first. A new transformation added to this list
// gets the separate-buffer and in-place checks of the next test without further code.
std::vector<MatrixTransform> AllTransforms() {
  return {
      {"ZStandardizationRowsMV",
       [](int r, int c, double** a, double** b) { ZStandardizationRowsMV(r, c, a, b); }},
      {"ZStandardizationColsMV",
       [](int r, int c, double** a, double** b) { ZStandardizationColsMV(r, c, a, b); }},
      {"CorrAdj", [](int r, int c, double** a, double** b) { CorrAdj(r, c, b, a); }},
      {"UnitSumRowsAdjMV",
       [](int r, int c, double** a, double** b) { UnitSumRowsAdjMV(r, c, b, a); }},
      {"UnitSumColsAdjMV",
       [](int r, int c, double** a, double** b) { UnitSumColsAdjMV(r, c, b, a); }},
      {"UnitSumRowsAdj", [](int r, int c, double** a, double** b) { UnitSumRowsAdj(r, c, b, a); }},
      {"UnitSumColsAdj", [](int r, int c, double** a, double** b) { UnitSumColsAdj(r, c, b, a); }},
      {"HellingerRowsAdjMV",
       [](int r, int c, double** a, double** b) { HellingerRowsAdjMV(r, c, b, a); }},
      {"HellingerColsAdjMV",
       [](int r, int c, double** a, double** b) { HellingerColsAdjMV(r, c, b, a); }},
      {"RangeColsAdjMV", [](int r, int c, double** a, double** b) { RangeColsAdjMV(r, c, a, b); }},
      {"RangeRowsAdjMV", [](int r, int c, double** a, double** b) { RangeRowsAdjMV(r, c, a, b); }},
      {"DeviationsExpectationsMV",
       [](int r, int c, double** a, double** b) { DeviationsExpectationsMV(r, c, a, b); }},
      {"DataPartitionQualQuant1",
       [](int r, int c, double** a, double** b) { DataPartitionQualQuant(r, c, a, b, 1); }},
      {"DataPartitionQualQuant2",
       [](int r, int c, double** a, double** b) { DataPartitionQualQuant(r, c, a, b, 2); }},
  };
}

TEST(StandardizeArguments, SeparateBuffersKeepInputAndInPlaceGivesSameResult) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 10.0);
  const int rows = 5, cols = 4;
  Rows data(rows, std::vector<double>(cols));
  for (auto& row : data) {
    // Whole numbers from 0 to 10, the same on every run because the seed is fixed.
    for (double& v : row) v = std::round(u(gen));
  }
  // The two missing cells lie in different rows and columns, so row-wise and column-wise routines
  // both meet lines with and without a gap.
  data[1][2] = kMiss;
  data[3][0] = kMiss;
  for (const auto& t : AllTransforms()) {
    SCOPED_TRACE(t.name);
    Dim2<double> in = MakeMatrix(data);
    Dim2<double> out = Filled(rows, cols);
    t.apply(rows, cols, in, out);
    // The input is left as it was: a routine that took its arguments the
    // other way round would have written into it.
    ExpectMatrix(in, data, 0.0);
    // A fresh copy serves as both input and output, so a routine that reads a cell again after
    // overwriting it would give a different result here.
    Dim2<double> same = MakeMatrix(data);
    t.apply(rows, cols, same, same);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        // CorrAdj leaves missing cells unwritten; elsewhere in place and
        // separate results agree cell for cell.
        if (t.name == "CorrAdj" && data[i][j] == kMiss) {
          // In place such a cell still holds the missing code from the input, while the separate
          // output still holds its filler, so comparing the two would fail.
          EXPECT_EQ(out[i][j], kUnwritten);
          continue;
        }
        EXPECT_EQ(same[i][j], out[i][j]) << "cell " << i << "," << j;
      }
    }
  }
}

// --- unit sums and Hellinger ---------------------------------------------------

TEST(UnitSum, ProfilesOfRowsColumnsAndVectors) {
  Dim2<double> in = MakeMatrix({{2, kMiss, 6}, {0, 0, 0}});
  Dim2<double> out = Filled(2, 3);
  UnitSumRowsAdjMV(2, 3, out, in);
  // The present values of the first row sum to 2 + 6 = 8, giving 0.25 and 0.75. A row that sums to
  // 0 gives zeros instead of 0/0.
  ExpectMatrix(out, {{0.25, kMiss, 0.75}, {0, 0, 0}});

  Dim2<double> col = MakeMatrix({{2}, {kMiss}, {6}});
  Dim2<double> colOut = Filled(3, 1);
  UnitSumColsAdjMV(3, 1, colOut, col);
  ExpectMatrix(colOut, {{0.25}, {kMiss}, {0.75}});

  // Without the missing-value test -999 is a number of the sum: S = -991.
  Dim2<double> plain = Filled(2, 3);
  UnitSumRowsAdj(2, 3, plain, in);
  ExpectMatrix(plain, {{2.0 / -991, -999.0 / -991, 6.0 / -991}, {0, 0, 0}});
  Dim2<double> plainCol = Filled(3, 1);
  UnitSumColsAdj(3, 1, plainCol, col);
  ExpectMatrix(plainCol, {{2.0 / -991}, {-999.0 / -991}, {6.0 / -991}});

  double x[] = {1, kMiss, 3};
  double y[] = {kUnwritten, kUnwritten, kUnwritten};
  UnitSumVectorAdjMV(3, x, y);
  ExpectVector(y, {0.25, kMiss, 0.75});
}

TEST(UnitSum, HellingerIsRootOfProfile) {
  Dim2<double> in = MakeMatrix({{1, 3}, {kMiss, 4}});
  Dim2<double> out = Filled(2, 2);
  HellingerRowsAdjMV(2, 2, out, in);
  // The first row sums to 4, so its cells are the roots of 1/4 and 3/4. The second has only the 4
  // present and gives 1.
  ExpectMatrix(out, {{0.5, std::sqrt(0.75)}, {kMiss, 1.0}});
  Dim2<double> cols = Filled(2, 2);
  HellingerColsAdjMV(2, 2, cols, in);
  // By columns the present sums are 1 and 3 + 4 = 7.
  ExpectMatrix(cols, {{1.0, std::sqrt(3.0 / 7.0)}, {kMiss, std::sqrt(4.0 / 7.0)}});
}

// --- unit length ---------------------------------------------------------------

TEST(CorrAdjTest, UnitLengthRoundedToSinglePrecision) {
  // Both columns have mean 2 over their present values and centred values -1 and 1, so the length
  // is sqrt(2) in each; the missing cell adds nothing.
  Dim2<double> in = MakeMatrix({{1, 1}, {2, kMiss}, {3, 3}});
  Dim2<double> out = Filled(3, 2);
  CorrAdj(3, 2, out, in);
  // +-1/sqrt(2) in single precision, exactly.
  ExpectMatrix(out,
               {{-0.7071067690849304, -0.7071067690849304},
                {0.0, kUnwritten},
                {0.7071067690849304, 0.7071067690849304}},
               0.0);
  // A constant column has length 0, taken as 1: the centred values, 0.
  Dim2<double> flat = MakeMatrix({{4}, {4}});
  CorrAdj(2, 1, flat, flat);
  ExpectMatrix(flat, {{0}, {0}}, 0.0);
}

// --- z-scores --------------------------------------------------------------------

TEST(ZScores, VectorWithDivisorNAndMarks) {
  double x[] = {1, 2, 3};
  double z[3];
  int marks[3] = {7, 7, 7};
  // With marking on, an entry is marked 1 when its absolute z-score is beyond the limit, here 1.0,
  // and 0 otherwise. The marks start at 7, so the 0 for the middle entry shows that it is written
  // too.
  ZStandardizationVectorMV(3, x, z, true, 1.0, marks);
  // Divisor sqrt(2/3): 1 / sqrt(2/3) = sqrt(1.5).
  ExpectVector(z, {-std::sqrt(1.5), 0, std::sqrt(1.5)});
  EXPECT_NEAR(z[2], 1.2247449, 1e-7);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], 1);
  // Without marking the marks are not touched (and may be null).
  ZStandardizationVectorMV(3, x, z, false, 1.0, nullptr);
}

TEST(ZScores, MissingValuesUsePresentValuesOnly) {
  // Mean 2 and SS 2 over the two present values: divisor sqrt(2/2) = 1.
  double x[] = {1, kMiss, 3};
  double z[3];
  int marks[3] = {7, 7, 7};
  ZStandardizationVectorMV(3, x, z, true, 0.5, marks);
  ExpectVector(z, {-1, kMiss, 1}, 0.0);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);  // a missing entry is never marked
  EXPECT_EQ(marks[2], 1);

  Dim2<double> A = MakeMatrix({{1, kMiss, 3}, {kMiss, 5, kMiss}, {kMiss, kMiss, kMiss}});
  Dim2<double> Z = Filled(3, 3);
  Dim2<int> M(3, 3);
  // The limit 0.5 marks both scores of the first row, -1 and 1, but not the lone present value of
  // the second, whose score is 0.
  ZStandardizationRowsMV(3, 3, A, Z, true, 0.5, M);
  // A row of one present value gives 0 for it (SS = 0, divisor 1).
  ExpectMatrix(Z, {{-1, kMiss, 1}, {kMiss, 0, kMiss}, {kMiss, kMiss, kMiss}}, 0.0);
  const int expectedMarks[3][3] = {{1, 0, 1}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(M[i][j], expectedMarks[i][j]) << i << "," << j;
  }
}

// The same data goes through the row form, the column form on the transpose, and the vector form,
// and the results must be exactly equal. The second row is constant, so the case without spread is
// compared as well.
TEST(ZScores, RowAndColumnFormsAgreeWithVectorForm) {
  Dim2<double> A = MakeMatrix({{1, 2, 3, 10}, {4, 4, 4, 4}, {-2, 0, 7, 1}});
  Dim2<double> Z = Filled(3, 4);
  ZStandardizationRowsMV(3, 4, A, Z);
  Dim2<double> At(4, 3);
  TransposeMatrix(3, 4, A, At);
  Dim2<double> Zt = Filled(4, 3);
  ZStandardizationColsMV(4, 3, At, Zt);
  for (int i = 0; i < 3; ++i) {
    double z[4];
    ZStandardizationVectorMV(4, A[i], z, false, 0.0, nullptr);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(Z[i][j], z[j]);
      EXPECT_EQ(Zt[j][i], z[j]);
    }
  }
}

TEST(ZScores, CentredValueEqualToMissingCodeIsNotTakenForMissing) {
  // Mean 10: the centred values are -999 and 999, divisor 999.
  Dim2<double> A = MakeMatrix({{-989, 1009}});
  // A test for the missing code made after centring would skip the first cell and leave -999 in it
  // instead of -1.
  ZStandardizationRowsMV(1, 2, A, A);
  ExpectMatrix(A, {{-1, 1}}, 0.0);
}

TEST(ZScores, GivenMeansAndDeviations) {
  Dim2<double> A = MakeMatrix({{3, kMiss}, {5, 9}});
  Dim2<double> Z = Filled(2, 2);
  double rowMean[] = {1, 5};
  double rowSd[] = {2, 4};
  // This form takes the means and deviations from the caller: (3 - 1) / 2 = 1 and (9 - 5) / 4 = 1.
  // Unlike the form that computes them, it leaves the output cell of a missing value unwritten, so
  // a caller who needs the code there must fill it beforehand.
  ZStandardizationRowsMV(2, 2, rowMean, rowSd, A, Z);
  ExpectMatrix(Z, {{1, kUnwritten}, {0, 1}}, 0.0);
  Dim2<double> Zc = Filled(2, 2);
  double colMean[] = {4, 1};
  double colSd[] = {0.5, 2};
  ZStandardizationColsMV(2, 2, colMean, colSd, A, Zc);
  // By columns: (3 - 4) / 0.5 = -2, (5 - 4) / 0.5 = 2 and (9 - 1) / 2 = 4.
  ExpectMatrix(Zc, {{-2, kUnwritten}, {2, 4}}, 0.0);
}

// --- maximum and range -----------------------------------------------------------

TEST(MaxAndRange, MaxAdjDividesByPositiveMaximumOnly) {
  struct Case {
    std::vector<double> x, expected;
  };
  const std::vector<Case> cases = {
      {{2, 4, kMiss}, {0.5, 1, kMiss}},
      {{-2, -4}, {-2, -4}},  // no positive value: divisor 1
      {{0, 0}, {0, 0}},
      {{kMiss}, {kMiss}},
  };
  for (const auto& c : cases) {
    std::vector<double> x = c.x, y(c.x.size(), kUnwritten);
    MaxAdjMV(static_cast<int>(x.size()), x.data(), y.data());
    ExpectVector(y.data(), c.expected, 0.0);
  }
}

TEST(MaxAndRange, RangeScalingOfColumnsAndRows) {
  Dim2<double> in = MakeMatrix({{2, 5}, {4, 5}, {kMiss, 5}, {6, 5}});
  Dim2<double> out = Filled(4, 2);
  RangeColsAdjMV(4, 2, in, out);
  // Columns are scaled as (x - minimum) / range: with 2 and 6 as the extremes, 4 gives 2 / 4 =
  // 0.5. The constant second column has range 0 and yields zeros.
  ExpectMatrix(out, {{0, 0}, {0.5, 0}, {kMiss, 0}, {1, 0}}, 0.0);

  Dim2<double> row = MakeMatrix({{2, 4, kMiss, 6}});
  Dim2<double> rowOut = Filled(1, 4);
  RangeRowsAdjMV(1, 4, row, rowOut);
  // The row form divides by the range without subtracting the minimum: the range is 6 - 2 = 4, so
  // 2, 4 and 6 give 0.5, 1 and 1.5. Its results are therefore not confined to 0 to 1.
  ExpectMatrix(rowOut, {{0.5, 1, kMiss, 1.5}}, 0.0);
}

TEST(MaxAndRange, ValuesBeyondSinglePrecisionRangeAreFound) {
  // All three values exceed the largest float, about 3.4e38. A search for the minimum that started
  // from that limit would never replace it. The last cell gives (1.5e39 - 1e39) / 1e39 = 0.5.
  Dim2<double> in = MakeMatrix({{1e39}, {2e39}, {1.5e39}});
  RangeColsAdjMV(3, 1, in, in);
  ExpectMatrix(in, {{0}, {1}, {0.5}});
}

// --- chi-square deviations and components ----------------------------------------

TEST(ChiSquareDeviations, HandExamples) {
  Dim2<double> ones = MakeMatrix({{1, 1}, {1, 1}});
  Dim2<double> out = Filled(2, 2);
  DeviationsExpectationsMV(2, 2, ones, out);
  // Row and column totals are 2 and T is 4, so each expected value is 2 * 2 / 4 = 1, equal to the
  // cell.
  ExpectMatrix(out, {{0, 0}, {0, 0}});

  // r = (3, 7), c = (4, 6), T = 10: (x - r c / T) / sqrt(r c).
  Dim2<double> in = MakeMatrix({{1, 2}, {3, 4}});
  DeviationsExpectationsMV(2, 2, in, out);
  ExpectMatrix(out,
               {{(1 - 1.2) / std::sqrt(12.0), (2 - 1.8) / std::sqrt(18.0)},
                {(3 - 2.8) / std::sqrt(28.0), (4 - 4.2) / std::sqrt(42.0)}},
               1e-15);

  // A row of zeros and a missing cell are copied unchanged.
  Dim2<double> zeros = MakeMatrix({{0, 0}, {1, kMiss}});
  DeviationsExpectationsMV(2, 2, zeros, out);
  // In the second row the only present value is the whole total: its expected value is 1 * 1 / 1 =
  // 1 and the deviation 0.
  ExpectMatrix(out, {{0, 0}, {0, kMiss}}, 0.0);
}

TEST(QualQuantComponents, BothTypesAndUnknownType) {
  Dim2<double> in = MakeMatrix({{2, 0, 4, kMiss}, {-1, 0, kMiss, 0}});
  Dim2<double> out = Filled(2, 4);
  DataPartitionQualQuant(2, 4, in, out, 1);
  // Type 1 gives each positive value's distance from the mean of the row's positive values: for 2
  // and 4 the mean is 3, hence -1 and 1. Zero, negative and missing cells give 0.
  ExpectMatrix(out, {{-1, 0, 1, 0}, {0, 0, 0, 0}}, 0.0);
  DataPartitionQualQuant(2, 4, in, out, 2);
  // Type 2 puts that mean, 3, in each positive cell. The two types add up to the data again: -1 +
  // 3 = 2 and 1 + 3 = 4.
  ExpectMatrix(out, {{3, 0, 3, 0}, {0, 0, 0, 0}}, 0.0);
  Dim2<double> other = Filled(2, 4);
  DataPartitionQualQuant(2, 4, in, other, 3);
  // For another type the positive cells are left unwritten while the remaining cells still become
  // 0, so the output is only partly filled.
  ExpectMatrix(other, {{kUnwritten, 0, kUnwritten, 0}, {0, 0, 0, 0}}, 0.0);
}

}  // namespace
