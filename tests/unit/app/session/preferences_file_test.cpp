/*
 * Checks that preferences survive being written to a text file and read back, that a failed write
 * or a bad file is handled as agreed, and that print widths and thread counts are derived within
 * their limits. Preferences live in one global object, so the fixture resets it to the defaults
 * before and after a test and works in a scratch folder. Items are stored by position behind a tag
 * line, which makes the order of writing and reading one contract. The thread-count tests pass
 * plain values and need neither file nor fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/console/console.h"
#include "app/session/preferences_file.h"
#include "app/state/preferences.h"
#include "lib/core/fatal.h"
#include "support/text_files.h"

namespace {

using test_support::FatalCodeOf;

// Runs each test in a scratch working folder, where "ZELCOR.prf" lives.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char dir[] = "/tmp/zelcor_prefsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    char cwd[4096];
    // The old folder is recorded before chdir, as TearDown has to return to it; the preferences
    // name is relative and follows the working folder.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    InitPreferenceDefaults();
  }
  // The order matters: the file is removed while its folder is still the working one, and rmdir
  // succeeds only on an empty folder.
  void TearDown() override {
    std::remove(ZELCORPrefsName);
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    rmdir(dir_.c_str());
    InitPreferenceDefaults();
  }
  static void WriteFile(const std::string& text) {
    test_support::WriteFileText(ZELCORPrefsName, text);
  }
  static std::string ReadFile() { return test_support::FileText(ZELCORPrefsName); }

  std::string dir_, oldDir_;
};

TEST_F(PreferencesTest, StartUpValues) {
  EXPECT_EQ(prefs.sDigits, 6);
  EXPECT_EQ(prefs.maxComponents, 6);
  EXPECT_EQ(prefs.saveStruct, 'n');
  EXPECT_EQ(prefs.saveRndData, 'n');
  EXPECT_EQ(prefs.countDoubleAbsence, 1);
  EXPECT_TRUE(prefs.sqrtDissimOpt_RaoTraits);
  EXPECT_FALSE(prefs.sqrtDissimOpt_RaoPhyl);
  EXPECT_TRUE(prefs.BealsIncludeOpt);
  EXPECT_EQ(prefs.overfitFactorPCARegr, 2.0);
  EXPECT_FALSE(prefs.twoTailedTest);
  EXPECT_FALSE(prefs.oneMatrixPermPartialCorr);
  EXPECT_TRUE(prefs.nonParametricSES_opt);
  // Zero stands for all processors, as the ThreadCount tests below show.
  EXPECT_EQ(prefs.nProcessors, 0);
  // The largest 32-bit int, which in practice sets no limit on the columns.
  EXPECT_EQ(prefs.maxColsPrint, 2147483647);
  EXPECT_EQ(prefs.profileType, 1);
}

TEST_F(PreferencesTest, WrittenFileHoldsEveryItemInOrder) {
  prefs.sDigits = 3;
  prefs.saveStruct = 'y';
  prefs.countDoubleAbsence = 0;
  prefs.overfitFactorPCARegr = 2.1234567;
  prefs.nProcessors = 4;
  prefs.scatterHSize = 1.5f;
  WritePreferences();
  std::string text = ReadFile();
  // The tag comes first, then the items in the order the reader expects. Float sizes are written
  // with six decimals, 1.5 as 1.500000, flags as 0 or 1, and the overfit factor with six
  // significant digits, 2.1234567 as 2.12346. A new or moved item changes this text and has to
  // change the reader too.
  const std::string items =
      "17Apr2020\n0\n1.500000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n"
      "3\n2147483647\n6\ny\nn\nn\n0\n1\n0\n1\n2.12346\n0\n0\n1\n4\n";
  // Stops on a short file, so that back() below is not called on an empty string.
  ASSERT_GE(text.size(), items.size() + 25);
  EXPECT_EQ(text.substr(0, items.size()), items);
  EXPECT_EQ(text.size(), items.size() + 25);  // the 24-character time stamp and its line end
  EXPECT_EQ(text.back(), '\n');
}

// The file is rewritten through a temporary file: when the new one cannot be
// made or written, the previous preferences stay as they were.
TEST_F(PreferencesTest, FailedWriteKeepsThePreviousFile) {
  WriteFile("previous preferences\n");
  // The case needs a system on which the limit on open files takes effect; the size-limit case
  // further down runs regardless.
  if (test_support::kNoFileLimitWorks) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(test_support::FatalCodeWhenNoFileOpens([] { WritePreferences(); }), 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\ncan't open ZELCOR.prf \nreason: Too many open files\n");
    EXPECT_EQ(ReadFile(), "previous preferences\n");
  }

  // Sixteen bytes are fewer than the preferences need, so the file opens but cannot be completed.
  // That is code 3, unlike code 4 for a file that does not open.
  const int code = test_support::FatalCodeUnderFileSizeLimit(16, [] { WritePreferences(); });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ReadFile(), "previous preferences\n");
  // The unfinished temporary file must be gone as well, not just kept away from the real one.
  EXPECT_TRUE(test_support::NamesStartingWith(".", "ZELCOR.prf.tmp").empty());
}

// The values set here differ from the defaults, so an item that was not written or not read back
// falls to its default and fails its check.
TEST_F(PreferencesTest, ReadBackItemByItem) {
  prefs.sDigits = 12;
  prefs.maxComponents = 3;
  prefs.saveStruct = 'y';
  prefs.saveRndData = 'y';
  prefs.showMemory = 'y';
  prefs.drawProfPtsOpt = 'y';
  prefs.countDoubleAbsence = 0;
  prefs.sqrtDissimOpt_RaoTraits = false;
  prefs.sqrtDissimOpt_RaoPhyl = true;
  prefs.BealsIncludeOpt = false;
  prefs.overfitFactorPCARegr = 2.1234567;
  prefs.twoTailedTest = true;
  prefs.oneMatrixPermPartialCorr = true;
  prefs.nonParametricSES_opt = false;
  prefs.nProcessors = 7;
  prefs.maxColsPrint = 80;
  prefs.treeVSize = 2.25f;
  prefs.profilePointSize = 5;
  WritePreferences();
  // Without this reset the values would still be in memory and the checks would pass even if
  // nothing were read.
  InitPreferenceDefaults();
  ReadPreferences();
  EXPECT_EQ(prefs.sDigits, 12);
  EXPECT_EQ(prefs.maxComponents, 3);
  EXPECT_EQ(prefs.saveStruct, 'y');
  EXPECT_EQ(prefs.saveRndData, 'y');
  EXPECT_EQ(prefs.showMemory, 'y');
  EXPECT_EQ(prefs.drawProfPtsOpt, 'y');
  EXPECT_EQ(prefs.countDoubleAbsence, 0);
  EXPECT_FALSE(prefs.sqrtDissimOpt_RaoTraits);
  EXPECT_TRUE(prefs.sqrtDissimOpt_RaoPhyl);
  EXPECT_FALSE(prefs.BealsIncludeOpt);
  EXPECT_EQ(prefs.overfitFactorPCARegr, 2.12346);  // "%g" keeps six significant digits
  EXPECT_TRUE(prefs.twoTailedTest);
  EXPECT_TRUE(prefs.oneMatrixPermPartialCorr);
  EXPECT_FALSE(prefs.nonParametricSES_opt);
  EXPECT_EQ(prefs.nProcessors, 7);
  EXPECT_EQ(prefs.maxColsPrint, 80);
  // 2.25 is exact in binary and fits in six decimals, so strict equality holds after the trip
  // through text.
  EXPECT_EQ(prefs.treeVSize, 2.25f);
  EXPECT_EQ(prefs.profilePointSize, 5);
}

TEST_F(PreferencesTest, MissingFileOrOtherTagKeepsDefaultsSilently) {
  ReadPreferences();
  EXPECT_EQ(prefs.sDigits, 6);
  // The 3 stands on the line where the number of digits belongs. Since sDigits stays at 6, the
  // older tag alone made the reader leave the rest untouched, and the early end of the file raised
  // no error.
  WriteFile("16Mar2019\n0\n0\n0\n0\n0\n0\n1\nn\n0\n0\n0\n3\n");
  ::testing::internal::CaptureStderr();
  ReadPreferences();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(prefs.sDigits, 6);
}

TEST_F(PreferencesTest, MalformedOrShortFileIsFatalCode2) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"17Apr2020\n0\nabc\n", "\nfile ZELCOR.prf line 3: found \"abc\", expected a number\n"},
      {"17Apr2020\n0\n0.5\n", "\nfile ZELCOR.prf "},
      {"", "\nfile ZELCOR.prf "},
  };
  // A word where a number belongs, a file that stops early and an empty file all end in the same
  // code. An empty file is thus not treated like a missing one, which keeps the defaults.
  for (const Case& c : cases) {
    WriteFile(c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FatalCodeOf([] { ReadPreferences(); }), kFatalEndOfFile) << c.text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.text;
  }
}

TEST_F(PreferencesTest, WrongLetterItemRefusedAndReadingGoesOn) {
  // The ninth line holds q and y. The q is refused and the next word on the same line is taken as
  // the answer, so the items after it stay in step: 4 is still read as the digits and 9 as the
  // columns.
  WriteFile(
      "17Apr2020\n0\n0\n0\n0\n0\n0\n1\nq y\n0\n0\n0\n4\n9\n6\nn\nn\nn\n1\n1\n0\n1\n"
      "2\n0\n0\n1\n0\nMon Dec 21 18:30:17 2026\n");
  ::testing::internal::CaptureStderr();
  ReadPreferences();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\nIncorrect input = q. Reenter.\nAccepted input: y n\n");
  EXPECT_EQ(prefs.drawProfPtsOpt, 'y');
  EXPECT_EQ(prefs.sDigits, 4);
  EXPECT_EQ(prefs.maxColsPrint, 9);
}

TEST_F(PreferencesTest, WidthsFromAnyStoredDigits) {
  // The largest int checks that the width is capped without overflowing on the way.
  prefs.sDigits = 2147483647;
  EXPECT_EQ(PrintColumnWidth(), kMaxPrintWidth);
  EXPECT_EQ(PrintPrecision(), kMaxPrintWidth);
  // The cap applies to the derived widths alone; the stored preference keeps its value.
  EXPECT_EQ(prefs.sDigits, 2147483647);
  prefs.sDigits = -10;
  EXPECT_EQ(PrintColumnWidth(), 0);
  prefs.sDigits = 6;
  EXPECT_EQ(PrintColumnWidth(), 12);
  EXPECT_EQ(PrintPrecision(), 6);
}

TEST(ThreadCountTest, NeverMoreThanProcessors) {
  // Zero and negative requests both mean every processor; larger requests are cut to the number
  // present.
  EXPECT_EQ(ThreadCount(0, 8), 8);
  EXPECT_EQ(ThreadCount(-3, 8), 8);
  EXPECT_EQ(ThreadCount(2, 8), 2);
  EXPECT_EQ(ThreadCount(2147483647, 8), 8);
  // Even with no processor reported, one thread remains to do the work.
  EXPECT_EQ(ThreadCount(4, 0), 1);
}

TEST(ThreadCountTest, AllProcessorsFollowsTheEnvironment) {
  struct Case {
    int requested, processors, environment, want;
  };
  // The environment counts only when the request is zero or negative, as in the last row, where -1
  // on four processors follows the environment value 1.
  const Case cases[] = {
      {0, 8, 3, 3},    // "all" with OMP_NUM_THREADS=3
      {0, 8, 20, 8},   // never more than the processors
      {0, 8, 0, 8},    // not set: every processor
      {2, 8, 5, 2},    // an explicit preference wins over the environment
      {-1, 4, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadCount(c.requested, c.processors, c.environment), c.want)
        << c.requested << " " << c.processors << " " << c.environment;
}

TEST(ThreadCountTest, EnvironmentValue) {
  // Blanks around the number are ignored, and of a list such as "4,2" the first number counts.
  // Zero, negative, malformed and too large values give 0, which ThreadCount takes as not set.
  const std::pair<const char*, int> cases[] = {
      {nullptr, 0}, {"", 0}, {"4", 4}, {" 6 ", 6}, {"4,2", 4}, {"0", 0},
      {"-2", 0},    {"x", 0}, {"3x", 0}, {"99999999999", 0},
  };
  for (const auto& [value, want] : cases)
    EXPECT_EQ(EnvironmentThreadCount(value), want) << (value ? value : "(null)");
}

}  // namespace
