// Classic numerical routines working on 1-based arrays (element 0 unused):
// Gauss-Jordan elimination, Cholesky factorisation, Householder reduction and
// QL eigen solution, eigenvalue sorting, singular value decomposition, sorting
// of paired arrays, index tables, ranking with ties, the hypotenuse, the error
// routine and the offset allocators.  They live in namespace textbook so that
// short names such as vector and matrix cannot clash.  choldc is the one
// routine on 0-based arrays.
//
// The converters between 0-based matrices and 1-based ones (one row and one
// column larger) are at global scope: Convertn_n1 and Convertn1_n.
#pragma once

// A1[i+1][j+1] = A0[i][j]; A1 has rows + 1 rows of cols + 1 entries.
void Convertn_n1(int rows, int cols, double** A0, double** A1);
// A0[i][j] = A1[i+1][j+1].
void Convertn1_n(int rows, int cols, double** A1, double** A0);
// The same into a float matrix (each value rounded to single precision).
void Convertn1_n(int rows, int cols, double** A1, float** F0);

namespace textbook {

// Gauss-Jordan elimination with full pivoting: a[1..n][1..n] becomes its
// inverse and b[1..n][1..m] the solutions.  On singularity it writes
// "gaussj: Singular Matrix-1" (a pivot column chosen twice) or
// "gaussj: Singular Matrix-2" (a zero pivot) on the error stream, without a
// line end, and goes on (the results are then not numbers).  Returns false
// when it met a singularity, true otherwise.
bool gaussj(double** a, int n, double** b, int m);
// The same elimination, silent: returns false as soon as the matrix shows
// itself singular (a, b are then partial), true otherwise.
bool gaussj_QZ(double** a, int n, double** b, int m);
// The same with the caller's index work array of 3 (n + 1) ints (nothing is
// allocated).
bool gaussj_QZ(double** a, int n, double** b, int m, int* index);

// Cholesky factor of the symmetric positive definite 0-based a (n x n), read
// from its upper triangle: the strict lower triangle receives L below the
// diagonal and p[0..n-1] its diagonal.  Returns 1; returns 0 after printing
// "\ncholdc failed" on the standard output when a diagonal sum is <= 0.
int choldc(double** a, int n, double* p);

// Householder reduction of the symmetric a[1..n][1..n] to tridiagonal form:
// d the diagonal, e the sub-diagonal (e[1] = 0); a becomes the orthogonal
// transformation.
void tred2(double** a, int n, double* d, double* e);
// Eigenvalues (into d) and eigenvectors (columns of z) of the tridiagonal
// matrix (d, e) by QL with implicit shifts; z enters as the transformation of
// tred2 (or the identity).  More than 30 iterations for one eigenvalue end the
// program through nrerror.
void tqli(double* d, double* e, int n, double** z);
// Sorts d[1..n] descending by straight selection, exchanging the columns of v
// alike; among equal values the later one is taken.
void eigsrt(double* d, double** v, int n);
// Singular value decomposition a = U*diag(w)*V' of a[1..m][1..n]: a becomes U,
// w[1..n] the singular values (non-negative, not sorted), v[1..n][1..n].  More
// than 30 iterations for one value end the program through nrerror.
void svdcmp(double** a, int m, int n, double* w, double** v);
// sqrt(a^2 + b^2) without destructive overflow; |a| and |b| pass through
// single precision, the root and the product are taken in double.
double pythag(double a, double b);
float pythag(float a, float b);

// Sorts arr[1..n] ascending and rearranges brr[1..n] alike (quicksort with
// insertion for short partitions; not stable).
void sort2(unsigned long n, double* arr, double* brr);
void sort2(unsigned long n, int* arr, int* brr);
// Index table: arr[indx[1]] <= arr[indx[2]] <= ... ; arr is not moved.
void indexx(unsigned long n, double* arr, unsigned long* indx);
// Replaces the sorted w[1..n] by its ranks, ties by the mean of their ranks;
// *s = sum of t^3 - t over the tie groups of size t.
void crank(unsigned long n, double* w, double* s);

// Writes text, "\n" and "Sorry, you have to quit and restart the program.\n" on
// the error stream and ends the program with status 1.
[[noreturn]] void nrerror(const char* text);

// Vectors indexed nl..nh (one spare element before nl), zero-filled; failure
// ends the program through nrerror.  Release with the matching free_ routine
// and the same bounds.
float* vector(long nl, long nh);
int* ivector(long nl, long nh);
unsigned char* cvector(long nl, long nh);
unsigned long* lvector(long nl, long nh);
double* dvector(long nl, long nh);
// Matrices indexed [nrl..nrh][ncl..nch]: one array of row pointers and one
// contiguous zero-filled block, rows consecutive in it.
float** matrix(long nrl, long nrh, long ncl, long nch);
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);
// New row pointers onto part of a: row newrl + (j - oldrl) is row j of a with
// column newcl at its old column oldcl.  Release with free_submatrix.
float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long oldch, long newrl,
                  long newcl);

void free_vector(float* v, long nl, long nh);
void free_ivector(int* v, long nl, long nh);
void free_cvector(unsigned char* v, long nl, long nh);
void free_lvector(unsigned long* v, long nl, long nh);
void free_dvector(double* v, long nl, long nh);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(int** m, long nrl, long nrh, long ncl, long nch);
void free_submatrix(float** b, long nrl, long nrh, long ncl, long nch);

}  // namespace textbook
