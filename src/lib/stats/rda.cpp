// Redundancy analysis (RDA): the canonical ordination of the fit of Y on X,
// with its Portuguese report; the interactive form adds the biplot scores of
// the predictors, the ordination of the residuals and the principal
// components of Y.
#include <cmath>
#include <cstdio>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/stats/covariance.h"
#include "lib/stats/regression.h"
#include "lib/textbook/textbook.h"

namespace {

const char kEigenTrouble[] = "Problemas na extracao de raizes da matriz de covariancia";

void PrintRows(FILE* file, int rows, int cols, double** M) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(file, "%g\t", M[i][j]);
    std::fputs("\n", file);
  }
}

// The divisor sets what is printed: 1.0 gives the eigenvalues themselves, the total variance T
// gives each axis's share of it. With v = 3 and T = 4 the printed share is 0.75.
void PrintValues(FILE* file, int n, const double* v, double divisor) {
  for (int j = 0; j < n; ++j) std::fprintf(file, "%g\t", v[j] / divisor);
  std::fputs("\n", file);
}

// Covariance matrix (q x q, divisor n - 1) of the columns of A (n x q).
void ColumnCovariance(int n, int q, double** A, double** C) {
  // Covariance takes the variables as rows, so the n x q data are transposed to q x n first.
  Dim2<double> At(q, n);
  TransposeMatrix(n, q, A, At);
  Covariance(q, n, At, C);
}

// Eigen decomposition of the q x q matrix C into U (row k = eigenvector k,
// (q + 1) x (q + 1)) and lambda (q + 1); complains on failure.  Returns the
// number of eigenvalues above 1e-4 per cent of their sum.
int Axes(int q, double** C, double** U, double* lambda) {
  if (!EigenHouseholderQL(q, C, U, lambda)) std::fputs(kEigenTrouble, stdout);
  // The limit is relative to the sum, so the scale of the data does not matter. Eigenvalues 3, 1
  // and 1e-7 are about 75, 25 and 2.5e-6 per cent, which gives k = 2. When they are all 0 the
  // quotient is NaN, no comparison holds and k is 0. Callers take the first k rows of U as the
  // axes, so they rely on the largest eigenvalues coming first.
  double sum = 0.0;
  for (int a = 0; a < q; ++a) sum += lambda[a];
  int k = 0;
  for (int a = 0; a < q; ++a) {
    if (lambda[a] * 100.0 / sum > 1e-4) ++k;
  }
  return k;
}

// Scores S (n x q) = A (n x q) times the eigenvectors as columns.
void Scores(int n, int q, double** A, double** U, double** S) {
  // U holds eigenvectors in its rows and is one larger than q each way. The q x q copy turns them
  // into columns, so that S[i][a] is the sum over j of A[i][j] * U[a][j].
  Dim2<double> Ut(q, q);
  for (int j = 0; j < q; ++j) {
    for (int a = 0; a < q; ++a) Ut[j][a] = U[a][j];
  }
  MatrixProd(n, q, q, q, A, Ut, S);
}

void PrintColumns(FILE* file, int n, int k, double** S) {
  for (int i = 0; i < n; ++i) {
    for (int a = 0; a < k; ++a) std::fprintf(file, "%g\t", S[i][a]);
    std::fputs("\n", file);
  }
}

// The indices are swapped on purpose: U has one row per axis, while the report has one line per
// variable and one column per axis.
void PrintEigenvectors(FILE* file, int q, int k, double** U) {
  for (int j = 0; j < q; ++j) {
    for (int a = 0; a < k; ++a) std::fprintf(file, "%g\t", U[a][j]);
    std::fputs("\n", file);
  }
}

// Correlation2Vec works on two vectors, so column a of A and column b of B are copied out of their
// row-wise matrices.
double ColumnCorrelation(int n, double** A, int a, double** B, int b) {
  Dim1<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = A[i][a];
    y[i] = B[i][b];
  }
  return Correlation2Vec(n, x, y);
}

// Steps shared by both forms, from the centring to the correlations with the
// predictors.  interactive selects the dialog's report (detailed matrices,
// biplot scores, residual and unconstrained ordinations); otherwise the
// report is written only with print.
void Analyse(int n, int q, int p, double** Y, double** X, double* lambda, double** Z, double* r,
             bool print, FILE* file, bool interactive, bool detailed) {
  // Without a file no report is written even if print is set; the results for the caller are still
  // computed.
  const bool write = print && file != nullptr;
  Dim2<double> Yc(n, q), Xc(n, p), XcT(p, n), XtX(p, p), XtY(p, q), B(p, q), Yhat(n, q);
  Dim2<double> XtX1(p + 1, p + 1), XtY1(p + 1, q + 1), Cov(q, q), U(q + 1, q + 1);
  // With both sides centred the regression needs no intercept, and scores and residuals below are
  // built from the centred data.
  CenterCols(n, q, Y, Yc);
  CenterCols(n, p, X, Xc);
  ColumnCovariance(n, q, Yc, Cov);
  // T is the total variance of Y and the denominator of every proportion below: canonical,
  // residual and principal component. It has to be taken here, because Cov is overwritten with
  // other covariances later on.
  const double T = MatrixTrace(q, Cov);

  TransposeMatrix(n, p, Xc, XcT);
  if (MatrixProd(p, n, n, p, XcT, Xc, XtX) == 1) std::fputs("matrizes nao compativeis", stdout);
  if (MatrixProd(p, n, n, q, XcT, Yc, XtY) == 1) std::fputs("matrizes nao compativeis", stdout);
  if (write && detailed) {
    std::fputs("\nMatriz xTx:\n", file);
    PrintRows(file, p, p, XtX);
    std::fputs("\nMatriz xTy:\n", file);
    PrintRows(file, p, q, XtY);
  }
  // gaussj counts rows and columns from 1, hence the copies of size p + 1 and q + 1: cell [0][0]
  // goes to [1][1]. It works in place, leaving the inverse of X'X in XtX1 and the coefficients in
  // XtY1.
  Convertn_n1(p, p, XtX, XtX1);
  Convertn_n1(p, q, XtY, XtY1);
  textbook::gaussj(XtX1, p, XtY1, q);
  Convertn1_n(p, q, XtY1, B);
  if (write && detailed) {
    Dim2<double> inverse(p, p);
    Convertn1_n(p, p, XtX1, inverse);
    std::fputs("\nMatriz S inversa:\n", file);
    PrintRows(file, p, p, inverse);
    std::fputs("\nMatriz com os coeficientes de regressao:\n", file);
    PrintRows(file, p, q, B);
  }
  // The fitted values come from centred predictors and the means are not added back, so Yhat is on
  // the same scale as Yc.
  if (MatrixProd(n, p, p, q, Xc, B, Yhat) == 1 && file != nullptr) {
    std::fputs("matrizes nao compativeis", file);
  }
  // The plain form prints the fitted values whenever it writes; the dialog's report has them only
  // when detailed.
  if (write && (!interactive || detailed)) {
    std::fputs("\nMatriz com y preditos:\n", file);
    PrintRows(file, n, q, Yhat);
  }

  // From here Cov describes the fitted values. Its eigenvectors are the canonical axes, and k, U
  // and lambda serve all the canonical results that follow.
  ColumnCovariance(n, q, Yhat, Cov);
  if (write && interactive && detailed) {
    std::fputs("\nMatriz de covariancias (espaco definido pelas variaveis x): \n", file);
    PrintRows(file, q, q, Cov);
  }
  const int k = Axes(q, Cov, U, lambda);
  if (write) {
    std::fputs("\nAutovalores canonicos (espaco definido pelas variaveis x): \n", file);
    PrintValues(file, k, lambda, 1.0);
    std::fputs("\nProporcao dos eixos canonicos em relacao aa variacao total das variaveis y:\n",
               file);
    PrintValues(file, k, lambda, T);
    std::fputs("\nAutovetores (espaco definido pelas variaveis x): \n", file);
    PrintEigenvectors(file, q, k, U);
  }

  // Both sets of scores use the same canonical eigenvectors: Zx projects the fitted values and Zy
  // the centred observations. Their correlation, axis by axis, shows how closely the two agree.
  Dim2<double> Zx(n, q), Zy(n, q);
  Scores(n, q, Yhat, U, Zx);
  if (write) {
    std::fputs("\nEscores de unidades amostrais (espaco definido pelas variaveis x): \n", file);
    PrintColumns(file, n, k, Zx);
  }
  // Z is laid out with one axis per row and one object per column (q x n), and gets all q axes,
  // not just the first k.
  if (Z != nullptr) TransposeMatrix(n, q, Zx, Z);
  Scores(n, q, Yc, U, Zy);
  if (write) {
    std::fputs("\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n", file);
    PrintColumns(file, n, k, Zy);
  }

  if (file != nullptr) std::fputs("\n", file);
  for (int a = 0; a < k; ++a) {
    const double ra = ColumnCorrelation(n, Zy, a, Zx, a);
    // Just the first k entries of r are set; the caller's later entries keep their former values.
    if (r != nullptr) r[a] = ra;
    if (write) {
      std::fprintf(file,
                   "Correlacao entre escores no espaco definido por Y e por X (eixo de "
                   "ordenacao %d): %g\n",
                   a + 1, ra);
    }
  }
  if (write) {
    std::fputs("\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\n", file);
    for (int j = 0; j < p; ++j) {
      std::fprintf(file, "Var. %d:\t", j + 1);
      // These correlations use the scores from the observed Y (Zy), whereas the biplot scores
      // further down use those from the fitted values (Zx).
      for (int a = 0; a < k; ++a) std::fprintf(file, "%g\t", ColumnCorrelation(n, Zy, a, Xc, j));
      std::fputs("\n", file);
    }
  }
  // The rest only adds to the dialog's report and returns nothing to the caller, so it is skipped
  // for the plain form or without a file.
  if (!interactive || file == nullptr) return;

  std::fputs("\nEscores de variaveis em X para biplots:\n", file);
  for (int j = 0; j < p; ++j) {
    std::fprintf(file, "Var. %d:\t", j + 1);
    for (int a = 0; a < k; ++a) {
      // The correlation is scaled by the square root of the axis's share of the total variance, so
      // weak axes give short arrows. Correlation 0.8 with lambda 1 and T 4 gives 0.8 * 0.5 = 0.4.
      std::fprintf(file, "%g\t", ColumnCorrelation(n, Zx, a, Xc, j) * std::sqrt(lambda[a] / T));
    }
    std::fputs("\n", file);
  }

  // Ordination of the residuals.
  Dim2<double> Yres(n, q), Sres(n, q), Ures(q + 1, q + 1);
  Dim1<double> lres(q + 1);
  for (int i = 0; i < n; ++i) {
    // Yc and Yhat are both without the means, so their difference is the residual of the model
    // with intercept.
    for (int j = 0; j < q; ++j) Yres[i][j] = Yc[i][j] - Yhat[i][j];
  }
  ColumnCovariance(n, q, Yres, Cov);
  if (detailed) {
    std::fputs("\nMatriz de covariancias (espaco definido pelas variaveis yRes = y-yP): \n", file);
    PrintRows(file, q, q, Cov);
  }
  // The residual axes get their own eigenvectors and eigenvalues, because lambda belongs to the
  // caller and must keep the canonical values.
  const int kr = Axes(q, Cov, Ures, lres);
  std::fputs("\nAutovalores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n", file);
  PrintValues(file, kr, lres, 1.0);
  std::fputs("\nProporcao dos eixos nao-canonicos em relacao a variacao total das variaveis y:\n",
             file);
  PrintValues(file, kr, lres, T);
  if (detailed) {
    std::fputs("\nAutovetores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n",
               file);
    PrintEigenvectors(file, q, kr, Ures);
    Scores(n, q, Yres, Ures, Sres);
    std::fputs("\nEscores de unidades amostrais (espaco definido pelas variaveis yRes = y-yP): \n",
               file);
    PrintColumns(file, n, kr, Sres);
  }

  // Principal components of Y.
  std::fputs("\nAnalise de Componentes Principais com a matriz Y (ordenacao nao-canonica)\n",
             file);
  // Cov last held the residual covariances, so that of Y is computed afresh.
  ColumnCovariance(n, q, Yc, Cov);
  if (detailed) {
    std::fputs("Matriz de covariancias: \n", file);
    PrintRows(file, q, q, Cov);
  }
  Dim2<double> Uy(q + 1, q + 1), Sy(n, q);
  Dim1<double> ly(q + 1);
  const int ky = Axes(q, Cov, Uy, ly);
  std::fputs("\nAutovalores (espaco definido pelas variaveis y): \n", file);
  PrintValues(file, ky, ly, 1.0);
  std::fputs("\nProporcao dos eixos em relacao aa variacao total das variaveis y:\n", file);
  PrintValues(file, ky, ly, T);
  std::fputs("\nAutovetores (espaco definido pelas variaveis y): \n", file);
  PrintEigenvectors(file, q, ky, Uy);
  Scores(n, q, Yc, Uy, Sy);
  std::fputs("\nEscores de unidades amostrais (espaco definido pelas variaveis y): \n", file);
  PrintColumns(file, n, q, Sy);
}

}  // namespace

// The unnamed parameters are accepted but have no effect. With print set the title goes to stdout
// even without a file, while the matrices need one. lambda, Z and r are filled whatever print
// says; Z and r may be null.
void RDA(int n, int q, int p, double** Y, double** X, double* lambda, double** Z, double* r,
         double** /*W*/, bool print, FILE* file, int /*t*/) {
  if (print) {
    std::fputs("\nAnalise de Redundancia (RDA)\n", stdout);
    std::fputs("cf. Legendre & Legendre 1998, p.579-594.\n", stdout);
    if (file != nullptr) {
      std::fputs("Analise de Redundancia (RDA)\n", file);
      std::fputs("cf. Legendre & Legendre 1998, p.579-594.", file);
      std::fputs("\nMatriz y:\n", file);
      PrintRows(file, n, q, Y);
      std::fputs("\n", file);
      std::fputs("\nMatriz x:\n", file);
      PrintRows(file, n, p, X);
      std::fputs("\n", file);
    }
  }
  Analyse(n, q, p, Y, X, lambda, Z, r, print, file, false, false);
}

// lambda and r are scratch here, and Z is not wanted. print is fixed to true, so whether a report
// is written depends on the file alone.
void RDA_Report(int n, int q, int p, double** Y, double** X, FILE* file, bool detailed) {
  Dim1<double> lambda(q + 1), r(q + 1);
  Analyse(n, q, p, Y, X, lambda, nullptr, r, true, file, true, detailed);
}
