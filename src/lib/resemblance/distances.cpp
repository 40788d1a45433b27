// Distances between rows of quantitative data: Euclidean (parallel over row
// blocks), squared Euclidean, chord, city-block, Mahalanobis, Bray-Curtis.
#include "lib/resemblance/distances.h"

#include <omp.h>

#include <cmath>
#include <vector>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/parallel.h"
#include "lib/stats/covariance.h"

namespace {

// Fills D[i][i] = 0 and, in parallel, D[i][j] = sqrt(sum) (0 when sum is not
// positive) for j > i, where sum = pairSum(i, j).  The rows are split into
// contiguous blocks: with T threads, q = n / T and m = n % T, thread t takes
// q + 1 rows from t (q + 1) when t < m, else q rows from t q + m.  Each cell is
// computed by one thread with the same arithmetic whatever T is, so the
// result does not depend on the number of threads.
template <class PairSum>
void EuclideanUpper(int n, double** D, PairSum pairSum) {
  for (int i = 0; i < n; ++i) D[i][i] = 0.0;
  const bool team = ParallelPays(0.5 * n * n);
#pragma omp parallel default(none) shared(n, D, pairSum) if (team)
  {
    int threads = omp_get_num_threads();
    int t = omp_get_thread_num();
    int q = n / threads, m = n % threads;
    int first = t < m ? t * (q + 1) : t * q + m;
    int count = t < m ? q + 1 : q;
    for (int i = first; i < first + count; ++i)
      for (int j = i + 1; j < n; ++j) {
        double sum = pairSum(i, j);
        D[i][j] = sum > 0 ? std::sqrt(sum) : 0.0;
      }
  }
}

// One row i of the squared distances from the column layout: d[j] (j > i)
// gains the terms (col_k[i] - col_k[j])^2 of the p columns, k ascending.
// Four variables go through each pass over the row's cells, every cell still
// adding its terms one by one in ascending k, so the bits are those of a
// one-variable-per-pass loop, and a row's variables may come in blocks.  The
// loop over the cells is built for AVX2 as well as for the baseline, chosen
// when the program starts; without contraction (-ffp-contract=off) neither
// clone fuses a multiply and an add.
__attribute__((target_clones("avx2", "default"))) void EuclideanRowAdd(int n, int p,
                                                                         const double* columns,
                                                                         int i, double* d) {
  const std::size_t stride = static_cast<std::size_t>(n);
  int k = 0;
  for (; k + 4 <= p; k += 4) {
    const double* c0 = columns + static_cast<std::size_t>(k) * stride;
    const double* c1 = c0 + stride;
    const double* c2 = c1 + stride;
    const double* c3 = c2 + stride;
    const double a0 = c0[i], a1 = c1[i], a2 = c2[i], a3 = c3[i];
    for (int j = i + 1; j < n; ++j) {
      const double e0 = a0 - c0[j], e1 = a1 - c1[j], e2 = a2 - c2[j], e3 = a3 - c3[j];
      double s = d[j];
      s += e0 * e0;
      s += e1 * e1;
      s += e2 * e2;
      s += e3 * e3;
      d[j] = s;
    }
  }
  for (; k < p; ++k) {
    const double* c0 = columns + static_cast<std::size_t>(k) * stride;
    const double a0 = c0[i];
    for (int j = i + 1; j < n; ++j) {
      const double e0 = a0 - c0[j];
      d[j] += e0 * e0;
    }
  }
}

// The distance from a sum of squares, as every Euclidean form takes it.
inline double RootOfSum(double sum) { return sum > 0 ? std::sqrt(sum) : 0.0; }

// One row i of the distances from the column layout: d[j] (j > i) receives
// the square root of the sum over k ascending of (col_k[i] - col_k[j])^2.
void EuclideanRow(int n, int p, const double* columns, int i, double* d) {
  for (int j = i + 1; j < n; ++j) d[j] = 0.0;
  EuclideanRowAdd(n, p, columns, i, d);
  for (int j = i + 1; j < n; ++j) d[j] = RootOfSum(d[j]);
}

// The cells of EuclideanUpper from the columns of A laid out one after
// another (columns[k * n + i] = A[i][k]), the rows split among the threads
// as there.  Every cell sums the same terms in the same order as pairSum
// would, so the bits are those of EuclideanUpper.
void EuclideanUpperFromColumns(int n, int p, const double* columns, double** D) {
  for (int i = 0; i < n; ++i) D[i][i] = 0.0;
  const bool team = ParallelPays(0.5 * n * n * p);
#pragma omp parallel default(none) shared(n, p, columns, D) if (team)
  {
    int threads = omp_get_num_threads();
    int t = omp_get_thread_num();
    int q = n / threads, m = n % threads;
    int first = t < m ? t * (q + 1) : t * q + m;
    int count = t < m ? q + 1 : q;
    for (int i = first; i < first + count; ++i) EuclideanRow(n, p, columns, i, D[i]);
  }
}

// Euclidean distances of complete data through the column layout, diagonal
// and upper triangle.  The column layout lives in a buffer of the calling
// thread that grows to the largest size asked for, so the loops of a test
// allocate nothing.
void CompleteEuclideanUpper(int n, int p, double** A, double** D) {
  thread_local std::vector<double> buffer;
  const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(p);
  if (buffer.size() < cells) buffer.resize(cells);
  double* columns = buffer.data();
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) columns[static_cast<std::size_t>(k) * n + i] = A[i][k];
  EuclideanUpperFromColumns(n, p, columns, D);
}

bool HasMissing(int n, int p, double** A) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k)
      if (A[i][k] == MissingValue) return true;
  return false;
}

// Squared chord distance over every position, or over the positions where
// both values are present (skipMissing), the norms over the same positions.  A
// zero norm counts as 1, as in the row normalisation of complete data.
double ChordSq(int p, double* x, double* y, bool skipMissing) {
  auto used = [&](int k) { return !skipMissing || (x[k] != MissingValue && y[k] != MissingValue); };
  double nx = 0, ny = 0;
  for (int k = 0; k < p; ++k) {
    if (!used(k)) continue;
    nx += x[k] * x[k];
    ny += y[k] * y[k];
  }
  nx = nx > 0 ? std::sqrt(nx) : 1.0;
  ny = ny > 0 ? std::sqrt(ny) : 1.0;
  double sum = 0;
  for (int k = 0; k < p; ++k) {
    if (!used(k)) continue;
    double d = x[k] / nx - y[k] / ny;
    sum += d * d;
  }
  return sum;
}

}  // namespace

void EucliDist(int n, int p, double** A, double** D) {
  if (n > 0 && p > 0) {
    CompleteEuclideanUpper(n, p, A, D);
    UpperToLowerMatrix(n, D);
    return;
  }
  EuclideanUpper(n, D, [A, p](int i, int j) {
    double sum = 0;
    for (int k = 0; k < p; ++k) {
      double d = A[i][k] - A[j][k];
      sum += d * d;
    }
    return sum;
  });
  UpperToLowerMatrix(n, D);
}

void EucliDistMV(int n, int p, double** A, double** D) {
  EucliDistMVUpper(n, p, A, D);
  UpperToLowerMatrix(n, D);
}

void EucliDistMVUpper(int n, int p, double** A, double** D) {
  // Without missing values no term is left out: the complete form.
  if (n > 0 && p > 0 && !HasMissing(n, p, A)) {
    CompleteEuclideanUpper(n, p, A, D);
    return;
  }
  EuclideanUpper(n, D, [A, p](int i, int j) {
    double sum = 0;
    for (int k = 0; k < p; ++k) {
      if (A[i][k] == MissingValue || A[j][k] == MissingValue) continue;
      double d = A[i][k] - A[j][k];
      sum += d * d;
    }
    return sum;
  });
}

void EuclideanBlocksStart(int n, double** D) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) D[i][j] = 0.0;
}

void EuclideanBlocksAdd(int n, int p, const double* columns, double** D) {
  for (int i = 0; i < n; ++i) EuclideanRowAdd(n, p, columns, i, D[i]);
}

void EuclideanBlocksFinish(int n, double** D) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) D[i][j] = RootOfSum(D[i][j]);
}

void EucliDistMVSelect(int n, int p, double** A, double** D, int* varSel) {
  EuclideanUpper(n, D, [A, p, varSel](int i, int j) {
    double sum = 0;
    for (int k = 0; k < p; ++k) {
      if (varSel[k] == 0 || A[i][k] == MissingValue || A[j][k] == MissingValue) continue;
      double d = A[i][k] - A[j][k];
      sum += d * d;
    }
    return sum;
  });
}

void EucliDistMVSelectOne(int n, int p, double** A, double** D, int var) {
  int k = var - 1;
  bool valid = k >= 0 && k < p;
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) {
      if (valid && A[i][k] != MissingValue && A[j][k] != MissingValue)
        D[i][j] = std::fabs(A[i][k] - A[j][k]);
      else
        D[i][j] = 0.0;
    }
  }
}

void EucliDistSq(int n, int p, double** A, double** D) {
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) D[i][j] = EucliDistSq2Vec(p, A[i], A[j]);
  }
}

double EucliDistSq2Vec(int p, double* x, double* y) {
  double sum = 0;
  for (int k = 0; k < p; ++k) {
    double d = x[k] - y[k];
    sum += d * d;
  }
  return sum;
}

double ChordDistSq2Vec(int p, double* x, double* y) { return ChordSq(p, x, y, false); }

double ChordDistSq2VecMV(int p, double* x, double* y) { return ChordSq(p, x, y, true); }

void ChordDistMV(int n, int p, double** A, double** D) {
  if (!HasMissing(n, p, A)) {
    Dim2<double> unit(n, p);
    NormalizeRowsMV(n, p, A, unit);
    EucliDistMV(n, p, unit, D);
    return;
  }
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) D[i][j] = std::sqrt(ChordDistSq2VecMV(p, A[i], A[j]));
}

double AbsValFunction2VecD(int p, double* x, double* y) {
  double sum = 0;
  for (int k = 0; k < p; ++k) sum += std::fabs(x[k] - y[k]);
  return sum;
}

void AbsValFunction(int n, int p, double** A, double** D) {
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) D[i][j] = AbsValFunction2VecD(p, A[i], A[j]);
  }
}

void AbsValFunctionMV(int n, int p, double** A, double** D) {
  // One variable without missing values: each cell is 0 + |a - b|, which is
  // |a - b| itself.
  if (p == 1 && !HasMissing(n, 1, A)) {
    for (int i = 0; i < n; ++i) {
      const double a = A[i][0];
      double* d = D[i];
      d[i] = 0.0;
      for (int j = i + 1; j < n; ++j) d[j] = std::fabs(a - A[j][0]);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) {
      double sum = 0;
      for (int k = 0; k < p; ++k)
        if (A[i][k] != MissingValue && A[j][k] != MissingValue) sum += std::fabs(A[i][k] - A[j][k]);
      D[i][j] = sum;
    }
  }
}

double AbsValFunctionMV(int n, double* v, double** D) {
  double last = 0.0;
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) {
      last = (v[i] != MissingValue && v[j] != MissingValue) ? std::fabs(v[i] - v[j]) : 0.0;
      D[i][j] = last;
    }
  }
  return last;
}

void Mahalanobis(int n, int p, double** A, double** D) {
  Dim2<double> variables(p, n), covariance(p, p), inverse(p, p);
  Dim2<double> delta(1, p), product(1, p);
  TransposeMatrix(n, p, A, variables);
  CovarianceMV(p, n, variables, covariance);
  bool regular = MatrixInverse(p, p, covariance, inverse);
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) {
      bool complete = regular;
      for (int k = 0; k < p && complete; ++k) {
        if (A[i][k] == MissingValue || A[j][k] == MissingValue)
          complete = false;
        else
          delta[0][k] = A[i][k] - A[j][k];
      }
      if (!complete) {
        D[i][j] = MissingValue;
        continue;
      }
      MatrixProdMV(1, p, p, p, delta, inverse, product);
      D[i][j] = std::sqrt(VectorProdMV(p, product[0], delta[0]));
    }
  }
}

void BrayCurtisMV(int n, int p, double** A, double** D) {
  double m = 0.0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k)
      if (A[i][k] != MissingValue && A[i][k] < m) m = A[i][k];
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    for (int j = i + 1; j < n; ++j) {
      double num = 0, den = 0;
      for (int k = 0; k < p; ++k) {
        double a = A[i][k], b = A[j][k];
        if (a == MissingValue || b == MissingValue) continue;
        num += std::fabs(a - b);
        den += (a - m) + (b - m);
      }
      D[i][j] = den > 0 ? num / den : MissingValue;
    }
  }
}
