// Centring and normalising steps, cross products, covariances and Pearson
// correlations between the rows of a matrix or between two vectors.
//
// -999 marks a missing value; routines whose names end in MV skip it and
// write -999 where a result cell has no data.  Pairwise-complete statistics
// use only the positions where both values are present.  Outputs are
// allocated by the caller; an output may be the input matrix except for
// Covariance, CovarianceMV, CorrelationMV, CrossProductMV and
// CorrelationPartition, whose output is a rows x rows resemblance matrix.
#pragma once

// --- centring and normalising: A and B are rows x cols, B may be A --------
// Subtract the mean of all values of the row (column).
void CenterRows(int rows, int cols, double** A, double** B);
void CenterCols(int rows, int cols, double** A, double** B);
// Subtract the mean of the present values of the row (column).
void CenterRowsMV(int rows, int cols, double** A, double** B);
void CenterColsMV(int rows, int cols, double** A, double** B);
// (x - mean) / sqrt(m - 1) per row with m present values; the cross product of
// two results is their covariance.  A row with one present value gives NaN.
void CenterRowsCovMV(int rows, int cols, double** A, double** B);
// The same per column, with sqrt(m - 1) taken in single precision.
void CenterColsCovMV(int rows, int cols, double** A, double** B);
// B = x - mean of the present values of x's column within the group of x's
// row; groups[i] labels row i, labels must be exactly 1..k.  A group without a
// present value has mean 0.  Returns 0, or 1 (writing nothing) when the labels
// are not 1..k.
int DeviationsGroupMeansMV(int rows, int cols, double** A, double** B, int* groups);
// Divide each row (column) by its Euclidean norm; a norm of 0 counts as 1.
void NormalizeRows(int rows, int cols, double** A, double** B);
void NormalizeMatrixRows(int rows, int cols, double** A, double** B);
void NormalizeCols(int rows, int cols, double** A, double** B);
void NormalizeRowsMV(int rows, int cols, double** A, double** B);
void NormalizeColsMV(int rows, int cols, double** A, double** B);
// Per column: the present values of the rows with sel[i] == 1 divided by
// their norm (0 counts as 1); every other cell of B becomes -999.
void NormalizeColsSelectedRowsMV(int rows, int cols, double** A, double** B, int* sel);
// y = x - mean of all n entries; returns the mean.  y may be x.
double CenterVector(int n, double* x, double* y);
// y = x / norm of the present entries (0 counts as 1); positions of missing
// values are not written.  y may be x.
void NormalizeVector(int n, double* x, double* y);

// --- cross products, covariances, correlations ----------------------------
// C[i][j] = sum_k A[i][k] A[j][k], full symmetric rows x rows; when A holds
// any -999, only the k where both are present count.
void CrossProductMV(int rows, int cols, double** A, double** C);
double CrossProduct2Vec(int n, double* x, double* y);
double CrossProduct2VecMV(int n, double* x, double* y);
// Covariance between rows, divisor cols - 1, full symmetric; no missing test.
void Covariance(int rows, int cols, double** A, double** C);
// Pairwise-complete covariance, divisor m - 1 over the m complete pairs.
double Covariance2VecMV(int n, double* x, double* y);
// Covariance matrix between rows, full symmetric, pairwise complete.
void CovarianceMV(int rows, int cols, double** A, double** C);
// Pearson r over the complete pairs; NaN when a variance or the count is 0.
double Correlation2VecMV(int n, double* x, double* y);
double Correlation2VecMV(int n, int* x, double* y);
// The same over the positions with sel[i] == 1.
double Correlation2VecSelectMV(int n, double* x, double* y, int* sel);
// The same between row (rowA true) or column iA of A and row (rowB true) or
// column iB of B, n values each.
double Correlation2SelectedVecMV(int n, bool rowA, int iA, double** A, bool rowB, int iB,
                                 double** B);
// r of two complete vectors by centring, normalising and the cross product.
double Correlation2Vec(int n, double* x, double* y);
// Correlations between rows: a full matrix for complete data; with any -999,
// the upper triangle with diagonal only (the caller mirrors).
void CorrelationMV(int rows, int cols, double** A, double** R);
// A holds p + q rows of n values: R[j][i] (q x p) = correlation of row i
// (i < p) with row p + j (j < q).
void CorrelationPartition(int p, int q, int n, double** A, double** R);
// Pearson r over all cells of two equal-sized matrices, pairwise complete.
// Sizes that differ end the program with status 1 after
// "Matrix dimensions do not match.\n" on the error stream.
double Correlation2Matrices(int ra, int rb, int ca, int cb, double** A, double** B);
// Correlations from a cross-product or covariance matrix C (n x n): for i < j,
// R[i][j] = C[i][j] / sqrt(C[i][i] C[j][j]) when both are > 0, else 0,
// clamped to [-1, 1]; upper triangle only; diagonal 1.  R may be C.
void Correlation(int n, double** C, double** R);
// The same for the cells (j, j + s), j < n - s, only; diagonal 1.
void CorrelationNeighbours(int n, double** C, double** R, int s);
