// Sums of squares of groups from dissimilarities, contrasts, the factorial
// partition, group statistics and the MANOVA test statistics.
#include "lib/groups/group_ss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lib/core/dim.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Two groups {1, 2}, {3, 4}: d = 1 within each group, 2 between.  The lower
// triangle holds junk that must not be read.
Dim2<double> TwoPairs() {
  return MakeMatrix({{0, 1, 2, 2}, {99, 0, 2, 2}, {99, 99, 0, 1}, {99, 99, 99, 0}});
}

// Squared Euclidean distances between points on a line, for a check against
// sums of squared deviations from group means.
Dim2<double> LineSquared(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  Dim2<double> D(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) D[i][j] = (x[i] - x[j]) * (x[i] - x[j]);
  }
  return D;
}

TEST(SumOfSquares, ThreeFourFiveTriangle) {
  Dim2<double> D = MakeMatrix({{0, 3, 4}, {0, 0, 5}, {0, 0, 0}});
  EXPECT_DOUBLE_EQ(SumSqDissim(3, D, false), 50.0 / 3.0);
  // Taken as already squared the values enter as they are.
  EXPECT_DOUBLE_EQ(SumSqDissim(3, D, true), 12.0 / 3.0);
  int all[] = {1, 1, 1};
  bool allB[] = {true, true, true};
  EXPECT_DOUBLE_EQ(WithinGrSqDissim(3, D, all, false), 50.0 / 3.0);
  EXPECT_DOUBLE_EQ(WithinGrSqDissim(3, D, allB, false), 50.0 / 3.0);
  // Members flagged 0 take no part; an empty set has Q = 0.
  int two[] = {1, 0, 1};
  EXPECT_DOUBLE_EQ(WithinGrSqDissim(3, D, two, false), 16.0 / 2.0);
  int none[] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(WithinGrSqDissim(3, D, none, false), 0.0);
}

TEST(SumOfSquares, BetweenGroupsOfTwoPairs) {
  Dim2<double> D = TwoPairs();
  int labels[] = {1, 1, 2, 2};
  int all[] = {1, 1, 1, 1};
  double Qb = 0, Qt = 0;
  EXPECT_DOUBLE_EQ(BetweenGrSqDissim(4, D, labels, &Qb, &Qt, all, false), 3.5);
  EXPECT_DOUBLE_EQ(Qt, 4.5);
  EXPECT_DOUBLE_EQ(Qb, 3.5);
  // The squared form of the same matrix gives the same partition.
  Dim2<double> D2 = MakeMatrix({{0, 1, 4, 4}, {0, 0, 4, 4}, {0, 0, 0, 1}, {0, 0, 0, 0}});
  EXPECT_DOUBLE_EQ(BetweenGrSqDissim(4, D2, labels, &Qb, &Qt, all, true), 3.5);
  // Without object 4, group 2 holds one object and contributes nothing.
  int three[] = {1, 1, 1, 0};
  BetweenGrSqDissim(4, D, labels, &Qb, &Qt, three, false);
  EXPECT_DOUBLE_EQ(Qt, (1.0 + 4.0 + 4.0) / 3.0);
  EXPECT_DOUBLE_EQ(Qb, 3.0 - 0.5);
}

TEST(SumOfSquares, EuclideanCaseEqualsDeviationsFromCentroids) {
  const std::vector<double> x = {1.0, 2.5, 4.0, 7.0, 8.5, 12.0};
  int labels[] = {2, 1, 2, 3, 1, 3};
  Dim2<double> D = LineSquared(x);
  double Qb = 0, Qt = 0;
  BetweenGrSqDissim(6, D, labels, &Qb, &Qt, nullptr, true);
  double mean = 0;
  for (double v : x) mean += v / 6;
  double T = 0, W = 0;
  for (double v : x) T += (v - mean) * (v - mean);
  for (int g = 1; g <= 3; ++g) {
    double m = 0;
    int c = 0;
    for (int i = 0; i < 6; ++i) {
      if (labels[i] == g) m += x[i], ++c;
    }
    m /= c;
    for (int i = 0; i < 6; ++i) {
      if (labels[i] == g) W += (x[i] - m) * (x[i] - m);
    }
  }
  EXPECT_NEAR(Qt, T, 1e-12);
  EXPECT_NEAR(Qb, T - W, 1e-12);
}

TEST(Contrasts, AllFormsAgree) {
  // Three groups on a line; contrast group 1 against groups 2 and 3.
  const std::vector<double> x = {0, 1, 5, 6, 9, 10};
  int labels[] = {1, 1, 2, 2, 3, 3};
  Dim2<double> D = LineSquared(x);
  int coefficients[] = {2, -1, -1};
  double within = 0;
  const double c1 = GrContrastSqDissim(6, D, labels, coefficients, true);
  const double c2 = GrContrastSS(6, D, labels, coefficients, true, &within);
  // Sides: {0, 1} with Q = 0.5; {5, 6, 9, 10} with mean 7.5, Q = 17.
  // All six: mean 31/6, Q = 86.8333...
  EXPECT_NEAR(within, 0.5 + 17.0, 1e-12);
  double mean = 31.0 / 6.0, T = 0;
  for (double v : x) T += (v - mean) * (v - mean);
  EXPECT_NEAR(c1, T - 17.5, 1e-12);
  EXPECT_DOUBLE_EQ(c1, c2);
  int sidesAll[] = {1, 1, 1, 1, 1, 1}, sidesPos[] = {1, 1, 0, 0, 0, 0},
      sidesNeg[] = {0, 0, 1, 1, 1, 1};
  int* sides[] = {sidesAll, sidesPos, sidesNeg};
  bool bAll[] = {1, 1, 1, 1, 1, 1}, bPos[] = {1, 1, 0, 0, 0, 0}, bNeg[] = {0, 0, 1, 1, 1, 1};
  bool* bsides[] = {bAll, bPos, bNeg};
  double w2 = 0, w3 = 0;
  EXPECT_DOUBLE_EQ(GrContrastSS(6, D, sides, true, &w2), c1);
  EXPECT_DOUBLE_EQ(GrContrastSS(6, D, bsides, true, &w3), c1);
  EXPECT_DOUBLE_EQ(w2, within);
  EXPECT_DOUBLE_EQ(w3, within);
  // A zero coefficient leaves a group out of the contrast.
  int oneVsTwo[] = {1, -1, 0};
  EXPECT_NEAR(GrContrastSqDissim(6, D, labels, oneVsTwo, true),
              (1 + 25 + 36 + 16 + 25 + 1) / 4.0 - 0.5 - 0.5, 1e-12);
}

TEST(Pairwise, DiagonalAndPairCells) {
  Dim2<double> D = TwoPairs();
  int labels[] = {1, 1, 2, 2};
  Dim2<double> R = MakeMatrix({{-1, -1}, {-1, -1}});
  BetweenGrSSPairwise(4, D, R, labels, 2, false);
  EXPECT_DOUBLE_EQ(R[0][0], 0.5);
  EXPECT_DOUBLE_EQ(R[1][1], 0.5);
  EXPECT_DOUBLE_EQ(R[0][1], 3.5);
  EXPECT_DOUBLE_EQ(R[1][0], -1.0);
}

TEST(GroupMasks, BetweenAndContrastCells) {
  Dim2<double> D = TwoPairs();
  bool g1[] = {1, 1, 0, 0}, g2[] = {0, 0, 1, 1}, all[] = {1, 1, 1, 1};
  bool* groups[] = {g1, g2};
  bool* contrast[] = {all, g1, g2};
  bool** contrasts[] = {contrast};
  Dim2<double> res = MakeMatrix({{-1, -7, -1}});
  double Qb = 0, Qt = 0;
  GroupSqDissimQZ3(4, D, false, 2, groups, contrasts, &Qb, &Qt, 1, res, true);
  EXPECT_DOUBLE_EQ(Qt, 4.5);
  EXPECT_DOUBLE_EQ(Qb, 3.5);
  EXPECT_DOUBLE_EQ(res[0][0], 3.5);
  EXPECT_DOUBLE_EQ(res[0][1], -7.0);
  EXPECT_DOUBLE_EQ(res[0][2], 1.0);

  int i1[] = {1, 1, 0, 0}, i2[] = {0, 0, 1, 1}, iall[] = {1, 1, 1, 1};
  int* igroups[] = {i1, i2};
  int* icontrast[] = {iall, i1, i2};
  int** icontrasts[] = {icontrast};
  Dim2<double> ires = MakeMatrix({{-1, -7, -1}});
  GroupSqDissimQZ3(4, D, false, 2, igroups, icontrasts, &Qb, &Qt, 1, ires, false);
  EXPECT_DOUBLE_EQ(Qb, 3.5);
  EXPECT_DOUBLE_EQ(ires[0][0], -1.0);
}

TEST(Manova, TwoCrossedFactors) {
  // Squared Euclidean distances of values on a line in a balanced 2 x 2
  // design with two objects per cell.
  const std::vector<double> x = {1, 2, 5, 6, 11, 13, 20, 21};
  int fa[] = {1, 1, 1, 1, 2, 2, 2, 2};
  int fb[] = {1, 1, 2, 2, 1, 1, 2, 2};
  int* labels[] = {fa, fb};
  Dim2<double> D = LineSquared(x);
  Dim2<double> Q(2, 2);
  double cells = 0, within = 0, total = 0;
  bool one = true, missing = true;
  int contrast[] = {1, -1};
  int* factorContrasts[] = {contrast};
  int** coefficients[] = {factorContrasts, factorContrasts};
  int nContrasts[] = {1, 0};
  Dim2<double> cres(2, 1);
  Manova(8, D, 2, labels, nullptr, &cells, Q, &within, &total, nContrasts, coefficients, cres,
         true, &one, &missing);
  // Classical two-way ANOVA sums of squares.
  const double grand = 79.0 / 8.0;
  double T = 0;
  for (double v : x) T += (v - grand) * (v - grand);
  const double a1 = 14.0 / 4, a2 = 65.0 / 4, b1 = 27.0 / 4, b2 = 52.0 / 4;
  const double SSa = 4 * ((a1 - grand) * (a1 - grand) + (a2 - grand) * (a2 - grand));
  const double SSb = 4 * ((b1 - grand) * (b1 - grand) + (b2 - grand) * (b2 - grand));
  const double cm[] = {1.5, 5.5, 12.0, 20.5};
  double SScells = 0;
  for (double m : cm) SScells += 2 * (m - grand) * (m - grand);
  EXPECT_NEAR(total, T, 1e-10);
  EXPECT_NEAR(Q[0][0], SSa, 1e-10);
  EXPECT_NEAR(Q[1][1], SSb, 1e-10);
  EXPECT_NEAR(cells, SScells, 1e-10);
  EXPECT_NEAR(within, T - SScells, 1e-10);
  EXPECT_NEAR(Q[0][1], SScells - SSa - SSb, 1e-10);
  EXPECT_NEAR(cres[0][0], SSa, 1e-10);  // two levels: the contrast is the factor
  EXPECT_FALSE(one);
  EXPECT_FALSE(missing);
}

TEST(Manova, CrossProductsOneObjectPerCellAndMissingCells) {
  // Cross products of coordinates on a line: x_i x_j.
  const std::vector<double> x = {1, 3, 4, 8};
  Dim2<double> S(4, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) S[i][j] = x[i] * x[j];
  }
  int fa[] = {1, 1, 2, 2}, fb[] = {1, 2, 1, 2};
  int* labels[] = {fa, fb};
  Dim2<double> Q(2, 2);
  double cells = 0, within = 0, total = 0;
  bool one = false, missing = true;
  Manova(4, S, 2, labels, nullptr, &cells, Q, &within, &total, nullptr, nullptr, nullptr, false,
         &one, &missing);
  const double mean = 4.0;
  EXPECT_NEAR(total, 9 + 1 + 0 + 16, 1e-10);
  EXPECT_NEAR(within, 0.0, 1e-10);
  EXPECT_TRUE(one);
  EXPECT_FALSE(missing);
  EXPECT_EQ(Q[0][0], 0.0);
  EXPECT_EQ(Q[0][1], 0.0);
  EXPECT_NEAR(Q[1][1], 2 * ((2.5 - mean) * (2.5 - mean) + (5.5 - mean) * (5.5 - mean)), 1e-10);

  // Three cells of the four, one with two objects.
  int ga[] = {1, 1, 2, 2}, gb[] = {1, 1, 1, 2};
  int* labels2[] = {ga, gb};
  Manova(4, S, 2, labels2, nullptr, &cells, Q, &within, &total, nullptr, nullptr, nullptr, false,
         &one, &missing);
  EXPECT_FALSE(one);
  EXPECT_TRUE(missing);
  EXPECT_NEAR(within, 2.0, 1e-10);
}

TEST(Manova, NegativeInteractionBecomesTheLargestDouble) {
  // Unbalanced: the crossed partition explains less than the two factors.
  const std::vector<double> x = {0, 0, 0, 10, 10, 1};
  int fa[] = {1, 1, 1, 2, 2, 2}, fb[] = {1, 1, 2, 2, 2, 1};
  int* labels[] = {fa, fb};
  Dim2<double> D = LineSquared(x);
  Dim2<double> Q(2, 2);
  double cells = 0, within = 0, total = 0;
  bool one = false, missing = false;
  Manova(6, D, 2, labels, nullptr, &cells, Q, &within, &total, nullptr, nullptr, nullptr, true,
         &one, &missing);
  const double raw = cells - Q[0][0] - Q[1][1];
  if (raw < 0) {
    EXPECT_EQ(Q[0][1], std::numeric_limits<double>::max());
  } else {
    EXPECT_NEAR(Q[0][1], raw, 1e-12);
  }
  EXPECT_LT(raw, 0.0);
}

TEST(GroupStatistics, MeansAndNearestNeighbours) {
  // Objects not ordered by group: 1 and 3 in group 1, 2 and 4 in group 2.
  Dim2<double> D = MakeMatrix({{0, 1, 2, 3}, {0, 0, 4, 5}, {0, 0, 0, 6}, {0, 0, 0, 0}});
  int labels[] = {1, 2, 1, 2};
  int all[] = {1, 1, 1, 1};
  // Between pairs: (1,2)=1, (1,4)=3, (2,3)=4, (3,4)=6.
  EXPECT_DOUBLE_EQ(AverageDissim(4, D, labels, all), 14.0 / 4.0);
  Dim2<double> C(2, 2);
  CentroidDist(4, D, labels, 2, C);
  EXPECT_DOUBLE_EQ(C[0][1], 14.0 / 4.0);
  CentroidDist(4, D, labels, 2, C);  // accumulates
  EXPECT_DOUBLE_EQ(C[0][1], 14.0 / 2.0);
  EXPECT_DOUBLE_EQ(AverageResemblance(4, D), 21.0 / 6.0);
  // Group 1 to 2: object 1 -> min(1, 3) = 1, object 3 -> min(4, 6) = 4;
  // group 2 to 1: object 2 -> min(1, 4) = 1, object 4 -> min(3, 6) = 3.
  EXPECT_DOUBLE_EQ(NearNeighDist(4, D, labels, all), 9.0 / 4.0);
  int some[] = {1, 1, 1, 0};
  EXPECT_DOUBLE_EQ(NearNeighDist(4, D, labels, some), (1 + 4 + 1) / 3.0);
  EXPECT_DOUBLE_EQ(AverageDissim(4, D, labels, some), 5.0 / 2.0);
}

TEST(LevelResiduals, OneTwoAndThreeFactors) {
  // Balanced 2 x 2 x 2 design with an additive response: every residual is 0.
  const int n = 8;
  Dim2<int> lev(3, n);
  Dim2<double> data(n, 1), res(n, 1);
  const double effects[3][2] = {{0, 4}, {1, -1}, {10, 30}};
  for (int i = 0; i < n; ++i) {
    double y = 5;
    for (int a = 0; a < 3; ++a) {
      const int l = (i >> a) & 1;
      lev[a][i] = 7 + l;  // level labels 7 and 8
      y += effects[a][l];
    }
    data[i][0] = y;
  }
  int nLevels[] = {2, 2, 2};
  int l7[] = {7, 8};
  int* levelLabels[] = {l7, l7, l7};
  int used[] = {1, 2, 3};
  Residuals(n, 1, 3, lev, nLevels, levelLabels, data, res, 3, used);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(res[i][0], 0.0, 1e-12) << i;
  // Two factors: the third factor's effect remains, centred.
  Residuals(n, 1, 3, lev, nLevels, levelLabels, data, res, 2, used);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(res[i][0], ((i >> 2) & 1) ? 10.0 : -10.0, 1e-12);
  // One factor (the third): x minus its level mean.
  int third[] = {3};
  Residuals(n, 1, 3, lev, nLevels, levelLabels, data, res, 1, third);
  double s = 0;
  for (int i = 0; i < n; ++i) s += res[i][0];
  EXPECT_NEAR(s, 0.0, 1e-12);
  EXPECT_NEAR(res[0][0], (0 + 1) - (2 + 0) , 1e-12);
}

TEST(TestStatistics, PseudoFAndLikelihoodRatio) {
  // One variable, groups {1, 2, 3} and {7, 8, 9}: T = 58.5... computed by hand:
  // mean 5, T = 16+9+4+4+9+16 = 58, B = 6 * 9 = 54, W = 4.
  Dim2<double> data = MakeMatrix({{1, 2}, {2, 2}, {3, 2}, {7, 1}, {8, 3}, {9, 2}});
  int labels[] = {1, 1, 1, 2, 2, 2};
  // Second variable: means 2 and 2, B = 0, W = T = 2.
  EXPECT_NEAR(F_SUM(6, 2, labels, data), (54.0 / 1) / (4.0 / 4) + 0.0, 1e-12);
  EXPECT_NEAR(LR_IND(6, 2, labels, data), 6 * std::log(58.0 / 4.0) + 6 * std::log(1.0), 1e-12);
  // Labels past a missing label take no part: group 3 follows an empty 2.
  int gap[] = {1, 1, 1, 3, 3, 3};
  EXPECT_DOUBLE_EQ(F_SUM(6, 1, gap, data), 0.0);
}

TEST(TestStatistics, MrppAndItsSquaredForms) {
  Dim2<double> D = TwoPairs();
  int labels[] = {1, 1, 2, 2};
  // Within means 1 and 1, weights 2/4.
  EXPECT_DOUBLE_EQ(MRPP(4, 2, labels, D, false, false), 1.0);
  // Squared wanted: d^2 = 1, weights (2 - 1) / (4 - 2).
  EXPECT_DOUBLE_EQ(MRPP(4, 2, labels, D, false, true), 1.0);
  Dim2<double> D4 = MakeMatrix({{0, 4, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 9}, {0, 0, 0, 0}});
  // Input squared, plain wanted: sqrt(4) = 2, sqrt(9) = 3 -> (2 + 3) / 2.
  EXPECT_DOUBLE_EQ(MRPP(4, 2, labels, D4, true, false), 2.5);
  // Input squared, squared wanted: (4 + 9) / 2.
  EXPECT_DOUBLE_EQ(MRPP(4, 2, labels, D4, true, true), 6.5);
}

TEST(TestStatistics, AnosimFromRanksAndFromDissimilarities) {
  // Within pairs ranked 1 and 2, between pairs ranked 3 to 6.
  Dim2<double> R = MakeMatrix({{0, 1, 3, 4}, {0, 0, 5, 6}, {0, 0, 0, 2}, {0, 0, 0, 0}});
  int labels[] = {1, 1, 2, 2};
  EXPECT_DOUBLE_EQ(ANOSIM(4, 0, labels, R, true), 1.0);
  Dim2<double> D = MakeMatrix({{0, 0.1, 0.5, 0.6}, {0, 0, 0.7, 0.9}, {0, 0, 0, 0.2}, {0, 0, 0, 0}});
  EXPECT_DOUBLE_EQ(ANOSIM(4, 0, labels, D, false), 1.0);
  // Reversed: groups that are farther inside than between give R = -1.
  int mixed[] = {1, 2, 2, 1};
  // Within pairs (1,4)=0.6 rank 4 and (2,3)=0.7 rank 5: rW = 4.5; between
  // ranks 1, 2, 3, 6: rB = 3; R = -1.5 / 3.
  EXPECT_DOUBLE_EQ(ANOSIM(4, 0, mixed, D, false), -0.5);
}

}  // namespace
