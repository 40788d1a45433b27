// Regression on principal components: the scores are checked against GSL's
// symmetric eigen solver, the residuals against the plain regression on them.
#include "lib/ordination/pca_regression.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/core/dim.h"
#include "lib/stats/regression.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Twelve units, four predictors of distinct variance, two responses.
struct PcaData {
  Rows X, Y;
  PcaData() {
    for (int i = 0; i < 12; ++i) {
      const double t = i;
      X.push_back({t, std::sin(1.3 * t) * 3, std::cos(0.7 * t) * 2, (i % 3) - 1.0 + 0.1 * t * t});
      Y.push_back({0.5 * t + std::sin(t), std::cos(2.1 * t) + 0.05 * t * t});
    }
  }
};

// First k principal-component scores of the covariance matrix of X,
// computed with GSL.
Dim2<double> PcaScores(const Rows& X, int k) {
  const int n = static_cast<int>(X.size()), p = static_cast<int>(X[0].size());
  std::vector<double> mean(p, 0.0);
  for (int j = 0; j < p; ++j) {
    for (int i = 0; i < n; ++i) mean[j] += X[i][j] / n;
  }
  gsl_matrix* C = gsl_matrix_calloc(p, p);
  for (int a = 0; a < p; ++a) {
    for (int b = 0; b < p; ++b) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += (X[i][a] - mean[a]) * (X[i][b] - mean[b]);
      gsl_matrix_set(C, a, b, s / (n - 1));
    }
  }
  gsl_vector* eval = gsl_vector_alloc(p);
  gsl_matrix* evec = gsl_matrix_alloc(p, p);
  gsl_eigen_symmv_workspace* w = gsl_eigen_symmv_alloc(p);
  gsl_eigen_symmv(C, eval, evec, w);
  gsl_eigen_symmv_sort(eval, evec, GSL_EIGEN_SORT_VAL_DESC);
  Dim2<double> Z(n, k);
  for (int i = 0; i < n; ++i) {
    for (int a = 0; a < k; ++a) {
      for (int j = 0; j < p; ++j) Z[i][a] += gsl_matrix_get(evec, j, a) * (X[i][j] - mean[j]);
    }
  }
  gsl_eigen_symmv_free(w);
  gsl_matrix_free(evec);
  gsl_vector_free(eval);
  gsl_matrix_free(C);
  return Z;
}

TEST(PcaRegression, ComponentCountFollowsTheOverfitFactor) {
  const PcaData d;
  Dim2<double> X = MakeMatrix(d.X), Y = MakeMatrix(d.Y);
  struct Case {
    double factor;
    int components;
  };
  // (12 - 2) / 5 = 2 components; (12 - 2) / 2 = 5 >= 4 axes keeps all 4;
  // (12 - 2) / 3 = 3.33 keeps 3.
  const Case cases[] = {{5.0, 2}, {2.0, 4}, {3.0, 3}};
  for (const Case& c : cases) {
    for (int type : {1, 2}) {
      Dim2<double> Res(12, 2), Expected(12, 2);
      EXPECT_EQ(PCA_Regression_ResidualsSelect(12, 2, 4, Y, X, Res, nullptr, type, c.factor), 1);
      if (type == 1) {
        Dim2<double> Z = PcaScores(d.X, c.components);
        Regression_ResidualsSelect(12, 2, c.components, Y, Z, Expected, nullptr);
      } else if (c.components == 4) {
        // All components span the same space as the predictors.
        Regression_ResidualsSelect(12, 2, 4, Y, X, Expected, nullptr);
      } else {
        continue;
      }
      for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 2; ++j) {
          EXPECT_NEAR(Res[i][j], Expected[i][j], 1e-9)
              << "factor " << c.factor << " type " << type << " cell " << i << "," << j;
        }
      }
    }
  }
}

TEST(PcaRegression, NoComponentsCentresTheResponses) {
  const PcaData d;
  Dim2<double> X = MakeMatrix(d.X), Y = MakeMatrix(d.Y);
  Dim2<double> Centred(12, 2);
  int none[] = {0, 0, 0, 0};
  Regression_ResidualsSelect(12, 2, 4, Y, X, Centred, none);
  struct Case {
    int n;
    int type;
    double factor;
  };
  // An unknown type keeps no component; one or two units keep none either
  // ((n - 2) / factor is not positive), never a negative count.
  const Case cases[] = {{12, 3, 2.0}, {1, 1, 2.0}, {2, 1, 2.0}, {12, 1, -1.0}};
  for (const Case& c : cases) {
    Dim2<double> Res(12, 2);
    EXPECT_EQ(PCA_Regression_ResidualsSelect(c.n, 2, 4, Y, X, Res, nullptr, c.type, c.factor), 1);
    if (c.n != 12) continue;
    for (int i = 0; i < 12; ++i) {
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(Res[i][j], Centred[i][j], 1e-12);
    }
  }
  Dim2<double> Res(12, 2);
  EXPECT_EQ(PCA_Regression_ResidualsSelect(12, 2, 4, Y, X, Res, none, 1, 2.0), 1);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(Res[i][0], Centred[i][0], 1e-12);
}

}  // namespace
