// Tests of the resemblance and transformation dispatchers.
#include "lib/resemblance/dispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::Filled;
using matrix_test::kMiss;
using matrix_test::MatrixOf;

TEST(TranslateReseOpt, TableOfOptionsIncludingTheRelativeForms) {
  // Each pair is an option and the resemblance code expected for it. The last three options lie
  // outside the listed range and fall back to code 1.
  const int table[][2] = {{3, 1}, {5, 17}, {6, 3}, {7, 3}, {8, 2}, {9, 2}, {10, 18},
                          {0, 1}, {11, 1}, {-4, 1}};
  for (const auto& row : table) EXPECT_EQ(TranslateReseOpt_ZELCOR_VARNEX(row[0]), row[1]) << row[0];
}

TEST(TranslateReseOpt, OptionsWithoutAMeasureAreFatal) {
  for (int option : {1, 2, 4}) {
    // The capture has to be closed after the catch, inside the loop, because GoogleTest allows
    // only one stderr capture at a time.
    testing::internal::CaptureStderr();
    try {
      TranslateReseOpt_ZELCOR_VARNEX(option);
      ADD_FAILURE() << "option " << option << " was translated";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Undefined resemblance option!\n");
  }
}

TEST(ResemblanceLib, CodeZeroOnlyMirrors) {
  auto R = Filled(3, 3, 7);
  R[0][1] = 1;
  R[0][2] = 2;
  R[1][2] = 3;
  auto A = MatrixOf(3, 2, {1, 2, 3, 4, 5, 6});
  // Code 0 computes no resemblance: it copies the upper triangle already in R to the lower one.
  // The diagonal keeps its 7, and the data in A play no part.
  EXPECT_EQ(ResemblanceLib(3, 2, A, R, 1, 0, nullptr, 0, 0, 0, false), 1);
  EXPECT_EQ(R[1][0], 1);
  EXPECT_EQ(R[2][0], 2);
  EXPECT_EQ(R[2][1], 3);
  EXPECT_EQ(R[1][1], 7);  // nothing computed
}

TEST(ResemblanceLib, DimensionTwoComparesColumnsAndKeepsTheDataOrientation) {
  // 3 variables (rows) x 5 objects (columns); variable 2 is ordinal, so the
  // Gower similarity ranks it in place, in the data's own orientation.
  auto A = MatrixOf(3, 5, {0, 1, 2, 3, 4,  //
                           10, 30, 20, 50, 40,  //
                           1, 1, 1, 1, 1});
  int types[3] = {3, 4, 3};
  auto R = Filled(5, 5, 0);
  // Dimension 2 makes the columns the objects, so R is 5 x 5 while the types array still has one
  // entry per variable, here per row. The call changes its input: the ordinal row 10, 30, 20, 50,
  // 40 is left holding its ranks, so a caller that needs the raw values afterwards must keep a
  // copy.
  ResemblanceLib(3, 5, A, R, 2, 5, types, 0, 0, 0, false);
  const double ranks[5] = {1, 3, 2, 5, 4};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(A[0][j], j);
    EXPECT_EQ(A[1][j], ranks[j]);
    EXPECT_EQ(A[2][j], 1);
  }
  // Objects 1 and 5: |0 - 4| / 4 and |1 - 4| / 4 differ fully, the constant
  // variable matches: (0 + 0.25 + 1) / 3.
  EXPECT_NEAR(R[0][4], (0 + 0.25 + 1) / 3.0, 1e-6);
  EXPECT_EQ(R[4][0], R[0][4]);
  EXPECT_EQ(R[2][2], 1);
  // Euclidean distances between the columns.
  auto B = MatrixOf(2, 3, {0, 3, 0, 0, 4, 1});
  auto E = Filled(3, 3, 0);
  ResemblanceLib(2, 3, B, E, 2, 3, nullptr, 0, 0, 0, false);
  EXPECT_NEAR(E[0][1], 5, 1e-12);
  EXPECT_NEAR(E[1][0], 5, 1e-12);
  EXPECT_NEAR(E[0][2], 1, 1e-12);
}

TEST(ResemblanceLib, PostTransformationsLeaveMissingCells) {
  auto A = MatrixOf(2, 2, {0, 0, 3, 4});
  auto R = Filled(2, 2, 0);
  // This longer form takes a post-transformation code after the resemblance code. The Euclidean
  // distance is 5, so code 1 squares it to 25 and code 2 gives its square root.
  ResemblanceLib(2, 2, A, R, 1, 3, 1, nullptr, 0, 0, 0, false);
  EXPECT_NEAR(R[0][1], 25, 1e-12);
  EXPECT_NEAR(R[1][0], 25, 1e-12);
  ResemblanceLib(2, 2, A, R, 1, 3, 2, nullptr, 0, 0, 0, false);
  EXPECT_NEAR(R[0][1], std::sqrt(5.0), 1e-12);
  auto M = Filled(2, 2, kMiss);
  // With resemblance code 0 the post-transformation works on what the matrix already holds.
  // Missing cells must be passed over: squaring -999 would give 998001 and its square root NaN,
  // and neither would be recognised as missing later.
  ResemblanceLib(2, 2, A, M, 1, 0, 2, nullptr, 0, 0, 0, false);
  EXPECT_EQ(M[0][1], kMiss);
  EXPECT_EQ(M[1][0], kMiss);
  ResemblanceLib(2, 2, A, M, 1, 0, 1, nullptr, 0, 0, 0, false);
  EXPECT_EQ(M[0][0], kMiss);
}

TEST(ResemblanceLib, CoherenceComplementAndInformationCodes) {
  // Rows 1 and 2 identical (coherence 1), row 3 independent of them.
  auto A = MatrixOf(3, 4, {1, 1, 2, 2, 1, 1, 2, 2, 1, 2, 1, 2});
  auto R = Filled(3, 3, 9);
  // Code 8 is the complement of the coherence that code 9 returns, so the identical rows give 0
  // here and 1 there.
  ResemblanceLib(3, 4, A, R, 1, 8, nullptr, 1.0, 0, 0, false);
  EXPECT_EQ(R[0][1], 0.0);
  EXPECT_EQ(R[1][0], 0.0);
  EXPECT_NEAR(R[0][2], 1.0, 1e-12);
  auto C = Filled(3, 3, 9);
  ResemblanceLib(3, 4, A, C, 1, 9, nullptr, 1.0, 0, 0, false);
  EXPECT_EQ(C[0][1], 1.0);
  auto G = Filled(3, 3, 9);
  ResemblanceLib(3, 4, A, G, 1, 6, nullptr, 0, 0, 0, false);
  // Twice the number of observations times the mutual information: two equally frequent states
  // shared by identical rows give 2 * 4 * ln 2.
  EXPECT_NEAR(G[1][0], 8 * std::log(2.0), 1e-12);
  auto Q = Filled(3, 3, 9);
  ResemblanceLib(3, 4, A, Q, 1, 10, nullptr, 0, 0, 0, false);
  // This is the chi-square of the 2 x 2 table of states: for identical rows the counts are 2, 0,
  // 0, 2 against 1 expected in each cell, so the sum is 4.
  EXPECT_NEAR(Q[0][1], 4, 1e-12);
  EXPECT_NEAR(Q[0][2], 0, 1e-12);
}

TEST(ResemblanceLib, OneMinusAbsCorrelation) {
  auto A = MatrixOf(3, 3, {1, 2, 3,  //
                           3, 2, 1,  //
                           1, 3, 2});
  auto R = Filled(3, 3, 7);
  ResemblanceLib(3, 3, A, R, 1, 21, nullptr, 0, 0, 0, false);
  EXPECT_NEAR(R[0][1], 0.0, 1e-12);  // r = -1
  EXPECT_NEAR(R[0][2], 0.5, 1e-12);  // r = 0.5
  EXPECT_NEAR(R[2][1], 0.5, 1e-12);  // r = -0.5
  EXPECT_EQ(R[1][1], 7);             // diagonal not written
}

TEST(ResemblanceLibTriplets, MutualEntropyAndTheSixOrders) {
  auto A = MatrixOf(3, 8, {1, 1, 1, 1, 2, 2, 2, 2,  //
                           1, 1, 2, 2, 1, 1, 2, 2,  //
                           1, 2, 1, 2, 1, 2, 1, 2});
  Dim3<double> T(3, 3, 3);
  // The 5 is put in a mirrored position, so the later equality holds only if the call overwrites
  // it.
  T[2][1][0] = 5;
  // The three rows run through all eight combinations of two states once each, which makes them
  // jointly independent and their mutual entropy 0.
  ResemblanceLibTriplets(3, 8, A, T, 1, 7, nullptr, 1.0, false);
  EXPECT_NEAR(T[0][1][2], 0.0, 1e-12);  // independent variables
  EXPECT_EQ(T[2][1][0], T[0][1][2]);
  Dim3<double> U(3, 3, 3);
  U[0][1][2] = 4;
  ResemblanceLibTriplets(3, 8, A, U, 1, 0, nullptr, 1.0, false);
  // These are the five orders to be filled from the cell with ascending indices, which is the
  // source and so is not listed.
  const int orders[][3] = {{0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& o : orders) EXPECT_EQ(U[o[0]][o[1]][o[2]], 4);
}

TEST(DataTransformationsLib, ValueSteps) {
  auto A = MatrixOf(1, 4, {4, -9, kMiss, 0});
  // Value code 2 takes the square root of the absolute value, so -9 becomes 3.
  DataTransformationsLib_D(1, 4, A, 2, 0, 0, 0, 0);
  EXPECT_EQ(A[0][0], 2);
  EXPECT_EQ(A[0][1], 3);
  EXPECT_EQ(A[0][2], kMiss);
  auto B = MatrixOf(1, 3, {9, -1, kMiss});
  // Value code 3 is log10(x + 1): 9 gives 1, while -1, whose logarithm would be that of 0, stays
  // as it is.
  DataTransformationsLib(1, 3, B, 3, 0, 0, 0, 0, 0, false, false);
  EXPECT_NEAR(B[0][0], 1, 1e-15);
  EXPECT_EQ(B[0][1], -1);
  auto P = MatrixOf(1, 3, {0.5, 0, -2});
  DataTransformationsLib(1, 3, P, 1, 0, 0, 0, 0, 0, false, false);
  EXPECT_EQ(P[0][0], 1);
  EXPECT_EQ(P[0][2], -2);
}

TEST(DataTransformationsLib, AdjustmentsInOrderAndByForm) {
  // Column ranks, then unit row sums.
  auto A = MatrixOf(2, 2, {5, 1, 3, 7});
  // The order matters: unit row sums taken first and ranks second would leave whole ranks such as
  // 2 in the matrix instead of 2/3.
  DataTransformationsLib(2, 2, A, 0, 9, 1, 0, 0, 0, false, false);
  EXPECT_NEAR(A[0][0], 2.0 / 3, 1e-15);  // ranks (2, 1) -> (2/3, 1/3)
  EXPECT_NEAR(A[1][1], 2.0 / 3, 1e-15);
  // Column code 6 (deviations from expectations) belongs to the eight-argument form.
  auto B = MatrixOf(2, 2, {1, 1, 1, 1});
  DataTransformationsLib(2, 2, B, 0, 6, 0, 0, 0, 0, false, false);
  EXPECT_EQ(B[0][0], 1);
  // Each expectation is row sum times column sum over the total, 2 * 2 / 4 = 1, so every deviation
  // is 0.
  DataTransformationsLib_D(2, 2, B, 0, 6, 0, 0, 0);
  EXPECT_NEAR(B[0][0], 0, 1e-15);
  // Row code 12: deviations from group means, twelve-argument form only.
  auto C = MatrixOf(2, 1, {1, 3});
  int groups[2] = {1, 1};
  // Without group labels code 12 leaves the data alone. With both rows in group 1 the mean is 2,
  // and the values become -1 and 1.
  DataTransformationsLib(2, 1, C, 0, 0, 12, 0, 0, 0, false, false);
  EXPECT_EQ(C[0][0], 1);
  DataTransformationsLib(2, 1, C, 0, 0, 12, 0, 0, 0, false, false, groups);
  EXPECT_EQ(C[0][0], -1);
  EXPECT_EQ(C[1][0], 1);
  // Column classes: two classes of 0..3.
  auto D = MatrixOf(4, 1, {0, 1, 2, 3});
  // The range 0..3 splits into two classes 1.5 wide. The maximum must stay in class 2, although
  // floor(3 / 1.5) + 1 would be 3.
  DataTransformationsLib_D(4, 1, D, 0, 8, 0, 2, 0);
  EXPECT_EQ(D[0][0], 1);
  EXPECT_EQ(D[3][0], 2);
}

TEST(Binarize, FlaggedColumnsBecomeOneColumnPerState) {
  auto A = MatrixOf(4, 2, {7, 0, 8, 2, 9, 2, 6, kMiss});
  bool flags[2] = {false, true};
  // Five columns cover the worst case: one for the unflagged column plus up to four distinct
  // states in the flagged one. Only the first nCols are filled with results.
  Dim2<double> out(4, 5);
  Dim2<int> states(2, 4);
  int nCols = 0, nStates[2] = {0, 0};
  // The unflagged column is copied and counts as one state. In the flagged one a missing value is
  // not a state of its own; it makes all of that row's indicators missing.
  Binarize(4, 2, flags, A, out, &nCols, states, nStates);
  EXPECT_EQ(nCols, 3);
  EXPECT_EQ(nStates[0], 1);
  EXPECT_EQ(nStates[1], 2);
  EXPECT_EQ(states[1][0], 0);  // state 0 is kept
  EXPECT_EQ(states[1][1], 2);
  const double expected[4][3] = {{7, 1, 0}, {8, 0, 1}, {9, 0, 1}, {6, kMiss, kMiss}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(out[i][j], expected[i][j]) << i << "," << j;
}

}  // namespace
