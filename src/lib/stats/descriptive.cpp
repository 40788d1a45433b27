/*
 * Reduces vectors and matrices to summary numbers and rescales matrices by them. The variance
 * routines share one shifted-sum helper that takes an accessor and a filter and reports how many
 * values passed; the callers then apply their own divisor. Mean, Moment, Range and the maxima read
 * each entry as a number, so -999 has to be kept out by the caller there, while the median, the
 * sums of squares and the Gower scalings test each cell. No state is kept between calls: results
 * go to the return value or to storage the caller supplies.
 */
#include "lib/stats/descriptive.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"

namespace {

// Sum of squared deviations from the mean of the values at(0..n-1) that pass
// keep(), and their count.  The deviations are taken about the first kept
// value (shifted sums), which keeps the cancellation small and makes a
// constant vector give exactly 0; rounding can still leave a tiny negative
// difference, which is clamped to 0.  No kept value gives NaN.
template <class At, class Keep>
double ShiftedSumOfSquaredDeviations(int n, At at, Keep keep, int* count) {
  int m = 0;
  double shift = 0.0, sum = 0.0, sumSquares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double v = at(i);
    if (!keep(v)) continue;
    // The first kept value becomes the origin: 1001, 1002, 1003 turn into 0, 1, 2, so sum is 3,
    // sumSquares is 5 and the result is 5 - 9 / 3 = 2.
    if (m == 0) shift = v;
    const double d = v - shift;
    sum += d;
    sumSquares += d * d;
    ++m;
  }
  *count = m;
  if (m == 0) return std::numeric_limits<double>::quiet_NaN();
  const double ss = sumSquares - sum * sum / m;
  return ss > 0.0 ? ss : 0.0;
}

bool Present(double v) { return !IsMissing(v); }
bool Any(double) { return true; }

double VarianceOf(int n, const double* x) {
  int m = 0;
  const double ss = ShiftedSumOfSquaredDeviations(
      n, [x](int i) { return x[i]; }, Present, &m);
  // One present value gives 0 / 0 = NaN, and with none the NaN comes from the helper.
  return ss / (m - 1);
}

}  // namespace

double Mean(int n, double* x) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[i];
  return sum / n;
}

void MeanVectorRows(int rows, int cols, double** A, double* m) {
  for (int i = 0; i < rows; ++i) m[i] = Mean(cols, A[i]);
}

void MeanVectorCols(int rows, int cols, double** A, double* m) {
  for (int j = 0; j < cols; ++j) {
    double sum = 0.0;
    for (int i = 0; i < rows; ++i) sum += A[i][j];
    m[j] = sum / rows;
  }
}

double Median(int n, double* x, int* sel) {
  if (n <= 0) return 0.0;
  Dim1<double> work(n);
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const bool counts = !IsMissing(x[i]) && (sel == nullptr || sel[i] == 1);
    if (counts) {
      work[i] = x[i];
      ++m;
    } else {
      // Excluded entries are set to the largest double so that sorting moves them behind the m
      // counted ones, and the median is then read from the first m. For 5, -999, 1, 3 the sorted
      // work starts 1, 3, 5 and the result is 3.
      work[i] = DBL_MAX;
    }
  }
  if (m == 0) return 0.0;
  gsl_sort(work.get(), 1, static_cast<size_t>(n));
  return gsl_stats_median_from_sorted_data(work.get(), 1, static_cast<size_t>(m));
}

double SumOfSquares(int n, double* x) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(x[i])) sum += x[i] * x[i];
  return sum;
}

double SumOfSquares(int n, float* x) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (IsMissing(static_cast<double>(x[i]))) continue;
    const float square = x[i] * x[i];
    sum += static_cast<double>(square);
  }
  return sum;
}

double SumOfSquaresDev(int n, double* x) {
  int m = 0;
  return ShiftedSumOfSquaredDeviations(
      n, [x](int i) { return x[i]; }, Present, &m);
}

double Variance(int n, double* x) { return VarianceOf(n, x); }

double MatrixVarianceRows(int rows, int cols, double** A) {
  double sum = 0.0;
  for (int i = 0; i < rows; ++i) sum += VarianceOf(cols, A[i]);
  return sum;
}

double MatrixVarianceCols(int rows, int cols, double** A) {
  double sum = 0.0;
  for (int j = 0; j < cols; ++j) {
    int m = 0;
    const double ss = ShiftedSumOfSquaredDeviations(
        rows, [A, j](int i) { return A[i][j]; }, Present, &m);
    sum += ss / (m - 1);
  }
  return sum;
}

double MeanStDev(int n, double* x, double& mean, double& sd) {
  mean = Mean(n, x);
  int m = 0;
  const double ss = ShiftedSumOfSquaredDeviations(
      n, [x](int i) { return x[i]; }, Any, &m);
  // Any keeps all entries, so the helper's m equals n and the divisor n - 1 fits it.
  sd = std::sqrt(ss / (n - 1));
  return sd;
}

double Moment(int n, double* x, int p) {
  const double mean = Mean(n, x);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += std::pow(x[i] - mean, static_cast<double>(p));
  return sum / n;
}

double Range(int n, double* x) {
  if (n <= 0) return 0.0;
  double lo = x[0], hi = x[0];
  for (int i = 1; i < n; ++i) {
    if (x[i] < lo) lo = x[i];
    if (x[i] > hi) hi = x[i];
  }
  return hi - lo;
}

double MatrixMax(int rows, int cols, double** A) {
  double hi = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (A[i][j] > hi) hi = A[i][j];
  return hi;
}

// For centred rows the total variance becomes 1: -1, 0, 1 and -2, 0, 2 give a total of 10 and a
// root of sqrt(5), which turns variances 1 and 4 into 0.2 and 0.8. The whole total is taken before
// any cell changes.
void GowerStandardizationRows(int rows, int cols, double** A) {
  double total = 0.0;
  for (int i = 0; i < rows; ++i) total += SumOfSquares(cols, A[i]);
  const double root = std::sqrt(total / (cols - 1));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (!IsMissing(A[i][j])) A[i][j] /= root;
}

void GowerStandardizationCols(int rows, int cols, double** A) {
  double total = 0.0;
  for (int j = 0; j < cols; ++j) {
    double column = 0.0;
    for (int i = 0; i < rows; ++i)
      if (!IsMissing(A[i][j])) column += A[i][j] * A[i][j];
    total += column;
  }
  const double root = std::sqrt(total / (rows - 1));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (!IsMissing(A[i][j])) A[i][j] /= root;
}

int MatrixUnitMaxTransf(int rows, int cols, double** A, double** B) {
  const double hi = MatrixMax(rows, cols, A);
  // Without a positive cell there is no usable divisor; the return value, rows or 0, tells the
  // caller whether B was filled.
  if (!(hi > 0.0)) return 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) B[i][j] = A[i][j] / hi;
  return rows;
}

void MatrixUnitMaxTransf3D(int p, int q, int r, double*** A, double*** B) {
  double hi = 0.0;
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < q; ++b)
      for (int c = 0; c < r; ++c)
        if (A[a][b][c] > hi) hi = A[a][b][c];
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < q; ++b)
      for (int c = 0; c < r; ++c) B[a][b][c] = hi > 0.0 ? A[a][b][c] / hi : A[a][b][c];
}
