/*
 * Reduces the chosen predictors to a few principal component scores and regresses Y on those. The
 * predictors become rows of S and are standardised there; their cross products C and the
 * transposed data go to the ordination, whose leading score rows, transposed, are the regressors.
 */
#include "lib/ordination/pca_regression.h"

#include <cmath>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/ordination/ordination.h"
#include "lib/stats/covariance.h"
#include "lib/stats/regression.h"

int PCA_Regression_ResidualsSelect(int n, int q, int p, double** Y, double** X, double** Res,
                                   int* sel, int type, double factor) {
  int m = 0;
  for (int k = 0; k < p; ++k) {
    if (sel == nullptr || sel[k] == 1) ++m;
  }
  // The selected predictors as rows, standardised per row.
  Dim2<double> S(m, n);
  for (int i = 0; i < n; ++i) {
    int c = 0;
    for (int k = 0; k < p; ++k) {
      if (sel == nullptr || sel[k] == 1) S[c++][i] = X[i][k];
    }
  }
  if (type == 1) {
    CenterRowsCovMV(m, n, S, S);
  } else if (type == 2) {
    CenterRowsMV(m, n, S, S);
    NormalizeRowsMV(m, n, S, S);
  }
  Dim2<double> C(m, m), ST(n, m), scores(m, n);
  CrossProductMV(m, n, S, C);
  int axes = 0;
  if ((type == 1 || type == 2) && m > 0) {
    TransposeMatrix(m, n, S, ST);
    // Code 1 makes the ordination take the rows as they are, already standardised by
    // CenterRowsCovMV.
    axes = OrdinationLib_Scores(m, n, ST, C, scores, 2, type == 1 ? 1 : 17, 2);
  }

  // Keep at most (n - 2) / factor components, never a negative number.
  const double limit = static_cast<double>(n - 2) / factor;
  int k = 0;
  if (!(std::isnan(limit) || limit < 0.0)) {
    // Comparing as doubles first keeps an infinite limit out of the cast; a limit of 4.5 keeps 4
    // of 6 axes.
    k = static_cast<double>(axes) <= limit ? axes : static_cast<int>(limit);
  }

  Dim2<double> Z(n, k);
  for (int i = 0; i < n; ++i) {
    for (int a = 0; a < k; ++a) Z[i][a] = scores[a][i];
  }
  return Regression_ResidualsSelect(n, q, k, Y, Z, Res, nullptr);
}
