#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/streams.h"

namespace {

// A file holding the text, positioned at its start.
FILE* FileWith(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

std::string Rest(FILE* f) {
  std::string s;
  for (int c; (c = std::getc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}

// Catches the bell of the readers so that it does not reach the terminal.
class FileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::tmpfile();
    SetCoreConsoleOutput(console_);
  }
  void TearDown() override {
    SetCoreConsoleOutput(nullptr);
    std::fclose(console_);
  }
  std::string Console() {
    std::rewind(console_);
    return Rest(console_);
  }
  FILE* console_ = nullptr;
};

TEST_F(FileInput, LenientDropsOneStrayCharacterAndGoesOn) {
  FILE* f = FileWith("1 x 2");
  double v = 0;
  ASSERT_EQ(freadck1(f, "%lf", &v, "data.txt"), 1);
  EXPECT_EQ(v, 1.0);
  ASSERT_EQ(freadck1(f, "%lf", &v, "data.txt"), 1);
  EXPECT_EQ(v, 2.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(freadck1(f, "%lf", &v, "data.txt"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nEnd of file data.txt\n");
  EXPECT_EQ(v, 2.0);
  EXPECT_EQ(Console(), "\a");
  // The end is sticky and the file stays open for its caller.
  testing::internal::CaptureStderr();
  EXPECT_EQ(freadck1(f, "%d", reinterpret_cast<int*>(&v), "data.txt"), 0);
  testing::internal::GetCapturedStderr();
  std::fclose(f);
}

TEST_F(FileInput, LenientConsumesExactlyOneCharacterPerFailure) {
  // Each failed attempt costs one character: "-x" loses '-', then 'x'; the
  // word after a number is left whole for the label reader.
  FILE* f = FileWith("-x7 .5e1 3east 2e+ 4.");
  double v = 0;
  std::string word;
  ASSERT_EQ(freadck1(f, "%lf", &v, "f"), 1);
  EXPECT_EQ(v, 7.0);
  ASSERT_EQ(freadck1(f, "%lf", &v, "f"), 1);
  EXPECT_EQ(v, 5.0);
  ASSERT_EQ(freadck1(f, "%lf", &v, "f"), 1);
  EXPECT_EQ(v, 3.0);
  ASSERT_EQ(freadck1(f, "%s", &word, "f"), 1);
  EXPECT_EQ(word, "east");
  ASSERT_EQ(freadck1(f, "%lf", &v, "f"), 1);
  EXPECT_EQ(v, 2.0);
  ASSERT_EQ(freadck1(f, "%s", &word, "f"), 1);
  EXPECT_EQ(word, "e+");
  ASSERT_EQ(freadck1(f, "%lf", &v, "f"), 1);
  EXPECT_EQ(v, 4.0);
  std::fclose(f);
}

TEST_F(FileInput, RealItems) {
  struct Case {
    const char* text;
    double value;
    const char* rest;
  } cases[] = {
      {"-999\n", -999.0, "\n"},
      {"+1.5e-3,", 1.5e-3, ","},
      {"1E3x", 1000.0, "x"},
      {"  \t\n42", 42.0, ""},
      {"1e999 ", std::numeric_limits<double>::infinity(), " "},
      {"-inf;", -std::numeric_limits<double>::infinity(), ";"},
      {"Infinity", std::numeric_limits<double>::infinity(), ""},
      {"infant", std::numeric_limits<double>::infinity(), "ant"},
      {"0x10", 0.0, "x10"},
  };
  for (const Case& c : cases) {
    FILE* f = FileWith(c.text);
    double v = 0;
    ASSERT_EQ(freadck(f, "%lf", &v, "f"), 1) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(Rest(f), c.rest) << c.text;
    std::fclose(f);
  }
  FILE* f = FileWith("nan");
  double v = 0;
  freadck(f, "%lf", &v, "f");
  EXPECT_TRUE(std::isnan(v));
  std::fclose(f);
}

TEST_F(FileInput, FloatDestinationRoundsOnceToFloat) {
  // 1.00000005960464477539062500000001 lies just above the midpoint of 1 and
  // the next float: read directly as a float it rounds up, through a double
  // it would round to 1.
  FILE* f = FileWith("1.00000005960464477539062500000001");
  float v = 0;
  ASSERT_EQ(freadck(f, "%f", &v, "f"), 1);
  EXPECT_EQ(v, std::nextafter(1.0f, 2.0f));
  std::fclose(f);
}

TEST_F(FileInput, IntegerItemsAreClampedToTheirRange) {
  FILE* f = FileWith("12 -7 99999999999 -99999999999 3.5");
  int v = 0;
  freadck(f, "%d", &v, "f");
  EXPECT_EQ(v, 12);
  freadck(f, "%d", &v, "f");
  EXPECT_EQ(v, -7);
  freadck(f, "%d", &v, "f");
  EXPECT_EQ(v, std::numeric_limits<int>::max());
  freadck(f, "%d", &v, "f");
  EXPECT_EQ(v, std::numeric_limits<int>::min());
  long l = 0;
  freadck(f, "%ld", &l, "f");
  EXPECT_EQ(l, 3);
  EXPECT_EQ(Rest(f), ".5");
  std::fclose(f);
}

TEST_F(FileInput, WordsCharactersAndFormatTails) {
  FILE* f = FileWith("  Alpha,Beta\n\n  Gamma x yz");
  std::string s;
  freadck(f, "%s", &s, "f");
  EXPECT_EQ(s, "Alpha,Beta");
  freadck(f, "%s\n", &s, "f");  // the white space after the word goes too
  EXPECT_EQ(s, "Gamma");
  EXPECT_EQ(Rest(f), "x yz");
  std::fclose(f);
}

TEST_F(FileInput, WordWidthAndBufferCapacity) {
  FILE* f = FileWith("abcdefgh ijklmnop q");
  std::string s;
  freadck(f, "%3s", &s, "f");
  EXPECT_EQ(s, "abc");
  char buf[4];
  freadck(f, "%s", buf, sizeof buf, "f");  // the rest of the word, cut to fit
  EXPECT_STREQ(buf, "def");
  freadck(f, "%s", buf, sizeof buf, "f");  // the cut part was discarded
  EXPECT_STREQ(buf, "ijk");
  char c = 0;
  freadck(f, "%c", &c, 1, "f");
  EXPECT_EQ(c, ' ');
  freadck(f, " %c", &c, 1, "f");
  EXPECT_EQ(c, 'q');
  std::fclose(f);
}

TEST_F(FileInput, TrailingWhiteSpaceInTheFormatSkipsWhiteSpace) {
  FILE* f = FileWith("5 \n\n  X");
  int v = 0;
  freadck(f, "%d\n", &v, "f");
  EXPECT_EQ(Rest(f), "X");
  std::fclose(f);
}

TEST_F(FileInput, StrictEndOfFileIsFatalCode2AfterNamingTheFile) {
  FILE* f = FileWith("   ");
  int v = 0;
  testing::internal::CaptureStderr();
  try {
    freadck(f, "%d", &v, "track.txt");  // closes the file
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), kFatalEndOfFile);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nfile track.txt ");
  EXPECT_EQ(Console(), "\a");
}

// A file that has not ended names the line, the item found and what was
// expected, and is fatal code 2 as a malformed file; a true end stays
// "\nfile %s " (above).
TEST_F(FileInput, StrictMalformedItemNamesLineItemAndExpectation) {
  struct Case {
    const char* text;
    bool real;
    const char* message;
  } cases[] = {
      {"abc", true, "\nfile e.txt line 1: found \"abc\", expected a number\n"},
      {"1 2\n\n  Slope Aspect\n", true, "\nfile e.txt line 3: found \"Slope\", expected a number\n"},
      {"4\n2.5x\n", false, "\nfile e.txt line 2: found \".5x\", expected a whole number\n"},
      {"7\n\x01\x02zz\n", false, "\nfile e.txt line 2: found \"??zz\", expected a whole number\n"},
  };
  for (const Case& c : cases) {
    FILE* f = FileWith(c.text);
    double v = 0;
    int k = 0;
    testing::internal::CaptureStderr();
    try {
      for (int i = 0; i < 3; ++i) {
        if (c.real) freadck(f, "%lf", &v, "e.txt");
        else freadck(f, "%d", &k, "e.txt");
      }
      FAIL() << c.text;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), kFatalEndOfFile);
      EXPECT_TRUE(e.malformed());
      EXPECT_STREQ(e.what(), "\nMALFORMED FILE !!!\n");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
  }
}

// A real that must be finite: "nan", infinities and overflows in any
// spelling strtod takes, and values beyond the bound, are malformed items
// shown from their start; values within the bound are read.
TEST_F(FileInput, FiniteRealsRefuseWhatCannotBeComputedWith) {
  const std::string bounded = "expected a number from -1e+50 to 1e+50 (-999 marks a missing value)\n";
  const std::string finite = "expected a finite number (-999 marks a missing value)\n";
  const double kMost = std::numeric_limits<double>::max();
  struct Case {
    const char* text;
    double largest;
    std::string message;  // empty: read
    double value;
  } cases[] = {
      {"nan", 1e50, "\nfile e.txt line 1: found \"nan\", " + bounded, 0},
      {"1\n-INF", 1e50, "\nfile e.txt line 2: found \"-INF\", " + bounded, 0},
      {"+infinity", 1e50, "\nfile e.txt line 1: found \"+infinity\", " + bounded, 0},
      {"NaN", kMost, "\nfile e.txt line 1: found \"NaN\", " + finite, 0},
      {"1e309", kMost, "\nfile e.txt line 1: found \"1e309\", " + finite, 0},
      {"-1.0000001e50", 1e50, "\nfile e.txt line 1: found \"-1.0000001e50\", " + bounded, 0},
      {"-1e50", 1e50, "", -1e50},
      {"1e308", kMost, "", 1e308},
      {"-999", 1e50, "", -999},
  };
  for (const Case& c : cases) {
    FILE* f = FileWith(c.text);
    double v = 0;
    testing::internal::CaptureStderr();
    try {
      for (const char* p = c.text; (p = std::strchr(p, '\n')) != nullptr; ++p)
        freadckFinite(f, &v, "e.txt", c.largest);
      freadckFinite(f, &v, "e.txt", c.largest);
      EXPECT_TRUE(c.message.empty()) << c.text;
      EXPECT_EQ(v, c.value) << c.text;
      std::fclose(f);
    } catch (const FatalError& e) {
      EXPECT_FALSE(c.message.empty()) << c.text;
      EXPECT_TRUE(e.malformed()) << c.text;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
  }
}

// A word holding a NUL byte would be cut there as a C string (an empty label
// written into the session files): strictly it is a malformed item, leniently
// it is skipped like any other stray text.
TEST_F(FileInput, WordWithANulByteIsNotText) {
  const std::string text("6.5 -4\0pq 9\n\0x Slope\n", 21);
  auto fileWithBytes = [&] {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
  };
  {
    FILE* f = fileWithBytes();
    double v = 0;
    char label[16];
    EXPECT_EQ(freadck(f, "%lf", &v, "e.txt"), 1);
    EXPECT_EQ(freadck(f, "%lf", &v, "e.txt"), 1);
    EXPECT_EQ(v, -4.0);  // the number before the byte, as scanf reads it
    testing::internal::CaptureStderr();
    try {
      freadck(f, "%s", label, sizeof label, "e.txt");
      FAIL() << "a word with a NUL byte was read as a label";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), kFatalEndOfFile);
      EXPECT_TRUE(e.malformed());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nfile e.txt line 1: found \"?pq\", expected a word\n");
  }
  FILE* f = fileWithBytes();
  std::string word;
  std::vector<std::string> words;
  while (freadck1(f, "%s", &word, "b.txt") == 1) words.push_back(word);
  EXPECT_EQ(words, (std::vector<std::string>{"6.5", "9", "Slope"}));
  std::fclose(f);
}

TEST_F(FileInput, StrictFailureLeavesTheConsoleInputOpen) {
  FILE* keyboard = FileWith("");
  SetCoreConsoleInput(keyboard);
  int v = 0;
  testing::internal::CaptureStderr();
  EXPECT_THROW(freadck(keyboard, "%d", &v, "input"), FatalError);
  testing::internal::GetCapturedStderr();
  SetCoreConsoleInput(nullptr);
  EXPECT_EQ(std::fclose(keyboard), 0);  // still open
}

TEST_F(FileInput, UnusableFormatIsCode1) {
  FILE* f = FileWith("1");
  int v = 0;
  double d = 0;
  EXPECT_THROW(freadck(f, "x%d", &v, "f"), FatalError);
  EXPECT_THROW(freadck(f, "%lf", &v, "f"), FatalError);
  EXPECT_THROW(freadck(f, "%s", &d, "f"), FatalError);
  std::fclose(f);
}

TEST_F(FileInput, FopenckComplainsWithTheJoinedName) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(fopenck("missing.txt", "/nonexistent-folder/", "r"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\ncan't open /nonexistent-folder/missing.txt \n"
            "reason: No such file or directory\n");
  EXPECT_EQ(Console(), "\a");
  std::string name = ::testing::TempDir() + "fopenck_test.txt";
  FILE* f = fopenck(name, std::string(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(name.c_str());
}

}  // namespace
