// Distances between the rows of a quantitative data matrix.
//
// Rows of A are the objects, columns the variables; -999 marks a missing value
// in the MV forms.  D is n x n, allocated by the caller.  The routines that
// write "the upper triangle" write D[i][i] = 0 and D[i][j] for j > i only.
#pragma once

// Euclidean distance over every variable: full symmetric D, diagonal 0.
// The rows are split among the threads in contiguous blocks.
void EucliDist(int n, int p, double** A, double** D);
// The same over the variables where both values are present.
void EucliDistMV(int n, int p, double** A, double** D);
// EucliDistMV without the mirror: the diagonal and the upper triangle only,
// the same bits there (the lower triangle is not written).  For callers that
// read the upper triangle alone.
void EucliDistMVUpper(int n, int p, double** A, double** D);
// The same for data without missing values handed over a block of variables
// at a time, so that the data need never be held whole: EuclideanBlocksStart
// zeroes the diagonal and the upper triangle of D, each EuclideanBlocksAdd
// adds the squared differences of p more variables laid out one after
// another (columns[k * n + i] the value of object i), and
// EuclideanBlocksFinish takes the roots.  Blocks covering the variables in
// ascending order give the bits of EucliDistMVUpper on the whole data.
void EuclideanBlocksStart(int n, double** D);
void EuclideanBlocksAdd(int n, int p, const double* columns, double** D);
void EuclideanBlocksFinish(int n, double** D);
// The same over the variables with varSel[k] != 0 where both values are
// present; upper triangle only (the lower triangle is not written).
void EucliDistMVSelect(int n, int p, double** A, double** D, int* varSel);
// |A[i][var-1] - A[j][var-1]| (var 1-based), 0 when either value is missing
// or var is not a variable number; upper triangle only.
void EucliDistMVSelectOne(int n, int p, double** A, double** D, int var);
// Squared Euclidean distance over every variable; upper triangle only.
void EucliDistSq(int n, int p, double** A, double** D);
// Sum of (x_k - y_k)^2.
double EucliDistSq2Vec(int p, double* x, double* y);
// Spearman rank correlation of two vectors (ties averaged).
double Spearman2Vec(int p, double* x, double* y);
// Squared chord distance: sum of (x_k / |x| - y_k / |y|)^2; a zero norm
// counts as 1.
double ChordDistSq2Vec(int p, double* x, double* y);
// The same over the positions where both values are present, the norms over
// those positions only; a zero norm counts as 1.
double ChordDistSq2VecMV(int p, double* x, double* y);
// Chord distance.  Complete data: full symmetric D.  With missing values:
// D[i][j] for j >= i only (the diagonal included).
void ChordDistMV(int n, int p, double** A, double** D);
// Sum of |x_k - y_k|.
double AbsValFunction2VecD(int p, double* x, double* y);
// City-block distance; upper triangle only.
void AbsValFunction(int n, int p, double** A, double** D);
// City-block distance, a missing value adding 0; upper triangle only.
void AbsValFunctionMV(int n, int p, double** A, double** D);
// |v_i - v_j| (0 when either is missing); upper triangle only.  Returns the
// value of the last pair (n-2, n-1), 0 when n < 2.
double AbsValFunctionMV(int n, double* v, double** D);
// Mahalanobis distance with the inverse covariance of the variables; upper
// triangle only.  A pair with a missing value in some variable, and every pair
// when the covariance matrix cannot be inverted, gets -999.
void Mahalanobis(int n, int p, double** A, double** D);
// Bray-Curtis dissimilarity over the positions where both values are present,
// all values shifted by the most negative value of A; upper triangle only.
// A pair with a zero denominator gets -999.
void BrayCurtisMV(int n, int p, double** A, double** D);
