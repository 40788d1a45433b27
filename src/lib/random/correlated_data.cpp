// Random data with a given correlation structure: the Cholesky factor of a
// correlation matrix applied to independent deviates, and the iterative
// matching of given eigenvalues.
#include "lib/random/correlated_data.h"

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/progress.h"
#include "lib/core/streams.h"
#include "lib/random/random_generator.h"
#include "lib/stats/covariance.h"
#include "lib/textbook/textbook.h"

namespace {

// Passes of the eigenvalue matching after which it gives up (returns 0).
constexpr int kMaxEigenPasses = 100000;

double Exponential1() { return gsl_ran_exponential(r, 1.0); }

// One deviate: 1 uniform u - 0.5, 2 standard normal, 5 log-normal (0, 1),
// 7 exponential with mean 1, 8 the cube of such an exponential; any other
// code draws as otherCode (1 or 2).  The Cholesky forms pass otherCode 2, the
// eigenvalue forms 1.
double Deviate(int code, int otherCode) {
  switch (code) {
    case 1:
      return gsl_rng_uniform(r) - 0.5;
    case 2:
      return gsl_ran_gaussian(r, 1.0);
    case 5:
      return gsl_ran_lognormal(r, 0.0, 1.0);
    case 7:
      return Exponential1();
    case 8: {
      const double e = Exponential1();
      return e * e * e;
    }
    default:
      return Deviate(otherCode, otherCode);
  }
}

// U (p x p) = the transpose of the lower Cholesky factor of R (read only),
// upper triangular.  A matrix that is not positive definite ends the program
// with status 1 (choldc has printed "\ncholdc failed").
void UpperCholesky(int p, double** R, double** U) {
  Dim2<double> a(p, p);
  Dim1<double> diagonal(p);
  CopyMatrix(p, p, R, a);
  if (!textbook::choldc(a, p, diagonal)) {
    ExitProgram(1);
  }
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) {
      if (j > i)
        U[i][j] = a[j][i];
      else if (j == i)
        U[i][j] = diagonal[i];
      else
        U[i][j] = 0.0;
    }
  }
}

// Correlation matrix (p x p) of the rows of D (p x n): the rows of D are
// centred and scaled to unit length in place, then C = their cross products.
// The projection that follows works on the centred rows, whose eigenvector
// scores are then exactly orthogonal.
void RowCorrelationInPlace(int p, int n, double** D, double** C) {
  CenterRows(p, n, D, D);
  NormalizeRows(p, n, D, D);
  CrossProductMV(p, n, D, C);
}

// Scales every row of V (p x p) to unit length (a zero row stays zero).
void UnitRows(int p, double** V) {
  for (int i = 0; i < p; ++i) {
    double ss = 0.0;
    for (int j = 0; j < p; ++j) ss += V[i][j] * V[i][j];
    if (ss > 0.0) {
      const double norm = std::sqrt(ss);
      for (int j = 0; j < p; ++j) V[i][j] /= norm;
    }
  }
}

// The iteration shared by the two eigenvalue forms.  Returns 1 on
// convergence, 0 when the pass limit is reached; C, achieved, F (the final
// eigenvectors, may be null), X and all are filled in both cases.
int MatchEigenvalues(int n, int k, int p, double* target, double** X, double* achieved, double** F, int code,
                     double** all, double** C, const char* message) {
  Dim2<double> D(p, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) D[j][i] = Deviate(code, 1);

  Dim2<double> A(p, p), V(p, p), G(p, n), Gt(n, p), GtV(n, p);
  Dim1<double> e(p);
  double threshold = 1e-5;
  int increases = 0;
  int passesSinceCheck = 0;
  int converged = 0;
  for (int pass = 0; pass < kMaxEigenPasses; ++pass) {
    RowCorrelationInPlace(p, n, D, A);
    EigenHouseholderQL_GSL_D(p, A, V, e);
    UnitRows(p, V);
    MatrixProd(p, p, p, n, V, D, G);
    for (int i = 0; i < p; ++i) {
      double ss = 0.0;
      for (int j = 0; j < n; ++j) ss += G[i][j] * G[i][j];
      const double factor = std::sqrt(target[i]) / (ss > 0.0 ? std::sqrt(ss) : 1.0);
      for (int j = 0; j < n; ++j) G[i][j] *= factor;
    }
    TransposeMatrix(p, n, G, Gt);
    MatrixProd(n, p, p, p, Gt, V, GtV);
    TransposeMatrix(n, p, GtV, D);

    double bias = 0.0;
    for (int j = 0; j < p; ++j) bias += std::fabs(e[j] - target[j]);
    if (bias <= threshold) {
      converged = 1;
      break;
    }
    if (++passesSinceCheck == 31) {
      passesSinceCheck = 0;
      if (increases < 2) {
        ++increases;
        threshold *= 10.0;
        FILE* console = CoreConsoleOutput();
        std::fprintf(console, message, threshold);
        std::fflush(console);
        if (bias <= threshold) {
          converged = 1;
          break;
        }
      }
    }
  }

  RowCorrelationInPlace(p, n, D, C);
  for (int i = 0; i < p; ++i) C[i][i] = 1.0;
  Dim2<double> vectors(p, p);
  EigenHouseholderQL_GSL_D(p, C, vectors, achieved);
  if (F != nullptr) CopyMatrix(p, p, vectors, F);
  // X holds at most the n objects there are.
  for (int i = 0; i < k && i < n; ++i)
    for (int j = 0; j < p; ++j) X[i][j] = D[j][i];
  if (all != nullptr)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) all[i][j] = D[j][i];
  return converged;
}

}  // namespace

int CorrToData_New(int n, int p, double** R, double** X, int code) {
  HandleEventInfoWhere("CorrToData_New");
  Dim2<double> U(p, p);
  UpperCholesky(p, R, U);
  Dim2<double> Z(n, p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) Z[i][j] = Deviate(code, 2);
  MatrixProd(n, p, p, p, Z, U, X);
  return 1;
}

int CorrToData_BothRowsColumns(int a, int p, double** Rcols, double** Rrows, double** X, int code) {
  HandleEventInfoWhere("CorrToData_BothRowsColumns");
  Dim2<double> Z(p, a);
  CorrToData_New(p, a, Rrows, Z, code);
  Dim2<double> U(p, p);
  UpperCholesky(p, Rcols, U);
  Dim2<double> Zt(a, p);
  TransposeMatrix(p, a, Z, Zt);
  MatrixProd(a, p, p, p, Zt, U, X);
  return 1;
}

int EigenToData_D(int n, int k, int p, int /*unused*/, double* target, double** X, double* achieved, int code,
                  double** all, double** C) {
  HandleEventInfoWhere("EigenToData_D");
  return MatchEigenvalues(n, k, p, target, X, achieved, nullptr, code, all, C,
                          "\n\nLack of convergence. Bias threshold REDUCED TO %g\n");
}

int EigenToData_D_Noise(int n, int k, int p, int /*unused*/, double* target, double** X, double* achieved,
                        double** eigenvectors, int code, double** all, double** C, double noiseSD) {
  HandleEventInfoWhere("EigenToData_D_Noise");
  const int converged = MatchEigenvalues(n, k, p, target, X, achieved, eigenvectors, code, all, C,
                                         "\n\nLack of convergence. Bias threshold INCREASED TO %g\n");
  if (noiseSD > 0.0)
    for (int i = 0; i < k && i < n; ++i)
      for (int j = 0; j < p; ++j) X[i][j] += gsl_ran_gaussian(r, noiseSD);
  return converged;
}

int CorrToData(int n, int p, double** R, double** X, int code) {
  HandleEventInfoWhere("CorrToData");
  Dim2<double> U(p, p);
  UpperCholesky(p, R, U);
  Dim2<double> D(p, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) D[j][i] = code == 2 ? gsl_ran_gaussian(r, 1.0) : gsl_rng_uniform(r) - 0.5;
  CenterRows(p, n, D, D);
  NormalizeRows(p, n, D, D);
  Dim2<double> A(p, p);
  CrossProductMV(p, n, D, A);
  Dim2<double> V(p + 1, p + 1);
  Dim1<double> lambda(p + 1);
  EigenHouseholderQL(p, A, V, lambda);

  double positive = 0.0;
  for (int i = 0; i < p; ++i)
    if (lambda[i] > 0.0) positive += lambda[i];
  // Components below the share limit carry no variance: their rows of the
  // projection stay zero, so X keeps its p columns.
  Dim2<double> W(p, p);
  for (int i = 0; i < p; ++i) {
    if (!(positive > 0.0) || !(100.0 * lambda[i] / positive > 1e-4)) continue;
    double ss = 0.0;
    for (int j = 0; j < p; ++j) ss += V[i][j] * V[i][j];
    const double scale = (ss > 0.0 ? std::sqrt(ss) : 1.0) * std::sqrt(lambda[i]);
    for (int j = 0; j < p; ++j) W[i][j] = V[i][j] / scale;
  }
  Dim2<double> projection(p, n), Pt(n, p);
  MatrixProd(p, p, p, n, W, D, projection);
  TransposeMatrix(p, n, projection, Pt);
  MatrixProd(n, p, p, p, Pt, U, X);
  return 1;
}
