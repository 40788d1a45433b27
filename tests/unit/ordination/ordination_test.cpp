// Principal coordinates, principal components and correspondence analysis.
#include "lib/ordination/ordination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/core/dim.h"
#include "support/gsl_errors_off.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::Filled;
using matrix_test::kMiss;
using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Euclidean distances among points given as rows.
Rows Distances(const Rows& points) {
  const size_t n = points.size();
  Rows d(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (size_t k = 0; k < points[i].size(); ++k) {
        s += (points[i][k] - points[j][k]) * (points[i][k] - points[j][k]);
      }
      d[i][j] = std::sqrt(s);
    }
  }
  return d;
}

struct Result {
  explicit Result(int rows, int scoreCols)
      : V(Filled(rows, rows, 0.0)), scores(Filled(rows, scoreCols, 42.0)), lambda(rows) {}
  Dim2<double> V;
  Dim2<double> scores;
  Dim1<double> lambda;
  int nAxes = -1;
  bool ok = false;
};

Result Ordinate(int rows, int cols, double** data, double** R, int type, int code, int orientation) {
  Result res(rows, type == 1 ? rows : cols);
  EXPECT_EQ(OrdinationLib_D(rows, cols, data, R, res.V, res.scores, &res.nAxes, res.lambda,
                            &res.ok, type, code, orientation),
            1);
  Dim2<double> s2(rows, type == 1 ? rows : cols);
  EXPECT_EQ(OrdinationLib_Scores(rows, cols, data, R, s2, type, code, orientation), res.nAxes);
  return res;
}

void ExpectReproducesDistances(const Result& res, const Rows& d, double tol) {
  const int n = static_cast<int>(d.size());
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < res.nAxes; ++k) {
        s += (res.scores[k][i] - res.scores[k][j]) * (res.scores[k][i] - res.scores[k][j]);
      }
      EXPECT_NEAR(std::sqrt(s), d[i][j], tol) << i << "," << j;
    }
  }
}

TEST(PrincipalCoordinates, KnownPointsFromDistances) {
  // A 3 x 4 rectangle centred at the origin: the Gower-centred matrix has
  // eigenvalues 4 * 2^2 = 16 and 4 * 1.5^2 = 9, and the scores are the
  // coordinates up to sign.
  const Rows points = {{-1.5, -2}, {1.5, -2}, {-1.5, 2}, {1.5, 2}, {0, 0}};
  const Rows d = Distances(points);
  for (int code : {3, 8, 18, 0, 23}) {
    SCOPED_TRACE(code);
    auto R = MakeMatrix(d);
    Result res = Ordinate(5, 0, nullptr, R, 1, code, 1);
    EXPECT_TRUE(res.ok);
    ASSERT_EQ(res.nAxes, 2);
    EXPECT_NEAR(res.lambda[0], 16.0, 1e-12);
    EXPECT_NEAR(res.lambda[1], 9.0, 1e-12);
    ExpectReproducesDistances(res, d, 1e-12);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(std::fabs(res.scores[0][i]), std::fabs(points[i][1]), 1e-12);
      EXPECT_NEAR(std::fabs(res.scores[1][i]), std::fabs(points[i][0]), 1e-12);
      EXPECT_EQ(res.scores[2][i], 42.0);  // axes beyond nAxes are not written
    }
    EXPECT_EQ(R[0][1], d[0][1]);  // read only
  }
}

TEST(PrincipalCoordinates, SimilaritiesBecomeSquaredDistancesThroughTheDiagonal) {
  // S = 1 - d^2 / 2 with unit diagonal: 2 - 2 S is the squared distance.
  const Rows points = {{0, 0, 1}, {1, 0, 0}, {0.3, 0.4, 0.2}, {0.9, 0.8, 0.1}};
  const Rows d = Distances(points);
  Rows s = d;
  for (auto& row : s) {
    for (double& v : row) v = 1.0 - v * v / 2.0;
  }
  for (int code : {5, 1, 17, 22}) {
    SCOPED_TRACE(code);
    auto R = MakeMatrix(s);
    Result res = Ordinate(4, 0, nullptr, R, 1, code, 1);
    EXPECT_EQ(res.nAxes, 3);
    ExpectReproducesDistances(res, d, 1e-12);
  }
}

TEST(PrincipalCoordinates, ZeroMatrixHasNoAxes) {
  auto R = Filled(3, 3, 0.0);
  Result res = Ordinate(3, 0, nullptr, R, 1, 3, 1);
  EXPECT_TRUE(res.ok);
  EXPECT_EQ(res.nAxes, 0);
  EXPECT_EQ(res.scores[0][0], 42.0);
  // An unknown type decomposes a zero matrix.
  auto P = MakeMatrix({{2, 1}, {1, 2}});
  Result other = Ordinate(2, 0, nullptr, P, 7, 3, 1);
  EXPECT_EQ(other.nAxes, 0);
  EXPECT_EQ(other.lambda[0], 0.0);
}

TEST(PrincipalComponents, AxisThresholdOnShareOfPositiveSum) {
  // P = 10: 1e-6 is 1e-5 per cent and counts; 1e-9 is 1e-8 per cent and
  // does not; the negative eigenvalue never counts.
  const double big = 10.0 - 1e-6 - 1e-9;
  auto R = MakeMatrix(
      {{big, 0, 0, 0}, {0, 1e-6, 0, 0}, {0, 0, 1e-9, 0}, {0, 0, 0, -1e-4}});
  auto data = MakeMatrix({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  Result res = Ordinate(4, 2, data, R, 2, 1, 1);
  EXPECT_EQ(res.nAxes, 2);
  // Raw data, eigenvectors e1 and e2 up to sign.
  EXPECT_NEAR(std::fabs(res.scores[0][0]), 1.0, 1e-15);
  EXPECT_NEAR(std::fabs(res.scores[1][1]), 4.0, 1e-15);
  EXPECT_EQ(res.scores[2][0], 42.0);
}

TEST(PrincipalComponents, StandardisedRowsSkipMissingValues) {
  // R = diag(2, 1): eigenvector rows e1, e2 up to sign.  Row 0 of the data
  // (1, -999, 3, 5) centres on 3 over its present values.
  auto R = MakeMatrix({{2, 0}, {0, 1}});
  auto data = MakeMatrix({{1, kMiss, 3, 5}, {2, 2, 4, 4}});
  const double h = 1.0 / std::sqrt(2.0);
  struct Case {
    int code;
    std::vector<double> row0;  // expected |scores| on axis 0
    std::vector<double> row1;  // on axis 1
  };
  const std::vector<Case> cases = {
      {17, {2 * std::sqrt(0.125), 0, 0, 2 * std::sqrt(0.125)}, {0.5, 0.5, 0.5, 0.5}},
      {22, {2 * h, 0, 0, 2 * h}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0),
                                  1 / std::sqrt(3.0)}},
      {1, {1, 0, 3, 5}, {2, 2, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Result res = Ordinate(2, 4, data, R, 2, c.code, 1);
    ASSERT_EQ(res.nAxes, 2);
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(std::fabs(res.scores[0][j]), c.row0[j], 1e-15) << j;
      EXPECT_NEAR(std::fabs(res.scores[1][j]), c.row1[j], 1e-15) << j;
    }
    // Signs within an axis follow the centred data.
    EXPECT_EQ(std::signbit(res.scores[0][0]) != std::signbit(res.scores[0][3]), c.code != 1);
  }
  EXPECT_EQ(data[0][0], 1.0);  // data read only
  // Orientation 2 reads the data transposed.
  auto dataT = MakeMatrix({{1, 2}, {kMiss, 2}, {3, 4}, {5, 4}});
  Result a = Ordinate(2, 4, data, R, 2, 17, 1);
  Result b = Ordinate(2, 4, dataT, R, 2, 17, 2);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(a.scores[0][j], b.scores[0][j]);
}

// Cross products of the chi-square deviations of the rows of X, and its
// chi-square statistic, both computed directly.
Rows ChiSquareCrossProducts(const Rows& x, double* chiSquare) {
  const size_t n = x.size(), p = x[0].size();
  std::vector<double> r(n, 0.0), c(p, 0.0);
  double t = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < p; ++j) {
      r[i] += x[i][j];
      c[j] += x[i][j];
      t += x[i][j];
    }
  }
  Rows a(n, std::vector<double>(p));
  *chiSquare = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < p; ++j) {
      const double e = r[i] * c[j] / t;
      a[i][j] = (x[i][j] - e) / std::sqrt(r[i] * c[j]);
      if (e > 0) *chiSquare += (x[i][j] - e) * (x[i][j] - e) / e;
    }
  }
  Rows cp(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = 0; k < n; ++k) {
      for (size_t j = 0; j < p; ++j) cp[i][k] += a[i][j] * a[k][j];
    }
  }
  return cp;
}

TEST(Correspondence, TwoByTwoTableByHand) {
  // X = [[4, 1], [1, 4]]: r = c = (5, 5), T = 10, deviations
  // [[0.3, -0.3], [-0.3, 0.3]], one axis with lambda = 0.36 = chi^2 / T.
  // Row scores v * sqrt(T / r) = (1, -1); column scores
  // (4 - 1) / (5 * 0.6) = 1 and (1 - 4) / 3 = -1, up to the axis sign.
  auto X = MakeMatrix({{4, 1}, {1, 4}});
  auto R = MakeMatrix({{0.18, -0.18}, {-0.18, 0.18}});
  Result res = Ordinate(2, 2, X, R, 3, 1, 1);
  ASSERT_EQ(res.nAxes, 1);
  EXPECT_NEAR(res.lambda[0], 0.36, 1e-15);
  const double sign = res.V[0][0] < 0 ? -1.0 : 1.0;
  EXPECT_NEAR(sign * res.V[0][0], 1.0, 1e-14);
  EXPECT_NEAR(sign * res.V[0][1], -1.0, 1e-14);
  EXPECT_NEAR(sign * res.scores[0][0], 1.0, 1e-14);
  EXPECT_NEAR(sign * res.scores[0][1], -1.0, 1e-14);

  Dim1<double> lambda(3), inertia(2);
  auto rowScores = Filled(2, 2, 0.0);
  auto colScores = Filled(2, 2, 42.0);
  AOC(2, 2, X, lambda, inertia, rowScores, colScores);
  EXPECT_NEAR(lambda[0], 0.36, 1e-15);
  EXPECT_NEAR(inertia[0], 3.6, 1e-14);  // the chi-square statistic
  const double s2 = rowScores[0][0] < 0 ? -1.0 : 1.0;
  EXPECT_NEAR(s2 * rowScores[0][0], 1.0, 1e-6);
  EXPECT_NEAR(s2 * rowScores[0][1], -1.0, 1e-6);
  EXPECT_NEAR(s2 * colScores[0][0], 1.0, 1e-6);
  EXPECT_NEAR(s2 * colScores[0][1], -1.0, 1e-6);
  EXPECT_EQ(colScores[1][0], 0.0);  // null axis: no division by sqrt(0)
  EXPECT_EQ(colScores[1][1], 0.0);
}

TEST(Correspondence, LargerTableAgreesWithChiSquareAndAOC) {
  const Rows x = {{10, 2, 3, 0}, {4, 8, 1, 2}, {1, 3, 9, 5}};
  double chi2 = 0.0;
  const Rows cp = ChiSquareCrossProducts(x, &chi2);
  auto X = MakeMatrix(x);
  auto R = MakeMatrix(cp);
  Result res = Ordinate(3, 4, X, R, 3, 1, 1);
  ASSERT_EQ(res.nAxes, 2);  // min(3, 4) - 1 non-trivial axes
  EXPECT_NEAR((res.lambda[0] + res.lambda[1]) * 48.0, chi2, 1e-10);

  Dim1<double> lambda(4), inertia(3);
  auto rowScores = Filled(3, 3, 0.0);
  auto colScores = Filled(3, 4, 0.0);
  AOC(3, 4, X, lambda, inertia, rowScores, colScores);
  EXPECT_NEAR(inertia[0] + inertia[1] + inertia[2], chi2, 1e-10);
  // AOC decomposes with the textbook QL routine, good to about 1e-7.
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(lambda[k], res.lambda[k], 1e-12);
    const double sign = (rowScores[k][0] < 0) == (res.V[k][0] < 0) ? 1.0 : -1.0;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sign * rowScores[k][i], res.V[k][i], 1e-6);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(sign * colScores[k][j], res.scores[k][j], 1e-6);
  }
  // Transition formula: a column score is the mass-weighted mean of the row
  // scores divided by sqrt(lambda).
  for (int k = 0; k < 2; ++k) {
    double m = 0.0;
    for (int i = 0; i < 3; ++i) m += x[i][1] * res.V[k][i];
    EXPECT_NEAR(res.scores[k][1], m / 13.0 / std::sqrt(res.lambda[k]), 1e-12);
  }
  // Orientation 2 reads the table transposed.
  auto Xt = MakeMatrix({{10, 4, 1}, {2, 8, 3}, {3, 1, 9}, {0, 2, 5}});
  Result t = Ordinate(3, 4, Xt, R, 3, 1, 2);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(t.scores[0][j], res.scores[0][j]);
}

TEST(Correspondence, EmptyRowAndColumnAreGuarded) {
  // Row 2 and column 2 have no mass.
  const Rows x = {{5, 1, 0}, {2, 6, 0}, {0, 0, 0}};
  // Deviations of the two non-empty rows; the empty row contributes none.
  Rows x2 = {{5, 1}, {2, 6}};
  double chi2 = 0.0;
  Rows cp2 = ChiSquareCrossProducts(x2, &chi2);
  Rows full = {{cp2[0][0], cp2[0][1], 0}, {cp2[1][0], cp2[1][1], 0}, {0, 0, 0}};
  auto X = MakeMatrix(x);
  auto R = MakeMatrix(full);
  Result res = Ordinate(3, 3, X, R, 3, 1, 1);
  ASSERT_EQ(res.nAxes, 1);
  EXPECT_NEAR(res.lambda[0] * 14.0, chi2, 1e-12);
  EXPECT_NEAR(res.V[0][2], 0.0, 1e-15);  // kept eigenvector component
  EXPECT_EQ(res.scores[0][2], 0.0);
  EXPECT_TRUE(std::isfinite(res.scores[0][0]));

  Dim1<double> lambda(4), inertia(3);
  auto rowScores = Filled(3, 3, 0.0);
  auto colScores = Filled(3, 3, 0.0);
  AOC(3, 3, X, lambda, inertia, rowScores, colScores);
  EXPECT_NEAR(lambda[0], res.lambda[0], 1e-12);
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(rowScores[k][i])) << k << i;
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(colScores[k][j])) << k << j;
    EXPECT_EQ(colScores[k][2], 0.0);
  }
}

}  // namespace
