// Ranks with averaged ties, sort orders and the matrix percentile.
#include "lib/stats/ranks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/progress.h"
#include "lib/textbook/textbook.h"

namespace {

// Strict total order on doubles: numbers ascending, NaN after every number,
// and equal keys (NaN included) by position.  A total order keeps the sort
// well defined whatever the data, and the position makes it stable.
bool KeyBefore(double a, long ia, double b, long ib) {
  const bool nanA = std::isnan(a);
  const bool nanB = std::isnan(b);
  if (nanA != nanB) return nanB;
  if (!nanA && a != b) return a < b;
  return ia < ib;
}

// order[0..n-1] = 0-based positions of key in ascending stable order.
void StableOrder(long n, const double* key, long* order) {
  std::iota(order, order + n, 0L);
  std::sort(order, order + n, [key](long a, long b) { return KeyBefore(key[a], a, key[b], b); });
}

// rank[t] = rank of values[t] among the n values, ties averaged.  The values
// are brought into ascending order carrying their positions, replaced by their
// ranks (crank), and the ranks put back in input order.  rank may be values.
void RankValues(long n, const double* values, double* rank) {
  if (n <= 0) return;
  Dim1<long> order(n);
  StableOrder(n, values, order);
  Dim1<double> sorted(n + 1);  // 1-based for crank
  for (long t = 0; t < n; ++t) sorted[t + 1] = values[order[t]];
  double tieSum = 0.0;
  textbook::crank(static_cast<unsigned long>(n), sorted, &tieSum);
  for (long t = 0; t < n; ++t) rank[order[t]] = sorted[t + 1];
}

}  // namespace

void RankVectorAdj(int n, double* x, double* r) {
  HandleEventInfoWhere("RankVectorAdj");
  RankValues(n, x, r);
}

void RankRowsAdj(int rows, int cols, double** A, double** R) {
  HandleEventInfoWhere("RankRowsAdj");
  for (int i = 0; i < rows; ++i) RankValues(cols, A[i], R[i]);
}

void RankVectorAdjMV(int n, double* x, double* r) {
  HandleEventInfoWhere("RankVectorAdjMV");
  if (n <= 0) return;
  Dim1<double> present(n);
  Dim1<int> where(n);
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsMissing(x[i])) {
      present[m] = x[i];
      where[m] = i;
      ++m;
    }
  }
  RankValues(m, present, present);
  for (int i = 0; i < n; ++i) r[i] = MissingValue;
  for (int t = 0; t < m; ++t) r[where[t]] = present[t];
}

void RankVectorDAdj(int n, double* x, double* r) {
  HandleEventInfoWhere("RankVectorDAdj");
  if (n <= 0) return;
  // c[i] = number of values at or below x[i], itself included; a NaN counts
  // after every number and after the NaNs before it.
  Dim1<long> c(n);
  long numbers = 0;
  for (int i = 0; i < n; ++i) {
    if (!std::isnan(x[i])) ++numbers;
  }
  long nanSeen = 0;
  for (int i = 0; i < n; ++i) {
    if (std::isnan(x[i])) {
      c[i] = numbers + ++nanSeen;
      continue;
    }
    long count = 0;
    for (int j = 0; j < n; ++j) {
      if (x[i] >= x[j]) ++count;
    }
    c[i] = count;
  }
  // g values sharing the count t occupy the ranks t - g + 1 .. t.
  Dim1<long> group(n + 1);
  for (int i = 0; i < n; ++i) ++group[c[i]];
  for (int i = 0; i < n; ++i) {
    const long t = c[i];
    const long g = group[t];
    const long long rankSum =
        static_cast<long long>(g) * t - static_cast<long long>(g) * (g - 1) / 2;
    r[i] = static_cast<double>(rankSum) / static_cast<double>(g);
  }
}

void RankRowsDAdj(int rows, int cols, double** A, double** R) {
  HandleEventInfoWhere("RankRowsDAdj");
  for (int i = 0; i < rows; ++i) RankVectorDAdj(cols, A[i], R[i]);
}

void RankReseAdj(int n, double** D, double** R) {
  HandleEventInfoWhere("RankReseAdj");
  if (n < 2) return;
  const long cells = static_cast<long>(n) * (n - 1) / 2;
  Dim1<double> values(cells);
  long t = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) values[t++] = D[i][j];
  }
  RankValues(cells, values, values);
  t = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) R[i][j] = values[t++];
  }
}

void RankVector(int n, double* x, double* o) {
  HandleEventInfoWhere("RankVector");
  if (n <= 0) return;
  Dim1<long> order(n);
  StableOrder(n, x, order);
  for (int t = 0; t < n; ++t) o[t] = static_cast<double>(order[t] + 1);
}

void RankVectorAbs(int n, double* x, double* o) {
  HandleEventInfoWhere("RankVectorAbs");
  if (n <= 0) return;
  Dim1<double> magnitude(n);
  for (int i = 0; i < n; ++i) magnitude[i] = std::fabs(x[i]);
  Dim1<long> order(n);
  StableOrder(n, magnitude, order);
  for (int t = 0; t < n; ++t) o[t] = static_cast<double>(order[t] + 1);
}

void IndexVector(int n, int* x, int* o) {
  HandleEventInfoWhere("IndexVector");
  if (n <= 0) return;
  Dim1<int> order(n);
  std::iota(order.get(), order.get() + n, 0);
  std::stable_sort(order.get(), order.get() + n, [x](int a, int b) { return x[a] < x[b]; });
  for (int t = 0; t < n; ++t) o[t] = order[t] + 1;
}

double MatrixPercentile(int rows, int cols, double** A, double p) {
  HandleEventInfoWhere("MatrixPercentile");
  double smallest = static_cast<double>(std::numeric_limits<float>::max());
  const long cells = static_cast<long>(rows) * cols;
  if (cells <= 0) return smallest;
  Dim1<double> values(cells);
  long m = 0;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (!IsMissing(A[i][j])) values[m++] = A[i][j];
    }
  }
  if (m == 0) return smallest;
  Dim1<double> rank(m);
  RankValues(m, values, rank);
  for (long t = 0; t < m; ++t) {
    if (p < rank[t] / static_cast<double>(m) && values[t] < smallest) smallest = values[t];
  }
  return smallest;
}
