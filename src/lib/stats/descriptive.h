// Descriptive statistics of vectors and matrices: means, median, sums of
// squares, variances, moments, range, maxima, and the scaling of a matrix to
// unit total variance or unit maximum.
//
// Only the routines marked MV skip missing values (-999); the others treat
// every entry as a number.  Sums of squared deviations are taken about the
// first present value and never come out negative, so a constant vector has
// variance 0 exactly.
#pragma once

// Sum of x / n.
double Mean(int n, double* x);
// m[i] = mean of row i (m[j] = mean of column j).
void MeanVectorRows(int rows, int cols, double** A, double* m);
void MeanVectorCols(int rows, int cols, double** A, double* m);
// Median of the entries that are not -999 and, when sel is given, have
// sel[i] == 1 (MV); 0 when no entry counts.
double Median(int n, double* x, int* sel);
// Sum of squares of the present entries (MV).  The float form squares in
// single precision and sums in double.
double SumOfSquares(int n, double* x);
double SumOfSquares(int n, float* x);
// Sum of squared deviations from the mean of the m present entries (MV).
double SumOfSquaresDev(int n, double* x);
// Sample variance of the m present entries (MV): SumOfSquaresDev / (m - 1).
double Variance(int n, double* x);
// Sum of the Variance of every row (column).
double MatrixVarianceRows(int rows, int cols, double** A);
double MatrixVarianceCols(int rows, int cols, double** A);
// mean = sum / n, sd = sample standard deviation of all n entries (no
// missing-value test); returns sd.
double MeanStDev(int n, double* x, double& mean, double& sd);
// (1/n) * sum of (x - mean)^p.
double Moment(int n, double* x, int p);
// Largest minus smallest entry; 0 for an empty vector.
double Range(int n, double* x);
// The largest cell, or 0 when every cell is smaller.
double MatrixMax(int rows, int cols, double** A);
// In place: every present cell divided by sqrt(s), s = (sum over rows of the
// row's sum of squares) / (cols - 1).  Rows are expected centred.
void GowerStandardizationRows(int rows, int cols, double** A);
// In place: s = (sum over columns of the sum of squared present values) /
// (rows - 1).
void GowerStandardizationCols(int rows, int cols, double** A);
// M = the largest cell (search from 0).  When M > 0, B = A / M and the result
// is rows; otherwise B is not written and the result is 0.
int MatrixUnitMaxTransf(int rows, int cols, double** A, double** B);
// Three-way form: B = A / M when M > 0, else B = A.
void MatrixUnitMaxTransf3D(int p, int q, int r, double*** A, double*** B);
