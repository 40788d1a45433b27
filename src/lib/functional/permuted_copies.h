// The permuted copies that the permutation test makes of its matrices.
#pragma once

#include "lib/core/dim.h"

namespace permutation_parts {

inline void FillMatrix(int rows, int cols, double** M, double value) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] = value;
}

// dst[i][j] = src[list[i] - 1][list[j] - 1] for i, j < n.
inline void PermuteSquare(int n, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    double* out = dst[i];
    for (int j = 0; j < n; ++j) out[j] = row[list[j] - 1];
  }
}

// The same for the diagonal and the upper triangle of dst alone (j >= i),
// so that dst may be an UpperTriangle; src is read in full.
inline void PermuteUpper(int n, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    double* out = dst[i];
    for (int j = i; j < n; ++j) out[j] = row[list[j] - 1];
  }
}

// Row views: dst[i] = src[list[i] - 1] (no copy).
inline void PermuteRowViews(int n, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) dst[i] = src[list[i] - 1];
}

// dst[i][0 .. cols - 1] = src[list[i] - 1][0 .. cols - 1].
inline void PermuteRows(int n, int cols, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    for (int j = 0; j < cols; ++j) dst[i][j] = row[j];
  }
}

// A distance matrix of an iteration: n x n in full, or only its diagonal and
// upper triangle when nothing that writes or reads it touches the lower one.
class IterationDistances {
 public:
  void reset(int n, bool upperOnly) {
    upperOnly_ = upperOnly;
    if (upperOnly) {
      upper_.reset(n);
      m_ = upper_;
    } else {
      full_.reset(n, n);
      m_ = full_;
    }
  }
  bool upperOnly() const { return upperOnly_; }
  double** get() const { return m_; }
  operator double**() const { return m_; }

 private:
  Dim2<double> full_;
  UpperTriangle<double> upper_;
  double** m_ = nullptr;
  bool upperOnly_ = false;
};

// D = the n x n src with its rows and columns permuted by list, in the cells D keeps.
inline void PermuteDistances(int n, double** src, const IterationDistances& D, const int* list) {
  if (D.upperOnly())
    PermuteUpper(n, src, D, list);
  else
    PermuteSquare(n, src, D, list);
}

}  // namespace permutation_parts
