// Ranks with averaged ties of vectors, matrix rows and the strict upper
// triangle of a resemblance matrix; sort orders (index vectors); a percentile
// of a whole matrix.
//
// A rank is a double from 1 to m; tied values share the mean of the ranks
// they occupy (two values tied for ranks 3 and 4 both get 3.5).  A sort order
// is a vector whose entry i is the 1-based position, in the input, of the
// element that comes (i+1)-th in ascending order; sort orders are stable, so
// tied values keep their input order.  RankVector and RankVectorAbs, despite
// their names, return sort orders.
//
// NaN counts as a value larger than every number, and NaNs are not tied with
// one another (they rank, and sort, in input order after all numbers).
// Inputs are not changed; an output may be its input vector (matrix).
#pragma once

// r[i] = rank of x[i] among all n values, ties averaged; no missing-value test.
void RankVectorAdj(int n, double* x, double* r);
// RankVectorAdj on every row.
void RankRowsAdj(int rows, int cols, double** A, double** R);
// Ranks 1..m of the m present values (any value but -999), ties averaged; a
// -999 entry gives -999.
void RankVectorAdjMV(int n, double* x, double* r);
// The same ranks as RankVectorAdj, computed by counting (quadratic in n, no
// sort).
void RankVectorDAdj(int n, double* x, double* r);
// RankVectorDAdj on every row.
void RankRowsDAdj(int rows, int cols, double** A, double** R);
// Ranks, ties averaged, of the n(n-1)/2 values of the strict upper triangle of
// D (read row by row), written to the same cells of R; nothing else of R is
// written.
void RankReseAdj(int n, double** D, double** R);
// Sort order of x ascending (1-based positions, as doubles).
void RankVector(int n, double* x, double* o);
// Sort order of |x| ascending (1-based positions, as doubles).
void RankVectorAbs(int n, double* x, double* o);
// Sort order of the int vector x ascending (1-based positions).
void IndexVector(int n, int* x, int* o);
// The present cells of A (row by row) ranked with RankVectorAdjMV, N = their
// count: the smallest value among the present cells with p < rank / N, or
// 3.4028234663852886e38 (the largest float) when none qualifies.
double MatrixPercentile(int rows, int cols, double** A, double p);
