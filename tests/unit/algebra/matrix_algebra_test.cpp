/*
 * Checks sums, products, triangle mirroring, totals and transposition on matrices small enough to
 * work out by hand. Inputs are built from literals, and results are compared cell by cell or, for
 * the incremental product update, with a full recomputation. Much of the checking concerns the
 * missing-value marker: a term with a missing factor is skipped, and the routines differ in
 * whether a cell left without terms becomes 0 or the marker. Output matrices are often reused
 * between calls, so the order of the calls within a test matters.
 */
#include "lib/algebra/matrix_algebra.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/core/dim.h"
#include "support/matrix_fixture.h"

namespace {

constexpr double M = MissingValue;

using matrix_test::ExpectCells;
using matrix_test::MakeMatrix;

TEST(MatrixSum, SumDifferenceAndMismatch) {
  auto A = MakeMatrix({{1, 2}, {3, 4}});
  auto B = MakeMatrix({{10, 20}, {30, 40}});
  auto C = MakeMatrix({{7, 7}, {7, 7}});
  // The last argument is the factor applied to B: with -1, cell (0,0) is 1 - 10 = -9.
  EXPECT_EQ(MatrixSum(2, 2, 2, 2, A, B, C, -1), 0);
  ExpectCells(C, {{-9, -18}, {-27, -36}});
  EXPECT_EQ(MatrixSum(2, 2, 2, 2, A, B, A, 1), 0);  // in place
  ExpectCells(A, {{11, 22}, {33, 44}});
  EXPECT_EQ(MatrixSum(2, 2, 1, 2, A, B, C, 1), 1);
  // C still holds the differences from the first call. A has changed since then, so a sum written
  // despite the mismatch would show.
  ExpectCells(C, {{-9, -18}, {-27, -36}});
}

// A = [[1, -999], [2, 3]], B = [[-999, 1], [-999, 2]]: cell (0,0) has no
// present term, cell (1,0) neither; cell (0,1) = 1*1, cell (1,1) = 2*1 + 3*2.
TEST(MatrixProduct, MissingFactorsAndEmptyCells) {
  auto A = MakeMatrix({{1, M}, {2, 3}});
  auto B = MakeMatrix({{M, 1}, {M, 2}});
  auto C = MakeMatrix({{5, 5}, {5, 5}});
  EXPECT_EQ(MatrixProd(2, 2, 2, 2, A, B, C), 0);
  ExpectCells(C, {{0, 1}, {0, 8}});
  // Same skipping of missing terms as above, but a cell without a present term now gets the marker
  // instead of 0.
  EXPECT_EQ(MatrixProdMV(2, 2, 2, 2, A, B, C), 0);
  ExpectCells(C, {{M, 1}, {M, 8}});
  EXPECT_EQ(MatrixProdMV_TO_BE_IMPLEMENTED(2, 2, 2, 2, A, B, C), 0);
  // C held markers in column 0 before this call, so the zeros there were written by it.
  ExpectCells(C, {{0, 1}, {0, 8}});
}

TEST(MatrixProduct, MismatchReturnsOneAndWritesNothing) {
  auto A = MakeMatrix({{1, 2, 3}});
  auto B = MakeMatrix({{1}, {2}});
  // One output cell serves all six calls, so a write by one of them would show in the final check.
  auto C = MakeMatrix({{42}});
  int sel[1] = {1};
  int w[2] = {1, 1};
  EXPECT_EQ(MatrixProd(1, 3, 2, 1, A, B, C), 1);
  EXPECT_EQ(MatrixProdMV(1, 3, 2, 1, A, B, C), 1);
  EXPECT_EQ(MatrixProdSelect(1, 3, 2, 1, A, B, C, sel), 1);
  EXPECT_EQ(MatrixProdSelectMV(1, 3, 2, 1, A, B, C, sel), 1);
  EXPECT_EQ(MatrixProdSelectMV_Weight(1, 3, 2, 1, A, B, C, sel, w), 1);
  EXPECT_EQ(MatrixProdMV_TO_BE_IMPLEMENTED(1, 3, 2, 1, A, B, C), 1);
  EXPECT_EQ(C[0][0], 42);
}

TEST(MatrixProduct, SelectionAndInnerWeights) {
  auto A = MakeMatrix({{1, 2}, {3, 4}});
  auto B = MakeMatrix({{1, 2, M}, {3, 4, M}});
  auto C = MakeMatrix({{9, 9, 9}, {9, 9, 9}});
  int sel[3] = {1, 0, 1};
  EXPECT_EQ(MatrixProdSelect(2, 2, 2, 3, A, B, C, sel), 0);
  // Column 1 is 0 because it is deselected, column 2 because its terms are all missing. Column 0
  // is 1*1 + 2*3 = 7 and 3*1 + 4*3 = 15.
  ExpectCells(C, {{7, 0, 0}, {15, 0, 0}});
  int w[2] = {0, 2};
  EXPECT_EQ(MatrixProdSelectMV_Weight(2, 2, 2, 3, A, B, C, sel, w), 0);
  // Weights belong to the inner index: 0*1*1 + 2*2*3 = 12 and 0*3*1 + 2*4*3 = 24. The selected but
  // wholly missing column stays 0 here, not the marker.
  ExpectCells(C, {{12, 0, 0}, {24, 0, 0}});
}

// Update after row and column t of a square B changed equals a new product,
// also when old and new entries are missing.
TEST(MatrixProdTargetMV, EqualsFullRecomputation) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> A, Bold, Bnew;
    // Index of the changed row and column. Diagonal cells may change elsewhere too: the last case
    // has t = 2, yet cell (0,0) goes from 1 to 9 and cell (1,1) from 1 to 7.
    int t;
  };
  const std::vector<Case> cases = {
      {"complete",
       {{1, 2, 3}, {4, 5, 6}},
       {{1, 0.5, 2}, {0.5, 1, 3}, {2, 3, 1}},
       {{1, 0.7, 2}, {0.7, 4, 0.1}, {2, 0.1, 1}},
       1},
      {"missing old and new factors",
       {{1, M, 3}, {4, 5, 6}},
       {{1, M, 2}, {0.5, 1, 3}, {2, 3, 1}},
       {{1, 0.7, 2}, {M, 4, M}, {2, 0.1, 1}},
       1},
      {"changed diagonal",
       {{2, 1, 0.5}},
       {{1, 2, 3}, {2, 1, 4}, {3, 4, 1}},
       {{9, 2, 5}, {2, 7, 4}, {5, 4, 8}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int r = static_cast<int>(c.A.size());
    auto A = MakeMatrix(c.A);
    auto Bold = MakeMatrix(c.Bold);
    auto Bnew = MakeMatrix(c.Bnew);
    Dim2<double> C(r, 3), Want(r, 3);
    ASSERT_EQ(MatrixProd(r, 3, 3, 3, A, Bold, C), 0);
    // C must already hold the product with Bold, since the call updates it. In the first case,
    // cell (0,0) goes from 8 to 8.4, the change being 2 * (0.7 - 0.5).
    ASSERT_EQ(MatrixProdTargetMV(r, 3, 3, 3, c.t, Bold, A, Bnew, C), 0);
    ASSERT_EQ(MatrixProd(r, 3, 3, 3, A, Bnew, Want), 0);
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(C[i][j], Want[i][j], 1e-12) << i << "," << j;
  }
}

TEST(MatrixProdTargetMV, RejectsBadTargetOrShape) {
  auto A = MakeMatrix({{1, 2}});
  auto B = MakeMatrix({{1, 2}, {3, 4}});
  auto C = MakeMatrix({{5, 6}});
  // Valid targets for two columns are 0 and 1, so 2 is the first one out of range. The next call
  // has a valid target but two columns against three rows.
  EXPECT_EQ(MatrixProdTargetMV(1, 2, 2, 2, 2, B, A, B, C), 1);
  EXPECT_EQ(MatrixProdTargetMV(1, 2, 3, 2, 0, B, A, B, C), 1);
  ExpectCells(C, {{5, 6}});
}

TEST(ScalarAndVectorProducts, MissingValues) {
  auto A = MakeMatrix({{1, M}, {M, -2}});
  auto B = MakeMatrix({{0, 0}, {0, 0}});
  EXPECT_EQ(ScalarMatrixProd(2, 2, 0.0, A, B), 0);
  // A missing cell stays missing even when the factor is 0.
  ExpectCells(B, {{0, M}, {M, 0}});
  EXPECT_EQ(ScalarMatrixProd(2, 2, 3.0, A, A), 0);
  ExpectCells(A, {{3, M}, {M, -6}});

  double x[3] = {1, M, 3}, y[3] = {M, 2, 4};
  // Only the last pair has both factors present: 3 * 4 = 12. When no pair is complete, as below,
  // the result is 0 and not the marker.
  EXPECT_DOUBLE_EQ(VectorProdMV(3, x, y), 12);
  double u[2] = {1, M}, v[2] = {M, 2};
  EXPECT_DOUBLE_EQ(VectorProdMV(2, u, v), 0);
  double p[2] = {1, 2}, q[2] = {3, 4};
  EXPECT_DOUBLE_EQ(VectorProd(2, p, q), 11);

  Dim2<double> outer(2, 2);
  // The return value 1 comes with a filled matrix here, whereas for the matrix products above it
  // means a mismatch.
  EXPECT_EQ(VectorOuterProd(2, 2, p, q, outer), 1);
  ExpectCells(outer, {{3, 4}, {6, 8}});
}

TEST(Triangles, MirrorAndOneByOne) {
  auto S = MakeMatrix({{1, 2, 3}, {0, 4, 5}, {0, 0, 6}});
  UpperToLowerMatrix(3, S);
  ExpectCells(S, {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}});
  auto L = MakeMatrix({{1, 0, 0}, {2, 4, 0}, {3, 5, 6}});
  LowerToUpperMatrix(3, L);
  ExpectCells(L, {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}});
  auto One = MakeMatrix({{7}});
  UpperToLowerMatrix(1, One);
  EXPECT_EQ(One[0][0], 7);
}

TEST(Totals, PlainAndMissingValueForms) {
  auto A = MakeMatrix({{1, M, 2}, {M, M, M}});
  // Both buffers are reused for the 2 x 2 matrix below, which fills only the first two entries of
  // cols.
  double rows[2], cols[3];
  RowTotalsMV(2, 3, A, rows);
  EXPECT_DOUBLE_EQ(rows[0], 3);
  EXPECT_DOUBLE_EQ(rows[1], 0);
  ColTotalsMV(2, 3, A, cols);
  EXPECT_DOUBLE_EQ(cols[0], 1);
  EXPECT_DOUBLE_EQ(cols[1], 0);
  EXPECT_DOUBLE_EQ(cols[2], 2);
  EXPECT_DOUBLE_EQ(MatrixTotalMV(2, 3, A), 3);
  auto Missing = MakeMatrix({{M, M}});
  EXPECT_DOUBLE_EQ(MatrixTotalMV(1, 2, Missing), 0);

  auto B = MakeMatrix({{1, 2}, {3, 4}});
  RowTotals(2, 2, B, rows);
  EXPECT_DOUBLE_EQ(rows[1], 7);
  ColTotals(2, 2, B, cols);
  EXPECT_DOUBLE_EQ(cols[1], 6);
  EXPECT_DOUBLE_EQ(MatrixTotal(2, 2, B), 10);
  EXPECT_DOUBLE_EQ(MatrixTrace(2, B), 5);
}

TEST(IntTranspose, InPlaceAndDistinct) {
  Dim2<int> A(3, 3), B(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Each value spells out its own row and column, so a misplaced cell is recognisable: 12
      // comes from row 1, column 2.
      A[i][j] = 10 * i + j;
      B[i][j] = -1;
    }
  TransposeSqMatrix(3, A.get(), B.get());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(B[i][j], 10 * j + i);
      EXPECT_EQ(A[i][j], 10 * i + j);
    }
  // Runs last because it overwrites A. Each mirrored pair has to be exchanged; copying one way
  // would lose half of the off-diagonal values.
  TransposeSqMatrix(3, A.get(), A.get());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(A[i][j], 10 * j + i);
}

}  // namespace
