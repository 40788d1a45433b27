// Random data with a given correlation structure.
//
// Every routine draws from the program-wide generator r (random_generator.h).
// Deviate codes: 1 uniform u - 0.5 in [-0.5, 0.5); 2 standard normal;
// 5 log-normal (zeta 0, sigma 1); any other code standard normal.  The eigen
// forms have their own code table (see EigenToData_D).
//
// A correlation matrix that is not positive definite ends the program with
// exit status 1 after choldc's "\ncholdc failed"; no draw is made then.
#pragma once

// X (n x p, caller-allocated) = Z * U, Z an n x p matrix of deviates drawn row
// by row (n * p draws), U the upper Cholesky factor of R (p x p, read only).
// The rows of X have population correlation R.  Returns 1.
int CorrToData_New(int n, int p, double** R, double** X, int code);

// X (a x p) with rows correlated by Rrows (a x a) and columns by Rcols
// (p x p): Z = CorrToData_New(p, a, Rrows), X = Z' * U(Rcols).  Returns 1.
int CorrToData_BothRowsColumns(int a, int p, double** Rcols, double** Rrows, double** X, int code);

// Iterates a p x n matrix of deviates until the eigenvalues of its row
// correlation matrix match target[0..p-1] (descending).  X (k x p) receives
// the first k objects, achieved[p] the eigenvalues reached, all (n x p, may
// be null) every object, C (p x p) the final correlation matrix (diagonal 1).
// Deviate codes: 2 normal, 5 log-normal, 7 exponential with mean 1, 8 the cube
// of such an exponential, any other u - 0.5.  The fourth argument is not read.
// Returns 1 on convergence, 0 when the pass limit is reached (X, achieved,
// all and C then hold the last pass).
int EigenToData_D(int n, int k, int p, int unused, double* target, double** X, double* achieved, int code,
                  double** all, double** C);

// As EigenToData_D; also returns the eigenvectors of the final C (p x p, row
// k = eigenvector k) and adds to every cell of X a normal deviate of standard
// deviation noiseSD when that is above 0 (k * p draws in row order); all gets
// the rows without noise.
int EigenToData_D_Noise(int n, int k, int p, int unused, double* target, double** X, double* achieved,
                        double** eigenvectors, int code, double** all, double** C, double noiseSD);

// Older form: whitens a p x n matrix of deviates (code 2 normal, any other
// u - 0.5) and applies the Cholesky factor of R, so that with full rank the
// sample correlation of X (n x p) is exactly R.  Returns 1.
int CorrToData(int n, int p, double** R, double** X, int code);
