/*
 * Computes products, sums, totals and transposes on row-pointer matrices, writing into storage the
 * caller supplies. The full matrix products check that the inner sizes agree and then hand over to
 * SelectedProduct, differing only in the selection, the weights and the value for a cell without
 * data. MatrixProdTargetMV instead corrects an existing product, so C must already hold A*Bold
 * when it is called. No results are kept between calls.
 */
#include "lib/algebra/matrix_algebra.h"

#include "lib/core/progress.h"

namespace {

// Plain product over the selected columns (all columns when sel is null), each
// present term multiplied by its inner weight (1 when w is null).  emptyCell is
// written where no term had both factors present.
void SelectedProduct(int r1, int c1, int c2, double** A, double** B, double** C, const int* sel,
                     const int* w, double emptyCell) {
  // Cells of C are written while A and B are still being read, so shared storage would corrupt
  // later terms.
  for (int i = 0; i < r1; ++i) {
    const double* a = A[i];
    double* c = C[i];
    for (int j = 0; j < c2; ++j) {
      c[j] = 0.0;
      // The zero stored just above is the final value of an unselected column, even when the
      // caller asked for another emptyCell.
      if (sel != nullptr && sel[j] != 1) continue;
      double sum = 0.0;
      int present = 0;
      for (int k = 0; k < c1; ++k) {
        const double b = B[k][j];
        if (IsMissing(a[k]) || IsMissing(b)) continue;
        if (w != nullptr)
          sum += a[k] * b * static_cast<double>(w[k]);
        else
          sum += a[k] * b;
        // Counting terms separates a true zero sum from no data. Row {2, -999} times column {3, 5}
        // gives 6, while the same row times {-999, 5} has no term and yields emptyCell. A term of
        // weight 0 still counts as present.
        ++present;
      }
      c[j] = present > 0 ? sum : emptyCell;
    }
  }
}

}  // namespace

int MatrixSum(int r1, int c1, int r2, int c2, double** A, double** B, double** C, int k) {
  HandleEventInfoWhere("MatrixSum");
  if (r1 != r2 || c1 != c2) return 1;
  // Missing cells enter the arithmetic as plain numbers: -999 + 2 * 1 gives -997, which IsMissing
  // no longer recognises.
  const double factor = static_cast<double>(k);
  for (int i = 0; i < r1; ++i)
    for (int j = 0; j < c1; ++j) C[i][j] = A[i][j] + factor * B[i][j];
  return 0;
}

int MatrixProd(int r1, int c1, int r2, int c2, double** A, double** B, double** C) {
  HandleEventInfoWhere("MatrixProd");
  if (c1 != r2) return 1;
  SelectedProduct(r1, c1, c2, A, B, C, nullptr, nullptr, 0.0);
  return 0;
}

int MatrixProdMV(int r1, int c1, int r2, int c2, double** A, double** B, double** C) {
  HandleEventInfoWhere("MatrixProd");
  if (c1 != r2) return 1;
  SelectedProduct(r1, c1, c2, A, B, C, nullptr, nullptr, MissingValue);
  return 0;
}

int MatrixProdSelect(int r1, int c1, int r2, int c2, double** A, double** B, double** C,
                     int* sel) {
  HandleEventInfoWhere("MatrixProd");
  if (c1 != r2) return 1;
  SelectedProduct(r1, c1, c2, A, B, C, sel, nullptr, 0.0);
  return 0;
}

int MatrixProdSelectMV(int r1, int c1, int r2, int c2, double** A, double** B, double** C,
                       int* sel) {
  return MatrixProdSelect(r1, c1, r2, c2, A, B, C, sel);
}

int MatrixProdSelectMV_Weight(int r1, int c1, int r2, int c2, double** A, double** B,
                              double** C, int* sel, int* w) {
  HandleEventInfoWhere("MatrixProd");
  if (c1 != r2) return 1;
  SelectedProduct(r1, c1, c2, A, B, C, sel, w, 0.0);
  return 0;
}

int MatrixProdTargetMV(int r1, int c1, int r2, int c2, int t, double** Bold, double** A,
                       double** Bnew, double** C) {
  HandleEventInfoWhere("MatrixProd");
  if (t >= c2 || c1 != r2) return 1;
  for (int i = 0; i < r1; ++i) {
    for (int j = 0; j < c2; ++j) {
      for (int k = 0; k < c1; ++k) {
        // Skips the terms on which Bold and Bnew agree. With t = 1 and three columns, column 0
        // revisits k = 0 (diagonal) and k = 1 (row t), but not k = 2; column 1 revisits every k.
        if (k != t && j != t && k != j) continue;
        const double a = A[i][k];
        if (IsMissing(a)) continue;
        // The running cell is taken as a number, so an empty cell must hold 0, as MatrixProd
        // leaves it, and not -999. With C = 10, a = 2, Bold = 3 and Bnew = 5, rest becomes 4 and
        // the cell 14.
        double rest = C[i][j];
        if (!IsMissing(Bold[k][j])) rest = rest - Bold[k][j] * a;
        if (!IsMissing(Bnew[k][j]))
          C[i][j] = a * Bnew[k][j] + rest;
        else
          C[i][j] = rest;
      }
    }
  }
  return 0;
}

int MatrixProdMV_TO_BE_IMPLEMENTED(int r1, int c1, int r2, int c2, double** A, double** B,
                                   double** C) {
  return MatrixProd(r1, c1, r2, c2, A, B, C);
}

int ScalarMatrixProd(int rows, int cols, double x, double** A, double** B) {
  // Without the test, scaling by 2 would turn -999 into -1998, an ordinary value.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) B[i][j] = IsMissing(A[i][j]) ? MissingValue : x * A[i][j];
  return 0;
}

double VectorProd(int n, double* x, double* y) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

double VectorProdMV(int n, double* x, double* y) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i]) && !IsMissing(y[i])) sum += x[i] * y[i];
  return sum;
}

int VectorOuterProd(int m, int n, double* x, double* y, double** M) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) M[i][j] = x[i] * y[j];
  // This 1 follows a completed computation; it is not the size-mismatch code of the product
  // routines.
  return 1;
}

void UpperToLowerMatrix(int n, double** M) {
  HandleEventInfoWhere("UpperToLowerMatrix");
  // Reads stay above the diagonal and writes below it, so no source cell is overwritten.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) M[j][i] = M[i][j];
}

void LowerToUpperMatrix(int n, double** M) {
  HandleEventInfoWhere("LowerToUpperMatrix");
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) M[i][j] = M[j][i];
}

void RowTotals(int rows, int cols, double** A, double* t) {
  for (int i = 0; i < rows; ++i) {
    // A -999 is added like any other number here: {1, -999} totals -998, where RowTotalsMV gives
    // 1.
    double sum = 0.0;
    for (int j = 0; j < cols; ++j) sum += A[i][j];
    t[i] = sum;
  }
}

void RowTotalsMV(int rows, int cols, double** A, double* t) {
  for (int i = 0; i < rows; ++i) {
    double sum = 0.0;
    for (int j = 0; j < cols; ++j)
      if (!IsMissing(A[i][j])) sum += A[i][j];
    t[i] = sum;
  }
}

void ColTotals(int rows, int cols, double** A, double* t) {
  for (int j = 0; j < cols; ++j) {
    double sum = 0.0;
    for (int i = 0; i < rows; ++i) sum += A[i][j];
    t[j] = sum;
  }
}

void ColTotalsMV(int rows, int cols, double** A, double* t) {
  for (int j = 0; j < cols; ++j) {
    double sum = 0.0;
    for (int i = 0; i < rows; ++i)
      if (!IsMissing(A[i][j])) sum += A[i][j];
    t[j] = sum;
  }
}

double MatrixTotal(int rows, int cols, double** A) {
  double sum = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) sum += A[i][j];
  return sum;
}

double MatrixTotalMV(int rows, int cols, double** A) {
  double sum = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (!IsMissing(A[i][j])) sum += A[i][j];
  return sum;
}

double MatrixTrace(int n, double** A) {
  HandleEventInfoWhere("MatrixTrace");
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += A[i][i];
  return sum;
}

void TransposeSqMatrix(int n, int** A, int** B) {
  // Only the row-pointer arrays are compared. Two different pointer arrays over the same rows
  // would take the copying path and overwrite cells not yet read.
  if (A == B) {
    // Stopping at j < i swaps each pair once; running over the full square would swap it back.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        const int saved = A[j][i];
        A[j][i] = A[i][j];
        A[i][j] = saved;
      }
    return;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) B[j][i] = A[i][j];
}
