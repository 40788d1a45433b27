/*
 * Checks the merging of two formatted-data files, from the appended tables to the refusals and
 * fatal errors. Each test starts from two small compatible specs, alters what it needs and writes
 * them as aFormda.txt and bFormda.txt. The first is opened into the shared dataset before
 * MergeFormda reads the second, and a successful merge writes mFormda.txt. Tests of merged content
 * then call LoadWritten, so their checks on dataset see what was stored in the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/session/formda.h"
#include "app/setup/derived_data.h"
#include "app/state/shell_state.h"
#include "derived_formda_text.h"
#include "setup_fixture.h"

using derived_test::FormdaSpec;
using derived_test::FormdaText;

namespace {

// Three communities and four OTUs, an environment and species.
FormdaSpec First() {
  FormdaSpec s;
  s.title = "first.txt";
  s.traitLabels = {"h", "sp"};
  s.traitTypes = {3, 2};
  s.B = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  s.communityLabels = {"1", "2", "3"};
  s.W = {{1, 0, 2}, {0, 3, 0}, {1, 1, 1}, {0, 0, 5}};
  s.envKind = 2;
  s.envTypes = {3};
  s.envLabels = {"pH"};
  s.E = {{5, 6, 7}};
  s.envFile = "env1.txt";
  s.species = {"Aa one", "Bb two"};
  s.speciesCommunities = {"111", "111"};
  // OTUs 1 and 3 belong to "Aa one", 2 and 4 to "Bb two".
  s.otuSpecies = {"10", "01", "10", "01"};
  s.phylogeny = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  return s;
}

// Two communities and five OTUs; its first species is the first set's second.
FormdaSpec Second() {
  FormdaSpec s;
  s.title = "second.txt";
  s.traitLabels = {"h", "sp"};
  s.traitTypes = {3, 2};
  s.B = {{5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
  // "3" is also a label of the first set, so a plain merge already has one clash to resolve; "x"
  // has none.
  s.communityLabels = {"3", "x"};
  s.W = {{1, 1}, {2, 0}, {0, 3}, {4, 4}, {5, 0}};
  s.envKind = 2;
  s.envTypes = {3};
  s.envLabels = {"pH"};
  s.E = {{8, 9}};
  s.envFile = "env2.txt";
  s.species = {"Bb two", "Cc three"};
  s.speciesCommunities = {"11", "11"};
  s.otuSpecies = {"10", "01", "01", "10", "10"};
  return s;
}

class MergeDataTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    savedSession_ = shell.sessionName;
    // The session name becomes the prefix of the merged file, hence mFormda.txt. It lives in the
    // shared shell state, so TearDown puts the old name back for later tests.
    shell.sessionName = "m";
  }
  void TearDown() override {
    shell.sessionName = savedSession_;
    SetupTest::TearDown();
  }
  // Loads the first set as the dialog does, then merges the second.
  int Merge(const FormdaSpec& first, const FormdaSpec& second) {
    WriteText("aFormda.txt", FormdaText(first));
    WriteText("bFormda.txt", FormdaText(second));
    dataset.whichFormda = "aFormda.txt";
    OpenFormda(1);
    // The merged data name is built from this one: "aFormda.txt " followed by "bFormda.txt ".
    dataset.dataName = dataset.whichFormda;
    Type("");
    const int merged = MergeFormda("bFormda.txt");
    screen_ = Screen();
    Errors();
    return merged;
  }
  std::string screen_;

 private:
  std::string savedSession_;
};

TEST_F(MergeDataTest, OtusAndCommunitiesAreAppendedWithABlockDiagonalW) {
  ASSERT_EQ(Merge(First(), Second()), 1);
  EXPECT_EQ(dataset.whichFormda, "mFormda.txt");
  LoadWritten();
  EXPECT_EQ(dataset.dataName, "aFormda.txt bFormda.txt ");
  ASSERT_EQ(dataset.tcst, 9);
  ASSERT_EQ(dataset.ncsm, 5);
  // OTU 5 is the second set's first, with W row {1, 1}. Its values land in columns 4 and 5, after
  // zeros for the first set's three communities.
  const double otu5[] = {0, 0, 0, 1, 1};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(dataset.cadat[4][c], otu5[c]);
  EXPECT_EQ(dataset.cadat[0][0], 1);
  EXPECT_EQ(dataset.cadat[0][3], 0);
  // Row 8 is the last of the 4 + 5 OTUs, the second set's fifth, whose first trait is 9.
  EXPECT_EQ(dataset.csm_Float[8][0], 9);
  EXPECT_STREQ(dataset.reLabel[3], "3b");
  EXPECT_STREQ(dataset.reLabel[4], "x");
  const double pH[] = {5, 6, 7, 8, 9};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(dataset.env[c][0], pH[c]);
  EXPECT_EQ(dataset.envName, "env1.txt  env2.txt  ");
  EXPECT_FALSE(dataset.hasPhylogeny);
}

TEST_F(MergeDataTest, TheConsoleSaysWhenAPhylogenyIsDropped) {
  const char* kDropped =
      "\nWarning! The phylogeny is not merged: the merged data set has no phylogeny.\n";
  struct Case {
    bool firstHas, secondHas;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    FormdaSpec first = First(), second = Second();
    // First() comes with a phylogeny and Second() without one, so one is cleared and the other
    // added to reach each combination. The added matrix is 5 by 5, for the second set's five OTUs.
    if (!c.firstHas) first.phylogeny.clear();
    if (c.secondHas) second.phylogeny = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                                         {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
    ASSERT_EQ(Merge(first, second), 1);
    EXPECT_EQ(screen_.find(kDropped) != std::string::npos, c.firstHas || c.secondHas)
        << c.firstHas << c.secondHas;
  }
}

TEST_F(MergeDataTest, AppendedLettersRepeatUntilTheLabelIsUnique) {
  // "3" meets the first set's "3", then its "3b"; the second set's own "3bb"
  // sends it one letter further.
  FormdaSpec first = First();
  first.communityLabels = {"3b", "3", "y"};
  FormdaSpec second = Second();
  second.communityLabels = {"3", "3bb"};
  ASSERT_EQ(Merge(first, second), 1);
  LoadWritten();
  ASSERT_EQ(dataset.ncsm, 5);
  EXPECT_STREQ(dataset.reLabel[3], "3bbb");
  EXPECT_STREQ(dataset.reLabel[4], "3bb");
}

TEST_F(MergeDataTest, ASpeciesOfBothSetsIsListedOnce) {
  ASSERT_EQ(Merge(First(), Second()), 1);
  LoadWritten();
  // Two species in each set with "Bb two" shared: 2 + 2 - 1 = 3. The first set's species keep
  // their places and "Cc three" follows.
  ASSERT_EQ(dataset.nSpp, 3);
  EXPECT_STREQ(dataset.spp[0], "Aa one");
  EXPECT_STREQ(dataset.spp[1], "Bb two");
  EXPECT_STREQ(dataset.spp[2], "Cc three");
  // Bb two: OTUs 2 and 4 of the first set, 1, 4 and 5 of the second.
  for (int o : {1, 3, 4, 7, 8}) EXPECT_EQ(dataset.cstSppMap[o][1], '1') << "OTU " << o + 1;
  // "Bb two" joins "111" from the first set with "11" from the second. "Aa one" is absent from the
  // second set, so its last two places are 0.
  EXPECT_STREQ(dataset.sppRelMap[1], "11111");
  EXPECT_STREQ(dataset.sppRelMap[0], "11100");
  // The species code trait "sp" gives the OTUs of one species one code.
  EXPECT_EQ(dataset.csm_Float[7][1], dataset.csm_Float[1][1]);
}

TEST_F(MergeDataTest, OlderLayoutsOfTheSecondFileMergeAlike) {
  FormdaSpec second = Second();
  // This tag also makes FormdaText leave out the 0 line before the date, so the two files of this
  // merge differ in layout as well as in tag.
  second.matrixTag = "18Jan2008";
  ASSERT_EQ(Merge(First(), second), 1);
  LoadWritten();
  EXPECT_EQ(dataset.tcst, 9);
  EXPECT_EQ(dataset.csm_Float[8][0], 9);
}

TEST_F(MergeDataTest, RefusalsWriteTheirMessageAndNoFile) {
  struct Case {
    const char* message;
    void (*change)(FormdaSpec&);
  };
  const Case cases[] = {
      {"\nThe number of traits do not match.\n\n",
       [](FormdaSpec& s) {
         // Labels, types and the rows of B grow together, so the file stays well formed and the
         // merge is refused for its trait count, not for a broken table.
         s.traitLabels.push_back("z");
         s.traitTypes.push_back(3);
         for (auto& row : s.B) row.push_back(0);
       }},
      {"\nLabels for traits do not match (or their order).\n\n",
       [](FormdaSpec& s) { s.traitLabels = {"sp", "h"}; }},
      {"\nTrait types do not match.\n\n", [](FormdaSpec& s) { s.traitTypes = {3, 3}; }},
      {"\nThe number of environmental variables do not match.\n\n",
       [](FormdaSpec& s) {
         s.envLabels.clear();
       }},
      {"\nThe types of environmental variables do not match.\n\n",
       [](FormdaSpec& s) { s.envTypes = {4}; }},
      {"\nLabels for environmental variables do not match.\n\n",
       [](FormdaSpec& s) { s.envLabels = {"alt"}; }},
      {"\nOne session has species names and the other not.\nBoth files must have or not have "
       "species names.\n\n",
       [](FormdaSpec& s) { s.species.clear(); }},
      {"labels in the first session. Change them (or reduce the second\nsession labels length to "
       "69 letters or digits) and try again.\n",
       [](FormdaSpec& s) { s.communityLabels[0] = std::string(70, 'L'); }},
  };
  for (const Case& c : cases) {
    FormdaSpec first = First();
    // The length refusal needs a clash, so both sets get the same 70-letter label. A label of 69
    // still has room for one appended letter within 70. The other messages begin with a line
    // break, so this prefix picks out just this case.
    if (std::strncmp(c.message, "labels in", 9) == 0) first.communityLabels[0] = std::string(70, 'L');
    FormdaSpec second = Second();
    c.change(second);
    EXPECT_EQ(Merge(first, second), 0) << c.message;
    EXPECT_NE(screen_.find(c.message), std::string::npos) << c.message;
    EXPECT_FALSE(Exists("mFormda.txt"));
    // The first set stays as it was loaded.
    EXPECT_EQ(dataset.tcst, 4);
    EXPECT_EQ(dataset.ncsm, 3);
    EXPECT_EQ(dataset.whichFormda, "aFormda.txt");
  }
}

TEST_F(MergeDataTest, AMalformedSecondFileIsFatal) {
  std::string text = FormdaText(Second());
  // The cut falls inside B: the tag line takes 11 characters, the row "5 0" with its tabs and line
  // end 5, and the next row without its line end 4. Two of the five rows are left, and nothing
  // after them.
  text.resize(text.find("25Jun2016") + 20);
  WriteText("aFormda.txt", FormdaText(First()));
  WriteText("bFormda.txt", text);
  dataset.whichFormda = "aFormda.txt";
  OpenFormda(1);
  Type("");
  // MergeFormda is called directly because it is expected to end in a fatal error, not to return a
  // result. A file that breaks off gives code 2, and a name with no file behind it gives code 4.
  EXPECT_EQ(FatalCodeOf([] { MergeFormda("bFormda.txt"); }), 2);
  EXPECT_NE(Errors().find("\nfile bFormda.txt "), std::string::npos);
  EXPECT_EQ(FatalCodeOf([] { MergeFormda("none.txt"); }), 4);
}

}  // namespace
