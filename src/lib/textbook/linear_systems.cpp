// Conversions between 0-based and 1-based matrices, Gauss-Jordan elimination
// and the Cholesky factorisation.
#include <cmath>
#include <cstdio>
#include <utility>

#include "lib/core/dim.h"
#include "lib/textbook/textbook.h"

void Convertn_n1(int rows, int cols, double** A0, double** A1) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) A1[i + 1][j + 1] = A0[i][j];
}

void Convertn1_n(int rows, int cols, double** A1, double** A0) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) A0[i][j] = A1[i + 1][j + 1];
}

void Convertn1_n(int rows, int cols, double** A1, float** F0) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) F0[i][j] = static_cast<float>(A1[i + 1][j + 1]);
}

namespace textbook {

namespace {

// Gauss-Jordan elimination with full pivoting on a[1..n][1..n] and the right
// sides b[1..n][1..m].  usedColumn[k] counts how often column k was pivot;
// pivotRow/pivotColumn record each step so the column exchanges implied by the
// row exchanges can be undone at the end.
//
// verbose (gaussj): a singularity is reported on the error stream and the
// elimination goes on to the end.  Silent (gaussj_QZ): the step in progress is
// finished and false is returned at the start of the next one, leaving the
// column exchanges undone.
// index holds 3 (n + 1) ints, set to 0 here.
bool GaussJordan(double** a, int n, double** b, int m, bool verbose, int* index) {
  for (int k = 0; k < 3 * (n + 1); ++k) index[k] = 0;
  int* usedColumn = index;
  int* pivotRow = index + (n + 1);
  int* pivotColumn = index + 2 * (n + 1);
  bool singular = false;
  for (int step = 1; step <= n; ++step) {
    if (singular && !verbose) return false;
    // Search the rows not yet used as pivot rows and the columns not yet used
    // as pivot columns for the largest magnitude; a later element wins a tie.
    double largest = 0.0;
    int row = 0, column = 0;
    int firstRow = 0, firstColumn = 0;
    bool stopped = false;
    for (int j = 1; j <= n && !stopped; ++j) {
      if (usedColumn[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (usedColumn[k] == 0) {
          if (firstRow == 0) {
            firstRow = j;
            firstColumn = k;
          }
          if (largest <= std::fabs(a[j][k])) {
            largest = std::fabs(a[j][k]);
            row = j;
            column = k;
          }
        } else if (usedColumn[k] > 1) {
          if (verbose) {
            std::fputs("gaussj: Singular Matrix-1", stderr);
          } else {
            stopped = true;
            break;
          }
          singular = true;
        }
      }
    }
    if (row == 0) {
      // No comparable candidate (the matrix holds non-numbers): singular.
      if (!verbose || firstRow == 0) return false;
      std::fputs("gaussj: Singular Matrix-1", stderr);
      singular = true;
      row = firstRow;
      column = firstColumn;
    }
    if (stopped) singular = true;
    ++usedColumn[column];
    if (row != column) {
      for (int l = 1; l <= n; ++l) std::swap(a[row][l], a[column][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[row][l], b[column][l]);
    }
    pivotRow[step] = row;
    pivotColumn[step] = column;
    const double pivot = a[column][column];
    if (pivot == 0.0) {
      if (verbose) std::fputs("gaussj: Singular Matrix-2", stderr);
      singular = true;
    }
    const double inverse = 1.0 / pivot;
    a[column][column] = 1.0;
    for (int l = 1; l <= n; ++l) a[column][l] *= inverse;
    for (int l = 1; l <= m; ++l) b[column][l] *= inverse;
    for (int r = 1; r <= n; ++r) {
      if (r == column) continue;
      const double factor = a[r][column];
      a[r][column] = 0.0;
      for (int l = 1; l <= n; ++l) a[r][l] -= a[column][l] * factor;
      for (int l = 1; l <= m; ++l) b[r][l] -= b[column][l] * factor;
    }
  }
  if (singular && !verbose) return false;
  for (int step = n; step >= 1; --step) {
    if (pivotRow[step] == pivotColumn[step]) continue;
    for (int r = 1; r <= n; ++r) std::swap(a[r][pivotRow[step]], a[r][pivotColumn[step]]);
  }
  return !singular;
}

}  // namespace

bool GaussJordan(double** a, int n, double** b, int m, bool verbose) {
  Dim1<int> index(3 * (static_cast<DimExtent>(n) + 1));
  return GaussJordan(a, n, b, m, verbose, index);
}

bool gaussj(double** a, int n, double** b, int m) { return GaussJordan(a, n, b, m, true); }

bool gaussj_QZ(double** a, int n, double** b, int m) { return GaussJordan(a, n, b, m, false); }

bool gaussj_QZ(double** a, int n, double** b, int m, int* index) {
  return GaussJordan(a, n, b, m, false, index);
}

int choldc(double** a, int n, double* p) {
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      double sum = a[i][j];
      for (int k = i - 1; k >= 0; --k) sum -= a[i][k] * a[j][k];
      if (i == j) {
        if (sum <= 0.0) {
          std::fputs("\ncholdc failed", stdout);
          return 0;
        }
        p[i] = std::sqrt(sum);
      } else {
        a[j][i] = sum / p[i];
      }
    }
  }
  return 1;
}

}  // namespace textbook
