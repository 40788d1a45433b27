/*
 * Compares the niche statistics computed from six fixed correlations with values from a separate
 * partial-correlation formula, then checks which statistic each criterion code ranks by. The
 * second-order partial is checked against first-order results that the same test has already
 * verified.
 */
#include "app/ranking/niche_conservatism.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Holds z constant; xz and yz must lie strictly between -1 and 1, or a square root in the divisor
// becomes zero or undefined.
double Partial(double xy, double xz, double yz) {
  return (xy - xz * yz) / (std::sqrt(1 - xz * xz) * std::sqrt(1 - yz * yz));
}

TEST(NicheStatistics, ProductsAndPartialsOfTheSixCorrelations) {
  const double rPT = 0.5, rPX = 0.6, rXT = 0.3, rXE = 0.4, rTE = -0.2, rPE = 0.1;
  double s[kNicheCount];
  NicheStatistics(rPT, rPX, rXT, rXE, rTE, rPE, s);
  EXPECT_DOUBLE_EQ(s[kNichePT], 0.5);
  EXPECT_DOUBLE_EQ(s[kNichePX], 0.6);
  EXPECT_DOUBLE_EQ(s[kNicheXT], 0.3);
  EXPECT_DOUBLE_EQ(s[kNicheXE], 0.4);
  EXPECT_DOUBLE_EQ(s[kNicheTE], -0.2);
  EXPECT_DOUBLE_EQ(s[kNichePE], 0.1);
  // (0.6 - 0.5 * 0.3) / sqrt(0.75 * 0.91) = 0.45 / 0.826136 = 0.544705
  EXPECT_NEAR(s[kNichePX_T], 0.544705, 1e-6);
  EXPECT_NEAR(s[kNicheXE_T], Partial(0.4, 0.3, -0.2), 1e-15);
  EXPECT_NEAR(s[kNicheTE_P], Partial(-0.2, 0.5, 0.1), 1e-15);
  EXPECT_NEAR(s[kNichePE_T], Partial(0.1, 0.5, -0.2), 1e-15);
  EXPECT_NEAR(s[kNicheXE_P], Partial(0.4, 0.6, 0.1), 1e-15);
  // Takes T out of all three correlations first, then P out of the results.
  EXPECT_NEAR(s[kNicheXE_PT], Partial(s[kNicheXE_T], s[kNichePX_T], s[kNichePE_T]), 1e-15);
  EXPECT_DOUBLE_EQ(s[kNicheBeta], -0.1);  // beta niche = r(PT) r(TE)
  EXPECT_DOUBLE_EQ(s[kNicheAlphaBeta], 0.4 * 0.6);
  EXPECT_DOUBLE_EQ(s[kNicheAlpha], s[kNicheXE_T] * s[kNichePX_T]);
}

TEST(NicheRankedValue, ByCriterion) {
  double s[kNicheCount];
  // Distinct nonzero values make a wrong slot visible and keep the 0 expected for code 9 from
  // matching a statistic.
  for (int i = 0; i < kNicheCount; ++i) s[i] = i + 1;
  EXPECT_EQ(NicheRankedValue(11, s), s[kNichePX]);
  EXPECT_EQ(NicheRankedValue(12, s), s[kNichePX_T]);
  EXPECT_EQ(NicheRankedValue(13, s), s[kNichePT]);
  EXPECT_EQ(NicheRankedValue(14, s), s[kNicheBeta]);
  EXPECT_EQ(NicheRankedValue(15, s), s[kNicheAlphaBeta]);
  EXPECT_EQ(NicheRankedValue(9, s), 0);
}

}  // namespace
