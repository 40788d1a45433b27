// Multivariate multiple regression by the normal equations, residuals and
// predictions built on it, and redundancy analysis (RDA).  The regression on
// principal components of the predictors is in lib/ordination/pca_regression.h.
//
// Y is n x q (sampling units x responses), X is n x p (units x predictors).
// B is p x q (row = predictor, column = response), b0 has q intercepts, Yhat
// is n x q, R2 and SST have q entries.  Every output is allocated by the
// caller.  Missing values (-999) are left out of the means, the centring and
// the products; callers normally pass complete data.
//
// Return codes: 1 when the fit was computed; 0 when X'X is singular (or the
// sizes are not positive).  After a singular X'X the coefficients, intercepts,
// fitted values and R2 are NaN, so a caller that ignores the code still sees
// non-numbers; nothing is printed, since these routines run inside
// permutation loops.
#pragma once

#include <cstdio>

#include "lib/core/dim.h"

// Language flag: non-zero selects the Portuguese texts of the report, 0 the
// English ones.  With print, the report goes to file; full adds the data
// matrices, fitted values, residuals and adjusted responses.  When SST is
// null a work vector is used instead.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, double* SST, bool print, FILE* file, int language,
               bool full);
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, bool print, FILE* file, int language, bool full);
// As above with full true.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, bool print, FILE* file, int language);
// No report.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2);

// Work arrays of the regression, grown to the largest sizes asked for and
// kept between calls, so a loop of regressions allocates only on its first
// calls.  One workspace serves one thread.
class RegressionWorkspace {
 public:
  void Reserve(int n, int q, int p);

  Dim1<double> ybar, xbar, column, sst, b0, r2;
  Dim2<double> Yc, Xc, XcT, XtX, XtY, XtX1, XtY1, Xu;
  Dim2<double> Xs, B, Yhat;  // Regression_ResidualsSelect
  Dim1<int> index;           // the elimination's pivot records

 private:
  int n_ = -1, q_ = -1, p_ = -1;
};

// No report, with the caller's work arrays (SST may be null): the bits of
// the forms above.
int regression(int n, int q, int p, double** Y, double** X, double** B, double* b0,
               double** Yhat, double* R2, double* SST, RegressionWorkspace& work);

// Res (n x q) = Y minus its fit on the columns j of X with sel[j] == 1 (all
// columns when sel is null).  With no column selected Res is Y minus its
// column means.  Returns 1, or 0 when the fit failed (Res is then NaN).
int Regression_ResidualsSelect(int n, int q, int p, double** Y, double** X, double** Res,
                               int* sel);
// The same with the caller's work arrays: nothing is allocated once they have
// grown to the sizes of the call.
int Regression_ResidualsSelect(int n, int q, int p, double** Y, double** X, double** Res,
                               int* sel, RegressionWorkspace& work);

// Simple regression of the n(n-1)/2 values of the strict upper triangle of DY
// on those of DX; Res receives DY - fitted in the upper cells only.  Returns
// 1, or 0 when DX is constant over the triangle (Res is then NaN).
int ResidualsMatrixRegression(int n, double** DX, double** DY, double** Res);
// The same with every value first rounded to single precision; P receives
// the fitted values in the upper cells.
int PredictedMatrixRegression(int n, double** DX, double** DY, double** P);

// Redundancy analysis of Y on X (Portuguese report).  lambda needs q + 1
// entries and receives the canonical eigenvalues; Z (q x n) receives the
// fitted site scores, transposed; r (at least q entries) the correlations
// between the site scores in the spaces of Y and of X.  W and t are not read.
void RDA(int n, int q, int p, double** Y, double** X, double* lambda, double** Z, double* r,
         double** W, bool print, FILE* file, int t);

// The report of the interactive redundancy analysis once its data are
// written: the canonical analysis (with the cross products, inverse,
// coefficients, fitted values and covariances when detailed), the biplot
// scores of the predictors, the ordination of the residuals and the principal
// components of Y, all on file (Portuguese texts).
void RDA_Report(int n, int q, int p, double** Y, double** X, FILE* file, bool detailed);
