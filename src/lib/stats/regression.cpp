// Multivariate multiple regression by the normal equations, with the residual
// and prediction routines built on it and the regression on principal
// components of the predictors.
#include "lib/stats/regression.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/stats/covariance.h"
#include "lib/stats/descriptive.h"
#include "lib/textbook/textbook.h"

namespace {

// Marks the results of a system that could not be solved, which keeps them apart from the -999 of
// missing data.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mean of the present values of column j: each present value divided by their
// count, then summed (with complete data: every value divided by n).  A
// column without a present value has mean 0.
double PresentColumnMean(int n, double** A, int j) {
  // The count comes first because every term is divided by it while summing. For 2, -999, 4 the
  // count is 2 and the mean 1 + 2 = 3.
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsMissing(A[i][j])) ++m;
  }
  double mean = 0.0;
  if (m == 0) return mean;
  for (int i = 0; i < n; ++i) {
    if (!IsMissing(A[i][j])) mean += A[i][j] / m;
  }
  return mean;
}

// Sum of squared deviations of column j of A (missing values skipped).
double ColumnSumOfSquaresDev(int n, double** A, int j, double* work) {
  // SumOfSquaresDev works on a vector, so the column is copied to work, which needs room for n
  // values.
  for (int i = 0; i < n; ++i) work[i] = A[i][j];
  return SumOfSquaresDev(n, work);
}

void PrintRows(FILE* file, int rows, int cols, double** M) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(file, "%g\t", M[i][j]);
    std::fputs("\n", file);
  }
}

void PrintVector(FILE* file, int n, const double* v) {
  for (int j = 0; j < n; ++j) std::fprintf(file, "%g\t", v[j]);
}

// Any language other than 0 selects Portuguese. Where the text is a format, both versions must
// take the same arguments, since the callers pass one list for either.
const char* Text(int language, const char* portuguese, const char* english) {
  return language != 0 ? portuguese : english;
}

// The coefficients, intercepts and R2 are printed in both forms; full adds the input matrices,
// fitted values, residuals and adjusted responses. ybar must come from the same fit as Yhat,
// because the adjusted responses combine the two.
void PrintRegressionReport(FILE* file, int language, bool full, int n, int q, int p, double** Y,
                           double** X, double** B, const double* b0, double** Yhat,
                           const double* R2, const double* ybar) {
  if (file == nullptr) return;
  if (full) {
    std::fputs(Text(language, "\nMatriz de fatores:\n", "\nFactor matrix:\n"), file);
    PrintRows(file, n, p, X);
    std::fputs(Text(language, "\nMatriz de respostas:\n", "\nResponse matrix:\n"), file);
    PrintRows(file, n, q, Y);
  }
  std::fputs(Text(language,
                  "\nCoeficientes de regressao para cada fator (linhas), um modelo para cada "
                  "variavel resposta (colunas):\n",
                  "\nRegression coefficients for each factor (rows), one model for each "
                  "response variable (coluns):\n"),
             file);
  for (int k = 0; k < p; ++k) {
    std::fprintf(file, Text(language, "Fator %d:\t", "Factor %d:\t"), k + 1);
    PrintVector(file, q, B[k]);
    std::fputs("\n", file);
  }
  std::fputs(Text(language, "\nInterseccao (bo para cada variavel resposta):\n",
                  "\nIntersection (bo for each response variable):\n"),
             file);
  PrintVector(file, q, b0);
  std::fputs("\n", file);
  if (full) {
    std::fputs(Text(language,
                    "\n\nRespostas preditas pelo modelo (para cada variavel resposta em "
                    "colunas, e unidade amostral em linhas):\n",
                    "\n\nPredicted model responses (for each response variable in columns, "
                    "and sampling unit in rows):\n"),
               file);
    PrintRows(file, n, q, Yhat);
    std::fputs(Text(language,
                    "\nResiduos nao explicados pelo modelo (para cada variavel resposta em "
                    "colunas, e unidade amostral em linhas):\n",
                    "\nResiduals not explained by the model (for each response variable in "
                    "columns, and sampling unit in rows):\n"),
               file);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < q; ++j) {
        // A missing response stays -999; subtracting the fitted value would turn it into an
        // ordinary looking number.
        std::fprintf(file, "%g\t", IsMissing(Y[i][j]) ? MissingValue : Y[i][j] - Yhat[i][j]);
      }
      std::fputs("\n", file);
    }
    std::fputs(
        Text(language,
             "\nVariaveis resposta ajustadas pela remocao dos efeitos das variaveis "
             "preditoras (corresponde aos residuos nao explicados pelo modelo mais a media da "
             "variavel resposta) (para cada variavel resposta em colunas, e unidade amostral "
             "em linhas):\n",
             "\nResponse variables with values adjusted by removing the effects of the "
             "predictor variable(s) (this is simply the residuals plus the mean of the "
             "response variable) (for each response variable in columns, and sampling unit "
             "in rows):\n"),
        file);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < q; ++j) {
        // Residual plus mean of the response: for Y = 7, a fitted value of 5 and a mean of 4 the
        // adjusted value is 6.
        std::fprintf(file, "%g\t",
                     IsMissing(Y[i][j]) ? MissingValue : Y[i][j] + ybar[j] - Yhat[i][j]);
      }
      std::fputs("\n", file);
    }
  }
  std::fprintf(file,
               Text(language,
                    "\nCoeficiente de determinacao (r ao quadrado) para %d variaveis resposta:\n",
                    "\nCoefficient of determination (r squared) for %d response variables:\n"),
               q);
  PrintVector(file, q, R2);
  std::fputs("\n", file);
}

void ReportIncompatible(int language) {
  std::fputs(Text(language, "Matrizes nao compativeis", "Matrices are not compatible"), stdout);
}

// Residuals Y - Yhat, keeping -999 where the response is missing.
void WriteResiduals(int n, int q, double** Y, double** Yhat, double** Res) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < q; ++j) {
      Res[i][j] = IsMissing(Y[i][j]) ? MissingValue : Y[i][j] - Yhat[i][j];
    }
  }
}

// Simple regression of the upper-triangle cells of DY on those of DX: the
// fitted value of every cell where both are present goes to Fit; cells with a
// missing value become -999.  Values pass through single precision first when
// asked.  Returns the code of regression().
int UpperTriangleFit(int n, double** DX, double** DY, double** Fit, bool toFloat) {
  // A first pass counts the usable pairs to size the arrays. The passes after it must apply the
  // same test in the same order.
  int m = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!IsMissing(DX[i][j]) && !IsMissing(DY[i][j])) ++m;
    }
  }
  // Each usable cell becomes one object with one predictor and one response, so the matrices are m
  // x 1 and there is a single coefficient.
  Dim2<double> x(m, 1), y(m, 1), fitted(m, 1), B(1, 1);
  double b0 = 0.0, R2 = 0.0;
  int t = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (IsMissing(DX[i][j]) || IsMissing(DY[i][j])) continue;
      x[t][0] = toFloat ? static_cast<double>(static_cast<float>(DX[i][j])) : DX[i][j];
      y[t][0] = toFloat ? static_cast<double>(static_cast<float>(DY[i][j])) : DY[i][j];
      ++t;
    }
  }
  const int code = regression(m, 1, 1, y, x, B, &b0, fitted, &R2);
  // The scan is repeated to put each fitted value back in its cell; t advances only at usable
  // cells. With n = 3 and cell (0,2) missing, fitted[0] goes to (0,1) and fitted[1] to (1,2).
  t = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (IsMissing(DX[i][j]) || IsMissing(DY[i][j])) {
        Fit[i][j] = MissingValue;
      } else {
        Fit[i][j] = fitted[t++][0];
      }
    }
  }
  return code;
}

}  // namespace

// The workspace grows and does not shrink: a request that fits returns at once, otherwise each
// dimension keeps the larger of its old and new size. After 10, 3, 2 a request for 5, 4, 1 gives
// 10, 4, 2. Growing resets all the arrays, so pointers into them must be fetched after this call.
void RegressionWorkspace::Reserve(int n, int q, int p) {
  if (n <= n_ && q <= q_ && p <= p_) return;
  n_ = n > n_ ? n : n_;
  q_ = q > q_ ? q : q_;
  p_ = p > p_ ? p : p_;
  // Sizes of 0 are raised to 1, so each array has at least one element.
  const int N = n_ > 1 ? n_ : 1, Q = q_ > 1 ? q_ : 1, P = p_ > 1 ? p_ : 1;
  ybar.reset(Q);
  xbar.reset(P);
  column.reset(N);
  sst.reset(Q);
  b0.reset(Q);
  r2.reset(Q);
  Yc.reset(N, Q);
  Xc.reset(N, P);
  XcT.reset(P, N);
  XtX.reset(P, P);
  XtY.reset(P, Q);
  // The solver's matrices are indexed from 1 and need one extra row and column.
  XtX1.reset(P + 1, P + 1);
  XtY1.reset(P + 1, Q + 1);
  Xu.reset(N, P);
  Xs.reset(N, P);
  B.reset(P, Q);
  Yhat.reset(N, Q);
  index.reset(3 * (P + 1));
}

namespace {

// The fit; language chooses the text of the message on incompatible sizes.
int Regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, double* SST, int language, RegressionWorkspace& work) {
  if (n < 0 || q < 0 || p < 0) return 0;
  work.Reserve(n, q, p);
  // A caller who does not want the total sums of squares passes null, but R2 still needs them, so
  // they go to the workspace.
  if (SST == nullptr) SST = work.sst;
  double* ybar = work.ybar;
  double* xbar = work.xbar;
  double* column = work.column;
  double** Yc = work.Yc;
  double** Xc = work.Xc;
  double** XcT = work.XcT;
  double** XtX = work.XtX;
  double** XtY = work.XtY;
  double** XtX1 = work.XtX1;
  double** XtY1 = work.XtY1;
  double** Xu = work.Xu;
  // Means and centring over the present values.
  for (int j = 0; j < q; ++j) ybar[j] = PresentColumnMean(n, Y, j);
  for (int k = 0; k < p; ++k) xbar[k] = PresentColumnMean(n, X, k);
  CenterColsMV(n, q, Y, Yc);
  CenterColsMV(n, p, X, Xc);
  // Deviations do not change when a constant is subtracted, so the sums from the centred columns
  // are those of the responses themselves.
  for (int j = 0; j < q; ++j) SST[j] = ColumnSumOfSquaresDev(n, Yc, j, column);

  // Normal equations X'X B = X'Y on the centred data.
  TransposeMatrix(n, p, Xc, XcT);
  if (MatrixProd(p, n, n, p, XcT, Xc, XtX) == 1) ReportIncompatible(language);
  if (MatrixProd(p, n, n, q, XcT, Yc, XtY) == 1) ReportIncompatible(language);
  bool solved = true;
  // Without predictors there is nothing to solve: solved stays true, and each intercept below
  // becomes the mean of its response.
  if (p > 0) {
    Convertn_n1(p, p, XtX, XtX1);
    Convertn_n1(p, q, XtY, XtY1);
    // The solver replaces XtY1 with the coefficients, which are then copied back to 0-based B.
    // work.index is its integer scratch space, so no allocation is needed here for each fit.
    solved = textbook::gaussj_QZ(XtX1, p, XtY1, q, work.index);
    Convertn1_n(p, q, XtY1, B);
  }

  // An unsolved system fills B, b0, R2 and Yhat with NaN, so that leftovers of an earlier fit
  // cannot pass for results. SST does not depend on the solution and keeps its values.
  if (!solved) {
    for (int k = 0; k < p; ++k) {
      for (int j = 0; j < q; ++j) B[k][j] = kNaN;
    }
    for (int j = 0; j < q; ++j) {
      b0[j] = kNaN;
      R2[j] = kNaN;
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < q; ++j) Yhat[i][j] = kNaN;
    }
  } else {
    for (int j = 0; j < q; ++j) {
      // The fitted plane passes through the means, which gives the intercept: with slope 2,
      // predictor mean 3 and response mean 10 it is 10 - 6 = 4.
      double s = 0.0;
      for (int k = 0; k < p; ++k) s += B[k][j] * xbar[k];
      b0[j] = ybar[j] - s;
    }
    // Fitted values from the uncentred predictors, rebuilt as Xc + mean.
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < p; ++k) {
        // The test must come before the mean is added, or -999 would no longer be recognised: with
        // a mean of 5 it would become -994.
        Xu[i][k] = IsMissing(Xc[i][k]) ? MissingValue : Xc[i][k] + xbar[k];
      }
    }
    if (MatrixProd(n, p, p, q, Xu, B, Yhat) == 1) ReportIncompatible(language);
    // R2 is the fitted sum of squares over the total one, for example 30 / 40 = 0.75. Adding b0
    // afterwards does not matter, since a constant leaves the deviations unchanged. Where SST is 0
    // the quotient is not finite.
    for (int j = 0; j < q; ++j) R2[j] = ColumnSumOfSquaresDev(n, Yhat, j, column) / SST[j];
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < q; ++j) Yhat[i][j] += b0[j];
    }
  }

  if (!solved) return 0;
  // Elimination can finish and still leave NaN or infinite coefficients, for instance from NaN in
  // the data. That also returns 0, but the outputs keep what was computed. R2 is not part of this
  // test.
  for (int k = 0; k < p; ++k) {
    for (int j = 0; j < q; ++j) {
      if (!std::isfinite(B[k][j])) return 0;
    }
  }
  return 1;
}

}  // namespace

// For repeated fits: the caller's workspace is reused, so fits that are no larger than earlier
// ones do not resize it. Messages are in English.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, double* SST, RegressionWorkspace& work) {
  return Regression(n, q, p, Y, X, B, b0, Yhat, R2, SST, 0, work);
}

int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, double* SST, bool print, FILE* file, int language,
               bool full) {
  // Tested here as well, so that no report is made from outputs the fit did not fill.
  if (n < 0 || q < 0 || p < 0) return 0;
  // The workspace has to outlive the fit, because the report reads the response means from it.
  RegressionWorkspace work;
  const int code = Regression(n, q, p, Y, X, B, b0, Yhat, R2, SST, language, work);
  if (print)
    PrintRegressionReport(file, language, full, n, q, p, Y, X, B, b0, Yhat, R2, work.ybar);
  return code;
}

int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, bool print, FILE* file, int language, bool full) {
  return regression(n, q, p, Y, X, B, b0, Yhat, R2, nullptr, print, file, language, full);
}

// Without the last argument the report is the full one.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, bool print, FILE* file, int language) {
  return regression(n, q, p, Y, X, B, b0, Yhat, R2, nullptr, print, file, language, true);
}

// The silent form: no report, and the total sums of squares are not handed out.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2) {
  return regression(n, q, p, Y, X, B, b0, Yhat, R2, nullptr, false, nullptr, 0, false);
}

int Regression_ResidualsSelect(int n, int q, int p, double** Y, double** X, double** Res,
                               int* sel) {
  RegressionWorkspace work;
  return Regression_ResidualsSelect(n, q, p, Y, X, Res, sel, work);
}

// A null sel takes every predictor; otherwise those with sel[k] equal to 1 are used, and any other
// value leaves the column out.
int Regression_ResidualsSelect(int n, int q, int p, double** Y, double** X, double** Res,
                               int* sel, RegressionWorkspace& work) {
  int m = 0;
  for (int k = 0; k < p; ++k) {
    if (sel == nullptr || sel[k] == 1) ++m;
  }
  // Reserving for all p predictors comes before the pointers are taken. The fit asks for m <= p,
  // which then fits already, so it does not resize and Xs, B and Yhat stay valid during the call.
  work.Reserve(n, q, p);
  // The regression's own arrays sit in the same workspace; the selected
  // columns, coefficients and fitted values have arrays of their own in it.
  double** Xs = work.Xs;
  double** B = work.B;
  double** Yhat = work.Yhat;
  for (int i = 0; i < n; ++i) {
    // c packs the chosen columns to the left: with sel = 1, 0, 1 columns 0 and 2 of X become
    // columns 0 and 1 of Xs, and the fit runs with m = 2.
    int c = 0;
    for (int k = 0; k < p; ++k) {
      if (sel == nullptr || sel[k] == 1) Xs[i][c++] = X[i][k];
    }
  }
  const int code = regression(n, q, m, Y, Xs, B, work.b0, Yhat, work.r2, nullptr, work);
  // Residuals are written whatever the code says; after an unsolved fit they are NaN, except for
  // -999 where the response is missing.
  WriteResiduals(n, q, Y, Yhat, Res);
  return code;
}

// Only the cells above the diagonal of Res are written. A cell missing in either matrix is -999 in
// fit and so in Res too, which is why testing fit alone is enough. The values are used here in
// double precision.
int ResidualsMatrixRegression(int n, double** DX, double** DY, double** Res) {
  Dim2<double> fit(n, n);
  const int code = UpperTriangleFit(n, DX, DY, fit, false);
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      Res[i][j] = IsMissing(fit[i][j]) ? MissingValue : DY[i][j] - fit[i][j];
    }
  }
  return code;
}

// P receives the fitted values above the diagonal only. The data are rounded to single precision
// first, unlike in ResidualsMatrixRegression, so these predictions and those residuals need not
// add up exactly to DY.
int PredictedMatrixRegression(int n, double** DX, double** DY, double** P) {
  return UpperTriangleFit(n, DX, DY, P, true);
}
