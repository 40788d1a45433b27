/*
 * Checks which ranking criteria are offered and accepted for each kind of data, how a code maps to
 * its report file and statistic, and how the settings dialog reacts to codes it cannot use. The
 * first two groups call the lookup functions directly. The dialog test feeds scripted console
 * input until it runs out, then reads the screen, the error text and the stored setting.
 */
#include "app/ranking/ranking_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../console/console_fixture.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"

namespace {

// Listed and Accepted filter these codes in this order, so the expected vectors below must be
// ascending too.
const int kAll[] = {1, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24};

std::vector<int> Listed(const RankingDataKind& k) {
  std::vector<int> v;
  for (int c : kAll)
    if (CriterionListed(c, k)) v.push_back(c);
  return v;
}
std::vector<int> Accepted(const RankingDataKind& k) {
  std::vector<int> v;
  for (int c : kAll)
    if (!CriterionRefused(c, k)) v.push_back(c);
  return v;
}

TEST(RankingCriteria, ListedAndAcceptedByDataSet) {
  // The flags in kind stand for E, phylogeny and a nominal trait, in that order. A code may be
  // accepted without being listed, as 14, 15, 17 and 24 are in the case with everything.
  struct Case {
    RankingDataKind kind;
    std::vector<int> listed, accepted;
  } cases[] = {
      // No E, no phylogeny, no nominal trait: 17 correlates with E.
      {{false, false, false}, {21, 22, 23}, {21, 22, 23}},
      // No E, no phylogeny, a nominal trait.
      {{false, false, true}, {21}, {21, 22}},
      // A nominal trait, E and no phylogeny.
      {{true, false, true}, {1, 16, 21}, {1, 16, 21, 22}},
      // Everything.
      {{true, true, false},
       {1, 9, 10, 11, 12, 13, 16, 21, 22, 23},
       {1, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24}},
      // A phylogeny and a nominal trait, no E.
      {{false, true, true}, {11, 21}, {11, 12, 13, 21, 22}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Listed(c.kind), c.listed);
    EXPECT_EQ(Accepted(c.kind), c.accepted);
  }
  // A number that is no criterion is refused even when the data would allow everything.
  EXPECT_TRUE(CriterionRefused(2, {true, true, false}));
}

TEST(RankingCriteria, ReportNamesAndSearches) {
  struct Case {
    int code;
    const char* file;
    int statistic;
  } cases[] = {
      {1, "ChRank_TDAP_TCAP.txt", 10}, {9, "ChRank_TDAP.txt", 12},
      {10, "ChRank_TCAP.txt", 11},     {11, "ChRank_PSAP_X.txt", 4},
      {12, "ChRank_PSAP_X_T.txt", 6},  {13, "ChRank_PSAP_T.txt", 5},
      {14, "ChRank_BetaNicheConserv.txt", 0}, {15, "ChRank_AlphaBetaNicheConserv.txt", 0},
      {16, "ChRank_AlphaDivergence.txt", 1},  {17, "ChRank_BetaDivergence.txt", 2},
      {21, "ChRank_roXY.txt", 7},      {22, "ChRank_roTY.txt", 8},
      {23, "ChRank_roXY_T.txt", 9},    {24, "ChRank_DarkDiversity.txt", 3},
  };
  for (const Case& c : cases) {
    const RankingCriterion* r = FindRankingCriterion(c.code);
    ASSERT_NE(r, nullptr) << c.code;
    EXPECT_STREQ(r->fileName, c.file);
    EXPECT_EQ(r->statistic, c.statistic);
  }
  EXPECT_EQ(FindRankingCriterion(2), nullptr);
  EXPECT_EQ(std::strlen(FindRankingCriterion(15)->fileName), 32u);  // the longest name
}

class RankingDialogTest : public ConsoleTest {
 protected:
  void SetUp() override {
    // No E, no phylogeny and two traits of type 3 correspond to the first case of the criteria
    // table: 21 is on the menu and 1 is not.
    dataset.tcst = 3;
    dataset.ncsm = 2;
    dataset.nch = 2;
    dataset.nenv = 0;
    dataset.nSpp = 0;
    dataset.hasPhylogeny = false;
    dataset.hasTraitGroups = false;
    dataset.chtype = Dim1<int>(dataset.nch);
    dataset.chtype[0] = dataset.chtype[1] = 3;
    shell.optmain = 'K';
    shell.sessionName.assign(1, 's');  // (a one-character literal trips a false GCC 12 -Wrestrict)
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(RankingDialogTest, RefusedCodesRedrawTheMenuAndUnlistedOnesPass) {
  // 1, 11 and 17 are refused without E and phylogeny; 2 is not a code at
  // all; 22 is accepted.  The input then ends in the
  // functional-analysis dialog.
  Type("1\n11\n2\n17\n22\n");
  // The lambda ends with a fatal code because the input runs out, not because of the refused
  // codes.
  EXPECT_EQ(FatalCodeOf([] { SettingsChRank(); }), 2);
  const std::string screen = Screen();
  // One menu at the start and one after each of 1, 11 and 17 make 4; code 2 adds none.
  EXPECT_EQ(Count(screen, "CHARACTER RANKING SETTINGS"), 4);
  EXPECT_EQ(Count(screen, "   21  r(XY)\n"), 4);
  EXPECT_EQ(Count(screen, "   1 r(XE)"), 0);
  // The accepted code is stored before the later dialog fails, so it can still be read here.
  EXPECT_EQ(analysis.opt_struct, 22);
  EXPECT_NE(Errors().find("Incorrect input"), std::string::npos);
}

}  // namespace
