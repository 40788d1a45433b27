// Cells of one row, one column or one vector as callables t -> double&, so
// that one loop over a line serves rows and columns alike, and the sum of
// the present values of such a line.
#pragma once

#include "lib/algebra/matrix_algebra.h"

namespace line_cells {

inline auto RowOf(double** M, int i) {
  return [M, i](int t) -> double& { return M[i][t]; };
}
inline auto ColOf(double** M, int j) {
  return [M, j](int t) -> double& { return M[t][j]; };
}
inline auto VecOf(double* v) {
  return [v](int t) -> double& { return v[t]; };
}

// Sum of the values of cells 0..len-1 that are not missing, added in that
// order; m receives their count.
template <class In>
double PresentSum(int len, In in, int& m) {
  double sum = 0.0;
  m = 0;
  for (int t = 0; t < len; ++t) {
    if (!IsMissing(in(t))) {
      sum += in(t);
      ++m;
    }
  }
  return sum;
}

}  // namespace line_cells
