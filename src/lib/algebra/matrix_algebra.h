// Matrix algebra with missing values: sums and products of matrices and
// vectors, column-selected and weighted products, mirroring of triangles,
// totals and the trace.
//
// Missing value: a cell equal to -999.0 (exact comparison) is missing; any
// other value, NaN and infinities included, is present.  Routines whose names
// end in MV leave missing cells out of sums, products and counts and write
// -999 where a result cell has no data.  The plain MatrixProd skips missing
// factors too (its empty cell is 0).
//
// Matrices are 0-based row-pointer arrays indexed [row][column]; extents come
// rows before columns; outputs are allocated by the caller.  Routines that
// check sizes return 0 when they computed and 1 on a mismatch, having written
// nothing then.  A column selection is an int vector with one entry per
// column: 1 selects the column, anything else leaves it out.
#pragma once

#include "lib/core/missing.h"

// C = A + k*B cell by cell (no missing-value test); C may be A or B.
// Returns 1 when the shapes differ.
int MatrixSum(int r1, int c1, int r2, int c2, double** A, double** B, double** C, int k);

// C (r1 x c2) = A*B, a term entering only when both factors are present; a cell
// without a present term is 0.  C must not share storage with A or B.
// Returns 1 when c1 != r2.
int MatrixProd(int r1, int c1, int r2, int c2, double** A, double** B, double** C);
// As MatrixProd, but a cell without a present term is -999.
int MatrixProdMV(int r1, int c1, int r2, int c2, double** A, double** B, double** C);
// As MatrixProd for the columns j with sel[j] == 1; the other columns are 0.
int MatrixProdSelect(int r1, int c1, int r2, int c2, double** A, double** B, double** C,
                     int* sel);
// Same as MatrixProdSelect.
int MatrixProdSelectMV(int r1, int c1, int r2, int c2, double** A, double** B, double** C,
                       int* sel);
// As MatrixProdSelect, each present term multiplied by w[k] (k the inner index).
int MatrixProdSelectMV_Weight(int r1, int c1, int r2, int c2, double** A, double** B,
                              double** C, int* sel, int* w);

// Brings C = A*Bold up to date for a square Bnew that differs from Bold only in
// row t, column t and the diagonal: for every cell (i, j) and inner index k
// with k == t, j == t or k == j, the old term A[i][k]*Bold[k][j] is taken out
// when both its factors are present and the new term A[i][k]*Bnew[k][j] put in
// when both its factors are present.  Returns 1 when t >= c2 or c1 != r2.
int MatrixProdTargetMV(int r1, int c1, int r2, int c2, int t, double** Bold, double** A,
                       double** Bnew, double** C);

// Early form of the product, kept for its callers' sake: computes C exactly as
// MatrixProd.  Returns 1 when c1 != r2.
int MatrixProdMV_TO_BE_IMPLEMENTED(int r1, int c1, int r2, int c2, double** A, double** B,
                                   double** C);

// B = x*A, keeping -999 where A is missing (whatever x); B may be A.  Returns 0.
int ScalarMatrixProd(int rows, int cols, double x, double** A, double** B);

// Sum of x[i]*y[i], no missing-value test.
double VectorProd(int n, double* x, double* y);
// Sum of x[i]*y[i] over the positions where neither is missing; 0 when none.
double VectorProdMV(int n, double* x, double* y);
// M[i][j] = x[i]*y[j] for the m x n cells.  Returns 1.
int VectorOuterProd(int m, int n, double* x, double* y, double** M);

// In place: M[j][i] = M[i][j] for every i < j (diagonal untouched).
void UpperToLowerMatrix(int n, double** M);
// In place: M[i][j] = M[j][i] for every i < j.
void LowerToUpperMatrix(int n, double** M);

// t[i] = sum of row i; the MV form skips missing values (0 for an empty row).
void RowTotals(int rows, int cols, double** A, double* t);
void RowTotalsMV(int rows, int cols, double** A, double* t);
// t[j] = sum of column j; the MV form skips missing values.
void ColTotals(int rows, int cols, double** A, double* t);
void ColTotalsMV(int rows, int cols, double** A, double* t);
// Sum of all cells; the MV form skips missing values (0 when all are missing).
double MatrixTotal(int rows, int cols, double** A);
double MatrixTotalMV(int rows, int cols, double** A);
// Sum of the diagonal of the n x n matrix A.
double MatrixTrace(int n, double** A);

// Int twin of the double TransposeSqMatrix: with B == A the n x n matrix is
// transposed in place; with a distinct B, B receives the transpose of A and A
// is kept.
void TransposeSqMatrix(int n, int** A, int** B);
