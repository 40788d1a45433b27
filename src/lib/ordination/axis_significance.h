// How many ordination axes are worth interpreting: the broken-stick share,
// Bartlett's test of the equality of the last eigenvalues, the RVDIM
// criterion (Dray 2008) with its permutation test, the permutation test of
// the eigenvalues and of their pseudo-F ratios (ter Braak 1988), and the
// correlations of ordination scores with variables.
//
// Eigenvalue vectors are plain 0-based arrays, descending; an axis number k
// is counted from 1, so axis k is lambda[k - 1].  Permutation lists are
// 1-based and come from the program-wide generator r.  With print 'y' the
// permutation tests append their data and results to "Tolvak.txt" in the
// working folder.
#pragma once

// (1/p) sum_{i=k..p} 1/i: the expected share of axis k of p under the
// broken-stick model.
double BrokenStick(int k, int p);

// Bartlett's u over the eigenvalues of axes k..p of a sample of n objects:
// S = sum lambda, L = sum ln lambda (an eigenvalue <= 0 counts 1e-10 in S and
// ln 1e-10 in L), c = p - k + 1, u = (n - (2p + 11)/6)(c ln(S/c) - L), with
// ln(S/c) taken as 0 when S <= 0.  The first argument is not read.
double Bartlett_u(int unused, int k, double* lambda, int n, int p);
// Upper-tail chi-square probability of Bartlett's u with (q - k)(q - k + 3)/2
// degrees of freedom (integer arithmetic).  1 when those degrees of freedom
// are not positive (no eigenvalue left to compare).
double Bartlett_uProb(int q, int k, double* lambda, int n, int p);

// lambda_k / sqrt(sum_{i=k..p} lambda_i^2); 0 when that sum is 0.
double RVDIM(int p, int k, double* lambda);

// lambda_k / sum_{i=k+1..p-1} lambda_i (the last eigenvalue is left out).
double PseudoF_eig(int p, int k, double* lambda);

// When *a >= *b adds 1 to *counter and returns the new count; otherwise
// returns *a.
double CompareLambda(double* a, double* b, double* counter);

// Correlations between the first m = min(s, largest) score rows (scores: s
// rows of n observations) and the v variables: variables holds v rows of n
// values when orientation is 1, else n rows of v values.  result (v x m):
// result[j][i] = r(score row i, variable j), by CorrelationPartition.
void ScoreCorrComp(int s, int n, double** scores, double** variables, int v, int orientation,
                   int largest, double** result);

// Permutation test of the RVDIM criterion of the first m axes of an
// ordination of data (n x p).  scores[i] (n values) and loadings[i] (p
// values) are axis i + 1; lambda the observed eigenvalues.  Layer i is the
// outer product scores[i] loadings[i]'; residual matrix i is the sum of
// layers i..m.  Each of the N - 1 permutations shuffles every column of each
// residual matrix independently, takes its cross products (ResemblanceLib
// code 1 with the given dimension, variable types and parameters) and
// ordinates them (OrdinationLib_D with ordinationType and ordinationCode as
// the resemblance code); the RVDIM of the first random axis is the random
// value of axis i.  A permutation whose ordination yields an axis counts as
// effective; it is a hit when its value is almost equal to (one unit in the
// last place of single precision) or above the observed one.
// rvdimObserved[i] = RVDIM(m, i + 1, lambda); P[i] = (1 + hits) /
// (1 + effective permutations).  The three unnamed ints are not read.
void RVDIMPermutation_D(int n, int p, int m, int N, double** data, double** loadings,
                        double** scores, double* lambda, int ordinationType, int, int, int,
                        int dimension, int ordinationCode, int* types, double param1,
                        double param2, bool flag, double* rvdimObserved, double* P, char print,
                        int digits);

// Permutation test of the eigenvalues of the first m axes and of their
// pseudo-F ratios.  a x a is the size of the matrix the ordination
// decomposes and b the other extent of the data it reads (a = n, b = p for
// dimension 1; a = p, b = n for dimension 2).  Each of the N - 1 permutations
// shuffles every column of data independently (a fresh RndList(n) per
// column), transforms the copy (DataTransformationsLib_D with the value,
// column and row codes), computes its resemblance (ResemblanceLib with the
// dimension, code, types and parameters) and ordinates it (ordination type 3
// ordinates the permuted data before transformation).  A random eigenvalue
// or pseudo-F almost equal to or above the observed one is a hit;
// Peig[k] = Ppseudo[k] = (1 + hits) / N.  meanAtLeast[k] = 1 when the mean
// random eigenvalue of axis k is at least the observed one, else 0 (0 for all
// axes when N = 1).  The unnamed pointer is not read.
void EigenPermutation_D(int n, int p, int a, int b, int m, int N, double** data, double**,
                        double* lambda, int ordinationType, int valueCode, int colCode,
                        int rowCode, int dimension, int reseCode, int* types, double param1,
                        double param2, bool flag, double* Peig, double* Ppseudo,
                        int* meanAtLeast, char print, int digits);
