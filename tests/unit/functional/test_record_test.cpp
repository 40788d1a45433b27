/*
 * Checks the table of reported statistics, the copying of working results into two output orders,
 * and what a work record allocates for given options. The table is held against name lists typed
 * out here, so a wrong position or slot shows up as a mismatch of names. The copy test marks every
 * working slot with its own number, and the last test builds records from two option sets and
 * looks at shapes and null arrays. The tests share only the constant lists and can run in any
 * sequence.
 */
#include "lib/functional/test_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The two orders written out by name, independently of the table.
const std::vector<std::string> kOrderA = {"XE",   "TE",    "XE.T", "RE",   "XE.TR", "VE",
                                          "TY",   "XY",    "XY.T", "XY.TR", "RY",   "VY",
                                          "BF",   "FE",    "PE",   "PT",   "PX",    "PX.T",
                                          "TE.P", "XE.P",  "XE.TP", "PE.T", "PE.X"};
// Holds the same 23 names as order A, with the six Y statistics moved from positions 6-11 to
// 17-22; BF therefore goes from 12 to 6.
const std::vector<std::string> kOrderB = {"TE",   "XE",   "XE.T", "RE",    "VE",   "XE.TR",
                                          "BF",   "FE",   "PE",   "PT",    "PX",   "PX.T",
                                          "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X", "TY",
                                          "XY",   "XY.T", "XY.TR", "RY",   "VY"};
// The 32 working slots by name.
const std::vector<std::string> kSlots = {
    "TE",   "XE",   "XT",    "XE.T", "RE",   "XR",   "TR",    "XE.R", "TE.R", "XT.R", "XE.TR",
    "VE",   "TY",   "XY",    "XY.T", "XY.R", "TY.R", "XY.TR", "RY",   "VY",   "BF",   "FE",
    "PE",   "PT",   "PX",    "PX.T", "TE.P", "XE.P", "XE.TP", "PE.T", "PE.X", "XT.P"};

TEST(StatisticTable, EveryStatisticLandsAtItsTwoPositionsAndSlot) {
  // Must stop the test on a mismatch, because kSlots[w] further down is indexed without a bounds
  // check.
  ASSERT_EQ(kSlots.size(), static_cast<size_t>(kNumWorkStatistics));
  for (const ReportedStatistic& s : kReportedStatistics) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(kOrderA.at(s.orderA), s.name);
    EXPECT_EQ(kOrderB.at(s.orderB), s.name);
    EXPECT_EQ(kSlots.at(s.slot), s.name);
    // Compares addresses, so a lookup has to return the table's own entry. Two entries with the
    // same position would also fail here, as only one of them could be found.
    EXPECT_EQ(StatisticAtOrderA(s.orderA), &s);
    EXPECT_EQ(StatisticAtOrderB(s.orderB), &s);
    EXPECT_EQ(ReportedStatisticOfSlot(s.slot), &s);
  }
  // Valid positions are 0 to 22; the two calls try one step past each end.
  EXPECT_EQ(StatisticAtOrderA(23), nullptr);
  EXPECT_EQ(StatisticAtOrderB(-1), nullptr);
  // These nine slots are working values that are not reported: 32 slots less 23 statistics.
  for (WorkStatistic w : {kStatXT, kStatXR, kStatTR, kStatXE_R, kStatTE_R, kStatXT_R, kStatXY_R,
                          kStatTY_R, kStatXT_P})
    EXPECT_EQ(ReportedStatisticOfSlot(w), nullptr) << kSlots[w];
}

TEST(StatisticTable, KindsFollowTheNames) {
  int partial = 0, phyl = 0;
  for (const ReportedStatistic& s : kReportedStatistics) {
    std::string name = s.name;
    SCOPED_TRACE(name);
    bool hasGiven = name.find('.') != std::string::npos;
    EXPECT_EQ(s.partial, hasGiven);
    EXPECT_EQ(AsymmetryTailCode(s), hasGiven ? 0 : 1);
    // BF and FE need the phylogeny although their names have no P. The whole name is searched, so
    // TE.P counts through the letter after the dot.
    bool phylogenetic = name.find('P') != std::string::npos || name == "BF" || name == "FE";
    EXPECT_EQ(s.needsPhylogeny, phylogenetic);
    std::string between = name.substr(0, 2);
    EXPECT_EQ(s.usesEnvironment, between.find('E') != std::string::npos);
    EXPECT_TRUE(StatisticIsComputed(s, true));
    EXPECT_EQ(StatisticIsComputed(s, false), !phylogenetic);
    partial += s.partial;
    phyl += s.needsPhylogeny;
  }
  EXPECT_EQ(partial, 10);
  EXPECT_EQ(phyl, 11);
}

TEST(StatisticTable, CopiesIntoBothOrders) {
  double stats[kNumWorkStatistics];
  // Each value names its source slot, so a copied number tells where it came from.
  for (int k = 0; k < kNumWorkStatistics; ++k) stats[k] = 100 + k;
  double a[kNumReportedStatistics], b[kNumReportedStatistics];
  StatisticsToOrderA(stats, a);
  StatisticsToOrderB(stats, b);
  // TE is first in order B and second in order A; XE the reverse; VE and
  // XE.TR swap between positions 5 and 6; the Y statistics close order B.
  EXPECT_EQ(a[0], 100 + kStatXE);
  EXPECT_EQ(a[1], 100 + kStatTE);
  EXPECT_EQ(b[0], 100 + kStatTE);
  EXPECT_EQ(b[1], 100 + kStatXE);
  EXPECT_EQ(a[4], 100 + kStatXE_TR);
  EXPECT_EQ(a[5], 100 + kStatVE);
  EXPECT_EQ(b[4], 100 + kStatVE);
  EXPECT_EQ(b[5], 100 + kStatXE_TR);
  EXPECT_EQ(a[6], 100 + kStatTY);
  EXPECT_EQ(b[17], 100 + kStatTY);
  EXPECT_EQ(a[22], 100 + kStatPE_X);
  EXPECT_EQ(b[22], 100 + kStatVY);
  // The set reaches 23 values only if no slot was copied twice.
  std::set<double> seen(a, a + kNumReportedStatistics);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kNumReportedStatistics));
}

TEST(WorkRecord, AllocatesWhatTheOptionsNeed) {
  PermTest_FunctionalPhyl_Correl_Input in;
  in.nch = 3;
  in.nOTUs = 5;
  in.nPFT = 2;
  in.nTaxa = 4;
  in.nEnv = 2;
  in.nCommunities = 6;
  in.opt_ro = 2;
  {
    FunctionalPhyl_Stats_Lib_Input w(in);
    EXPECT_EQ(w.T.rows(), 6);
    EXPECT_EQ(w.T.cols(), 5);
    EXPECT_EQ(w.nRaoColumns, 1);
    EXPECT_NE(w.DX.get(), nullptr);
    EXPECT_EQ(w.DT.get(), nullptr);
    EXPECT_EQ(w.P.get(), nullptr);
    for (double v : w.stat) EXPECT_EQ(v, 0);
  }
  in.opt_ro = 5;
  in.includePhylogeny = true;
  FunctionalPhyl_Stats_Lib_Input w(in);
  EXPECT_EQ(w.nRaoColumns, 2);
  EXPECT_EQ(w.DP.rows(), 6);
  EXPECT_EQ(w.DRf.rows(), 6);
  EXPECT_EQ(w.groupCodes.rows(), 2);
  EXPECT_EQ(w.groupCodes.cols(), 6);
  EXPECT_EQ(RegressionResponseCount(in), 5);
  ScratchResultArrays scratch(in);
  EXPECT_NE(scratch.targets().anovaFTtrait, nullptr);
  EXPECT_NE(scratch.targets().anovaFRf, nullptr);
  EXPECT_EQ(scratch.targets().regrR2, nullptr);
}

}  // namespace
