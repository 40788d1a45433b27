// Spectral tools over row-pointer matrices: symmetric eigen decomposition,
// singular value decomposition and the matrix inverse.
//
// Eigen results (every eigen routine): lambda holds the n eigenvalues in
// descending order and row k of V is the unit eigenvector of lambda[k].
//
// Negative-value test (eigen and singular value routines): with S the sum of
// all n values, the routine reports failure when some value / S is below
// -0.001.  S = 0 makes a zero value a NaN quotient (passes) and a negative
// value minus infinity (fails).
//
// The routines keep no state, leave their input matrix unchanged and may be
// called from any thread.  The live forms (GSL) take 0-based arrays of exactly
// the stated sizes; the older forms, built on the 1-based textbook routines,
// need work arrays one larger in each dimension, as stated per routine.
#pragma once

// Symmetric eigen decomposition of A (n x n, read only) through GSL.  Fills
// lambda (n) and V (n x n).  Returns false when the negative-value test fails
// (lambda and V are filled) or GSL reports an error (lambda and V are then
// set to 0), true otherwise; n = 0 returns true and writes nothing.  A failed
// GSL allocation raises fatal code 1.
bool EigenHouseholderQL_GSL_D(int n, double** A, double** V, double* lambda);

// Singular value decomposition A = U diag(s) V' of A (m x n, read only)
// through GSL: U is m x n, s has n entries (descending), V is n x n (its
// columns are the right singular vectors).  Returns false, writing nothing,
// when m < n, n = 0 or GSL reports an error; otherwise the result of the
// negative-value test on s.  A failed GSL allocation raises fatal code 1.
bool SingValueDecomp(int m, int n, double** A, double** U, double* s, double** V);

// Inverse of the square matrix A (rows x cols) by Gauss-Jordan elimination
// with full pivoting.  Returns true and fills Ainv when A is regular; returns
// false, leaving Ainv untouched, when A is singular or not square.
bool MatrixInverse(int rows, int cols, double** A, double** Ainv);

// As EigenHouseholderQL_GSL_D, with Householder tridiagonalisation and the QL
// algorithm of the textbook routines.  V must have n + 1 rows of n + 1 entries
// and lambda n + 1 entries; results occupy the first n rows, columns and
// entries.
bool EigenHouseholderQL(int n, double** A, double** V, double* lambda);

// Weight of the negative eigenvalues of the symmetric A (n x n): the sum of
// -lambda_k / S over the eigenvalues with lambda_k / S < -0.001 (0 if none).
double EigenHouseholderQL_NegEigen(int n, double** A);

// As EigenHouseholderQL_GSL_D, by cyclic Jacobi rotations.  Returns false also
// when the rotations have not converged after 30 sweeps.
bool Eigen(int n, double** A, double** V, double* lambda);

// Number of eigenvalues (as a double) whose share of the sum of the positive
// eigenvalues, in percent, exceeds 1e-5.
double EigenRank(int n, double* lambda);

// As SingValueDecomp, with the textbook routine svdcmp: U must be
// (m + 1) x (n + 1), s n + 1 entries and V (n + 1) x (n + 1); the results are
// left 0-based in the first rows, columns and entries, the singular values in
// the order svdcmp leaves them (unsorted).  Returns the negative-value test.
bool SingValueDecomp_NRUTIL(int m, int n, double** A, double** U, double* s, double** V);
