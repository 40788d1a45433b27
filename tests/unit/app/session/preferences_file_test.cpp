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
    char dir[] = "/tmp/zelcor_prefsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    InitPreferenceDefaults();
  }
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
  EXPECT_EQ(sDigits, 6);
  EXPECT_EQ(maxComponents, 6);
  EXPECT_EQ(saveStruct, 'n');
  EXPECT_EQ(saveRndData, 'n');
  EXPECT_EQ(countDoubleAbsence, 1);
  EXPECT_TRUE(sqrtDissimOpt_RaoTraits);
  EXPECT_FALSE(sqrtDissimOpt_RaoPhyl);
  EXPECT_TRUE(BealsIncludeOpt);
  EXPECT_EQ(overfitFactorPCARegr, 2.0);
  EXPECT_FALSE(twoTailedTest);
  EXPECT_FALSE(oneMatrixPermPartialCorr);
  EXPECT_TRUE(nonParametricSES_opt);
  EXPECT_EQ(nProcessors, 0);
  EXPECT_EQ(maxColsPrint, 2147483647);
  EXPECT_EQ(profileType, 1);
}

TEST_F(PreferencesTest, WrittenFileHoldsEveryItemInOrder) {
  sDigits = 3;
  saveStruct = 'y';
  countDoubleAbsence = 0;
  overfitFactorPCARegr = 2.1234567;
  nProcessors = 4;
  scatterHSize = 1.5f;
  WritePreferences();
  std::string text = ReadFile();
  const std::string items =
      "17Apr2020\n0\n1.500000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n"
      "3\n2147483647\n6\ny\nn\nn\n0\n1\n0\n1\n2.12346\n0\n0\n1\n4\n";
  ASSERT_GE(text.size(), items.size() + 25);
  EXPECT_EQ(text.substr(0, items.size()), items);
  EXPECT_EQ(text.size(), items.size() + 25);  // the 24-character time stamp and its line end
  EXPECT_EQ(text.back(), '\n');
}

// The file is rewritten through a temporary file: when the new one cannot be
// made or written, the previous preferences stay as they were.
TEST_F(PreferencesTest, FailedWriteKeepsThePreviousFile) {
  WriteFile("previous preferences\n");
  if (test_support::kNoFileLimitWorks) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(test_support::FatalCodeWhenNoFileOpens([] { WritePreferences(); }), 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\ncan't open ZELCOR.prf \nreason: Too many open files\n");
    EXPECT_EQ(ReadFile(), "previous preferences\n");
  }

  const int code = test_support::FatalCodeUnderFileSizeLimit(16, [] { WritePreferences(); });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ReadFile(), "previous preferences\n");
  EXPECT_TRUE(test_support::NamesStartingWith(".", "ZELCOR.prf.tmp").empty());
}

TEST_F(PreferencesTest, ReadBackItemByItem) {
  sDigits = 12;
  maxComponents = 3;
  saveStruct = 'y';
  saveRndData = 'y';
  showMemory = 'y';
  drawProfPtsOpt = 'y';
  countDoubleAbsence = 0;
  sqrtDissimOpt_RaoTraits = false;
  sqrtDissimOpt_RaoPhyl = true;
  BealsIncludeOpt = false;
  overfitFactorPCARegr = 2.1234567;
  twoTailedTest = true;
  oneMatrixPermPartialCorr = true;
  nonParametricSES_opt = false;
  nProcessors = 7;
  maxColsPrint = 80;
  treeVSize = 2.25f;
  profilePointSize = 5;
  WritePreferences();
  InitPreferenceDefaults();
  ReadPreferences();
  EXPECT_EQ(sDigits, 12);
  EXPECT_EQ(maxComponents, 3);
  EXPECT_EQ(saveStruct, 'y');
  EXPECT_EQ(saveRndData, 'y');
  EXPECT_EQ(showMemory, 'y');
  EXPECT_EQ(drawProfPtsOpt, 'y');
  EXPECT_EQ(countDoubleAbsence, 0);
  EXPECT_FALSE(sqrtDissimOpt_RaoTraits);
  EXPECT_TRUE(sqrtDissimOpt_RaoPhyl);
  EXPECT_FALSE(BealsIncludeOpt);
  EXPECT_EQ(overfitFactorPCARegr, 2.12346);  // "%g" keeps six significant digits
  EXPECT_TRUE(twoTailedTest);
  EXPECT_TRUE(oneMatrixPermPartialCorr);
  EXPECT_FALSE(nonParametricSES_opt);
  EXPECT_EQ(nProcessors, 7);
  EXPECT_EQ(maxColsPrint, 80);
  EXPECT_EQ(treeVSize, 2.25f);
  EXPECT_EQ(profilePointSize, 5);
}

TEST_F(PreferencesTest, MissingFileOrOtherTagKeepsDefaultsSilently) {
  ReadPreferences();
  EXPECT_EQ(sDigits, 6);
  WriteFile("16Mar2019\n0\n0\n0\n0\n0\n0\n1\nn\n0\n0\n0\n3\n");
  ::testing::internal::CaptureStderr();
  ReadPreferences();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(sDigits, 6);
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
  for (const Case& c : cases) {
    WriteFile(c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FatalCodeOf([] { ReadPreferences(); }), kFatalEndOfFile) << c.text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.text;
  }
}

TEST_F(PreferencesTest, WrongLetterItemRefusedAndReadingGoesOn) {
  WriteFile(
      "17Apr2020\n0\n0\n0\n0\n0\n0\n1\nq y\n0\n0\n0\n4\n9\n6\nn\nn\nn\n1\n1\n0\n1\n"
      "2\n0\n0\n1\n0\nMon Dec 21 18:30:17 2026\n");
  ::testing::internal::CaptureStderr();
  ReadPreferences();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\nIncorrect input = q. Reenter.\nAccepted input: y n\n");
  EXPECT_EQ(drawProfPtsOpt, 'y');
  EXPECT_EQ(sDigits, 4);
  EXPECT_EQ(maxColsPrint, 9);
}

TEST_F(PreferencesTest, WidthsFromAnyStoredDigits) {
  sDigits = 2147483647;
  EXPECT_EQ(PrintColumnWidth(), kMaxPrintWidth);
  EXPECT_EQ(PrintPrecision(), kMaxPrintWidth);
  EXPECT_EQ(sDigits, 2147483647);
  sDigits = -10;
  EXPECT_EQ(PrintColumnWidth(), 0);
  sDigits = 6;
  EXPECT_EQ(PrintColumnWidth(), 12);
  EXPECT_EQ(PrintPrecision(), 6);
}

TEST(ThreadCountTest, NeverMoreThanProcessors) {
  EXPECT_EQ(ThreadCount(0, 8), 8);
  EXPECT_EQ(ThreadCount(-3, 8), 8);
  EXPECT_EQ(ThreadCount(2, 8), 2);
  EXPECT_EQ(ThreadCount(2147483647, 8), 8);
  EXPECT_EQ(ThreadCount(4, 0), 1);
}

TEST(ThreadCountTest, AllProcessorsFollowsTheEnvironment) {
  struct Case {
    int requested, processors, environment, want;
  };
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
  const std::pair<const char*, int> cases[] = {
      {nullptr, 0}, {"", 0}, {"4", 4}, {" 6 ", 6}, {"4,2", 4}, {"0", 0},
      {"-2", 0},    {"x", 0}, {"3x", 0}, {"99999999999", 0},
  };
  for (const auto& [value, want] : cases)
    EXPECT_EQ(EnvironmentThreadCount(value), want) << (value ? value : "(null)");
}

}  // namespace
