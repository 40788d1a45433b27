#include "lib/resemblance/beals.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/core/fatal.h"
#include "support/matrix_fixture.h"

using matrix_test::Filled;
using matrix_test::MatrixOf;

namespace {

constexpr double kNA = matrix_test::kMiss;

// Presence-absence table: 5 communities x 3 OTUs.  Occurrences N = (4, 3, 3),
// joint occurrences M01 = M02 = M12 = 2.
Dim2<double> Table() {
  return MatrixOf(5, 3, {1, 1, 0,  //
                         1, 0, 1,  //
                         0, 1, 1,  //
                         1, 1, 1,  //
                         1, 0, 0});
}

// The classical Beals index computed from the counts, independently of the
// conditional matrix: (1 / S_k) sum over the OTUs i present in k (i != j when
// the target is excluded) of M_ij / N_i.
double ClosedForm(double** W, int nComm, int nOTU, int k, int j, bool include) {
  double sum = 0;
  int richness = 0;
  for (int i = 0; i < nOTU; ++i) {
    if (W[k][i] <= 0) continue;
    if (!include && i == j) continue;
    ++richness;
    int joint = 0, occ = 0;
    for (int c = 0; c < nComm; ++c) {
      if (W[c][i] > 0) ++occ;
      if (W[c][i] > 0 && W[c][j] > 0) ++joint;
    }
    sum += static_cast<double>(joint) / occ;
  }
  return richness > 0 ? sum / richness : 0.0;
}

TEST(ConditionalProb, CoOccurrenceCountsOverOccurrences) {
  auto W = Table();
  auto C = Filled(3, 3, 7.0);
  ConditionalProb(5, 3, W, C, 0);
  EXPECT_DOUBLE_EQ(C[0][1], 2.0 / 4);
  EXPECT_DOUBLE_EQ(C[1][0], 2.0 / 3);
  EXPECT_DOUBLE_EQ(C[2][1], 2.0 / 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(C[i][i], 1.0);
}

TEST(ConditionalProb, AbundanceAndCrossProductTypes) {
  auto W = MatrixOf(2, 2, {2, 1, 3, 0});
  auto C = Filled(2, 2, 7.0);
  ConditionalProb(2, 2, W, C);  // type 1
  EXPECT_DOUBLE_EQ(C[0][1], 2.0 / 5);
  EXPECT_DOUBLE_EQ(C[1][0], 1.0);
  ConditionalProb(2, 2, W, C, 2);  // rows of the cross-products to unit sums
  EXPECT_DOUBLE_EQ(C[0][0], 13.0 / 15);
  EXPECT_DOUBLE_EQ(C[0][1], 2.0 / 15);
  EXPECT_DOUBLE_EQ(C[1][0], 2.0 / 3);
  ConditionalProb(2, 2, W, C, 2, false);  // raw cross-products
  EXPECT_EQ(C[0][0], 13.0);
  EXPECT_EQ(C[1][1], 1.0);
  ConditionalProb(2, 2, W, C, 1, true);  // type 1 rows to unit sums
  EXPECT_DOUBLE_EQ(C[0][0], 1.0 / 1.4);
  EXPECT_DOUBLE_EQ(C[1][0], 0.5);
}

TEST(ConditionalProb, AbsentOtuMissingValuesAndUnknownType) {
  auto W = MatrixOf(3, 3, {1, 0, 1, 1, 0, kNA, 0, 0, 1});
  auto C = Filled(3, 3, 7.0);
  ConditionalProb(3, 3, W, C, 0);
  EXPECT_EQ(C[1][0], 0.0);  // OTU 1 occurs nowhere
  EXPECT_EQ(C[1][1], 1.0);
  EXPECT_DOUBLE_EQ(C[0][2], 1.0 / 2);  // community 1 skipped for the pair
  EXPECT_DOUBLE_EQ(C[2][0], 1.0 / 2);
  try {
    ConditionalProb(3, 3, W, C, 3);
    FAIL() << "an undefined type must be fatal";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), 1);
  }
}

TEST(BealsSmoothing, MatchesTheClosedFormIncludedAndExcluded) {
  auto W = Table();
  for (bool include : {true, false}) {
    SCOPED_TRACE(include ? "target included" : "target excluded");
    auto Y = Filled(5, 5, 7.0);
    BealsSmoothing(5, 3, W, W, Y, include, 0);
    for (int k = 0; k < 5; ++k)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(Y[k][j], ClosedForm(W, 5, 3, k, j, include), 1e-15);
    auto Z = Filled(5, 5, 7.0);
    BealsSmoothing(5, 3, W, W, Z, include, 0, false);
    for (int k = 0; k < 5; ++k)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(Z[k][j], Y[k][j]);
  }
  // Hand values: community 0 holds OTUs 0 and 1.
  auto Y = Filled(5, 5, 7.0);
  BealsSmoothing(5, 3, W, W, Y, true, 0);
  EXPECT_DOUBLE_EQ(Y[0][0], (1 + 2.0 / 3) / 2);
  EXPECT_DOUBLE_EQ(Y[0][2], (0.5 + 2.0 / 3) / 2);
  BealsSmoothing(5, 3, W, W, Y, false, 0);
  EXPECT_DOUBLE_EQ(Y[0][0], 2.0 / 3);
  EXPECT_EQ(Y[4][0], 0.0);  // the community's only OTU
  EXPECT_DOUBLE_EQ(Y[4][1], 0.5);
}

TEST(BealsSmoothing, MissingTargetValueLeavesTheDivisorAtOne) {
  auto W = MatrixOf(3, 3, {1, 1, kNA, 1, 0, 1, 0, 1, 1});
  auto Y = Filled(3, 3, 7.0);
  BealsSmoothing(3, 3, W, W, Y, false, 0);
  // Community 0: OTUs 0 and 1 at 1/2 each; C[0][2] = C[1][2] = 1/2 (community
  // 0 takes no part in the pairs with OTU 2).  Dividing by 1 - (-999) would
  // give 0.0005.
  EXPECT_DOUBLE_EQ(Y[0][2], 0.5);
}

TEST(BealsSmoothing, StoredMatrixFormWholeComputationMatchesPlainForm) {
  auto W = Table();
  auto Y = Filled(5, 5, 7.0), Yplain = Filled(5, 5, 7.0), Cs = Filled(3, 3, 7.0);
  BealsSmoothing(5, 3, W, W, Y, false, 0, Cs, false, 0);
  BealsSmoothing(5, 3, W, W, Yplain, false, 0);
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Y[k][j], Yplain[k][j], 1e-15);
  EXPECT_EQ(Cs[0][0], 0.0);  // stored with the diagonal left out
  EXPECT_DOUBLE_EQ(Cs[0][1], 0.5);
}

// The permutation tests keep C and the smoothed values of the observed data
// and re-smooth one permuted OTU: its column must equal a full recomputation.
TEST(BealsSmoothing, IncrementalUpdateOfThePermutedOtuMatchesFullRecomputation) {
  const int nComm = 7, nOTU = 5;
  auto W = MatrixOf(nComm, nOTU, {1, 0, 1, 1, 0,  //
                                  0, 1, 1, 0, 0,  //
                                  1, 1, 0, 0, 1,  //
                                  0, 0, 1, 1, 1,  //
                                  1, 1, 1, 0, 0,  //
                                  0, 1, 0, 1, 0,  //
                                  1, 0, 0, 1, 1});
  for (int type : {0, 1}) {
    for (int target = 0; target < nOTU; ++target) {
      SCOPED_TRACE(testing::Message() << "type " << type << " target " << target);
      auto E = Filled(nComm, nComm, 0.0);
      auto Cs = Filled(nOTU, nOTU, 0.0);
      BealsSmoothing(nComm, nOTU, W, W, E, false, target, Cs, false, type);
      // Permute the target's column by a cyclic shift of the communities.
      auto P = Filled(nComm, nComm, 0.0);
      for (int k = 0; k < nComm; ++k)
        for (int j = 0; j < nOTU; ++j) P[k][j] = W[k][j];
      for (int k = 0; k < nComm; ++k) P[k][target] = W[(k + 3) % nComm][target];

      auto Y = Filled(nComm, nComm, 0.0);
      for (int k = 0; k < nComm; ++k)
        for (int j = 0; j < nOTU; ++j) Y[k][j] = E[k][j];
      BealsSmoothing(nComm, nOTU, P, P, Y, true, target, Cs, false, type);
      auto Full = Filled(nComm, nComm, 0.0);
      BealsSmoothing(nComm, nOTU, P, P, Full, false, target, nullptr, false, type);
      for (int k = 0; k < nComm; ++k) EXPECT_NEAR(Y[k][target], Full[k][target], 1e-14);

      // The incremental conditional matrix equals the full one.
      auto Cinc = Filled(nOTU, nOTU, 0.0), Cfull = Filled(nOTU, nOTU, 0.0);
      ConditionalProb(nComm, nOTU, W, Cinc, type);
      ConditionalProb(target, nComm, nOTU, P, Cinc, type);
      ConditionalProb(nComm, nOTU, P, Cfull, type);
      for (int i = 0; i < nOTU; ++i)
        for (int j = 0; j < nOTU; ++j) EXPECT_EQ(Cinc[i][j], Cfull[i][j]);
    }
  }
}

TEST(BealsSmoothing, CrossProductsAndUnitSumFallBackToFullRecomputation) {
  auto W = MatrixOf(4, 3, {2, 1, 0, 0, 3, 1, 1, 0, 2, 1, 1, 1});
  auto P = MatrixOf(4, 3, {2, 1, 1, 0, 3, 0, 1, 0, 2, 1, 1, 1});  // OTU 2 moved
  auto Cinc = Filled(3, 3, 0.0), Cfull = Filled(3, 3, 0.0);
  ConditionalProb(4, 3, W, Cinc, 2);
  ConditionalProb(2, 4, 3, P, Cinc, 2);
  ConditionalProb(4, 3, P, Cfull, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Cinc[i][j], Cfull[i][j]);
  ConditionalProb(4, 3, W, Cinc, 0, true);
  ConditionalProb(2, 4, 3, P, Cinc, 0, true);
  ConditionalProb(4, 3, P, Cfull, 0, true);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Cinc[i][j], Cfull[i][j]);

  for (bool include : {true, false}) {
    auto E = Filled(4, 4, 0.0), Cs = Filled(3, 3, 0.0);
    BealsSmoothing(4, 3, W, W, E, false, 2, Cs, include, 2, true);
    BealsSmoothing(4, 3, P, P, E, true, 2, Cs, include, 2, true);
    auto Full = Filled(4, 4, 0.0);
    BealsSmoothing(4, 3, P, P, Full, false, 2, nullptr, include, 2, true);
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(E[k][j], Full[k][j]);
  }
}

TEST(BealsSmoothing, CrossProductsWithoutUnitSumAreWeightedSums) {
  auto W = MatrixOf(2, 2, {1, 1, 0, 2});
  auto Y = Filled(2, 2, 7.0);
  BealsSmoothing(2, 2, W, W, Y, true, 2, false);
  // C = [[1, 1], [1, 5]], S row 0 = (1/2, 1/2).
  EXPECT_DOUBLE_EQ(Y[0][0], 1.0);
  EXPECT_DOUBLE_EQ(Y[0][1], 3.0);
  EXPECT_DOUBLE_EQ(Y[1][1], 5.0);
}

}  // namespace
