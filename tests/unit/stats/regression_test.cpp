// Multivariate regression, residuals and the regression between the upper
// triangles of two matrices.
#include "lib/stats/regression.h"

#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/dim.h"
#include "support/matrix_fixture.h"
#include "support/text_files.h"

namespace {

using matrix_test::kMiss;
using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Least squares of y on [1, X] by GSL's SVD-based solver: coefficient 0 is the
// intercept, then one per predictor.
std::vector<double> GslFit(const Rows& X, const std::vector<double>& y) {
  // p counts the intercept column as well as the predictors. X needs at least one row, since its
  // first row gives the number of predictors.
  const size_t n = X.size(), p = X[0].size() + 1;
  gsl_matrix* A = gsl_matrix_alloc(n, p);
  gsl_vector* v = gsl_vector_alloc(n);
  gsl_vector* c = gsl_vector_alloc(p);
  gsl_matrix* cov = gsl_matrix_alloc(p, p);
  for (size_t i = 0; i < n; ++i) {
    // The column of ones carries the intercept and moves predictor k - 1 to column k, which is why
    // callers read slope k at index k + 1.
    gsl_matrix_set(A, i, 0, 1.0);
    for (size_t k = 1; k < p; ++k) gsl_matrix_set(A, i, k, X[i][k - 1]);
    gsl_vector_set(v, i, y[i]);
  }
  double chisq = 0.0;
  gsl_multifit_linear_workspace* w = gsl_multifit_linear_alloc(n, p);
  gsl_multifit_linear(A, v, c, cov, &chisq, w);
  std::vector<double> out(p);
  for (size_t k = 0; k < p; ++k) out[k] = gsl_vector_get(c, k);
  // The GSL objects are released by hand. The coefficients have been copied into out by now, so c
  // can go too.
  gsl_multifit_linear_free(w);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(v);
  gsl_matrix_free(A);
  return out;
}

// The points lie on y = 2x + 1. The responses have mean 3, so SST = 4 + 0 + 4 = 8, and a fit
// without error gives R2 = 1.
TEST(Regression, ExactFitOfALine) {
  Dim2<double> Y = MakeMatrix({{1}, {3}, {5}});
  Dim2<double> X = MakeMatrix({{0}, {1}, {2}});
  Dim2<double> B(1, 1), Yhat(3, 1);
  double b0 = 0, R2 = 0, SST = 0;
  // The last four arguments are the report switch, its stream, the language and the flag for the
  // full text, as the report test further down uses them. Here the report is off.
  EXPECT_EQ(regression(3, 1, 1, Y, X, B, &b0, Yhat, &R2, &SST, false, nullptr, 0, false), 1);
  EXPECT_DOUBLE_EQ(B[0][0], 2.0);
  EXPECT_DOUBLE_EQ(b0, 1.0);
  EXPECT_DOUBLE_EQ(SST, 8.0);
  EXPECT_DOUBLE_EQ(R2, 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Yhat[i][0], Y[i][0]);
}

TEST(Regression, TwoResponsesThreePredictorsMatchIndependentLeastSquares) {
  const Rows X = {{1, 2, 0.5}, {2, 1, 1.5}, {3, 5, 0.2}, {4, 3, 2.5},
                  {5, 8, 1.0}, {6, 2, 3.3}, {7, 9, 0.7}, {8, 4, 2.2}};
  const std::vector<double> y1 = {3.1, 4.0, 8.2, 7.7, 13.9, 9.1, 17.4, 13.0};
  const std::vector<double> y2 = {-1.0, 0.5, -2.2, 1.9, -3.1, 4.4, -4.0, 2.8};
  Rows Yrows;
  for (size_t i = 0; i < X.size(); ++i) Yrows.push_back({y1[i], y2[i]});
  Dim2<double> Xm = MakeMatrix(X), Ym = MakeMatrix(Yrows);
  Dim2<double> B(3, 2), Yhat(8, 2);
  double b0[2], R2[2], SST[2];
  // An assertion stops the test on failure, since all later checks compare the values this call
  // fills in.
  ASSERT_EQ(regression(8, 2, 3, Ym, Xm, B, b0, Yhat, R2, SST, false, nullptr, 0, false), 1);
  const std::vector<double> fits[2] = {GslFit(X, y1), GslFit(X, y2)};
  for (int j = 0; j < 2; ++j) {
    const std::vector<double>& y = j == 0 ? y1 : y2;
    EXPECT_NEAR(b0[j], fits[j][0], 1e-10);
    // B is laid out predictor by response, while each GSL fit is one response with its intercept
    // first, so B[k][j] pairs with fits[j][k + 1].
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(B[k][j], fits[j][k + 1], 1e-10) << k << "," << j;
    // The sums of squares are rebuilt from the data and the GSL coefficients, so SST and R2 are
    // checked without using any result of regression().
    double mean = 0, sst = 0, sse = 0;
    for (double v : y) mean += v / 8;
    for (int i = 0; i < 8; ++i) {
      double fit = fits[j][0];
      for (int k = 0; k < 3; ++k) fit += fits[j][k + 1] * X[i][k];
      EXPECT_NEAR(Yhat[i][j], fit, 1e-10);
      sst += (y[i] - mean) * (y[i] - mean);
      sse += (y[i] - fit) * (y[i] - fit);
    }
    EXPECT_NEAR(SST[j], sst, 1e-10);
    EXPECT_NEAR(R2[j], 1.0 - sse / sst, 1e-10);
  }
}

TEST(Regression, SingularCrossProductsFailSilentlyWithNonNumbers) {
  // Two identical predictor columns.
  Dim2<double> Y = MakeMatrix({{1}, {2}, {4}, {3}});
  Dim2<double> X = MakeMatrix({{1, 1}, {2, 2}, {3, 3}, {5, 5}});
  Dim2<double> B(2, 1), Yhat(4, 1), Res(4, 1);
  double b0 = 0, R2 = 0;
  // Both streams are captured around the two calls only and released before the remaining checks,
  // so a failure message of those checks still reaches the console.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = regression(4, 1, 2, Y, X, B, &b0, Yhat, &R2);
  const int resCode = Regression_ResidualsSelect(4, 1, 2, Y, X, Res, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(resCode, 0);
  // The return code is not the only signal of failure: coefficients, intercept, R2, fitted values
  // and residuals all become NaN, so a caller that ignores the 0 does not go on with plausible
  // numbers.
  EXPECT_TRUE(std::isnan(B[0][0]) && std::isnan(B[1][0]));
  EXPECT_TRUE(std::isnan(b0));
  EXPECT_TRUE(std::isnan(R2));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isnan(Yhat[i][0]));
    EXPECT_TRUE(std::isnan(Res[i][0]));
  }
}

// The slope is not 2 although the present cells lie on a line, because the two variables are
// centred over different sets of rows.
TEST(Regression, MissingResponsesUsePresentMeans) {
  // y = 2x + 1 on the present cells; the missing response leaves the
  // predictor's mean over all rows but not the response's.
  Dim2<double> Y = MakeMatrix({{1}, {3}, {kMiss}, {7}});
  Dim2<double> X = MakeMatrix({{0}, {1}, {2}, {3}});
  Dim2<double> B(1, 1), Yhat(4, 1), Res(4, 1);
  double b0 = 0, R2 = 0;
  ASSERT_EQ(regression(4, 1, 1, Y, X, B, &b0, Yhat, &R2), 1);
  // Centred x = (-1.5, -0.5, 0.5, 1.5), centred y = (-8/3, -2/3, -, 10/3).
  EXPECT_NEAR(B[0][0], (4.0 + 1.0 / 3.0 + 5.0) / 5.0, 1e-12);
  // The cross products sum to 4 + 1/3 + 5 = 28/3 and the squares of x over all four rows to 5, so
  // the slope is 28/15, about 1.867. The intercept is the mean of 1, 3 and 7 less the slope times
  // 1.5, about 0.867.
  EXPECT_NEAR(b0, 11.0 / 3.0 - B[0][0] * 1.5, 1e-12);
  Regression_ResidualsSelect(4, 1, 1, Y, X, Res, nullptr);
  // A missing response has no residual: the cell carries the missing code on into the result.
  EXPECT_EQ(Res[2][0], kMiss);
  // Row 0 has x = 0, so its fitted value is the intercept alone.
  EXPECT_NEAR(Res[0][0], 1.0 - b0, 1e-12);
}

// The report is compared as one whole string, so spelling, tabs and blank lines all count, and any
// change to the wording in the library has to be repeated here.
TEST(RegressionReport, EnglishAndPortugueseTexts) {
  Dim2<double> Y = MakeMatrix({{1}, {3}, {5}});
  Dim2<double> X = MakeMatrix({{0}, {1}, {2}});
  Dim2<double> B(1, 1), Yhat(3, 1);
  double b0 = 0, R2 = 0;
  struct Case {
    int language;
    bool full;
    std::string expected;
  };
  // Both cases fit y = 2x + 1. The full text adds the input matrices, the fitted values, the
  // residuals and the adjusted responses; the last are residual plus response mean, 0 + 3 in each
  // row.
  const Case cases[] = {
      {0, false,
       "\nRegression coefficients for each factor (rows), one model for each response variable "
       "(coluns):\nFactor 1:\t2\t\n\nIntersection (bo for each response variable):\n1\t\n"
       "\nCoefficient of determination (r squared) for 1 response variables:\n1\t\n"},
      {1, true,
       "\nMatriz de fatores:\n0\t\n1\t\n2\t\n\nMatriz de respostas:\n1\t\n3\t\n5\t\n"
       "\nCoeficientes de regressao para cada fator (linhas), um modelo para cada variavel "
       "resposta (colunas):\nFator 1:\t2\t\n\nInterseccao (bo para cada variavel resposta):\n"
       "1\t\n\n\nRespostas preditas pelo modelo (para cada variavel resposta em colunas, e "
       "unidade amostral em linhas):\n1\t\n3\t\n5\t\n\nResiduos nao explicados pelo modelo "
       "(para cada variavel resposta em colunas, e unidade amostral em linhas):\n0\t\n0\t\n0\t\n"
       "\nVariaveis resposta ajustadas pela remocao dos efeitos das variaveis preditoras "
       "(corresponde aos residuos nao explicados pelo modelo mais a media da variavel resposta) "
       "(para cada variavel resposta em colunas, e unidade amostral em linhas):\n3\t\n3\t\n3\t\n"
       "\nCoeficiente de determinacao (r ao quadrado) para 1 variaveis resposta:\n1\t\n"},
  };
  for (const Case& c : cases) {
    // Each case gets its own temporary file, so a report is not mixed with the one before.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    regression(3, 1, 1, Y, X, B, &b0, Yhat, &R2, true, f, c.language, c.full);
    // The text has to be read before fclose, because a tmpfile is deleted when it is closed.
    const std::string text = test_support::StreamText(f);
    std::fclose(f);
    EXPECT_EQ(text, c.expected) << "language " << c.language;
  }
}

TEST(RegressionResiduals, NoSelectedColumnCentresTheResponses) {
  Dim2<double> Y = MakeMatrix({{1, 10}, {2, 20}, {6, 60}});
  Dim2<double> X = MakeMatrix({{5}, {1}, {2}});
  Dim2<double> Res(3, 2);
  // The selection holds one flag per predictor column, not a list of column numbers, so {0}
  // chooses nothing.
  int sel[] = {0};
  EXPECT_EQ(Regression_ResidualsSelect(3, 2, 1, Y, X, Res, sel), 1);
  // With no predictor the fit is each column's mean, here 3 and 30, which leaves for instance 1 -
  // 3 = -2 and 60 - 30 = 30.
  const double expected[3][2] = {{-2, -20}, {-1, -10}, {3, 30}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(Res[i][j], expected[i][j], 1e-12);
  }
}

TEST(RegressionResiduals, SelectionUsesOnlyTheChosenColumns) {
  // Y depends exactly on column 1; column 0 is noise and is not selected.
  Dim2<double> Y = MakeMatrix({{3}, {5}, {4}, {9}});
  Dim2<double> X = MakeMatrix({{7, 1}, {1, 2}, {4, 1.5}, {2, 4}});
  Dim2<double> Res(4, 1);
  int sel[] = {0, 1};
  EXPECT_EQ(Regression_ResidualsSelect(4, 1, 2, Y, X, Res, sel), 1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(Res[i][0], 0.0, 1e-12);
}

TEST(MatrixRegression, ExactLinearRelationLeavesZeroResidualsInTheUpperTriangle) {
  Dim2<double> DX = MakeMatrix({{0, 1, 4, 2}, {1, 0, 3, 5}, {4, 3, 0, 7}, {2, 5, 7, 0}});
  Dim2<double> DY(4, 4), Res(4, 4), P(4, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      DY[i][j] = 2 * DX[i][j] + 1;
      // 42 marks cells that must stay untouched. The functions write only above the diagonal, so a
      // caller must not count on the rest of the result being filled.
      Res[i][j] = P[i][j] = 42.0;
    }
  }
  EXPECT_EQ(ResidualsMatrixRegression(4, DX, DY, Res), 1);
  EXPECT_EQ(PredictedMatrixRegression(4, DX, DY, P), 1);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (j > i) {
        EXPECT_NEAR(Res[i][j], 0.0, 1e-12);
        // The predictions are held to 1e-5 only, a looser bound than the 1e-12 for the residuals.
        EXPECT_NEAR(P[i][j], DY[i][j], 1e-5);
      } else {
        EXPECT_EQ(Res[i][j], 42.0);
        EXPECT_EQ(P[i][j], 42.0);
      }
    }
  }
}

TEST(MatrixRegression, MissingCellsStayOutOfTheFit) {
  Dim2<double> DX = MakeMatrix({{0, 1, 4, 2}, {0, 0, 3, kMiss}, {0, 0, 0, 7}, {0, 0, 0, 0}});
  Dim2<double> DY(4, 4), Res(4, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) DY[i][j] = 3 - DX[i][j];
  }
  // This pair has its DX cell missing. The other five pairs lie exactly on y = 3 - x, so letting
  // 100 into the fit would spoil the zero residuals checked below.
  DY[1][3] = 100.0;
  EXPECT_EQ(ResidualsMatrixRegression(4, DX, DY, Res), 1);
  EXPECT_EQ(Res[1][3], kMiss);
  EXPECT_NEAR(Res[0][1], 0.0, 1e-12);
  EXPECT_NEAR(Res[2][3], 0.0, 1e-12);
}

TEST(MatrixRegression, ConstantPredictorFails) {
  // The three cells above the diagonal are all 2, so the predictor has no variation and no slope
  // can be computed. The call returns 0 and leaves NaN in the residuals.
  Dim2<double> DX = MakeMatrix({{0, 2, 2}, {0, 0, 2}, {0, 0, 0}});
  Dim2<double> DY = MakeMatrix({{0, 1, 2}, {0, 0, 3}, {0, 0, 0}});
  Dim2<double> Res(3, 3);
  EXPECT_EQ(ResidualsMatrixRegression(3, DX, DY, Res), 0);
  EXPECT_TRUE(std::isnan(Res[0][1]));
}

}  // namespace

namespace {

TEST(RedundancyAnalysis, OnePredictorGivesOneCanonicalAxis) {
  const int n = 6;
  Dim2<double> Y = MakeMatrix({{1, 2}, {2, 1}, {4, 5}, {3, 3}, {6, 4}, {5, 7}});
  Dim2<double> X = MakeMatrix({{0}, {1}, {2}, {3}, {4}, {5}});
  // Z is stored axis by unit, so Z[0] is the row of scores of all n units on the first axis.
  Dim2<double> Z(2, n), B(1, 2), Yhat(n, 2);
  double lambda[3] = {0, 0, 0}, r[2] = {0, 0}, b0[2], R2[2], SST[2];
  testing::internal::CaptureStdout();
  RDA(n, 2, 1, Y, X, lambda, Z, r, nullptr, false, nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  regression(n, 2, 1, Y, X, B, b0, Yhat, R2, SST, false, nullptr, 0, false);
  // The canonical variance is the explained variance of the responses.
  EXPECT_NEAR(lambda[0], (R2[0] * SST[0] + R2[1] * SST[1]) / (n - 1), 1e-10);
  // With one predictor the centred fitted rows are all multiples of the same coefficient pair, so
  // nothing is left for a second axis.
  EXPECT_NEAR(lambda[1], 0.0, 1e-10);
  // The axis is the direction of the coefficients; fitted scores follow x.
  const double len = std::hypot(B[0][0], B[0][1]);
  const double u[2] = {B[0][0] / len, B[0][1] / len};
  double zy[n], xc[n], my[2] = {0, 0};
  for (int i = 0; i < n; ++i) {
    my[0] += Y[i][0] / n;
    my[1] += Y[i][1] / n;
  }
  for (int i = 0; i < n; ++i) {
    zy[i] = (Y[i][0] - my[0]) * u[0] + (Y[i][1] - my[1]) * u[1];
    // 2.5 is the mean of x = 0 to 5.
    xc[i] = X[i][0] - 2.5;
    // The sign of an axis is arbitrary, so absolute values are compared, here and for the
    // correlation below.
    EXPECT_NEAR(std::fabs(Z[0][i]), std::fabs(xc[i] * len), 1e-10);
  }
  double sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < n; ++i) {
    sxy += zy[i] * xc[i];
    sxx += xc[i] * xc[i];
    syy += zy[i] * zy[i];
  }
  // r is the correlation between the scores of the observed and of the fitted responses on the
  // axis. The fitted scores are xc times the constant len, so xc can stand in for them.
  EXPECT_NEAR(std::fabs(r[0]), std::fabs(sxy / std::sqrt(sxx * syy)), 1e-10);
}

TEST(RedundancyAnalysis, ReportTitlesOnFileAndConsole) {
  Dim2<double> Y = MakeMatrix({{1, 2}, {2, 1}, {4, 5}, {3, 3}});
  Dim2<double> X = MakeMatrix({{0}, {1}, {2}, {4}});
  Dim2<double> Z(2, 4);
  double lambda[3], r[2];
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  testing::internal::CaptureStdout();
  // With the report on, the title goes to the console as well as to the file. The console text
  // opens with a blank line, the file does not.
  RDA(4, 2, 1, Y, X, lambda, Z, r, nullptr, true, f, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nAnalise de Redundancia (RDA)\ncf. Legendre & Legendre 1998, p.579-594.\n");
  const std::string text = test_support::StreamText(f);
  std::fclose(f);
  // rfind with start 0 can match only at the beginning, so this checks how the file starts.
  EXPECT_EQ(text.rfind("Analise de Redundancia (RDA)\ncf. Legendre & Legendre 1998, "
                       "p.579-594.\nMatriz y:\n1\t2\t\n",
                       0),
            0u);
  for (const char* title :
       {"\nMatriz com y preditos:\n", "\nAutovalores canonicos (espaco definido pelas variaveis x): \n",
        "Correlacao entre escores no espaco definido por Y e por X (eixo de ordenacao 1): ",
        "\nCorrelacao entre variaveis em X e os eixos de ordenacao canonica:\nVar. 1:\t"}) {
    // These titles may stand anywhere in the text; their order is not checked.
    EXPECT_NE(text.find(title), std::string::npos) << title;
  }
}

}  // namespace

namespace {

// One workspace through calls of changing sizes (growing and shrinking):
// the fit, the sums of squares and the residuals have the bits of the
// forms that allocate, with missing values, a constant predictor (singular
// cross products: non-numbers) and no predictor; and the line y = 2x + 1
// by hand.
TEST(RegressionWorkspace, SameBitsAsTheAllocatingForms) {
  // n, q and p are the numbers of units, responses and predictors, in the order the functions take
  // them.
  struct Case {
    const char* name;
    int n, q, p;
    bool missing, constantPredictor;
  };
  const Case cases[] = {
      {"two responses, three predictors", 9, 2, 3, false, false},
      {"missing values", 12, 3, 2, true, false},
      {"constant predictor", 7, 1, 2, false, true},
      {"one predictor, many units", 40, 1, 1, false, false},
      {"no predictor", 5, 2, 0, false, false},
  };
  // Declared outside the loop on purpose: each case meets whatever the previous one left behind,
  // and 5 units after 40 would show stale contents being read.
  RegressionWorkspace work;
  auto same = [](const double* a, const double* b, int count) {
    // Comparing bytes makes equal NaN patterns match, which == never does, and tells 0.0 from
    // -0.0. An empty range counts as equal.
    return count == 0 || std::memcmp(a, b, sizeof(double) * count) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without predictors the matrices still get one column, while the calls themselves receive p =
    // 0.
    Dim2<double> Y(c.n, c.q), X(c.n, c.p > 0 ? c.p : 1);
    for (int i = 0; i < c.n; ++i) {
      for (int j = 0; j < c.q; ++j) Y[i][j] = std::sin(1.1 * i + 0.6 * j) + 0.3 * j;
      for (int k = 0; k < c.p; ++k) X[i][k] = std::cos(0.8 * i * (k + 1)) + k;
    }
    // The case needs at least 5 units and 2 responses for these two cells to exist; it has 12 and
    // 3.
    if (c.missing) Y[2][1] = X[4][0] = kMiss;
    // Centring turns the constant column into zeros, which makes the cross products singular. The
    // case needs a second predictor.
    if (c.constantPredictor)
      for (int i = 0; i < c.n; ++i) X[i][1] = 3.0;
    const int pc = c.p > 0 ? c.p : 1;
    Dim2<double> B1(pc, c.q), B2(pc, c.q), F1(c.n, c.q), F2(c.n, c.q);
    std::vector<double> b1(c.q), b2(c.q), r1(c.q), r2(c.q), s1(c.q), s2(c.q);
    const int code1 = regression(c.n, c.q, c.p, Y, X, B1, b1.data(), F1, r1.data(), s1.data(),
                                 false, nullptr, 0, false);
    const int code2 =
        regression(c.n, c.q, c.p, Y, X, B2, b2.data(), F2, r2.data(), s2.data(), work);
    // The codes are compared with each other, not with 1, because the constant predictor is meant
    // to fail in both forms.
    EXPECT_EQ(code1, code2);
    for (int k = 0; k < c.p; ++k) EXPECT_TRUE(same(B1[k], B2[k], c.q)) << "coefficients " << k;
    for (int i = 0; i < c.n; ++i) EXPECT_TRUE(same(F1[i], F2[i], c.q)) << "fitted " << i;
    EXPECT_TRUE(same(b1.data(), b2.data(), c.q));
    EXPECT_TRUE(same(r1.data(), r2.data(), c.q));
    EXPECT_TRUE(same(s1.data(), s2.data(), c.q));
    // Residuals on the first predictor alone, and on every predictor.
    std::vector<int> sel(pc, 0);
    sel[0] = 1;
    // Both list elements must have the same type for the loop to compile, hence the cast. The null
    // selection stands for every predictor.
    for (int* s : {sel.data(), static_cast<int*>(nullptr)}) {
      Dim2<double> R1(c.n, c.q), R2(c.n, c.q);
      EXPECT_EQ(Regression_ResidualsSelect(c.n, c.q, c.p, Y, X, R1, s),
                Regression_ResidualsSelect(c.n, c.q, c.p, Y, X, R2, s, work));
      for (int i = 0; i < c.n; ++i) EXPECT_TRUE(same(R1[i], R2[i], c.q)) << "residual " << i;
    }
  }
  auto Y = MakeMatrix({{3}, {5}, {9}});
  auto X = MakeMatrix({{1}, {2}, {4}});
  Dim2<double> B(1, 1), F(3, 1);
  double b0 = 0, r2 = 0;
  // The workspace last served the case without predictors and must now give the line through (1,
  // 3), (2, 5) and (4, 9). The null stands in the place of SST, which is not wanted here.
  ASSERT_EQ(regression(3, 1, 1, Y, X, B, &b0, F, &r2, nullptr, work), 1);
  EXPECT_DOUBLE_EQ(B[0][0], 2.0);
  EXPECT_DOUBLE_EQ(b0, 1.0);
  EXPECT_DOUBLE_EQ(r2, 1.0);
}

}  // namespace
