// Resemblance conversions, Gower double centring, classes, frequency
// distributions and vector extremes.
#include "lib/stats/conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "support/matrix_fixture.h"

namespace {

using namespace matrix_test;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double U = kUnwritten;

// --- conversions -------------------------------------------------------------------

TEST(ResemblanceConversion, ProdToSqDistWritesUpperTriangleOnly) {
  Dim2<double> S = MakeMatrix({{1, 0.5}, {0.5, 1}});
  Dim2<double> D = Filled(2, 2);
  ProdToSqDist(2, S, D);
  ExpectMatrix(D, {{0, 1}, {U, 0}}, 0.0);

  // In place, the diagonal is read before it is zeroed.
  Dim2<double> S3 = MakeMatrix({{4, 1, 2}, {-1, 9, 3}, {-2, -3, 16}});
  ProdToSqDist(3, S3, S3);
  ExpectMatrix(S3, {{0, 11, 16}, {-1, 0, 19}, {-2, -3, 0}}, 0.0);
}

TEST(ResemblanceConversion, MirroredConversionsReadUpperTriangle) {
  // The lower triangles hold values that must not be read.
  Dim2<double> R = MakeMatrix({{1, 0.5, -1}, {9, 1, 0}, {9, 9, 1}});
  Dim2<double> D = Filled(3, 3);
  CorrToSqDist(3, R, D);
  ExpectMatrix(D, {{0, 1, 4}, {1, 0, 2}, {4, 2, 0}}, 0.0);
  CorrToSqDist(3, R, R);
  ExpectMatrix(R, {{0, 1, 4}, {1, 0, 2}, {4, 2, 0}}, 0.0);

  struct Case {
    const char* name;
    void (*convert)(int, double**, double**);
    Rows expected;
  };
  const std::vector<Case> cases = {
      {"ProbToDissim", ProbToDissim, {{0, 0.75}, {0.75, 0.5}}},
      {"SquareSqMatrix", SquareSqMatrix, {{1, 0.0625}, {0.0625, 0.25}}},
      {"SquareRootSqMatrix", SquareRootSqMatrix, {{1, 0.5}, {0.5, std::sqrt(0.5)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dim2<double> P = MakeMatrix({{1, 0.25}, {7, 0.5}});
    Dim2<double> out = Filled(2, 2);
    c.convert(2, P, out);
    ExpectMatrix(out, c.expected, 0.0);
    ExpectMatrix(P, {{1, 0.25}, {7, 0.5}}, 0.0);
    c.convert(2, P, P);
    ExpectMatrix(P, c.expected, 0.0);
  }
}

// Points on a line at 0, 1 and 3: distances 1, 3, 2.  Double centring of the
// squared distances gives the cross products of the centred coordinates
// -4/3, -1/3, 5/3.
const Rows kLineDistances = {{0, 1, 3}, {1, 0, 2}, {3, 2, 0}};
const Rows kLineSquared = {{0, 1, 9}, {1, 0, 4}, {9, 4, 0}};
const Rows kLineProducts = {
    {16.0 / 9, 4.0 / 9, -20.0 / 9}, {4.0 / 9, 1.0 / 9, -5.0 / 9}, {-20.0 / 9, -5.0 / 9, 25.0 / 9}};

TEST(GowerCentring, TwoPointExamples) {
  Dim2<double> D = MakeMatrix({{0, 2}, {2, 0}});
  Dim2<double> G = Filled(2, 2);
  DissToCenterProdMatrix(2, D, G, false);
  ExpectMatrix(G, {{1, -1}, {U, 1}}, 0.0);
  DissToCenterProdMatrix(2, D, G, true);
  ExpectMatrix(G, {{0.5, -0.5}, {U, 0.5}}, 0.0);

  Dim2<double> F = Filled(2, 2);
  GowerMatrixCentering(2, D, F, true);
  ExpectMatrix(F, {{1, -1}, {-1, 1}}, 0.0);
  GowerMatrixCentering(2, D, F, false);
  ExpectMatrix(F, {{0.5, -0.5}, {-0.5, 0.5}}, 0.0);
}

TEST(GowerCentring, CentredCrossProductsOfPointsOnALine) {
  for (bool fromSquared : {false, true}) {
    SCOPED_TRACE(fromSquared ? "squared given" : "distances given");
    const Rows& input = fromSquared ? kLineSquared : kLineDistances;
    // Upper-triangle form: alreadySquared says the values are squared.
    Dim2<double> D = MakeMatrix(input);
    Dim2<double> G = Filled(3, 3);
    DissToCenterProdMatrix(3, D, G, fromSquared);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (j >= i) {
          EXPECT_NEAR(G[i][j], kLineProducts[i][j], 1e-14);
        } else {
          EXPECT_EQ(G[i][j], U);
        }
      }
    }
    // Full form: the flag has the opposite sense (true squares first).
    Dim2<double> F = Filled(3, 3);
    GowerMatrixCentering(3, D, F, !fromSquared);
    ExpectMatrix(F, kLineProducts, 1e-14);

    // Both read only the upper triangle with diagonal, and work in place.
    Dim2<double> Dlow = MakeMatrix(input);
    Dlow[1][0] = Dlow[2][0] = Dlow[2][1] = 100.0;
    GowerMatrixCentering(3, Dlow, Dlow, !fromSquared);
    ExpectMatrix(Dlow, kLineProducts, 1e-14);
    Dim2<double> Dup = MakeMatrix(input);
    Dup[1][0] = Dup[2][0] = Dup[2][1] = 100.0;
    DissToCenterProdMatrix(3, Dup, Dup, fromSquared);
    ExpectMatrix(Dup,
                 {{kLineProducts[0][0], kLineProducts[0][1], kLineProducts[0][2]},
                  {100, kLineProducts[1][1], kLineProducts[1][2]},
                  {100, 100, kLineProducts[2][2]}},
                 1e-14);
  }
}

// --- classes -------------------------------------------------------------------------

TEST(ClassesTest, EqualWidthClassesWithAndWithoutMissingValues) {
  std::vector<double> x = {0, 5, 10, kMiss};
  std::vector<double> c(4, U);
  ClassesMV(4, x.data(), c.data(), 4);
  ExpectVector(c.data(), {1, 2, 4, kMiss}, 0.0);
  ClassesMV(4, x.data(), x.data(), 4);  // in place
  ExpectVector(x.data(), {1, 2, 4, kMiss}, 0.0);

  std::vector<double> same = {3, 3};
  ClassesMV(2, same.data(), same.data(), 5);
  ExpectVector(same.data(), {1, 1}, 0.0);

  // Without the missing-value test the extremes are those of all entries.
  std::vector<double> y = {0, 5, 10, 20};
  std::vector<double> cy(4, U);
  Classes(4, y.data(), cy.data(), 4);
  ExpectVector(cy.data(), {1, 1, 2, 4}, 0.0);

  // The bound test comes first: -999 as the lower bound is class 1.
  std::vector<double> z = {kMiss, 0};
  std::vector<double> cz(2, U);
  ClassesDefinitionMV(2, z.data(), cz.data(), 2, kMiss, 0);
  ExpectVector(cz.data(), {1, 2}, 0.0);
}

TEST(ClassesTest, ValuesOutsideTheBoundsNaNAndEqualBoundsStayInRange) {
  std::vector<double> x = {-1, 0, 2.5, 5, 7.6, 10, 11, kNaN};
  const std::vector<double> expected = {1, 1, 1, 2, 4, 4, 4, kMiss};
  std::vector<double> c(x.size(), U), cmv(x.size(), U);
  ClassesDefinition(8, x.data(), c.data(), 4, 0, 10);
  ClassesDefinitionMV(8, x.data(), cmv.data(), 4, 0, 10);
  ExpectVector(c.data(), expected, 0.0);
  ExpectVector(cmv.data(), expected, 0.0);

  // Equal bounds: the bound itself is class 1, values beside it the end
  // classes; no division by zero reaches the result.
  std::vector<double> y = {3, 2, 4};
  std::vector<double> cy(3, U);
  ClassesDefinition(3, y.data(), cy.data(), 3, 3, 3);
  ExpectVector(cy.data(), {1, 1, 3}, 0.0);
  ClassesDefinitionMV(3, y.data(), cy.data(), 3, 3, 3);
  ExpectVector(cy.data(), {1, 1, 3}, 0.0);

  // No classes at all: nothing is written.
  std::vector<double> none(3, U);
  ClassesDefinition(3, y.data(), none.data(), 0, 0, 10);
  ExpectVector(none.data(), {U, U, U}, 0.0);
}

TEST(ClassesTest, SinglePrecisionStepOfTheCeiling) {
  // x k = 2^24 + 0.5 exactly: ceil gives 2^24 + 1, which single precision
  // rounds to 2^24; the double-precision form keeps it.
  const int k = 1 << 25;
  std::vector<double> x = {(16777216.0 + 0.5) / k};
  double c = U, cmv = U;
  ClassesDefinition(1, x.data(), &c, k, 0, 1);
  ClassesDefinitionMV(1, x.data(), &cmv, k, 0, 1);
  EXPECT_EQ(c, 16777216.0);
  EXPECT_EQ(cmv, 16777217.0);
}

TEST(FrequencyDistribution, CountsAndUpperBounds) {
  std::vector<double> x = {0, 1, 2, 3, 4};
  int f[2] = {-1, -1};
  double upper[2] = {U, U};
  FreqDistribution(5, x.data(), f, 2, upper);
  EXPECT_EQ(f[0], 3);
  EXPECT_EQ(f[1], 2);
  ExpectVector(upper, {2, 4}, 0.0);

  // NaN entries are not counted; the counts start from zero.
  std::vector<double> y = {kNaN, 0, 4, kNaN, 1};
  int g[3] = {9, 9, 9};
  FreqDistribution(5, y.data(), g, 3, nullptr);
  EXPECT_EQ(g[0], 2);
  EXPECT_EQ(g[1], 0);
  EXPECT_EQ(g[2], 1);

  // Equal values: every entry in class 1.
  std::vector<double> same = {3, 3, 3};
  int h[3] = {0, 0, 0};
  FreqDistribution(3, same.data(), h, 3, nullptr);
  EXPECT_EQ(h[0], 3);
  EXPECT_EQ(h[1] + h[2], 0);
}

// --- extremes --------------------------------------------------------------------------

TEST(Extremes, IntAndDoubleVectors) {
  int xi[] = {3, -7, 12, 12};
  EXPECT_EQ(maxVector(4, xi), 12);
  EXPECT_EQ(maxVectorInt(4, xi), 12);
  EXPECT_EQ(minVector(4, xi), -7);
  EXPECT_EQ(minVectorInt(4, xi), -7);
  // Start values are the results for an empty vector.
  EXPECT_EQ(maxVector(0, xi), -2147483647);
  EXPECT_EQ(maxVectorInt(0, xi), INT_MIN);
  EXPECT_EQ(minVector(0, xi), INT_MAX);
  int lowest[] = {INT_MIN};
  EXPECT_EQ(maxVector(1, lowest), -2147483647);
  EXPECT_EQ(maxVectorInt(1, lowest), INT_MIN);

  double xd[] = {kMiss, 2.5, -1e300};
  EXPECT_EQ(maxVector(3, xd), 2.5);
  EXPECT_EQ(minVector(3, xd), -1e300);
  EXPECT_EQ(maxVector(0, xd), -1.7976931348623157e308);
  EXPECT_EQ(minVector(0, xd), 1.7976931348623157e308);
}

TEST(Extremes, PositionOfFirstExtreme) {
  struct Case {
    std::vector<double> x;
    int maxAt, minAt;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {{1, 5, 5}, 1, 0},
      {{3, 1, 1, 4}, 3, 1},
      {{kNaN, 2, 7, 1}, 2, 3},
      {{-inf, -1.7976931348623157e308}, 1, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<double> x = c.x;
    const int n = static_cast<int>(x.size());
    EXPECT_EQ(MaxVectorWhich(n, x.data()), c.maxAt);
    EXPECT_EQ(MinVectorWhich(n, x.data()), c.minAt);
  }
}

}  // namespace
