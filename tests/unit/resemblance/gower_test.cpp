/*
 * Checks the pairwise similarity routines against values worked out by hand. Result matrices start
 * filled with 7.0, so a cell that a routine fails to write shows up as a wrong value. Where no
 * variable can be compared, the full forms give 0 while the partial form gives the missing marker.
 * Several tests reuse one S across calls, and ordinal columns are overwritten with their ranks, so
 * the order of calls within a test matters.
 */
#include "lib/resemblance/gower.h"

#include <gtest/gtest.h>

#include "support/matrix_fixture.h"

using matrix_test::Filled;
using matrix_test::MatrixOf;

namespace {

// Serves both as missing input and as the partial form's result for an incomparable pair. The
// exact equality checks need it to be an ordinary number, since a NaN never equals itself.
constexpr double kNA = matrix_test::kMiss;

// Rounds to float and widens back, so that exact comparison works against results held in single
// precision; 1 - 1.0 / 3 kept as a double would differ.
double F(double v) { return static_cast<float>(v); }

struct BinaryPairCase {
  double x, y;
  double mode0, mode1, mode2;  // partial similarity with weight 2
};

// Binary pair states against the double-absence modes of the partial form.
const BinaryPairCase kBinaryPairs[] = {
    {1, 1, 2, 2, kNA},   {1, 0, 0, 0, kNA},     {0, 1, 0, 0, kNA},
    {0, 0, kNA, 2, kNA}, {1, kNA, kNA, kNA, kNA}, {kNA, 0, kNA, kNA, kNA},
};

TEST(GowerPartial, BinaryPairStatesByDoubleAbsenceMode) {
  for (const auto& tc : kBinaryPairs) {
    SCOPED_TRACE(testing::Message() << "x=" << tc.x << " y=" << tc.y);
    // The position in this array is the mode number passed to the routine.
    const double expected[] = {tc.mode0, tc.mode1, tc.mode2};
    for (int mode = 0; mode < 3; ++mode) {
      double x[] = {tc.x, tc.y};
      auto S = Filled(2, 2, 7.0);
      GowerMVPartial_dAbsences(2, 1, x, S, 0, 2.0, mode);
      EXPECT_EQ(S[0][1], expected[mode]) << "mode " << mode;
      EXPECT_EQ(S[1][0], expected[mode]) << "mode " << mode;
    }
  }
}

TEST(GowerFull, BinaryDoubleAbsenceCountsOnlyWhenAsked) {
  int types[] = {1, 1};
  auto X = MatrixOf(2, 2, {0, 0, 0, 0});
  auto S = Filled(2, 2, 7.0);
  GowerMV(2, 2, types, X, S, nullptr, nullptr);
  EXPECT_EQ(S[0][1], 0.0);  // nothing comparable: 0, never the old content
  EXPECT_EQ(S[1][0], 0.0);
  EXPECT_EQ(S[0][0], 1.0);
  GowerMVOpt(2, 2, types, X, S, nullptr, nullptr, 0);
  EXPECT_EQ(S[0][1], 0.0);
  GowerMVOpt(2, 2, types, X, S, nullptr, nullptr, 1);
  EXPECT_EQ(S[0][1], 1.0);

  // The rows are (1, 0) and (1, 1), with no double absence, so mode 1 and the plain form must
  // agree on 1 / 2.
  auto Y = MatrixOf(2, 2, {1, 0, 1, 1});
  GowerMVOpt(2, 2, types, Y, S, nullptr, nullptr, 1);
  EXPECT_DOUBLE_EQ(S[0][1], 0.5);
  GowerMV(2, 2, types, Y, S, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(S[0][1], 0.5);  // (1,1) match, (0,1) mismatch
}

TEST(GowerFull, MixedTypesWithWeightsByHand) {
  // Type codes used here: 1 binary, 2 nominal, 3 quantitative; 4, further down, is ordinal.
  int types[] = {1, 2, 3};
  double weights[] = {1, 2, 1};
  auto X = MatrixOf(3, 3, {1, 5, 0,  //
                           1, 7, 10,  //
                           0, 5, kNA});
  auto S = Filled(3, 3, 7.0);
  GowerMV(3, 3, types, X, S, nullptr, weights);
  EXPECT_DOUBLE_EQ(S[0][1], 1.0 / 4);  // binary match, nominal miss, range 10
  // The missing value takes its weight out of the denominator too: (1*0 + 2*1) / (1 + 2), not 2 /
  // 4.
  EXPECT_DOUBLE_EQ(S[0][2], 2.0 / 3);  // binary miss, nominal match, quant missing
  EXPECT_DOUBLE_EQ(S[1][2], 0.0);
  EXPECT_DOUBLE_EQ(S[2][1], 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(S[i][i], 1.0);

  // Only the quantitative entry matters: 1 - 10 / 20 = 0.5, which gives (1 + 0 + 0.5) / 4.
  double ranges[] = {0, 0, 20};
  GowerMV(3, 3, types, X, S, ranges, weights);
  EXPECT_DOUBLE_EQ(S[0][1], 1.5 / 4);
  GowerMVOpt(3, 3, types, X, S, ranges, weights, 0);  // ranges are not read
  EXPECT_DOUBLE_EQ(S[0][1], 1.0 / 4);
}

// The range is -3 - (-5) = 2. A maximum that started from 0 would make it 5 and turn the first
// result into 1 - 2 / 5 = 0.6.
TEST(GowerFull, NegativeColumnHasItsTrueRange) {
  int types[] = {3};
  auto X = MatrixOf(3, 1, {-5, -3, -4});
  auto S = Filled(3, 3, 7.0);
  GowerMV(3, 1, types, X, S, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(S[0][1], 0.0);
  EXPECT_DOUBLE_EQ(S[0][2], 0.5);
  EXPECT_DOUBLE_EQ(S[1][2], 0.5);
  GowerMVOpt(3, 1, types, X, S, nullptr, nullptr, 0);
  EXPECT_DOUBLE_EQ(S[0][2], 0.5);

  double x[] = {-5, -3, -4};
  auto P = Filled(3, 3, 7.0);
  GowerMVPartial_dAbsences(3, 3, x, P, 0, 1, 0);
  EXPECT_EQ(P[0][2], 0.5);
}

TEST(GowerFull, ConstantQuantitativeColumnScoresFullWeight) {
  int types[] = {3};
  auto X = MatrixOf(2, 1, {4, 4});
  auto S = Filled(2, 2, 7.0);
  GowerMV(2, 1, types, X, S, nullptr, nullptr);
  // The range is 0 here, so dividing by it would give 0 / 0; equal values must count as a full
  // match instead.
  EXPECT_EQ(S[0][1], 1.0);
}

TEST(GowerFull, OrdinalRanksWithTiesAveraged) {
  int types[] = {4};
  auto X = MatrixOf(5, 1, {3, 1, 3, 2, kNA});
  auto S = Filled(5, 5, 7.0);
  // The call replaces column X by its ranks in place, so the later calls in this test start from
  // ranks, not from the original values.
  GowerMVOpt(5, 1, types, X, S, nullptr, nullptr, 0);
  // Ranks 3.5, 1, 3.5, 2 over a range of 2.5; the missing value stays.
  EXPECT_EQ(X[0][0], 3.5);
  EXPECT_EQ(X[1][0], 1.0);
  EXPECT_EQ(X[2][0], 3.5);
  EXPECT_EQ(X[3][0], 2.0);
  EXPECT_EQ(X[4][0], kNA);
  EXPECT_DOUBLE_EQ(S[0][1], 0.0);
  EXPECT_DOUBLE_EQ(S[0][2], 1.0);
  EXPECT_DOUBLE_EQ(S[0][3], 1.0 - 1.5 / 2.5);
  EXPECT_EQ(S[0][4], 0.0);
  // Ranking the ranks again gives the same result.
  GowerMVOpt(5, 1, types, X, S, nullptr, nullptr, 0);
  EXPECT_EQ(X[0][0], 3.5);
  EXPECT_DOUBLE_EQ(S[0][3], 1.0 - 1.5 / 2.5);
  // GowerMV ignores ordinal variables.
  GowerMV(5, 1, types, X, S, nullptr, nullptr);
  EXPECT_EQ(S[0][3], 0.0);
}

TEST(GowerPartial, WeightsRangesAndSinglePrecision) {
  double x[] = {0, 1, 3};
  auto S = Filled(3, 3, 7.0);
  double last = GowerMVPartial_dAbsences(3, 3, x, S, 0, 1, 0);
  EXPECT_EQ(S[0][1], F(1.0 - 1.0 / 3));
  EXPECT_EQ(S[1][0], F(1.0 - 1.0 / 3));
  EXPECT_EQ(S[1][2], F(1.0 - 2.0 / 3));
  EXPECT_EQ(S[2][2], 1.0);
  EXPECT_EQ(last, 1.0);

  // Objects 0 and 2 differ by 3: 0.5 * (1 - 3 / 6) = 0.25, where the computed range of 3 would
  // give 0.
  GowerMVPartial_dAbsences(3, 3, x, S, 6, 0.5, 0);  // the given range is used
  EXPECT_EQ(S[0][2], F(0.5 * (1.0 - 3.0 / 6)));

  GowerMVPartial_dAbsences(3, 3, x, S, 0, -1, 0);  // negative weight counts as 1
  EXPECT_EQ(S[0][1], F(1.0 - 1.0 / 3));

  GowerMVPartial_dAbsences(3, 3, x, S, 0, 0, 0);  // weight 0: nothing comparable
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(S[i][j], kNA);

  // The computed range is rounded to single precision: 0.1 as a float.
  double y[] = {0, 0.1, 0.05};
  GowerMVPartial_dAbsences(3, 3, y, S, 0, 1, 0);
  EXPECT_EQ(S[0][2], F(1.0 - 0.05 / static_cast<double>(static_cast<float>(0.1))));
}

TEST(GowerPartial, NominalOrdinalAndUnknownTypes) {
  double nominal[] = {2, 2, 5, kNA};
  auto S = Filled(4, 4, 7.0);
  GowerMVPartial_dAbsences(4, 2, nominal, S, 0, 1, 0);
  EXPECT_EQ(S[0][1], 1.0);
  EXPECT_EQ(S[0][2], 0.0);
  EXPECT_EQ(S[0][3], kNA);
  // The partial form does not force the diagonal to 1: an object with a missing value is not
  // comparable even with itself.
  EXPECT_EQ(S[3][3], kNA);

  double ordinal[] = {10, 30, 20, 30};
  GowerMVPartial_dAbsences(4, 4, ordinal, S, 0, 1, 0);
  EXPECT_EQ(ordinal[1], 3.5);  // replaced by ranks 1, 3.5, 2, 3.5
  EXPECT_EQ(S[0][2], F(1.0 - 1.0 / 2.5));

  double other[] = {1, 1};
  // An unknown type code makes the pair incomparable and must overwrite the 0.6 left in S by the
  // ordinal call.
  GowerMVPartial_dAbsences(2, 7, other, S, 0, 1, 0);
  EXPECT_EQ(S[0][1], kNA);
}

TEST(LegendreChodorowski, TermsByHand) {
  auto A = MatrixOf(4, 1, {2, 1, 0, 0});
  auto S = Filled(4, 4, 7.0);
  LegendreChodorowski(4, 1, A, S, nullptr, 1.0);
  // The term works out as 2 * 1 / 5 = 0.4, rounded to float.
  EXPECT_EQ(S[0][1], F(2.0 * (1 + 1 - 1) / (1 + 2 + 2)));  // d = 1 <= k
  EXPECT_EQ(S[1][0], S[0][1]);
  EXPECT_EQ(S[0][2], 0.0);  // one zero: counted, no match
  EXPECT_EQ(S[2][3], kNA);  // double zero only: nothing comparable
  EXPECT_EQ(S[3][3], 1.0);

  auto B = MatrixOf(2, 2, {5, 1, 1, 1});
  // Weight 0 removes the second variable, whose equal values would otherwise lift the similarity
  // above 0.
  double w[] = {1, 0};
  LegendreChodorowski(2, 2, B, S, w, 1.0);
  EXPECT_EQ(S[0][1], 0.0);  // d = 4 > k on the only weighted variable
}

// The upper triangle must keep its 7.0; only the diagonal and the cells below it are rewritten.
TEST(Cleanup, DiagonalOneLowerTriangleZero) {
  auto S = Filled(3, 3, 7.0);
  Cleanup(3, S);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(S[i][j], i == j ? 1.0 : (j < i ? 0.0 : 7.0));
}

}  // namespace
