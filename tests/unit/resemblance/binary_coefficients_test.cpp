/*
 * Checks presence-absence coefficients between the rows of a matrix, from the joint counts a, b,
 * c, d up to whole tables and the multiple-site BetaSOR. The pairwise functions share one
 * signature, so a single table of expected values drives them all. Result matrices start filled
 * with 7, a value none of the coefficients gives here, so a cell still holding 7 was not written.
 * The value -999 marks missing data on input and an undefined result on output.
 */
#include "lib/resemblance/binary_coefficients.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/matrix_fixture.h"

using matrix_test::Filled;
using matrix_test::MatrixOf;

namespace {

using Coefficient = void (*)(int, int, double**, double**);

struct CoefficientCase {
  const char* name;
  Coefficient f;
  double mixed;  // rows (1,1,0,0,1) and (1,0,1,0,0): a = 1, b = 2, c = 1, d = 1
  double empty;  // two rows of zeros: a = b = c = 0, d = 5
};

// With a = 1, b = 2, c = 1 the turnover parts use min(b, c) = 1: 2 / (1 + 2) for Jaccard and 1 /
// (1 + 1) for Sorensen. Nestedness is the dissimilarity minus the turnover, 3/4 - 2/3 = 1/12 and
// 3/5 - 1/2 = 1/10. Both parts are undefined for empty rows, while the total dissimilarity is 1.
const CoefficientCase kCases[] = {
    {"Jaccard", Jaccard, 1.0 / 4, 0},
    {"JaccardDissimilarity", JaccardDissimilarity, 3.0 / 4, 1},
    {"JaccardTurnover", JaccardTurnover, 2.0 / 3, -999},
    {"JaccardNestedness", JaccardNestedness, 1.0 / 4 * (1.0 / 3), -999},
    {"Sorensen", Sorensen, 2.0 / 5, 0},
    {"SorensenDissimilarity", SorensenDissimilarity, 3.0 / 5, 1},
    {"SorensenTurnover", SorensenTurnover, 1.0 / 2, -999},
    {"SorensenNestedness", SorensenNestedness, 1.0 / 5 * (1.0 / 2), -999},
    {"SokalMichener", SokalMichener, 1.0 / 5, 0},
    {"Ochiai", Ochiai, 1.0 / std::sqrt(6.0), 0},
    {"MeanSquareContingency", MeanSquareContingency, 1.0 / 36, 0},
};

TEST(BinaryCoefficients, CountsSkipValuesOtherThanZeroAndOne) {
  double x[] = {1, 1, 0, 0, 1, -999, 2};
  double y[] = {1, 0, 1, 0, 0, 1, 1};
  int a, b, c, d;
  // The last two positions drop out because x holds -999 and 2 there, although y holds 1, so the
  // four counts add up to 5, not 7.
  JointFreq(7, x, y, &a, &b, &c, &d);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 1);
}

TEST(BinaryCoefficients, TableOfCoefficientsOnMixedAndEmptyRows) {
  for (const auto& tc : kCases) {
    SCOPED_TRACE(tc.name);
    auto A = MatrixOf(4, 5, {1, 1, 0, 0, 1,  //
                             1, 0, 1, 0, 0,  //
                             0, 0, 0, 0, 0,  //
                             0, 0, 0, 0, 0});
    auto S = Filled(4, 4, 7.0);
    tc.f(4, 5, A, S);
    EXPECT_DOUBLE_EQ(S[0][1], tc.mixed);
    EXPECT_DOUBLE_EQ(S[2][3], tc.empty);
    // Only the upper triangle with its diagonal is written.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < i; ++j) EXPECT_EQ(S[i][j], 7.0);
  }
}

TEST(BinaryCoefficients, DiagonalOfSimilaritiesIsOneForNonEmptyRows) {
  auto A = MatrixOf(1, 3, {1, 0, 1});
  auto S = Filled(1, 1, 7.0);
  Jaccard(1, 3, A, S);
  EXPECT_EQ(S[0][0], 1.0);
  Sorensen(1, 3, A, S);
  EXPECT_EQ(S[0][0], 1.0);
  SorensenDissimilarity(1, 3, A, S);
  EXPECT_EQ(S[0][0], 0.0);
}

TEST(BinaryCoefficients, SimpleMatchingOverPresentPositionsOfAnyValue) {
  auto A = MatrixOf(3, 4, {2, 5, -999, 1,  //
                           2, 4, 3, 1,     //
                           -999, -999, 1, -999});
  auto S = Filled(3, 3, 7.0);
  // Values count as matching when they are equal, not when both are non-zero: rows 0 and 1 agree
  // at positions 0 and 3 but not at 1, and position 2 is missing in row 0.
  SimpleMatching(3, 4, A, S);
  EXPECT_DOUBLE_EQ(S[0][1], 2.0 / 3);  // positions 0, 1, 3
  EXPECT_DOUBLE_EQ(S[0][2], 0.0);      // no common present position
  EXPECT_DOUBLE_EQ(S[1][2], 0.0);      // 3 against 1
  EXPECT_DOUBLE_EQ(S[2][2], 1.0);
  EXPECT_EQ(S[1][0], 7.0);
}

TEST(BetaSOR, IdenticalAndDisjointPairs) {
  auto same = MatrixOf(2, 3, {1, 0, 1, 1, 0, 1});
  EXPECT_DOUBLE_EQ(BetaSOR(2, 3, same, nullptr, nullptr), 0.0);
  auto disjoint = MatrixOf(2, 2, {1, 0, 0, 1});
  EXPECT_DOUBLE_EQ(BetaSOR(2, 2, disjoint, nullptr, nullptr), 1.0);
}

TEST(BetaSOR, ThreeSitesByHand) {
  // Sum of min 2, sum of max 4, total richness 5, 3 species in all:
  // 6 / (2 (5 - 3) + 6) = 0.6.
  auto A = MatrixOf(3, 3, {1, 1, 0, 0, 1, 1, 1, 0, 0});
  EXPECT_DOUBLE_EQ(BetaSOR(3, 3, A, nullptr, nullptr), 0.6);
}

TEST(BetaSOR, GroupsInAscendingLabelOrder) {
  auto A = MatrixOf(4, 2, {1, 0,  //
                           1, 1,  //
                           0, 1,  //
                           1, 1});
  int groups[] = {5, 2, 5, 2};
  double out[2] = {7, 7};
  // With group labels the results go to the output array, one slot per distinct label, and the
  // return value is just 0.
  EXPECT_EQ(BetaSOR(4, 2, A, groups, out), 0.0);
  EXPECT_DOUBLE_EQ(out[0], 0.0);  // label 2: two identical rows
  EXPECT_DOUBLE_EQ(out[1], 1.0);  // label 5: two disjoint rows
}

TEST(BetaSOR, UndefinedGroupIsMissing) {
  auto A = MatrixOf(1, 2, {0, 0});
  // A single empty row has no pairs and no species, so numerator and denominator are both 0.
  EXPECT_EQ(BetaSOR(1, 2, A, nullptr, nullptr), -999.0);
}

}  // namespace
