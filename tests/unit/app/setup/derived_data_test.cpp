/*
 * Checks how PickSomeFormda derives a new formatted data file from an existing one, and the table
 * routines for block means, paired changes and moving windows. The routines are called directly on
 * small matrices. The dialog tests go through Derive, which writes a source file, types the
 * answers, runs the dialog and loads the result, so dataset then describes the new file. Answers
 * follow the order of the questions: traits, OTUs, communities, environmental variables if there
 * are any, and last whether to trim absent OTUs.
 */
#include "app/setup/derived_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup/data_for_session.h"
#include "app/state/shell_state.h"
#include "derived_formda_text.h"
#include "lib/core/dim.h"
#include "setup_fixture.h"

using derived_test::FormdaSpec;
using derived_test::FormdaText;
using derived_test::Rows;

namespace {

constexpr double kMissingValue = -999.0;

// Takes the width from the first row, so there must be at least one row and none may be longer
// than the first.
Dim2<double> Matrix(const Rows& rows) {
  Dim2<double> m(static_cast<DimExtent>(rows.size()), static_cast<DimExtent>(rows[0].size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) m[i][j] = rows[i][j];
  return m;
}

// Copies the upper left part of a table so that it can be compared as a whole. The sizes are
// needed because an output table may be larger than the part that was filled.
Rows Values(double** m, int rows, int cols) {
  Rows r(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) r[i].assign(m[i], m[i] + cols);
  return r;
}

// --- the table routines ----------------------------------------------------------------

TEST(CommunityTables, BlockMeansLeaveMissingCellsOutAndMarkEmptyBlocks) {
  // Rows: groups 1 1 2; columns: groups 2 1 2 (group 3 of the columns is empty).
  auto A = Matrix({{1, 2, 3}, {5, kMissingValue, 7}, {10, 20, 30}});
  int rowGroup[] = {1, 1, 2};
  int colGroup[] = {2, 1, 2};
  Dim2<double> out(2, 3);
  ConcentrateGroups(3, 3, A, out, 2, rowGroup, 3, colGroup, 2);
  // Row group 1 with column group 1 holds 2 and a missing cell, mean 2; with column group 2 it
  // holds 1, 3, 5 and 7, mean 4. Column group 3 has no cells, so its means are missing, not zero.
  EXPECT_EQ(Values(out, 2, 3), (Rows{{2, 4, kMissingValue}, {20, 20, kMissingValue}}));
}

TEST(CommunityTables, ModeOneKeepsTheGrandTotal) {
  // Column groups of 1 and 3 columns: means 1 and 3 (sum 4); total 10 -> x 2.5.
  auto A = Matrix({{1, 2, 3, 4}});
  int rowGroup[] = {1};
  int colGroup[] = {1, 2, 2, 2};
  Dim2<double> out(1, 2);
  ConcentrateGroups(1, 4, A, out, 1, rowGroup, 2, colGroup, 1);
  EXPECT_DOUBLE_EQ(out[0][0], 2.5);
  EXPECT_DOUBLE_EQ(out[0][1], 7.5);
}

TEST(CommunityTables, ChangeIsSecondMinusFirstOfEachPair) {
  auto A = Matrix({{1, 4, 2, 9}, {kMissingValue, 1, 1, 1}});
  int pairOf[] = {1, 2, 1, 2};
  Dim2<double> out(2, 2);
  ReleveChange(4, A, out, 2, 2, pairOf);
  // Columns 1 and 3 form pair 1 and columns 2 and 4 pair 2: 2 - 1 = 1 and 9 - 4 = 5. In the second
  // row a missing first value makes the change missing.
  EXPECT_EQ(Values(out, 2, 2), (Rows{{1, 5}, {kMissingValue, 0}}));
}

TEST(CommunityTables, MovingWindowsOverRowsAndColumns) {
  auto A = Matrix({{1, 3, 5}, {kMissingValue, 4, 8}});
  int count = 0;
  Dim2<double> byColumns(2, 3);
  SplitMovingWinPool(2, 3, A, byColumns, 2, &count, false);
  EXPECT_EQ(count, 2);
  // Three columns give 3 - 2 + 1 = 2 windows. In the second row the first window holds a missing
  // cell and 4, so its mean is 4, not half of it.
  EXPECT_EQ(Values(byColumns, 2, 2), (Rows{{2, 4}, {4, 6}}));
  Dim2<double> byRows(2, 3);
  SplitMovingWinPool(2, 3, A, byRows, 2, &count, true);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Values(byRows, 1, 3), (Rows{{1, 3.5, 6.5}}));
  // A window of 4 does not fit in three columns: the count is 0, and no output may be read.
  SplitMovingWinPool(2, 3, A, byRows, 4, &count, false);
  EXPECT_EQ(count, 0);
}

// --- the dialog ----------------------------------------------------------------------------

// Six communities a..f, three OTUs (the second absent everywhere), a binary and
// a quantitative variable, two species and a phylogeny.
FormdaSpec SixCommunities() {
  FormdaSpec s;
  s.traitLabels = {"t1", "t2"};
  s.traitTypes = {3, 1};
  s.B = {{1, 0}, {2, 1}, {3, 1}};
  s.communityLabels = {"a", "b", "c", "d", "e", "f"};
  s.W = {{1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}, {2, 0, 4, 0, 8, 0}};
  s.envKind = 5;
  s.envTypes = {1, 3};
  s.envLabels = {"bin", "q"};
  s.E = {{0, 1, 0, 1, 1, 1}, {10, 20, 30, 40, 50, 60}};
  s.species = {"Alpha one", "Beta two"};
  s.speciesCommunities = {"111111", "101010"};
  s.otuSpecies = {"10", "10", "01"};
  s.phylogeny = {{1, 0.5, 0.2}, {0.5, 1, 0.3}, {0.2, 0.3, 1}};
  return s;
}

class DerivedDataTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // TearDown restores these by position, so the order here and there must stay the same.
    saved_ = {shell.sessionName, shell.sessionShortName, shell.whichTrack, shell.tempSession};
    shell.sessionName = shell.sessionShortName = "new";
    shell.whichTrack = "newTrk.txt";
    shell.tempSession = "src";
  }
  void TearDown() override {
    shell.sessionName = saved_[0];
    shell.sessionShortName = saved_[1];
    shell.whichTrack = saved_[2];
    shell.tempSession = saved_[3];
    SetupTest::TearDown();
  }
  // Derives from the source with the answers; loads the written file.
  void Derive(const FormdaSpec& source, const std::string& answers) {
    WriteText("srcFormda.txt", FormdaText(source));
    dataset.whichFormda = "srcFormda.txt";
    Type(answers);
    ASSERT_EQ(PickSomeFormda(), 1);
    EXPECT_EQ(dataset.whichFormda, "newFormda.txt");
    screen_ = Screen();
    errors_ = Errors();
    LoadWritten();
  }
  // Turns the character pointers into strings, so that comparisons look at the text and not at
  // addresses.
  static std::vector<std::string> Labels(char** rows, int n) {
    return std::vector<std::string>(rows, rows + n);
  }
  std::string screen_, errors_;

 private:
  std::vector<std::string> saved_;
};

TEST_F(DerivedDataTest, KeepingEverythingWritesTheSameRecords) {
  const FormdaSpec source = SixCommunities();
  Derive(source, "1\n1\n1\n1\nn\n");
  std::string expected = FormdaText(source);
  // The derived file carries the name of its source, plus a space, as its first line.
  expected.replace(0, expected.find('\n'), "srcFormda.txt ");
  expected.replace(expected.find("env.txt \n"), 9, "env.txt  \n");
  expected.replace(expected.find("spp.txt \n"), 9, "spp.txt  \n");
  // Trait groups: the source has none.
  std::string written = ReadText("newFormda.txt");
  ASSERT_GT(written.size(), 25u);
  // Cuts off the last line: the search starts before the final newline and finds the one that ends
  // the line above. The size check before it keeps size() - 2 from wrapping on an empty file.
  written.resize(written.rfind('\n', written.size() - 2) + 1);
  expected.resize(expected.rfind('\n', expected.size() - 2) + 1);
  EXPECT_EQ(written, expected);
}

TEST_F(DerivedDataTest, SelectedOtusFollowTheirOrderInEveryTable) {
  // The answer "3 1" asks for the third OTU before the first. Trait values, abundances, species
  // links and both directions of the phylogeny must all be rearranged alike, or the tables would
  // describe different OTUs.
  Derive(SixCommunities(), "1\n2\n2\nk\n3 1\ny\n1\n1\nn\n");
  ASSERT_EQ(dataset.tcst, 2);
  EXPECT_EQ(Values(dataset.csm_Float, 2, 2), (Rows{{3, 1}, {1, 0}}));
  EXPECT_EQ(Values(dataset.cadat, 2, 6), (Rows{{2, 0, 4, 0, 8, 0}, {1, 2, 3, 4, 5, 6}}));
  EXPECT_STREQ(dataset.cstSppMap[0], "01");
  EXPECT_STREQ(dataset.cstSppMap[1], "10");
  EXPECT_EQ(Values(dataset.phylogenyRese, 2, 2), (Rows{{1, 0.2}, {0.2, 1}}));
}

TEST_F(DerivedDataTest, TraitsAndVariablesAreChosenByLabel) {
  // A wrong trait label asks the labels again; the variable q alone is of one
  // kind only.
  Derive(SixCommunities(), "2\n1\nk\nzz\ny\nk\nt2\ny\n1\n1\n2\n1\nk\nq\ny\nn\n");
  EXPECT_NE(screen_.find("\nError!! Enter again. \n"), std::string::npos);
  ASSERT_EQ(dataset.nch, 1);
  EXPECT_STREQ(dataset.chLabel[0], "t2");
  EXPECT_EQ(dataset.chtype[0], 1);
  ASSERT_EQ(dataset.nenv, 1);
  EXPECT_STREQ(dataset.envLabel[0], "q");
  EXPECT_EQ(dataset.optEnvVarType, 1);
  // The environment table is indexed by community first: the sixth community has 60 for q, now the
  // sole variable.
  EXPECT_EQ(dataset.env[5][0], 60);
}

TEST_F(DerivedDataTest, TrimmingDropsOtusAbsentFromEveryCommunity) {
  Derive(SixCommunities(), "1\n1\n1\n1\ny\n");
  EXPECT_EQ(dataset.tcst, 2);
  EXPECT_EQ(Values(dataset.cadat, 2, 6), (Rows{{1, 2, 3, 4, 5, 6}, {2, 0, 4, 0, 8, 0}}));
}

TEST_F(DerivedDataTest, ChangeBetweenPairedCommunitiesInBothOrders) {
  struct Case {
    const char* order;
    Rows W;
    Rows E;
  };
  // Order 2: pairs (a, b), (c, d), (e, f); order 1: (a, d), (b, e), (c, f).
  for (const Case& c : {Case{"2", {{1, 1, 1}, {0, 0, 0}, {-2, -4, -8}}, {{1, 10}, {1, 10}, {0, 10}}},
                        Case{"1", {{3, 3, 3}, {0, 0, 0}, {-2, 8, -4}}, {{1, 30}, {0, 30}, {1, 30}}}}) {
    Derive(SixCommunities(), std::string("1\n1\n4\n1\n") + c.order + "\n1\nn\n");
    ASSERT_EQ(dataset.ncsm, 3);
    // Worked for the first OTU: order 2 gives b - a = 2 - 1 = 1, order 1 gives d - a = 4 - 1 = 3.
    // The third OTU can go below zero, as in 0 - 2 = -2.
    EXPECT_EQ(Values(dataset.cadat, 3, 3), c.W) << "order " << c.order;
    EXPECT_EQ(Values(dataset.env, 3, 2), c.E) << "order " << c.order;
    EXPECT_EQ(Labels(dataset.reLabel, 3), (std::vector<std::string>{"1", "2", "3"}));
    // A pair has a species if either of its communities has it. The second species is in a, c and
    // e, and in both orders each pair contains one of these.
    EXPECT_STREQ(dataset.sppRelMap[1], "111");
  }
}

TEST_F(DerivedDataTest, ChangeOfANominalVariableBecomesBinary) {
  FormdaSpec s = SixCommunities();
  s.envTypes = {2, 3};
  s.E[0] = {1, 3, 2, 2, 5, 1};
  Derive(s, "1\n1\n4\n2\nx1 x2 x3\ny\n2\n1\nn\n");
  EXPECT_NE(screen_.find("\b\nWarning! Change in environmental variables that are qualitative\n"),
            std::string::npos);
  EXPECT_EQ(dataset.envVarType[0], 1);
  // The states of the pairs are 1 and 3, 2 and 2, 5 and 1. The result tells whether they differ,
  // giving 1, 0 and 1, and not by how much.
  EXPECT_EQ(dataset.env[0][0], 1);
  EXPECT_EQ(dataset.env[1][0], 0);
  EXPECT_EQ(dataset.env[2][0], 1);
  EXPECT_EQ(Labels(dataset.reLabel, 3), (std::vector<std::string>{"x1", "x2", "x3"}));
}

// A missing state in either community of a pair is no change: the changed
// variable stays missing there, never "changed".
TEST_F(DerivedDataTest, ChangeOfANominalVariableKeepsAMissingStateMissing) {
  FormdaSpec s = SixCommunities();
  s.envTypes = {2, 3};
  s.E[0] = {kMissingValue, 3, 2, kMissingValue, 5, 1};
  Derive(s, "1\n1\n4\n2\nx1 x2 x3\ny\n2\n1\nn\n");
  EXPECT_EQ(dataset.envVarType[0], 1);
  EXPECT_EQ(dataset.env[0][0], kMissingValue) << "first community of the pair missing";
  EXPECT_EQ(dataset.env[1][0], kMissingValue) << "second community of the pair missing";
  EXPECT_EQ(dataset.env[2][0], 1);
  EXPECT_EQ(dataset.env[2][1], 10) << "the quantitative variable changes by its difference";
}

TEST_F(DerivedDataTest, ChangeNeedsAnEvenNumberOfCommunities) {
  FormdaSpec s;
  s.communityLabels = {"a", "b", "c"};
  s.W = {{1, 2, 3}};
  // Three communities cannot be paired, so option 4 is refused; the next answer, 1, then keeps
  // them as they are.
  Derive(s, "1\n1\n4\n1\nn\n");
  EXPECT_NE(screen_.find("\b\nThis option is not possible, for the number of communities must be "
                         "even.\n"),
            std::string::npos);
  EXPECT_EQ(dataset.ncsm, 3);
}

TEST_F(DerivedDataTest, PoolingAveragesCommunitiesOfEachGroup) {
  // Three groups of two; a first try with an empty group is refused.
  Derive(SixCommunities(), "1\n1\n3\n2\n1\ny\n6 0\n3\n1\ny\n2 2 2\n1\nn\n");
  EXPECT_NE(screen_.find("\b\nWarning! Binary environmental variables will be averaged"),
            std::string::npos);
  EXPECT_NE(screen_.find("\nEvery group must hold at least one community. Enter again.\n"),
            std::string::npos);
  ASSERT_EQ(dataset.ncsm, 3);
  EXPECT_EQ(Values(dataset.cadat, 3, 3), (Rows{{1.5, 3.5, 5.5}, {0, 0, 0}, {1, 2, 4}}));
  // The binary variable averages to 0.5 for the states 0 and 1, which no longer fits a binary
  // type; this is why its type becomes 3 below.
  EXPECT_EQ(Values(dataset.env, 3, 2), (Rows{{0.5, 15}, {0.5, 35}, {1, 55}}));
  EXPECT_EQ(dataset.envVarType[0], 3);
  EXPECT_EQ(Labels(dataset.reLabel, 3), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_STREQ(dataset.sppRelMap[1], "111");
}

TEST_F(DerivedDataTest, SplitMovingWindowOfSizeFourOnTenCommunities) {
  FormdaSpec s;
  s.communityLabels = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  s.W = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  s.envKind = 4;
  s.envTypes = {1};
  s.envLabels = {"b"};
  s.E = {{0, 1, 1, 1, 0, 0, 1, 0, 1, 1}};
  // An odd size is asked again.
  Derive(s, "1\n1\n5\n3\n4\n1\nn\n");
  EXPECT_NE(screen_.find("\b\nEnter again. Must be even."), std::string::npos);
  EXPECT_NE(screen_.find("\nA formda file for this session, with 9 communities, has been created.\n"),
            std::string::npos);
  EXPECT_EQ(dataset.SMWSize, 2);
  ASSERT_EQ(dataset.ncsm, 9);
  // The window of 4 has two halves of 2, and SMWSize keeps the half. The new communities are means
  // over one half, (1 + 2) / 2 = 1.5 up to (9 + 10) / 2 = 9.5, which makes 10 - 2 + 1 = 9 of them.
  EXPECT_EQ(Values(dataset.cadat, 1, 9), (Rows{{1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}}));
  EXPECT_EQ(dataset.env[0][0], 0.5);
  EXPECT_EQ(dataset.env[8][0], 1);
  EXPECT_EQ(dataset.envVarType[0], 3);
  EXPECT_STREQ(dataset.reLabel[8], "9");
}

TEST_F(DerivedDataTest, StateCountsFollowTheKeptOtusAndTraits) {
  // The source file claims 2 states for each trait; t1 has the values 1 2 3
  // and t2 the values 0 1 1 over the three OTUs.
  struct Case {
    const char* answers;
    std::vector<int> states;
  } cases[] = {
      {"1\n2\n1\nk\n3\ny\n1\n1\nn\n", {1, 1}},  // OTU 3 alone
      {"2\n1\nk\nt1\ny\n1\n1\n1\nn\n", {3}},    // trait t1 of every OTU
  };
  for (const Case& c : cases) {
    Derive(SixCommunities(), c.answers);
    ASSERT_EQ(dataset.nch, static_cast<int>(c.states.size())) << c.answers;
    // The count of states must come from the values that are kept, not from the source's claim:
    // one OTU leaves a single state per trait, and t1 over three OTUs has 3.
    EXPECT_EQ(std::vector<int>(dataset.onsta.get(), dataset.onsta.get() + dataset.nch), c.states) << c.answers;
  }
}

TEST_F(DerivedDataTest, RefusedTransformationsShowTheOptionsAgain) {
  // Pooling and moving windows average the variables, which nominal ones
  // cannot be; no even window fits in a single community.
  FormdaSpec nominal = SixCommunities();
  nominal.envTypes = {2, 3};
  const char* const kQualitative =
      "\b\nThis option not allowed with this data: pooling environmental variables that are "
      "qualitative is not possible.\n";
  struct Case {
    FormdaSpec source;
    const char* answers;
    const char* message;
    int communities;
  } cases[] = {
      {nominal, "1\n1\n3\n1\n1\nn\n", kQualitative, 6},
      {nominal, "1\n1\n5\n1\n1\nn\n", kQualitative, 6},
      {FormdaSpec{}, "1\n1\n5\n1\nn\n",
       "\b\nThis option is not possible, for the series must hold at least two communities.\n", 1},
  };
  for (const Case& c : cases) {
    Derive(c.source, c.answers);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << c.answers << screen_;
    // The refusal has to come before the size is asked; otherwise the next answer, meant for the
    // options, would be taken as a window size.
    EXPECT_EQ(screen_.find("Enter the size of the split moving-window"), std::string::npos);
    EXPECT_EQ(dataset.ncsm, c.communities);
  }
}

TEST_F(DerivedDataTest, TransformationsRecomputeTheKindOfTheEnvironment) {
  struct Case {
    int kind;
    std::vector<int> types;
    const char* answers;
    int newKind;
  } cases[] = {
      // Pooling averages two binary variables into quantitative ones.
      {4, {1, 1}, "1\n1\n3\n3\n1\ny\n2 2 2\n1\nn\n", 2},
      // Change makes two nominal variables binary.
      {3, {2, 2}, "1\n1\n4\n1\n2\n1\nn\n", 4},
      // Change of a nominal and a quantitative variable: binary and quantitative.
      {5, {2, 3}, "1\n1\n4\n1\n2\n1\nn\n", 5},
      // Quantitative variables keep their units through the moving window.
      {1, {3, 3}, "1\n1\n5\n2\n1\nn\n", 1},
      // The moving window averages a binary and a quantitative variable.
      {5, {1, 3}, "1\n1\n5\n2\n1\nn\n", 2},
  };
  for (const Case& c : cases) {
    FormdaSpec s = SixCommunities();
    s.envKind = c.kind;
    // Just the declared kind and types change, the values stay those of SixCommunities, so 10 to
    // 60 may count as nominal states here. The kind must follow from the types after the
    // transformation, not be copied from the source.
    s.envTypes = c.types;
    Derive(s, c.answers);
    EXPECT_EQ(dataset.optEnvVarType, c.newKind) << c.answers;
  }
}

TEST_F(DerivedDataTest, TrimmingThatEmptiesCommunitiesWarns) {
  FormdaSpec s;
  s.communityLabels = {"a", "b"};
  // The single OTU occurs in a, so trimming keeps it, and b is left without OTUs: one empty
  // community of two. Without variables that question is skipped, so the fourth answer is the one
  // for trimming.
  s.W = {{1, 0}};
  Derive(s, "1\n1\n1\ny\n");
  EXPECT_NE(screen_.find("\nWarning!! There are 1 empty communities!!\nInspect file newFormda.txt\n"),
            std::string::npos);
}

}  // namespace
