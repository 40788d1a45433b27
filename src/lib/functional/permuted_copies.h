// The permuted copies that the permutation test makes of its matrices.
#pragma once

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

}  // namespace permutation_parts
