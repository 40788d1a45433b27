/*
 * Drives the grouping of communities and OTU types from scripted keyboard input and checks the
 * memberships, messages and stored state that result. Groups come from typed counts or labels, or
 * from a clustering record cut at the wanted number of groups; the managers then keep such
 * groupings as labelled partitions, one of them current. A test sets up the global data set,
 * queues its answers with Type, and then calls the dialog, the record reader or a manager. Group
 * numbers start at 1, while partition indexes in the data set start at 0. The globals outlive a
 * test, so the fixture restores what the tests change.
 */
#include "app/session/partitions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "app/console/console.h"
#include "app/session/formda_internal.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/dim.h"
#include "support/text_files.h"

using test_support::FatalCodeOf;

namespace {

// The temporary folder and the console driven from memory of the set-up
// tests, with the clustering-record names and dependent results restored.
class PartitionsTest : public SetupTest {
 protected:
  // The base set-up runs first and the base tear-down last, so the values saved here are put back
  // while the base fixture is still in force. The ten label rows limit the dialog tests to ten
  // groups.
  void SetUp() override {
    SetupTest::SetUp();
    savedTrack_ = shell.whichTrack;
    savedReClus_ = saved.whichReClus;
    savedCstClus_ = saved.whichCstClus;
    savedCohe_ = saved.cohe;
    shell.whichTrack = "pTrk.txt";
    // With no clustering record announced, the dialog does not offer one as a source, so most
    // scripts hold no answer for that choice. The test that wants the record sets hasReClus
    // itself.
    saved.hasReClus = saved.hasCstClus = 0;
    labels_ = Dim2<char>(10, kGroupLabelRoom);
  }
  void TearDown() override {
    ClearSessionResults();
    saved.hasReClus = saved.hasCstClus = 0;
    saved.hasRo = saved.hasProbRo = saved.hasAOCScor = 0;
    saved.whichReClus = savedReClus_;
    saved.whichCstClus = savedCstClus_;
    saved.cohe = savedCohe_;
    // The selection test leaves whichPart at 1; without this reset a later test would start on the
    // second partition.
    dataset.whichPart = dataset.whichCstPart = 0;
    shell.whichTrack = savedTrack_;
    SetupTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) { WriteText(name, text); }
  std::string Read(const std::string& name) { return ReadText(name); }

  // Five communities c1 .. c5 with their partition tables, no other data.
  static void Communities(int n) {
    // Drops the arrays of an earlier test before the sizes change. The counts have to be in place
    // before AllocateAnalysisArrays runs at the end.
    dataset.ReleaseArrays();
    dataset.tcst = 2;
    dataset.nch = 1;
    dataset.nenv = 0;
    dataset.ncsm = n;
    dataset.reLabel = Dim2<char>(n, kLabelRoom);
    for (int c = 0; c < n; ++c) std::snprintf(dataset.reLabel[c], kLabelRoom, "c%d", c + 1);
    AllocateAnalysisArrays();
  }

  // Membership starts at -1, which is no group number, so an object the dialog failed to fill
  // shows up in the comparison. The answers are queued before the call because the dialog reads
  // them while it runs. The labels stay in labels_ for the test to inspect.
  std::vector<int> Run(int n, const std::string& answers, int* k, const char* what = "communities") {
    std::vector<int> membership(static_cast<std::size_t>(n), -1);
    Type(answers);
    SettingAnyGroups(n, k, membership.data(), labels_, what);
    return membership;
  }

  Dim2<char> labels_;

 private:
  std::string savedTrack_, savedReClus_, savedCstClus_;
  int savedCohe_ = 0;
};

// --- the definition dialog -------------------------------------------------------------

TEST_F(PartitionsTest, CountsOfObjectsOrderedByGroupsMustAddUp) {
  Communities(5);
  int k = 0;
  // Counts 2 and 2 are refused, then 2 and 3 give 1 1 2 2 2.
  const auto membership = Run(5, "2\n1\ny\n2 2\n2 3\n", &k);
  EXPECT_EQ(k, 2);
  // The counts 2 and 2 cover four of the five communities and are refused; 2 and 3 cover all five,
  // so the first two go to group 1 and the rest to group 2.
  EXPECT_EQ(membership, (std::vector<int>{1, 1, 2, 2, 2}));
  const std::string screen = Screen();
  EXPECT_NE(screen.find("\nError!! Reenter!!\n"), std::string::npos);
  EXPECT_NE(screen.find("\nEnter number of communities per group:\nGroups:            1   2   "
                        "\nNumber of communities: "),
            std::string::npos);
  // The kind of object follows from the word passed to the dialog: "communities" gives 'r', and
  // "CSTs" gives 'c' in a later test.
  EXPECT_EQ(analysis.whichObj, 'r');
}

TEST_F(PartitionsTest, DefaultLabelsAreTheGroupNumbers) {
  Communities(3);
  int k = 0;
  Run(3, "3\n1\ny\n1 1 1\n", &k);
  // Stops here on a wrong count, since the label rows compared below have a meaning only if three
  // groups were made.
  ASSERT_EQ(k, 3);
  EXPECT_STREQ(labels_[0], "1");
  EXPECT_STREQ(labels_[1], "2");
  EXPECT_STREQ(labels_[2], "3");
}

TEST_F(PartitionsTest, MembershipByLabelsRepeatsTheWholeEntryOnAnUnknownLabel) {
  Communities(3);
  int k = 0;
  // Labels A and B typed; the answers B C B are refused, then B A B accepted.
  const auto membership =
      Run(3, "2\n2\nk\nA B\ny\nn\nk\nB C B\ny\nk\nB A B\ny\n", &k);
  // Labels are numbered in the order typed, A as 1 and B as 2, so B A B becomes 2 1 2.
  EXPECT_EQ(membership, (std::vector<int>{2, 1, 2}));
  EXPECT_STREQ(labels_[0], "A");
  // An unknown label is reported on the error stream, whereas counts that do not add up are
  // reported on the screen.
  EXPECT_NE(Errors().find("\nError!! Enter again. \n"), std::string::npos);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("\nEnter group membership (label) for communities:\ncommunities:\tc1\tc2\tc3\t\n"),
            std::string::npos);
}

TEST_F(PartitionsTest, LabelsAreCaseSensitiveAndOtuTypesAreNumbered) {
  // No community names are needed here: the heading shows the types as 1 and 2, so their count is
  // enough.
  dataset.tcst = 2;
  int k = 0;
  const auto membership = Run(2, "2\n2\nk\nA a\ny\nn\nk\na A\ny\n", &k, "CSTs");
  EXPECT_EQ(membership, (std::vector<int>{2, 1}));
  EXPECT_EQ(analysis.whichObj, 'c');
  EXPECT_NE(Screen().find("\nCSTs:\t1\t2\t\n"), std::string::npos);
}

TEST_F(PartitionsTest, ZeroGroupsAreRefusedForObjectsThatExist) {
  Communities(2);
  // Starts from a value that is no valid count, so the 1 checked below must have been written by
  // the dialog.
  int k = -1;
  const auto membership = Run(2, "0\n1\n1\ny\n2\n", &k);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(membership, (std::vector<int>{1, 1}));
  // The upper limit is the number of objects, here two, because a group needs at least one member.
  EXPECT_NE(Errors().find("Accepted input: 1 to 2\n"), std::string::npos);
}

// --- the clustering record -------------------------------------------------------------

// Four objects: (1, 2) at 0.1, (3, 4) at 0.2, then all four at 0.5.
const char* const kRecord = "0.1 2 1 2\n0.2 2 3 4\n0.5 4 1 2 3 4\n";

TEST_F(PartitionsTest, ARecordIsCutIntoTheAskedNumberOfGroups) {
  saved.whichReClus = "clus.txt";
  Write("clus.txt", kRecord);
  struct Case {
    int k;
    std::vector<int> expected;
  };
  // Starting from four single objects, each fusion lowers the number of groups by one, so k groups
  // stand after 4 - k lines. For k = 3 the first line alone applies and gives 1 1 2 3; for k = 4
  // none does. Groups are numbered by their first member.
  for (const Case& c : {Case{2, {1, 1, 2, 2}}, Case{3, {1, 1, 2, 3}}, Case{1, {1, 1, 1, 1}},
                        Case{4, {1, 2, 3, 4}}}) {
    std::vector<int> membership(4);
    GetPartition(4, c.k, membership.data(), 'r');
    EXPECT_EQ(membership, c.expected) << "k = " << c.k;
  }
}

TEST_F(PartitionsTest, TheOtuTypeRecordIsReadForAnyOtherKind) {
  // Names a file that does not exist, so reading the community record by mistake would fail
  // instead of passing unnoticed.
  saved.whichReClus = "none.txt";
  saved.whichCstClus = "cst.txt";
  // A first fusion of (2, 3), then (1, 2, 3).
  Write("cst.txt", "1 2 2 3\n2 3 1 2 3\n");
  std::vector<int> membership(3);
  GetPartition(3, 2, membership.data(), 'c');
  // Two groups of three objects need one fusion: 2 and 3 share a group, and object 1, coming
  // first, keeps number 1.
  EXPECT_EQ(membership, (std::vector<int>{1, 2, 2}));
}

TEST_F(PartitionsTest, MissingShortOrWrongRecordsAreFatal) {
  saved.whichReClus = "clus.txt";
  std::vector<int> membership(4);
  // No answers are queued: the missing file has to end in code 4 by itself. The faulty contents
  // below give code 2 instead.
  Type("");
  EXPECT_EQ(FatalCodeOf([&] { GetPartition(4, 2, membership.data(), 'r'); }), 4);
  // One fusion leaves three groups of the four objects, and the record ends before two are
  // reached.
  Write("clus.txt", "0.1 2 1 2\n");
  EXPECT_EQ(FatalCodeOf([&] { GetPartition(4, 2, membership.data(), 'r'); }), 2);
  // Object 7 does not exist among four, although the number of lines is right.
  Write("clus.txt", "0.1 2 1 7\n0.2 2 3 4\n0.5 4 1 2 3 4\n");
  EXPECT_EQ(FatalCodeOf([&] { GetPartition(4, 2, membership.data(), 'r'); }), 2);
  // The same pair joined twice does not leave two groups.
  Write("clus.txt", "0.1 2 1 2\n0.2 2 1 2\n0.5 4 1 2 3 4\n");
  EXPECT_EQ(FatalCodeOf([&] { GetPartition(4, 2, membership.data(), 'r'); }), 2);
  EXPECT_NE(Errors().find("\nfile clus.txt "), std::string::npos);
}

TEST_F(PartitionsTest, TheDialogTakesTheRecordWhenTheTrackNamesOne) {
  Communities(4);
  saved.hasReClus = 1;
  saved.whichReClus = "clus.txt";
  Write("clus.txt", kRecord);
  int k = 0;
  const auto membership = Run(4, "2\n1\n2\n", &k);
  EXPECT_EQ(membership, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_NE(Screen().find("\nGet partition from: \n   1  keyboard or file \n   2  cluster analysis "
                          "record \n"),
            std::string::npos);
}

// --- the managers --------------------------------------------------------------------

TEST_F(PartitionsTest, CreatingTheFirstCommunityPartitionSavesTheTrack) {
  Communities(3);
  // Non-zero values are planted so that their clearing can be seen: results computed for earlier
  // groups do not hold for the new partition.
  saved.cohe = 3;
  saved.hasRo = saved.hasProbRo = saved.hasAOCScor = 1;
  Type("wet\n2\n1\ny\n1 2\n");
  IFGroupMembership();
  EXPECT_NE(Screen().find("\nThere is no communities partition specified\n"), std::string::npos);
  EXPECT_EQ(dataset.nPart, 1);
  EXPECT_STREQ(dataset.partLabel[0], "wet");
  EXPECT_EQ(dataset.nGroups, 2);
  EXPECT_EQ(dataset.groupRel, dataset.groupRelP[0]);
  EXPECT_EQ(dataset.groupRel[2], 2);
  EXPECT_EQ(saved.cohe, 0);
  EXPECT_EQ(saved.hasRo + saved.hasProbRo + saved.hasAOCScor, 0);
  // The track holds the partition label, the number of groups, the group labels and the
  // membership. Counts 1 and 2 over three communities give 1 2 2.
  EXPECT_NE(Read("pTrk.txt").find("\nwet \n2 \n1 2 \n1 2 2 \n"), std::string::npos);
}

TEST_F(PartitionsTest, SelectingShowsAndLeavesWithTheNewCurrentPartition) {
  Communities(2);
  dataset.nPart = 2;
  std::strcpy(dataset.partLabel[0], "a");
  std::strcpy(dataset.partLabel[1], "b");
  dataset.nGroupsP[1] = 2;
  std::strcpy(dataset.grLabelP[1][0], "X");
  std::strcpy(dataset.grLabelP[1][1], "Y");
  // Membership 2 1 with labels X and Y must appear on the screen as Y X, which shows that labels
  // are looked up by group number and not listed in order.
  dataset.groupRelP[1][0] = 2;
  dataset.groupRelP[1][1] = 1;
  Type("s\n2\nr\nx\n");
  IFGroupMembership();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("\nReleve partitions available (maximum allowed = 10):\n\t(1)  a\n\t(2)  b\n"
                        "Current partition: (1)  a\n"),
            std::string::npos);
  EXPECT_NE(screen.find("\nCurrent partition: (2)  b\nCommunities: \tc1\tc2\t\n  Group: \tY\tX\t\n"),
            std::string::npos);
  // The typed number 2 is the position in the displayed list; the stored index is one less.
  EXPECT_EQ(dataset.whichPart, 1);
  EXPECT_EQ(dataset.nGroups, 2);
  EXPECT_TRUE(Exists("pTrk.txt"));
}

TEST_F(PartitionsTest, TenPartitionsOfferNoNewOne) {
  Communities(2);
  dataset.nPart = 10;
  for (int p = 0; p < 10; ++p) std::snprintf(dataset.partLabel[p], kPartLabelRoom, "p%d", p);
  // The script asks for a new partition although the menu does not offer it; the request must be
  // turned down and the menu must still accept x.
  Type("n\nx\n");
  IFGroupMembership();
  const std::string screen = Screen();
  EXPECT_EQ(screen.find("   n  create new\n"), std::string::npos);
  EXPECT_EQ(dataset.nPart, 10);
  // Nothing changed: no track file.
  EXPECT_FALSE(Exists("pTrk.txt"));
}

TEST_F(PartitionsTest, OtuTypePartitionsUseTheTypesOfTheirLevel) {
  Communities(2);
  dataset.tcst = 3;
  // The arrays were sized for two types by Communities, so they are allocated again after tcst
  // grows to 3.
  AllocateAnalysisArrays();
  dataset.rcst[0] = 3;
  Type("types\n2\n1\ny\n2 1\n");
  IFGroupCstMembershipNEW();
  EXPECT_NE(Screen().find("\nThere is no PFT partition specified.\n"), std::string::npos);
  EXPECT_EQ(dataset.nPartCst, 1);
  EXPECT_EQ(dataset.nCstGroups, 2);
  // Levels are counted from 1 here, while the number of types of that same level sits in rcst[0].
  EXPECT_EQ(dataset.whichLevelGrCST, 1);
  EXPECT_EQ(dataset.groupCst[0], 1);
  EXPECT_EQ(dataset.groupCst[2], 2);
}

TEST_F(PartitionsTest, TheCurrentOtuTypePartitionIsShownAndRedefined) {
  Communities(2);
  dataset.tcst = 2;
  AllocateAnalysisArrays();
  dataset.rcst[0] = 2;
  dataset.nGroupsCstP[0] = 2;
  std::strcpy(dataset.grCstLabelP[0][0], "1");
  std::strcpy(dataset.grCstLabelP[0][1], "2");
  dataset.groupCstP[0][0] = 1;
  dataset.groupCstP[0][1] = 2;
  // The partition was written straight into the stored rows, so it has to be made current before
  // the manager can show it.
  SelectCurrentPartitions();
  Type("y\n1\n1\ny\n2\n");
  IFGroupCstMembership();
  EXPECT_NE(Screen().find("Hierarchical level: 1\n PFTs: \t1\t2\t\nGroup: \t1\t2\t\nModify? y/n "),
            std::string::npos);
  EXPECT_EQ(dataset.nCstGroups, 1);
  // The second type was in group 2 before; one group of two types moves it to group 1.
  EXPECT_EQ(dataset.groupCst[1], 1);
  EXPECT_TRUE(Exists("pTrk.txt"));
}

}  // namespace
