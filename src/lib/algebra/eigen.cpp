// Eigen decomposition, singular value decomposition and matrix inverse.
#include "lib/algebra/eigen.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/progress.h"
#include "lib/textbook/textbook.h"

namespace {

struct GslMatrixFree {
  void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct GslVectorFree {
  void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
struct GslSymmvFree {
  void operator()(gsl_eigen_symmv_workspace* w) const { gsl_eigen_symmv_free(w); }
};
using GslMatrix = std::unique_ptr<gsl_matrix, GslMatrixFree>;
using GslVector = std::unique_ptr<gsl_vector, GslVectorFree>;
using GslSymmv = std::unique_ptr<gsl_eigen_symmv_workspace, GslSymmvFree>;

// GSL returns null on a failed allocation when its error handler is off (the
// program switches it off at start-up): that is an out-of-memory condition.
template <class T>
T* CheckedGsl(T* p) {
  if (p == nullptr) Fatal(kFatalOutOfMemory);
  return p;
}

// Shared by every eigen and singular value routine: false when some value
// divided by the sum of all values is below -0.001.  A NaN quotient (0 / 0)
// compares false and so passes.
bool PassesNegativeValueTest(int n, const double* values) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += values[k];
  for (int k = 0; k < n; ++k) {
    if (values[k] / sum < -0.001) return false;
  }
  return true;
}

}  // namespace

bool EigenHouseholderQL_GSL_D(int n, double** A, double** V, double* lambda) {
  if (n <= 0) return true;
  GslMatrix work(CheckedGsl(gsl_matrix_alloc(n, n)));
  GslVector eval(CheckedGsl(gsl_vector_alloc(n)));
  GslMatrix evec(CheckedGsl(gsl_matrix_alloc(n, n)));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) gsl_matrix_set(work.get(), i, j, A[i][j]);
  }
  int status;
  {
    GslSymmv ws(CheckedGsl(gsl_eigen_symmv_alloc(n)));
    status = gsl_eigen_symmv(work.get(), eval.get(), evec.get(), ws.get());
  }
  if (status == GSL_SUCCESS) {
    status = gsl_eigen_symmv_sort(eval.get(), evec.get(), GSL_EIGEN_SORT_VAL_DESC);
  }
  if (status != GSL_SUCCESS) {
    // Nothing the library left is trusted: no eigenvalue, no axis.
    for (int k = 0; k < n; ++k) {
      lambda[k] = 0.0;
      for (int c = 0; c < n; ++c) V[k][c] = 0.0;
    }
    return false;
  }
  for (int k = 0; k < n; ++k) {
    lambda[k] = gsl_vector_get(eval.get(), k);
    gsl_vector_view column = gsl_matrix_column(evec.get(), k);
    for (int c = 0; c < n; ++c) V[k][c] = gsl_vector_get(&column.vector, c);
  }
  return PassesNegativeValueTest(n, lambda);
}

bool SingValueDecomp(int m, int n, double** A, double** U, double* s, double** V) {
  // GSL's one-sided Jacobi/Golub-Reinsch decomposition accepts only m >= n;
  // refusing here keeps the outputs untouched whatever error handler is set.
  if (n <= 0 || m < n) return false;
  GslMatrix a(CheckedGsl(gsl_matrix_alloc(m, n)));
  GslVector sv(CheckedGsl(gsl_vector_alloc(n)));
  GslMatrix v(CheckedGsl(gsl_matrix_alloc(n, n)));
  GslVector work(CheckedGsl(gsl_vector_alloc(n)));
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) gsl_matrix_set(a.get(), i, j, A[i][j]);
  }
  if (gsl_linalg_SV_decomp(a.get(), v.get(), sv.get(), work.get()) != GSL_SUCCESS) return false;
  for (int j = 0; j < n; ++j) s[j] = gsl_vector_get(sv.get(), j);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) U[i][j] = gsl_matrix_get(a.get(), i, j);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) V[i][j] = gsl_matrix_get(v.get(), i, j);
  }
  return PassesNegativeValueTest(n, s);
}

double EigenRank(int n, double* lambda) {
  double positive = 0.0;
  for (int k = 0; k < n; ++k) {
    if (lambda[k] > 0.0) positive += lambda[k];
  }
  double rank = 0.0;
  for (int k = 0; k < n; ++k) {
    if (lambda[k] * 100.0 / positive > 1e-5) rank += 1.0;
  }
  return rank;
}

bool Eigen(int n, double** A, double** V, double* lambda) {
  constexpr int kSweepLimit = 31;  // the 31st sweep is not run
  if (n <= 0) return true;
  Dim2<double> a(n, n);
  Dim2<double> b(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = A[i][j];
    b[i][i] = 1.0;
  }
  double offNorm = 0.0;
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) offNorm += 2.0 * a[i][j] * a[i][j];
  }
  offNorm = std::sqrt(offNorm);

  double threshold = offNorm;
  int sweeps = 0;
  bool converged = true;
  do {
    threshold /= n;
    bool rotated;
    do {
      rotated = false;
      ++sweeps;
      char text[64];
      std::snprintf(text, sizeof text, "Eigenanalysis Iteration: %d", sweeps);
      HandleEventInfoWhere(text);
      if (sweeps >= kSweepLimit) {
        HandleEventInfoWhere("no solution");
        converged = false;
        break;
      }
      for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
          const double h = a[j][i];
          // An exact zero needs no rotation (and would make 0 / 0 when the
          // two diagonal values are equal).
          if (h == 0.0 || std::fabs(h) < threshold) continue;
          rotated = true;
          const double l = a[j][j];
          const double m = a[i][i];
          const double o = (l - m) / 2.0;
          const double t = o < 0.0 ? 1.0 : -1.0;
          double sn = t * h / std::sqrt(o * o + h * h);
          sn = sn / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - sn * sn)));
          const double cs = std::sqrt(1.0 - sn * sn);
          for (int k = 0; k < n; ++k) {
            if (k != i && k != j) {
              const double kj = a[k][j] * cs - a[k][i] * sn;
              const double ki = a[k][j] * sn + a[k][i] * cs;
              a[k][j] = a[j][k] = kj;
              a[k][i] = a[i][k] = ki;
            }
            const double bj = b[k][j] * cs - b[k][i] * sn;
            const double bi = b[k][j] * sn + b[k][i] * cs;
            b[k][j] = bj;
            b[k][i] = bi;
          }
          a[j][j] = l * cs * cs + m * sn * sn - 2.0 * h * sn * cs;
          a[i][i] = l * sn * sn + m * cs * cs + 2.0 * h * sn * cs;
          a[j][i] = a[i][j] = cs * sn * (l - m) + h * (cs * cs - sn * sn);
        }
      }
    } while (rotated);
  } while (threshold > offNorm * 1e-8 / n);

  // Descending order of the diagonal by exchange passes of neighbours.
  Dim1<double> d(n);
  Dim1<int> index(n);
  for (int k = 0; k < n; ++k) {
    d[k] = a[k][k];
    index[k] = k;
  }
  for (int last = n - 1; last > 0; --last) {
    bool exchanged = false;
    for (int j = 0; j < last; ++j) {
      if (d[j] < d[j + 1]) {
        std::swap(d[j], d[j + 1]);
        std::swap(index[j], index[j + 1]);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
  for (int k = 0; k < n; ++k) {
    lambda[k] = d[k];
    for (int c = 0; c < n; ++c) V[k][c] = b[c][index[k]];
  }
  return PassesNegativeValueTest(n, lambda) && converged;
}

bool MatrixInverse(int rows, int cols, double** A, double** Ainv) {
  // Only a square matrix has an inverse; anything else would make the
  // elimination read outside the copy.
  if (rows != cols) return false;
  Dim2<double> work(rows + 1, cols + 1);
  Dim2<double> rhs(rows + 1, cols + 1);
  Convertn_n1(rows, cols, A, work);
  const bool regular = textbook::gaussj_QZ(work, rows, rhs, cols);
  if (regular) Convertn1_n(rows, cols, work, Ainv);
  return regular;
}

namespace {

// Eigen decomposition with the textbook routines: V ((n + 1) x (n + 1)) and
// lambda (n + 1) are the 1-based work arrays and receive the 0-based results,
// eigenvector k as row k, values descending.
void TextbookEigen(int n, double** A, double** V, double* lambda) {
  Convertn_n1(n, n, A, V);
  for (int k = 0; k <= n; ++k) lambda[k] = 0.0;
  Dim1<double> offDiagonal(n + 1);
  textbook::tred2(V, n, lambda, offDiagonal);
  textbook::tqli(lambda, offDiagonal, n, V);
  textbook::eigsrt(lambda, V, n);
  for (int k = 0; k < n; ++k) lambda[k] = lambda[k + 1];
  // Eigenvectors are the columns of V: make them rows, then move to 0-based.
  TransposeSqMatrix(n + 1, V, V);
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < n; ++c) V[k][c] = V[k + 1][c + 1];
  }
}

}  // namespace

bool EigenHouseholderQL(int n, double** A, double** V, double* lambda) {
  TextbookEigen(n, A, V, lambda);
  return PassesNegativeValueTest(n, lambda);
}

double EigenHouseholderQL_NegEigen(int n, double** A) {
  Dim2<double> V(n + 1, n + 1);
  Dim1<double> lambda(n + 1);
  TextbookEigen(n, A, V, lambda);
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += lambda[k];
  double weight = 0.0;
  for (int k = 0; k < n; ++k) {
    if (lambda[k] / sum < -0.001) weight += -lambda[k] / sum;
  }
  return weight;
}

bool SingValueDecomp_NRUTIL(int m, int n, double** A, double** U, double* s, double** V) {
  Convertn_n1(m, n, A, U);
  textbook::svdcmp(U, m, n, s, V);
  for (int k = 0; k < n; ++k) s[k] = s[k + 1];
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) U[i][j] = U[i + 1][j + 1];
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) V[i][j] = V[i + 1][j + 1];
  }
  return PassesNegativeValueTest(n, s);
}
