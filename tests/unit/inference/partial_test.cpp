#include "lib/inference/partial.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "lib/core/dim.h"
#include "lib/ordination/pca_regression.h"
#include "lib/random/random_generator.h"
#include "lib/resemblance/matrix_correlation.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::MatrixOf;

double Pearson(int n, double** A, int a, double** B, int b) {
  double ma = 0, mb = 0;
  for (int i = 0; i < n; ++i) ma += A[i][a], mb += B[i][b];
  ma /= n;
  mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (int i = 0; i < n; ++i) {
    sab += (A[i][a] - ma) * (B[i][b] - mb);
    saa += (A[i][a] - ma) * (A[i][a] - ma);
    sbb += (B[i][b] - mb) * (B[i][b] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// --- first-order partial correlation -----------------------------------------------

struct PartialCase {
  double rxy, rxz, ryz, expected;
};

TEST(PartialCorrelation, TableOfCases) {
  const PartialCase cases[] = {
      {0.5, 0.5, 0.5, 1.0 / 3.0},
      {0.6, 0.3, 0.4, (0.6 - 0.12) / (std::sqrt(0.91) * std::sqrt(0.84))},
      {-0.2, 0.0, 0.0, -0.2},
      {0.3, 1.0, 0.2, 0.0},           // covariate identical to x
      {0.3, 0.2, 1.0, 0.0},           // covariate identical to y
      {0.3, -1.0, 0.2, 0.0},          // r = -1: no division by zero
      {0.3, 0.2, -1.0, 0.0},
      {0.3, 1.0 + 1e-12, 0.2, 0.0},   // rounding beyond 1
      {0.3, -1.0 - 1e-12, 0.2, 0.0},  // and beyond -1
  };
  for (const PartialCase& c : cases) {
    const double r = PartialCorrelation(c.rxy, c.rxz, c.ryz);
    EXPECT_FALSE(std::isnan(r));
    EXPECT_NEAR(r, c.expected, 1e-15) << c.rxy << " " << c.rxz << " " << c.ryz;
  }
}

// --- partial matrix correlation ----------------------------------------------------

// Six objects: two data matrices and three covariate columns.
struct PartialData {
  Dim2<double> X = MatrixOf(6, 2, {1, 4, 2, 1, 4, 3, 3, 7, 6, 2, 5, 5});
  Dim2<double> Y = MatrixOf(6, 3, {2, 0, 5, 1, 3, 1, 5, 2, 2, 2, 6, 0, 7, 1, 4, 3, 3, 3});
  Dim2<double> Z = MatrixOf(6, 3, {1, 0, 2, 2, 1, 1, 3, 0, 4, 4, 1, 1, 5, 0, 3, 6, 1, 2});
};

TEST(PartialMatrixCorrelation, WithoutUsableCovariatesItIsThePlainCoefficient) {
  PartialData d;
  const double procrustes = ProcrustesCoeff(6, 2, 3, d.X, d.Y);
  const double rv = RVcoeff(6, 2, 3, d.X, d.Y);
  EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 2, 1.0, {}), procrustes);
  EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 3, 1.0, {}), rv);
  int none[3] = {0, 0, 0};
  const std::array<CovariateBlock, 1> empty{{{3, none, d.Z}}};
  EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 2, 1.0, empty), procrustes);
  EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 4, 1.0, empty), 0.0);
}

TEST(PartialMatrixCorrelation, OneCovariateOnVectorsIsThePartialCorrelation) {
  // One covariate column, one variable each: the residuals are those of the
  // simple regressions on z, so Procrustes gives |r(xy.z)| and RV r(xy.z)^2.
  PartialData d;
  const double rxy = Pearson(6, d.X, 0, d.Y, 0);
  const double rxz = Pearson(6, d.X, 0, d.Z, 0);
  const double ryz = Pearson(6, d.Y, 0, d.Z, 0);
  const double partial = (rxy - rxz * ryz) / (std::sqrt(1 - rxz * rxz) * std::sqrt(1 - ryz * ryz));
  const std::array<CovariateBlock, 1> block{{{1, nullptr, d.Z}}};
  EXPECT_NEAR(PartialMatrixCorrelation(6, 1, 1, d.X, d.Y, 2, 1.0, block), std::fabs(partial),
              1e-12);
  EXPECT_NEAR(PartialMatrixCorrelation(6, 1, 1, d.X, d.Y, 3, 1.0, block), partial * partial,
              1e-12);
}

TEST(PartialMatrixCorrelation, BlocksAndSelectionsBuildTheSameCovariates) {
  PartialData d;
  int all[3] = {1, 1, 1};
  int firstTwo[3] = {1, 1, 0};
  int last[3] = {0, 0, 1};
  Dim2<double> Z2 = MatrixOf(6, 2, {1, 0, 2, 1, 3, 0, 4, 1, 5, 0, 6, 1});
  for (int type : {2, 3}) {
    const std::array<CovariateBlock, 1> whole{{{3, nullptr, d.Z}}};
    const std::array<CovariateBlock, 1> selected{{{3, all, d.Z}}};
    const std::array<CovariateBlock, 2> split{{{3, firstTwo, d.Z}, {3, last, d.Z}}};
    const double reference = PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, type, 1.0, whole);
    EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, type, 1.0, selected), reference);
    EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, type, 1.0, split), reference);
    EXPECT_NE(reference, PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, type, 1.0, {}));
    // The first two covariate columns given as their own matrix.
    const std::array<CovariateBlock, 1> sub{{{3, firstTwo, d.Z}}};
    const std::array<CovariateBlock, 1> own{{{2, nullptr, Z2}}};
    EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, type, 1.0, sub),
              PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, type, 1.0, own));
  }
}

TEST(PartialMatrixCorrelation, JointRegressionEqualsTwoSeparateOnes) {
  PartialData d;
  for (double factor : {1.0, 2.0}) {
    Dim2<double> resX(6, 2), resY(6, 3);
    ASSERT_EQ(PCA_Regression_ResidualsSelect(6, 2, 3, d.X, d.Z, resX, nullptr, 2, factor), 1);
    ASSERT_EQ(PCA_Regression_ResidualsSelect(6, 3, 3, d.Y, d.Z, resY, nullptr, 2, factor), 1);
    const std::array<CovariateBlock, 1> block{{{3, nullptr, d.Z}}};
    EXPECT_NEAR(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 2, factor, block),
                ProcrustesCoeff(6, 2, 3, resX, resY), 1e-12);
    EXPECT_NEAR(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 3, factor, block),
                RVcoeff(6, 2, 3, resX, resY), 1e-12);
  }
}

TEST(PartialMatrixCorrelation, WorkspaceReuseGivesFreshResults) {
  PartialData d;
  PartialMatrixCorrelationWorkspace work;
  const std::array<CovariateBlock, 1> three{{{3, nullptr, d.Z}}};
  const std::array<CovariateBlock, 1> one{{{1, nullptr, d.Z}}};
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 2, 1.0, three, work),
              PartialMatrixCorrelation(6, 2, 3, d.X, d.Y, 2, 1.0, three));
    EXPECT_EQ(PartialMatrixCorrelation(6, 1, 1, d.X, d.Y, 3, 2.0, one, work),
              PartialMatrixCorrelation(6, 1, 1, d.X, d.Y, 3, 2.0, one));
  }
}

// --- NNCRD --------------------------------------------------------------------------

// Object 0: neighbours 1 and 3 tie at 1 (object 2 is missing, not nearer);
// object 1: its only present distance leads to 0; object 2: no present
// distance; object 3: its tied neighbours carry one missing target.
Dim2<double> TiedDistances() {
  return MatrixOf(4, 4, {0, 1, -999, 1,  //
                         1, 0, -999, -999,  //
                         -999, -999, 0, -999,  //
                         1, 2, -999, 0});
}
Dim2<double> TiedTargets() {
  return MatrixOf(4, 4, {0, 4, 100, 8,  //
                         6, 0, 100, 100,  //
                         1, 1, 0, 1,  //
                         -999, 9, 100, 0});
}

TEST(NNCRD, TwoObjectsTiesAndMissingDistances) {
  Dim2<double> D2 = MatrixOf(2, 2, {0, 3, 3, 0});
  Dim2<double> T2 = MatrixOf(2, 2, {0, 5, 7, 0});
  double out2[2];
  EXPECT_TRUE(NNCRD(2, D2, T2, out2));
  EXPECT_EQ(out2[0], 5.0);
  EXPECT_EQ(out2[1], 7.0);

  Dim2<double> D = TiedDistances(), T = TiedTargets();
  double out[4];
  NNCRD(4, D, T, out);
  EXPECT_EQ(out[0], 6.0);
  EXPECT_EQ(out[1], 6.0);
  EXPECT_EQ(out[2], -999.0);
  EXPECT_EQ(out[3], -999.0);

  Dim2<double> D1 = MatrixOf(1, 1, {0});
  double out1[1] = {0};
  NNCRD(1, D1, D1, out1);
  EXPECT_EQ(out1[0], -999.0);
}

// The neighbours found once give the hand values above, and NNCRD's bits for
// other targets on the same distances (ties, missing distances and targets).
TEST(NearestNeighbours, PreparedOnceGivesTheValuesOfNNCRD) {
  Dim2<double> D = TiedDistances(), T = TiedTargets();
  NearestNeighbours nn;
  nn.Prepare(4, D);
  double out[4];
  nn.Apply(4, T, out);
  EXPECT_EQ(out[0], 6.0);
  EXPECT_EQ(out[1], 6.0);
  EXPECT_EQ(out[2], -999.0);
  EXPECT_EQ(out[3], -999.0);

  const int n = 7;
  Dim2<double> Dr(n, n), Tr(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Dr[i][j] = i == j ? 0 : ((i * 3 + j * 5) % 4) + ((i + j) % 5 == 0 ? -999 - 4 : 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Dr[i][j] = Dr[i][j] < -999 ? -999 : Dr[i][j];
  nn.Prepare(n, Dr);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) Tr[i][j] = (i * j + round) % 6 == 5 ? -999 : 0.1 * (i + 2 * j) + round;
    double want[n], got[n];
    NNCRD(n, Dr, Tr, want);
    nn.Apply(n, Tr, got);
    for (int i = 0; i < n; ++i) EXPECT_EQ(got[i], want[i]) << "round " << round << " object " << i;
  }
}

// A symmetric target read through its upper triangle alone: kept once as a
// full matrix and once as an UpperTriangle holding only its upper cells, it
// gives through ApplyUpper the bits of Apply and NNCRD on the full matrix,
// for distances with ties and missing cells and targets with missing cells.
// By hand (3 objects): 0 has the tied neighbours 1 and 2 (targets 4 and 8),
// 1 has 0 and 2 (targets 4 and missing), 2 has 0 and 1 (8 and missing).
TEST(NearestNeighbours, UpperTriangleOfASymmetricTargetGivesTheBitsOfTheFullOne) {
  auto upperOf = [](int n, double** T) {
    UpperTriangle<double> U(n);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) U[i][j] = T[i][j];
    return U;
  };
  NearestNeighbours nn;
  {
    Dim2<double> D = MatrixOf(3, 3, {0, 1, 1, 1, 0, 1, 1, 1, 0});
    Dim2<double> T = MatrixOf(3, 3, {0, 4, 8, 4, 0, -999, 8, -999, 0});
    UpperTriangle<double> U = upperOf(3, T);
    nn.Prepare(3, D);
    double out[3];
    nn.ApplyUpper(3, U, out);
    EXPECT_EQ(out[0], 6.0);
    EXPECT_EQ(out[1], 4.0);
    EXPECT_EQ(out[2], 8.0);
  }
  struct Case {
    int n;
    int distanceTies;  // distances take this many values (fewer: more ties)
    bool missingDistances, missingTargets;
  };
  const Case cases[] = {{1, 1, false, false}, {2, 1, false, true}, {5, 2, true, true},
                        {7, 3, true, true},   {9, 4, false, true}, {12, 3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n);
    const int n = c.n;
    Dim2<double> D(n, n), T(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const bool missing = c.missingDistances && (i * 7 + j * 3) % 5 == 0;
        D[i][j] = D[j][i] = missing ? -999 : 1.0 + (i + 2 * j) % c.distanceTies;
      }
    nn.Prepare(n, D);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
          const bool missing = c.missingTargets && i != j && (i * j + round) % 4 == 3;
          T[i][j] = T[j][i] = missing ? -999 : std::sin(0.3 * i + 0.7 * j + round) / 3.0;
        }
      UpperTriangle<double> U = upperOf(n, T);
      std::vector<double> want(n), full(n), upper(n), upperOfFull(n);
      NNCRD(n, D, T, want.data());
      nn.Apply(n, T, full.data());
      nn.ApplyUpper(n, U, upper.data());
      nn.ApplyUpper(n, T, upperOfFull.data());
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(full[i], want[i]) << "round " << round << " object " << i;
        EXPECT_EQ(upper[i], want[i]) << "round " << round << " object " << i;
        EXPECT_EQ(upperOfFull[i], want[i]) << "round " << round << " object " << i;
      }
    }
  }
}

// --- general partial correlation ----------------------------------------------------

TEST(PartialCorrelation_GeneralProc, OneControlTwoControlsAndSingular) {
  // Variables 0 (x), 1 (y), 2, 3 (controls); 3 duplicates 2 in row 4.
  Dim2<double> R = MatrixOf(5, 5, {1, 0.6, 0.3, 0.1, 0.3,  //
                                   0.6, 1, 0.4, 0.2, 0.4,  //
                                   0.3, 0.4, 1, 0.5, 1,  //
                                   0.1, 0.2, 0.5, 1, 0.5,  //
                                   0.3, 0.4, 1, 0.5, 1});
  int one[1] = {2};
  EXPECT_NEAR(PartialCorrelation_GeneralProc(0, R, 0, 1, 1, one), PartialCorrelation(0.6, 0.3, 0.4),
              1e-14);
  // Two controls: the recursion r(xy.zw) from the first-order partials.
  const double xyz = PartialCorrelation(0.6, 0.3, 0.4);
  const double xwz = PartialCorrelation(0.1, 0.3, 0.5);
  const double ywz = PartialCorrelation(0.2, 0.4, 0.5);
  int two[2] = {2, 3};
  EXPECT_NEAR(PartialCorrelation_GeneralProc(0, R, 0, 1, 2, two),
              PartialCorrelation(xyz, xwz, ywz), 1e-13);
  EXPECT_EQ(PartialCorrelation_GeneralProc(0, R, 0, 1, 0, nullptr), 0.6);
  int singular[2] = {2, 4};
  EXPECT_EQ(PartialCorrelation_GeneralProc(0, R, 0, 1, 2, singular),
            std::numeric_limits<double>::infinity());
}

// --- communalities ------------------------------------------------------------------

TEST(Communality, TwoVariablesShareTheirSquaredCorrelation) {
  Dim2<double> data = MatrixOf(2, 5, {1, 2, 3, 4, 5, 2, 1, 4, 3, 6});
  double h[2];
  int used = -1;
  EXPECT_TRUE(Communality(2, 5, data, h, &used));
  EXPECT_EQ(used, 2);
  Dim2<double> t = MatrixOf(5, 2, {1, 2, 2, 1, 3, 4, 4, 3, 5, 6});
  const double r = Pearson(5, t, 0, t, 1);
  EXPECT_NEAR(h[0], r * r, 1e-12);
  EXPECT_NEAR(h[1], r * r, 1e-12);
}

TEST(Communality, SingularSetsShrinkInTheOrderOfPositiveCounts) {
  // Variable 2 = 2 x variable 0: both have five positive values, variable 1
  // one.  Order, most positives first, ties from the last position: 2, 0, 1.
  // {2, 0, 1} and {2, 0} are singular; only {2} is kept.
  Dim2<double> data = MatrixOf(3, 5, {1, 2, 3, 4, 5, -1, 2, 0, -1, 0, 2, 4, 6, 8, 10});
  double h[3];
  int used = -1;
  Communality(3, 5, data, h, &used);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(h[0], -999.0);
  EXPECT_EQ(h[1], -999.0);
  EXPECT_NEAR(h[2], 0.0, 1e-12);
}

// --- LCBD -----------------------------------------------------------------------------

TEST(LCBD, PointsOnALineAndAnAllZeroMatrix) {
  // Points 0, 1, 3: centred -4/3, -1/3, 5/3; contributions 16 : 1 : 25.
  Dim2<double> D = MatrixOf(3, 3, {0, 1, 3, 1, 0, 2, 3, 2, 0});
  double out[3];
  EXPECT_TRUE(LCBD(3, D, out, false));
  EXPECT_NEAR(out[0], 16.0 / 42, 1e-14);
  EXPECT_NEAR(out[1], 1.0 / 42, 1e-14);
  EXPECT_NEAR(out[2], 25.0 / 42, 1e-14);
  // Already squared: the same values read as squared distances.
  Dim2<double> D2 = MatrixOf(3, 3, {0, 1, 9, 1, 0, 4, 9, 4, 0});
  double out2[3];
  LCBD(3, D2, out2, true);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out2[i], out[i], 1e-14);
  Dim2<double> Z(3, 3);
  LCBD(3, Z, out, false);
  for (double v : out) EXPECT_EQ(v, -999.0);
}

// --- nearest-neighbour resemblance within communities ------------------------------

TEST(NearNeigAvgTraitResemblance, DissimilaritiesAndSimilarities) {
  // Upper triangle only: R01 = 0.2, R02 = 0.5, R12 = 0.4.  Community 2 has
  // one OTU and is left out.
  Dim2<double> W = MatrixOf(3, 3, {1, 1, 0, 2, 1, 1, 0, 0, 3});
  Dim2<double> R = MatrixOf(3, 3, {0, 0.2, 0.5, 0, 0, 0.4, 0, 0, 0});
  // Community 0: 2 x 0.2 / 2; community 1: (0.2*2 + 0.2*2 + 0.4) / 3.
  EXPECT_NEAR(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W, R, true, true, nullptr),
              (0.2 + 0.4) / 2, 1e-15);
  EXPECT_EQ(R[2][0], 0.5);  // mirrored in place
  // Similarities: community 0: 0.2; community 1: (0.5/2 + 0.4 + 0.5/2) / 3.
  EXPECT_NEAR(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W, R, false, false, nullptr),
              (0.2 + 0.3) / 2, 1e-15);
  // Given richness replaces the count.
  int richness[3] = {4, 1, 1};
  EXPECT_NEAR(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W, R, true, false, richness),
              0.4 / 4, 1e-15);
  int poor[3] = {1, 1, 1};
  EXPECT_EQ(NearNeigAvgTraitResemblance_WithinCommunity(3, 3, W, R, true, false, poor), -999.0);
}

// --- nearest-neighbour matching ---------------------------------------------------------

TEST(NearNeigMatching, OrderMattersAndTheBestTrialIsKept) {
  // Taking object 0 first gives 1 + 10; object 1 first gives 1.5 + 2.
  Dim2<double> D = MatrixOf(4, 4, {0, 0, 1, 2, 0, 0, 1.5, 10, 0, 0, 0, 0, 0, 0, 0, 0});
  InitRndNumberGenerator(7);
  EXPECT_DOUBLE_EQ(NearNeigSSq(2, D), 3.5);
  int matching[2] = {-1, -1};
  EXPECT_DOUBLE_EQ(NearNeigSSqWhich(2, D, matching), 3.5);
  EXPECT_EQ(matching[0], 1);
  EXPECT_EQ(matching[1], 0);
  int ones[4] = {1, 1, 1, 1};
  EXPECT_DOUBLE_EQ(NearNeigAvgCentroid(2, D, ones), (2 * 2.0 + 2 * 1.5) / 2);
  int weights[4] = {1, 2, 4, 5};  // first set 1, 2; second set 4, 5
  EXPECT_DOUBLE_EQ(NearNeigAvgCentroid(2, D, weights),
                   ((1 + 5) * 2.0 / 5 + (2 + 4) * 1.5 / 8) / 2);
}

TEST(NearNeigMatching, LargeSetsEndAndFindTheDiagonal) {
  // Forty objects, each nearest to its own counterpart: any order finds the
  // diagonal; the number of trials stays finite beyond 34!.
  const int n = 40;
  Dim2<double> D(2 * n, 2 * n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) D[i][n + k] = i == k ? 1.0 : 5.0 + i + k;
  InitRndNumberGenerator(1);
  int matching[n];
  EXPECT_DOUBLE_EQ(NearNeigSSqWhich(n, D, matching), n * 1.0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(matching[i], i);
}

}  // namespace
