#include <gtest/gtest.h>

#include <cmath>

#include "app/simulation/study_state.h"

namespace {

// A P-value counts as a rejection when it is at most alpha, or within one unit
// in the last place of it.
TEST(SimulationTallies, RejectionRule) {
  struct Case {
    double p, alpha;
    bool rejected;
  } cases[] = {
      {0.01, 0.05, true},
      {0.05, 0.05, true},
      {std::nextafter(0.05, 1.0), 0.05, true},
      {0.06, 0.05, false},
      {1.0, 0.05, false},
      {0.0, 0.0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRejection(c.p, c.alpha), c.rejected) << c.p << " " << c.alpha;
}

// The tallied statistics in the order TE, XE, XE.T, RE, XE.TR, VE, TY, XY,
// XY.T, XY.TR, RY, VY, as order-A positions of the test record.
TEST(SimulationTallies, TalliedStatisticsInOrderA) {
  const char* names[12] = {"TE", "XE", "XE.T", "RE", "XE.TR", "VE", "TY", "XY", "XY.T", "XY.TR", "RY", "VY"};
  for (int k = 0; k < 12; ++k) {
    const ReportedStatistic* s = StatisticAtOrderA(kTalliedOrderA[k]);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, names[k]);
  }
}

// Every tallied statistic counts its own rejections, the last one (VY)
// included: statistic k of the 12 rejects in the first k + 1 of 12 data
// sets, so its tally is k + 1; the order-A positions beyond them (the
// phylogenetic statistics) never count.
TEST(SimulationTallies, EachStatisticCountsItsOwnRejections) {
  const char* names[12] = {"TE", "XE", "XE.T", "RE", "XE.TR", "VE", "TY", "XY", "XY.T", "XY.TR", "RY", "VY"};
  double tally[12] = {};
  for (int set = 0; set < 12; ++set) {
    double p[23];
    for (double& v : p) v = 0.001;
    for (int k = 0; k < 12; ++k) p[kTalliedOrderA[k]] = set <= k ? 0.01 : 0.5;
    TallyRejections(p, 0.05, tally);
  }
  for (int k = 0; k < 12; ++k) EXPECT_EQ(tally[k], k + 1) << names[k];
}

}  // namespace
