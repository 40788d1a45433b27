// Small helpers shared by the tests of the transformations, ranks and
// conversions: matrices built from nested lists, cell-by-cell comparison and
// a sentinel that shows which cells a routine left unwritten.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "lib/core/dim.h"

namespace transform_test {

using Rows = std::vector<std::vector<double>>;
constexpr double kMiss = -999.0;
// Fills output buffers before a call; a cell still holding it was not written.
constexpr double kUnwritten = 12345.0;

inline Dim2<double> MakeMatrix(const Rows& rows) {
  const int r = static_cast<int>(rows.size());
  const int c = r == 0 ? 0 : static_cast<int>(rows[0].size());
  Dim2<double> m(r, c);
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < c; ++j) m[i][j] = rows[i][j];
  }
  return m;
}

inline Dim2<double> Filled(int rows, int cols, double v = kUnwritten) {
  Dim2<double> m(rows, cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) m[i][j] = v;
  }
  return m;
}

inline Rows ToRows(double** M, int rows, int cols) {
  Rows out(rows, std::vector<double>(cols));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) out[i][j] = M[i][j];
  }
  return out;
}

// Cell-by-cell comparison; tol 0 asks for exact equality.
inline void ExpectMatrix(double** M, const Rows& expected, double tol = 1e-12) {
  for (size_t i = 0; i < expected.size(); ++i) {
    for (size_t j = 0; j < expected[i].size(); ++j) {
      if (tol == 0.0) {
        EXPECT_EQ(M[i][j], expected[i][j]) << "cell " << i << "," << j;
      } else {
        EXPECT_NEAR(M[i][j], expected[i][j], tol) << "cell " << i << "," << j;
      }
    }
  }
}

inline void ExpectVector(const double* v, const std::vector<double>& expected, double tol = 1e-12) {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (tol == 0.0) {
      EXPECT_EQ(v[i], expected[i]) << "entry " << i;
    } else {
      EXPECT_NEAR(v[i], expected[i], tol) << "entry " << i;
    }
  }
}

}  // namespace transform_test
