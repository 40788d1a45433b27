// Weighted products rescaled for missing terms: the community matrices
// T = W*B, X = W*U and P = W*Q of the functional analysis.
//
// W is r1 x c1 (communities x OTUs), U is r2 x c2 (OTUs x traits, types or
// taxa), X is r1 x c2.  w holds one weight per OTU and must be given; sel is a
// column selection (1 keeps a column) or null for all columns.  For each cell
// X[i][j] of a selected column:
//   R = sum of the present W[i][k];
//   the term k is present when W[i][k] and U[k][j] both are; then
//   W[i][k]*U[k][j]*g enters the sum and W[i][k] enters the present weight P;
//   when P > 0 the sum is divided by P / R (scaled up for missing U values);
//   a cell without a present term is -999.  Deselected columns are 0.
// Term weight g: nine-argument form w[k]; with column weights wColumns (one
// per column of U), w[k]*wColumns[j] when restrictWithin is true, otherwise 1
// when w[k] == 1 or wColumns[j] == 1 and 0 else.  The ten-argument form takes
// the OTU weights w as the column weights, which is right only when the
// columns of U are the OTUs themselves (U OTUs x OTUs); when they are types or
// taxa, give their own weights (ones when every column takes part).
//
// When the product is large enough to pay for a thread team and is not run
// from a thread of another team (lib/core/parallel.h), the rows of W are split
// over the OpenMP team in contiguous blocks (the first r1 mod T threads one
// row more); each thread writes only its own rows and every cell's sum runs
// over k in ascending order, so the result is the same for every number of
// threads.  Nothing is allocated.
#pragma once

#include "lib/core/dim.h"

// Returns 1 (X untouched) when c1 != r2, else 0.
int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w);
// Returns 1 (X untouched) when c1 != r2, or when U has more columns than w has
// weights (c2 > r2), since g reads w at the column index; else 0.
int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w, bool restrictWithin);
// Returns 1 (X untouched) when c1 != r2 or wColumns is null, else 0.
int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w, bool restrictWithin,
                                     const int* wColumns);

// What the product reads of U as a whole before its rows: whether every cell
// is finite and whether none is missing.  It does not change when the rows of
// U are only reordered, so a loop over permuted row views of one U finds it
// once and hands it to the form below, which gives the same bits as the form
// above.
struct WeightedProductFactor {
  bool finite = false;
  bool complete = false;
};
WeightedProductFactor CheckWeightedProductFactor(int rows, int cols, double** U);
int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w, bool restrictWithin,
                                     const int* wColumns, const WeightedProductFactor& known);

// The rows of one W prepared for a series of products W*U with changing U
// (U's rows reordered by a shuffle of the OTUs): per row of W the sum of its
// present weights, whether it has a present weight at all, and its present
// nonzero weights W[i][k] with their k in ascending order, each with the OTU
// weight w[k].  W and w are read by Prepare only, but the prepared form
// falls back on the routines above with them, so they must stay unchanged
// (and alive) while the prepared rows are used.
class PreparedWeightRows {
 public:
  void Prepare(int r1, int c1, double** W, const int* w);

  struct Term {
    int k;
    int weight;  // w[k]
    double a;    // W[i][k]
  };
  int rows() const { return r1_; }
  int cols() const { return c1_; }

  // The product with column weights below (every column selected) a block of
  // columns at a time, for a caller that need not hold it whole.
  // ColumnsApply says whether that product of U (known: its check) sums the
  // prepared terms and has a present weight in every row, so that no cell is
  // missing by construction; then ProductColumns writes its columns j0 .. j0
  // + width - 1, cell (i, j) at columns[(j - j0) * rows() + i], with the
  // bits of the product's X[i][j].  j0 must be a multiple of kColumnBlock
  // and width at most kColumnBlock.
  static constexpr int kColumnBlock = 64;
  bool ColumnsApply(int r2, const int* wColumns, const WeightedProductFactor& known) const;
  void ProductColumns(double** U, bool restrictWithin, const int* wColumns, int j0, int width,
                      double* columns) const;

 private:
  friend int MatrixProdSelectMV_Adjust_Weight(const PreparedWeightRows&, int, int, double**,
                                              double**, int*, bool, const int*,
                                              const WeightedProductFactor&);
  friend int MatrixProdSelectMV_Adjust_Weight(const PreparedWeightRows&, int, int, double**,
                                              double**, int*, const WeightedProductFactor&);
  int r1_ = 0, c1_ = 0;
  double** W_ = nullptr;
  int* w_ = nullptr;
  Dim1<Term> terms_;        // every row's terms, one row after another
  Dim1<int> first_;         // row i's terms: first_[i] .. first_[i + 1] - 1
  Dim1<double> rowWeight_;  // sum of the present W[i][k], ascending k
  Dim1<char> anyPresent_;   // whether W[i] has a present weight
};

// The products of the forms above from prepared rows of W (r1 x c1, c1 ==
// r2), with the same bits: the nine-argument form (OTU weights only) and the
// form with column weights.  known is CheckWeightedProductFactor of U.  When
// U is finite without missing values and every column is selected, each
// cell sums over the prepared terms only, in ascending k, and a term whose
// weight g is exactly 1 is not multiplied by it (x * 1 is x); otherwise the
// routines above are called.  Return codes as there.
int MatrixProdSelectMV_Adjust_Weight(const PreparedWeightRows& W, int r2, int c2, double** U,
                                     double** X, int* sel, const WeightedProductFactor& known);
int MatrixProdSelectMV_Adjust_Weight(const PreparedWeightRows& W, int r2, int c2, double** U,
                                     double** X, int* sel, bool restrictWithin,
                                     const int* wColumns, const WeightedProductFactor& known);
