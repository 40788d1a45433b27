// Row-pointer matrices for the unit tests: built from nested lists or from a
// flat list filled row by row, filled with one value, read back as nested
// lists, and compared cell by cell.  A sentinel fill shows which cells a
// routine left unwritten.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"

namespace matrix_test {

using Rows = std::vector<std::vector<double>>;
constexpr double kMiss = MissingValue;
// Fills output buffers before a call; a cell still holding it was not written.
constexpr double kUnwritten = 12345.0;

// The rows as a matrix; `extra` adds that many zero rows and columns beyond
// them (room that a routine may use as workspace).
inline Dim2<double> MakeMatrix(const Rows& rows, int extra = 0) {
  const int r = static_cast<int>(rows.size());
  const int c = r == 0 ? 0 : static_cast<int>(rows[0].size());
  Dim2<double> m(r + extra, c + extra);
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < c; ++j) m[i][j] = rows[i][j];
  }
  return m;
}

// A rows x cols matrix filled row by row from the values; cells past the end
// of the list stay 0.
inline Dim2<double> MatrixOf(int rows, int cols, std::initializer_list<double> values) {
  Dim2<double> m(rows, cols);
  auto it = values.begin();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols && it != values.end(); ++j) m[i][j] = *it++;
  return m;
}

// A rows x cols matrix with every cell set to v.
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

// Cell-by-cell comparison to within four units in the last place.
inline void ExpectCells(double** got, const Rows& want) {
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t j = 0; j < want[i].size(); ++j)
      EXPECT_DOUBLE_EQ(got[i][j], want[i][j]) << "cell " << i << "," << j;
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

}  // namespace matrix_test
