// Conversions between kinds of resemblance matrix (similarities or cross
// products, correlations, probabilities, distances, squared distances and
// double-centred matrices), equal-width classes of a variable with its
// frequency distribution, and the extremes of int and double vectors.
//
// Resemblance matrices are n x n; the output is allocated by the caller and
// may be the input.  Each routine states which triangle it reads and which it
// writes.  No conversion tests for -999; ClassesMV and ClassesDefinitionMV do.
#pragma once

// --- resemblance conversions -----------------------------------------------------
// For i < j: D2[i][j] = S[i][i] + S[j][j] - 2 S[i][j]; diagonal 0; the lower
// triangle is not written.
void ProdToSqDist(int n, double** S, double** D2);
// For i < j: D2[i][j] = D2[j][i] = 2 (1 - R[i][j]) (upper triangle of R read);
// diagonal 0.
void CorrToSqDist(int n, double** R, double** D2);
// For j >= i: D[i][j] = D[j][i] = 1 - P[i][j].
void ProbToDissim(int n, double** P, double** D);
// For j >= i: B[i][j] = B[j][i] = A[i][j]^2.
void SquareSqMatrix(int n, double** A, double** B);
// For j >= i: B[i][j] = B[j][i] = sqrt(A[i][j]).
void SquareRootSqMatrix(int n, double** A, double** B);
// Gower double centring read from the upper triangle with diagonal of D:
// for j >= i, G[i][j] = -0.5 (d2_ij - m_i - m_j + T / n^2), d2 the values
// squared unless alreadySquared, m_i the row means and T the total of the
// symmetric matrix the triangle stands for.  Only the upper triangle with
// diagonal of G is written.
void DissToCenterProdMatrix(int n, double** D, double** G, bool alreadySquared);
// The same centring written to the whole of G (both triangles).  Here the
// flag has the opposite sense: squareFirst true squares the values first,
// false takes them as they are.
void GowerMatrixCentering(int n, double** D, double** G, bool squareFirst);

// --- classes and frequencies -----------------------------------------------------
// Classes are numbered 1..k and stored as doubles.  A value below lo falls in
// class 1 and one above hi in class k; a NaN gets no class and gives -999.
// Nothing is written when k < 1.
//
// c[i] = 1 when x[i] == lo, k when x[i] == hi, otherwise
// ceil((x[i] - lo) k / (hi - lo)) rounded to single precision.
void ClassesDefinition(int n, double* x, double* c, int k, double lo, double hi);
// lo, hi = smallest and largest entry; then ClassesDefinition.  c may be x.
void Classes(int n, double* x, double* c, int k);
// As ClassesDefinition in double precision, except that an entry equal to
// -999 (and to neither lo nor hi) gives -999.
void ClassesDefinitionMV(int n, double* x, double* c, int k, double lo, double hi);
// lo, hi = smallest and largest entry other than -999; then
// ClassesDefinitionMV.  c may be x.
void ClassesMV(int n, double* x, double* c, int k);
// f[0..k-1] = number of entries in each of the k equal-width classes between
// the smallest and the largest entry (the smallest counts in class 1, the
// largest in class k, others in class ceil(k (x - lo) / (hi - lo))); NaN
// entries are not counted.  When upper is not null, upper[j] =
// (j + 1) (hi - lo) / k + lo, the upper bound of class j + 1.
void FreqDistribution(int n, double* x, int* f, int k, double* upper);

// --- extremes (no missing-value test; the start value is the result for an
// empty vector; NaN entries are passed over) ---------------------------------------
// Largest entry; start -2147483647.
int maxVector(int n, int* x);
// Largest entry; start -2147483648.
int maxVectorInt(int n, int* x);
// Smallest entry; start 2147483647.
int minVector(int n, int* x);
int minVectorInt(int n, int* x);
// Largest / smallest entry; start -/+1.7976931348623157e308.
double maxVector(int n, double* x);
double minVector(int n, double* x);
// 0-based position of the first largest / smallest entry (strict
// comparison); 0 for an empty vector.
int MaxVectorWhich(int n, double* x);
int MinVectorWhich(int n, double* x);
