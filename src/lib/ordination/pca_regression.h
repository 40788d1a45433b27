// Regression on principal components of the predictors: the components come
// from the ordination routines, the fit from the multivariate regression.
#pragma once

// Principal components of the selected columns of X (type 1 covariance,
// type 2 correlation; any other type keeps no component), then Res = the
// residuals of Y on the first k component scores, k = min(a, (n - 2) / factor)
// truncated and never negative, a the number of axes found.  Returns 1, or 0
// when the regression failed.
int PCA_Regression_ResidualsSelect(int n, int q, int p, double** Y, double** X, double** Res,
                                   int* sel, int type, double factor);
