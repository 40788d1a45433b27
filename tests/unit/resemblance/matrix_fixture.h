// Small helpers for the resemblance tests: matrices from initializer lists.
#pragma once

#include <initializer_list>
#include <vector>

#include "lib/core/dim.h"

namespace resemblance_test {

// A rows x cols matrix filled row by row from the values.
inline Dim2<double> MatrixOf(int rows, int cols, std::initializer_list<double> values) {
  Dim2<double> m(rows, cols);
  auto it = values.begin();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols && it != values.end(); ++j) m[i][j] = *it++;
  return m;
}

// An n x n matrix with every cell set to v.
inline Dim2<double> Filled(int n, double v) {
  Dim2<double> m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = v;
  return m;
}

}  // namespace resemblance_test
