/*
 * Checks that an option's code leads to its own text in the label tables. Some tables start at
 * code 0 and are indexed by the code itself; others start at code 1 and are read at code minus
 * one, so an entry added or dropped shifts the texts after it. The first test samples entries, the
 * second walks three numbered tables, and the third spells out criteria 20 to 24.
 */
#include "app/functional/label_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LabelTables, CodesIndexTheirTexts) {
  EXPECT_STREQ(YesNotInfo[0], "not");
  EXPECT_STREQ(YesNotInfo[1], "yes");
  EXPECT_STREQ(poolCSToptInfo[2 - 1], "2 (polythetic)");
  EXPECT_STREQ(reseCSToptInfo[1 - 1], "1 (Gower index)");
  EXPECT_STREQ(clusMethInfo[0], "0 (none)");
  EXPECT_STREQ(clusMethInfo[5], "5 (average linkage WPGMA)");
  EXPECT_STREQ(fuzzyInfo[3], "fuzzy (fuzzy belonging of OTUs to types)");
  EXPECT_STREQ(opt_roInfo[3 - 1], "RV coefficient (Escoufier 1973)");
  EXPECT_STREQ(rankingAlgorithmInfo[2 - 1], "2 (all trait combinations)");
  EXPECT_STREQ(rese_optInfo[10 - 1], "10 (chord distance)");
}

TEST(LabelTables, NumberedTablesStartWithTheirCode) {
  // The search is held to position 0, so this is a prefix test; the " (" keeps code 1 from
  // matching "10 (".
  for (std::size_t i = 0; i < kRese_optInfoSize; ++i)
    EXPECT_EQ(std::string(rese_optInfo[i]).rfind(std::to_string(i + 1) + " (", 0), 0u) << i;
  for (std::size_t i = 0; i < kOpt_structInfoSize; ++i)
    EXPECT_EQ(std::string(opt_structInfo[i]).rfind(std::to_string(i + 1) + " (", 0), 0u) << i;
  // Codes start at 0 here, so no 1 is added.
  for (std::size_t i = 0; i < kClusMethInfoSize; ++i)
    EXPECT_EQ(std::string(clusMethInfo[i]).rfind(std::to_string(i) + " (", 0), 0u) << i;
}

TEST(LabelTables, RankingCriteria21To24NameTheirStatistics) {
  EXPECT_STREQ(opt_structInfo[20 - 1], "20 (trait divergence: r(XZ.T))");
  EXPECT_STREQ(opt_structInfo[21 - 1],
               "21 (congruence of fuzzy-weighted composition and composition predicted by "
               "DeCaceres (2008) smoothing: r(XY))");
  EXPECT_STREQ(opt_structInfo[22 - 1], "22 (trait convergence: r(TY))");
  EXPECT_STREQ(opt_structInfo[23 - 1], "23 (trait divergence: r(XY.T))");
  EXPECT_STREQ(opt_structInfo[24 - 1],
               "24 (correlation between 'dark diversity' (for each community, sum of absolute "
               "differences between matrices X and W) and E: r(SE))");
}

}  // namespace
