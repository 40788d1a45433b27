/*
 * Drives SetFormda, the dialog that chooses a session's data, with typed answers, and checks its
 * return value, its screen and error text and the files it leaves. The fixture plays a session
 * named beta whose track file exists but is empty. Leaving by option 4 returns 1 and must keep
 * that file empty; a finished choice returns 0 and writes the data name and tag into it.
 */
#include "app/setup/data_for_session.h"

#include <gtest/gtest.h>

#include <string>

#include "setup_fixture.h"

namespace {

// A one-trait formatted data file. Tests store it under another session's name to be picked, or
// under beta's own name to see that it is left alone.
const char* const kSmallFormda =
    "t \n1 \n1\t\n3\t\n0\t\n1\t\n1 \n1\t\n1 \n0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n1\t\n\n1\t\n\n"
    "0 \n0 \nSMW 1\n0\n0\nMon Jan  1 00:00:00 2024\n";

class DataForSessionTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    savedSession_ = shell.sessionName;
    savedTrack_ = shell.whichTrack;
    shell.sessionName = "beta";
    shell.sessionShortName = "beta";
    shell.whichTrack = "betaTrk.txt";
    // The empty file is the starting mark: text found in it later shows that the dialog completed
    // a choice.
    WriteText("betaTrk.txt", "");
  }
  void TearDown() override {
    shell.sessionName = savedSession_;
    shell.sessionShortName = savedSession_;
    shell.whichTrack = savedTrack_;
    SetupTest::TearDown();
  }
  // The search resumes one character after each match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

 private:
  std::string savedSession_, savedTrack_;
};

TEST_F(DataForSessionTest, ReturnToMainMenuLeavesTheTrackFileEmpty) {
  Type("4\n");
  EXPECT_EQ(SetFormda(), 1);
  Errors();
  EXPECT_EQ(ReadText("betaTrk.txt"), "");
  EXPECT_EQ(Count(Screen(), "DATA FOR SESSION"), 1);
}

TEST_F(DataForSessionTest, AnotherSessionsDataAsItIsIsSharedNotCopied) {
  WriteText("alphaFormda.txt", kSmallFormda);
  // Option 2 with an unknown name reports the error and returns to the options; alpha with answer
  // 3 goes back as well; alpha with answer 1 takes the file as it is. The options are therefore
  // shown three times.
  Type("2\nnosuch\n2\nalpha\n3\n2\nalpha\n1\n");
  EXPECT_EQ(SetFormda(), 0);
  EXPECT_EQ(Errors(), "\ncan't open " + Path("nosuchFormda.txt") + " \nreason: No such file or directory\n");
  EXPECT_EQ(dataset.whichFormda, "alphaFormda.txt");
  EXPECT_EQ(ReadText("betaTrk.txt"), "alphaFormda.txt\n07Jul17\n");
  EXPECT_FALSE(Exists("betaFormda.txt"));
  EXPECT_EQ(dataset.csm_Float.get(), nullptr);  // the data set is released
  const std::string screen = Screen();
  EXPECT_EQ(Count(screen, "DATA FOR SESSION"), 1);
  EXPECT_EQ(Count(screen, "Options:\n"), 3);
  EXPECT_NE(screen.find("\nUse file alphaFormda.txt:\n   1  as it is \n"), std::string::npos);
}

TEST_F(DataForSessionTest, ATypedSessionNameIsCutTo100Characters) {
  const std::string name(120, 's');
  Type("2\n" + name + "\n4\n");
  EXPECT_EQ(SetFormda(), 1);
  EXPECT_EQ(Errors(), "\ncan't open " + Path(name.substr(0, 100) + "Formda.txt") + " \nreason: No such file or directory\n");
  // The error and tempSession hold the same 100 characters, and the next answer, 4, is still read
  // as a menu choice.
  EXPECT_EQ(shell.tempSession, name.substr(0, 100));
}

TEST_F(DataForSessionTest, ARefusedMergeShowsTheOptionsAgainAndWritesNothing) {
  WriteText("alphaFormda.txt", kSmallFormda);
  std::string twoTraits = kSmallFormda;
  // Replaces the ten characters that describe one trait by a description of two, so alpha and
  // gamma disagree on the number of traits and the merge must stop.
  twoTraits.replace(twoTraits.find("\n1 \n1\t\n3\t\n"), 10, "\n2 \n1\t2\t\n3\t3\t\n");
  WriteText("gammaFormda.txt", twoTraits);
  Type("3\nalpha\ngamma\n4\n");
  EXPECT_EQ(SetFormda(), 1);
  Errors();
  const std::string screen = Screen();
  EXPECT_EQ(Count(screen, "\nThe number of traits do not match.\n\n"), 1);
  EXPECT_EQ(Count(screen, "Options:\n"), 2);
  EXPECT_EQ(ReadText("betaTrk.txt"), "");
  EXPECT_FALSE(Exists("betaFormda.txt"));
  EXPECT_EQ(dataset.csm_Float.get(), nullptr);
}

TEST_F(DataForSessionTest, FormattingRawDataAsksBeforeReplacingAFile) {
  WriteText("betaFormda.txt", kSmallFormda);
  // The n refuses the replacement and leads back to the options, where 4 leaves. Both of beta's
  // files must be as they were.
  Type("1\nn\n4\n");
  EXPECT_EQ(SetFormda(), 1);
  Errors();
  EXPECT_NE(Screen().find("\nFile betaFormda.txt already exists and will be replaced. Continue? y/n "),
            std::string::npos);
  EXPECT_EQ(ReadText("betaFormda.txt"), kSmallFormda);
  EXPECT_EQ(ReadText("betaTrk.txt"), "");
}

TEST_F(DataForSessionTest, FormattingRawDataWritesTheSessionsFiles) {
  WriteText("b.txt", "1 2\n");
  WriteText("w.txt", "1 1\n");
  // The answers must match the order of the questions exactly; a question added to or removed from
  // the dialog shifts the ones after it.
  Type("1\n" + Path("b.txt") + "\n0\n" + Path("w.txt") +
       "\n0\n0\n2\n1\n1\n2\nk\n3\ny\n0\n1\n1\n2\n");
  EXPECT_EQ(SetFormda(), 0);
  Errors();
  EXPECT_EQ(dataset.whichFormda, "betaFormda.txt");
  EXPECT_EQ(ReadText("betaTrk.txt"), "betaFormda.txt\n07Jul17\n");
  // Loads the new file, so the checks below see what was stored. The raw line "1 2" holds one
  // trait for two OTUs, and the second OTU gets the 2.
  LoadWritten();
  EXPECT_EQ(dataset.tcst, 2);
  EXPECT_EQ(dataset.csm_Float[1][0], 2.0);
}

}  // namespace
