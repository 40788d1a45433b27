/*
 * Checks trait similarities, distances between rows, and helpers that reorder or classify traits.
 * Similarities take two steps: gower_similarityPartial fills a cube with one value per OTU pair
 * and trait, then gower_similarityAverage reduces it to one value per pair, so the cube must be
 * filled first and refilled when the weights change. Both write only cells on or above the
 * diagonal, and -999 marks what cannot be compared. NominalReseNonHier works apart from these and
 * fills a full symmetric matrix. Result matrices start with a marker value, so cells left alone
 * can be told from computed ones.
 */
#include "lib/functional/trait_resemblance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lib/core/dim.h"

namespace {

// Serves both as a missing trait value in the input and as the result for a pair with no
// comparable trait.
constexpr double kNA = -999.0;
constexpr double kUnset = 7.5;  // marks cells a routine must not write

// The width comes from the first row, so there must be at least one row and none may be longer
// than the first.
Dim2<double> Matrix(const std::vector<std::vector<double>>& rows) {
  Dim2<double> m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) m[i][j] = rows[i][j];
  return m;
}

Dim2<double> Filled(int n, double v) {
  Dim2<double> m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = v;
  return m;
}

// Three OTUs, two quantitative traits of range 1.  For OTUs 1 and 2 the first
// trait gives similarity 1 (equal values), the second 0 (values at the ends of
// the range).
struct TwoTraitFixture : ::testing::Test {
  Dim2<double> B = Matrix({{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.5}});
  // For type 3 the similarity is 1 - |difference| / range; with a range of 1, values 0 and 0.5
  // give 0.5.
  int types[2] = {3, 3};
  double ranges[2] = {1.0, 1.0};
  Dim3<double> partial{3, 3, 2};

  // Refills the cube from B with the given weights. The closing 1 is the double-absence mode,
  // whose effect is tested on a binary trait further down.
  void Partial(double w0, double w1) {
    double weights[2] = {w0, w1};
    gower_similarityPartial(2, B, 3, partial, types, ranges, weights, 1);
  }
};

TEST_F(TwoTraitFixture, WeightFormIsWeightedMeanOfSimilarities) {
  // The two similarities of OTUs 1 and 2 are 1 and 0, so the expected mean is w0 / (w0 + w1):
  // weights 2 and 1 give 2/3.
  struct Case {
    double w0, w1, expected;
  } cases[] = {{2, 1, 2.0 / 3.0}, {1, 1, 0.5}, {1, 2, 1.0 / 3.0}, {1, 0, 1.0}, {0, 1, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "weights " << c.w0 << ", " << c.w1);
    Partial(c.w0, c.w1);
    auto S = Filled(3, kUnset);
    double weights[2] = {c.w0, c.w1};
    gower_similarityAverage(2, 3, partial, S, weights);
    EXPECT_DOUBLE_EQ(S[0][1], c.expected);
  }
  Partial(2, 1);
  auto S = Filled(3, kUnset);
  double weights[2] = {2, 1};
  gower_similarityAverage(2, 3, partial, S, weights);
  // 2/3 differs from 0.667 by about 0.00033, inside the tolerance of 0.0005.
  EXPECT_NEAR(S[0][1], 0.667, 5e-4);
}

TEST_F(TwoTraitFixture, FlagFormIsPlainMeanAndAgreesWithUnitWeights) {
  Partial(1, 1);
  auto byFlags = Filled(3, kUnset);
  auto byWeights = Filled(3, kUnset);
  // The element type selects the form: an int array says which traits take part, a double array
  // gives their weights.
  int flags[2] = {1, 1};
  double weights[2] = {1, 1};
  gower_similarityAverage(2, 3, partial, byFlags, flags);
  gower_similarityAverage(2, 3, partial, byWeights, weights);
  EXPECT_DOUBLE_EQ(byFlags[0][1], 0.5);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_EQ(byFlags[i][j], byWeights[i][j]) << i << "," << j;
  // Pair (1, 3): |0 - 1| -> 0 and |0 - 0.5| -> 0.5; the diagonal is 1.
  EXPECT_DOUBLE_EQ(byFlags[0][2], 0.25);
  EXPECT_DOUBLE_EQ(byFlags[1][1], 1.0);
  // Only the second trait flagged.
  int second[2] = {0, 1};
  gower_similarityAverage(2, 3, partial, byFlags, second);
  EXPECT_DOUBLE_EQ(byFlags[0][1], 0.0);
  // OTUs 2 and 3 have 1 and 0.5 in the second trait, hence 1 - 0.5.
  EXPECT_DOUBLE_EQ(byFlags[1][2], 0.5);
}

TEST_F(TwoTraitFixture, WeightZeroTraitIsMissingAndIgnored) {
  // A weight of 0 already acts in the partial step: the trait's cells become -999 for every pair,
  // the diagonal included, so the flags used later cannot bring it back.
  Partial(0, 1);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_EQ(partial[i][j][0], kNA);
  auto S = Filled(3, kUnset);
  int flags[2] = {1, 1};
  gower_similarityAverage(2, 3, partial, S, flags);
  EXPECT_DOUBLE_EQ(S[0][1], 0.0);  // only the second trait counts
  // A subset made only of the weight-0 trait compares nothing.
  int first[2] = {1, 0};
  double firstWeight[2] = {1, 0};
  gower_similarityAverage(2, 3, partial, S, first);
  EXPECT_EQ(S[0][1], kNA);
  EXPECT_EQ(S[0][0], kNA);
  // Now both traits are missing in the cube. The weight of 1 for the first trait finds nothing to
  // average, and the result is -999 instead of a division by zero.
  Partial(0, 0);
  gower_similarityAverage(2, 3, partial, S, firstWeight);
  EXPECT_EQ(S[0][1], kNA);
}

TEST_F(TwoTraitFixture, WritesOnlyTheUpperTriangle) {
  // The marker has to be in the cube before Partial runs, or untouched cells could not be
  // recognised.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int t = 0; t < 2; ++t) partial[i][j][t] = kUnset;
  Partial(1, 1);
  auto S = Filled(3, kUnset);
  int flags[2] = {1, 1};
  gower_similarityAverage(2, 3, partial, S, flags);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < i; ++j) {
      EXPECT_EQ(S[i][j], kUnset);
      EXPECT_EQ(partial[i][j][0], kUnset);
      EXPECT_EQ(partial[i][j][1], kUnset);
    }
}

TEST(TraitResemblance, MissingValuesLeavePairsWithFewerTraits) {
  // OTU 3 lacks the first trait, OTU 2 both.
  auto B = Matrix({{0.0, 0.0}, {kNA, kNA}, {kNA, 0.25}});
  int types[2] = {3, 3};
  double ranges[2] = {1.0, 1.0};
  double weights[2] = {1.0, 1.0};
  Dim3<double> partial(3, 3, 2);
  gower_similarityPartial(2, B, 3, partial, types, ranges, weights, 1);
  auto S = Filled(3, kUnset);
  gower_similarityAverage(2, 3, partial, S, weights);
  EXPECT_EQ(S[0][1], kNA);            // no comparable trait
  EXPECT_EQ(S[1][1], kNA);            // not even with itself
  // The mean is taken over compared traits only: 0.75 / 1, not 0.75 / 2.
  EXPECT_DOUBLE_EQ(S[0][2], 0.75);    // the second trait alone
}

TEST(TraitResemblance, DoubleAbsenceModeComesFromTheCaller) {
  // One binary trait: OTUs 1 and 2 both absent, OTU 3 present.
  auto B = Matrix({{0.0}, {0.0}, {1.0}});
  int types[1] = {1};
  double ranges[1] = {0.0};
  double weights[1] = {1.0};
  int flags[1] = {1};
  Dim3<double> partial(3, 3, 1);
  auto S = Filled(3, kUnset);
  gower_similarityPartial(1, B, 3, partial, types, ranges, weights, 1);
  gower_similarityAverage(1, 3, partial, S, flags);
  EXPECT_DOUBLE_EQ(S[0][1], 1.0);
  EXPECT_DOUBLE_EQ(S[0][0], 1.0);
  EXPECT_DOUBLE_EQ(S[0][2], 0.0);
  // Mode 0 turns a shared absence into a missing value. Presence against absence stays 0 in both
  // modes, and the average must be run again because S still holds the earlier results.
  gower_similarityPartial(1, B, 3, partial, types, ranges, weights, 0);
  gower_similarityAverage(1, 3, partial, S, flags);
  EXPECT_EQ(S[0][1], kNA);
  EXPECT_EQ(S[0][0], kNA);  // an absent OTU is not comparable with itself
  EXPECT_DOUBLE_EQ(S[2][2], 1.0);
  EXPECT_DOUBLE_EQ(S[0][2], 0.0);
}

TEST(TraitResemblance, OrdinalTraitIsRankedInACopyOnly) {
  // Ordinal values 1, 5, 10 rank 1, 2, 3 (range 2): OTUs 1 and 2 give
  // 1 - 1/2, OTUs 1 and 3 give 0.
  auto B = Matrix({{1.0}, {5.0}, {10.0}});
  int types[1] = {4};
  // The passed range of 0 plays no part for an ordinal trait; the divisor is the range of the
  // ranks, 3 - 1 = 2.
  double ranges[1] = {0.0};
  double weights[1] = {1.0};
  int flags[1] = {1};
  Dim3<double> partial(3, 3, 1);
  gower_similarityPartial(1, B, 3, partial, types, ranges, weights, 1);
  EXPECT_EQ(B[0][0], 1.0);
  EXPECT_EQ(B[1][0], 5.0);
  EXPECT_EQ(B[2][0], 10.0);
  auto S = Filled(3, kUnset);
  gower_similarityAverage(1, 3, partial, S, flags);
  EXPECT_DOUBLE_EQ(S[0][1], 0.5);
  EXPECT_DOUBLE_EQ(S[0][2], 0.0);
}

TEST(TraitResemblance, PartialValuesAreSinglePrecision) {
  // 1 - 1/3 is not a float; the stored value is its float rounding.
  auto B = Matrix({{0.0}, {1.0}, {3.0}});
  int types[1] = {3};
  double ranges[1] = {3.0};
  double weights[1] = {1.0};
  Dim3<double> partial(3, 3, 1);
  gower_similarityPartial(1, B, 3, partial, types, ranges, weights, 1);
  // The float rounding of 2/3 is about 2e-8 away from the double, so an exact comparison needs the
  // same casts. Values such as 0.5 or 0.75 are exact in both types and need none.
  EXPECT_EQ(partial[0][1][0], static_cast<double>(static_cast<float>(1.0 - 1.0 / 3.0)));
}

// One distance code with the expected distances from the first row to the second and third.
struct DistanceCase {
  int code;
  double d01, d02;  // expected distances, hand-computed
};

TEST(NominalReseNonHier, DistancesByCodeAreFullAndSymmetric) {
  // Rows (0, 0), (3, 4), (1, 0): Euclidean 5 and 1, city-block 7 and 1;
  // chord: (0, 0) keeps its zero norm, so its distances to the unit rows
  // (0.6, 0.8) and (1, 0) are 1.
  const DistanceCase cases[] = {{6, 5.0, 1.0},  {7, 5.0, 1.0},  {8, 7.0, 1.0},
                                {9, 7.0, 1.0},  {10, 1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    auto A = Matrix({{0.0, 0.0}, {3.0, 4.0}, {1.0, 0.0}});
    auto D = Filled(3, kUnset);
    NominalReseNonHier(3, 2, A, D, c.code);
    EXPECT_NEAR(D[0][1], c.d01, 1e-12);
    EXPECT_NEAR(D[0][2], c.d02, 1e-12);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(D[i][i], 0.0);
      for (int j = 0; j < 3; ++j) EXPECT_EQ(D[i][j], D[j][i]) << i << "," << j;
    }
    // Matters most for code 10, which works on rows scaled to unit length: row (3, 4) would read
    // (0.6, 0.8) if it were scaled in place.
    EXPECT_EQ(A[1][0], 3.0);  // the input is not scaled in place
  }
}

TEST(NominalReseNonHier, ChordDistanceOfUnitRows) {
  auto A = Matrix({{2.0, 0.0}, {0.0, 5.0}, {3.0, 3.0}});
  auto D = Filled(3, kUnset);
  NominalReseNonHier(3, 2, A, D, 10);
  // Scaling turns (2, 0) and (0, 5) into (1, 0) and (0, 1), so the original lengths drop out.
  EXPECT_NEAR(D[0][1], std::sqrt(2.0), 1e-12);
  // (1, 0) against (1/sqrt2, 1/sqrt2): sqrt(2 - sqrt2).
  EXPECT_NEAR(D[0][2], std::sqrt(2.0 - std::sqrt(2.0)), 1e-12);
}

TEST(NominalReseNonHier, OtherCodesLeaveDUnchanged) {
  // 5 and 11 lie just outside the handled codes 6 to 10. For such codes D keeps whatever the
  // caller had in it.
  for (int code : {0, 1, 5, 11}) {
    auto A = Matrix({{0.0, 0.0}, {3.0, 4.0}});
    auto D = Filled(2, kUnset);
    NominalReseNonHier(2, 2, A, D, code);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_EQ(D[i][j], kUnset) << "code " << code;
  }
}

TEST(TraitVectors, ReorderVectorsMovesEveryVector) {
  // Entries are 1-based source positions: place 1 receives old element 3, so 10, 20, 30 becomes
  // 30, 10, 20.
  int order[3] = {3, 1, 2};
  int a[3] = {10, 20, 30};
  int b[3] = {1, 2, 3};
  double c[3] = {0.1, 0.2, 0.3};
  double d[3] = {-1, -2, -3};
  ReorderVectors(3, order, a, b, c, d);
  EXPECT_EQ((std::vector<int>(a, a + 3)), (std::vector<int>{30, 10, 20}));
  EXPECT_EQ((std::vector<int>(b, b + 3)), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ((std::vector<double>(c, c + 3)), (std::vector<double>{0.3, 0.1, 0.2}));
  EXPECT_EQ((std::vector<double>(d, d + 3)), (std::vector<double>{-3, -1, -2}));
}

TEST(TraitVectors, ReorderRefusesAnOrderOutsideThePositions) {
  // 0 is below the lowest position, 1. The first entry is valid, yet nothing may move, so a
  // refused order must leave the vector whole.
  int order[3] = {3, 0, 2};
  int a[3] = {10, 20, 30};
  ReorderVectors(3, order, a, nullptr, nullptr, nullptr);
  EXPECT_EQ((std::vector<int>(a, a + 3)), (std::vector<int>{10, 20, 30}));
}

TEST(TraitVectors, ReorderAlsoMovesTwoCharacterCodes) {
  int order[3] = {3, 1, 2};
  int a[3] = {1, 2, 3};
  // Codes are packed two characters per position without separators. They must be writable arrays,
  // since the text is rearranged in place.
  char first[] = "aabbcc";
  char second[] = "112233";
  char* codes[2] = {first, second};
  // Vectors that are not in use are passed as null and skipped.
  Reorder(3, 2, order, a, codes, nullptr, nullptr, nullptr);
  EXPECT_STREQ(first, "ccaabb");
  EXPECT_STREQ(second, "331122");
  EXPECT_EQ((std::vector<int>(a, a + 3)), (std::vector<int>{3, 1, 2}));
}

TEST(TraitVectors, QualitativeTraitTests) {
  // Of these types only 2 counts as qualitative; the binary type 1 does not.
  int types[3] = {3, 2, 1};
  int flagsWithNominal[3] = {0, 1, 0};
  int flagsWithout[3] = {1, 0, 1};
  EXPECT_TRUE(HasQualitTrait(3, types));
  // The count limits the search: with 1, only types[0] = 3 is looked at and the 2 behind it is not
  // reached. A count of 0 gives false.
  EXPECT_FALSE(HasQualitTrait(1, types));
  EXPECT_FALSE(HasQualitTrait(0, types));
  EXPECT_TRUE(HasQualitTraitSelect(3, types, flagsWithNominal));
  EXPECT_FALSE(HasQualitTraitSelect(3, types, flagsWithout));
  EXPECT_FALSE(HasQualitTraitSelect(0, types, flagsWithNominal));
}

}  // namespace
