/*
 * Checks the console progress text, the time stamp, the clock differences and the pathway prompt.
 * The fixture swaps the console for a temporary file and the clock for a variable, so a test moves
 * time by assigning it and then compares the exact bytes written, backspaces included. Reading the
 * file back consumes it, so each check sees only the output since the previous one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/core/progress.h"
#include "lib/core/streams.h"

namespace {

long long fakeNow = 0;
long long FakeClock() { return fakeNow; }

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::tmpfile();
    SetCoreConsoleOutput(console_);
    SetProgressClock(FakeClock);
    // Set before InitIFLibG because the first throttle test counts its 5 ms from this start value.
    fakeNow = 1000;
    InitIFLibG();
  }
  void TearDown() override {
    SetProgressClock(nullptr);
    // The library gives up the stream before it is closed, so it never holds a closed FILE*.
    SetCoreConsoleOutput(nullptr);
    std::fclose(console_);
  }
  // What was written since the last call.
  std::string Written() {
    // Reading stops exactly at the old write position, so later output is appended and ftell again
    // gives the end. With nothing new, the loop does not run and the result is empty.
    std::fflush(console_);
    long end = std::ftell(console_);
    std::fseek(console_, read_, SEEK_SET);
    std::string s;
    for (long k = read_; k < end; ++k) s.push_back(static_cast<char>(std::getc(console_)));
    read_ = end;
    return s;
  }
  // A 24-character text gets 16 blanks before it and 40 after, 80 in all, which is why 80
  // backspaces undo it. The text must not exceed 40 characters, or the unsigned subtraction wraps.
  static std::string Line(const std::string& shown) {
    return std::string(40 - shown.size(), ' ') + shown + std::string(40, ' ');
  }
  FILE* console_ = nullptr;
  long read_ = 0;
};

TEST_F(Progress, ThrottleShowsAtMostOneTextPer5Ms) {
  fakeNow = 1004;  // 4 ms after start-up: nothing
  HandleEventInfoWhere2("early");
  EXPECT_EQ(Written(), "");
  fakeNow = 1005;
  HandleEventInfoWhere2("Permutation test: 1 of 9");
  EXPECT_EQ(Written(), Line("Permutation test: 1 of 9"));
  fakeNow = 1009;  // within 5 ms of the text shown
  HandleEventInfoWhere2("Permutation test: 2 of 9");
  EXPECT_EQ(Written(), "");
  fakeNow = 1010;
  HandleEventInfoWhere2(std::string("Permutation test: 3 of 9"));
  EXPECT_EQ(Written(), std::string(80, '\b') + Line("Permutation test: 3 of 9"));
}

TEST_F(Progress, LongTextsAreCutTo40Characters) {
  fakeNow = 2000;
  std::string longText(50, 'x');
  // Marks the 40th character, the last one kept, so a cut one place short would show.
  longText[39] = 'E';
  HandleEventInfoWhere2(longText.c_str());
  EXPECT_EQ(Written(), longText.substr(0, 40) + std::string(40, ' '));
}

TEST_F(Progress, ClearLineMovesBackOverTheTextOnce) {
  ClearLine();
  EXPECT_EQ(Written(), "");
  fakeNow = 2000;
  HandleEventInfoWhere2("x");
  // Drops the text just shown, leaving only the backspaces for the next check.
  Written();
  ClearLine();
  EXPECT_EQ(Written(), std::string(80, '\b'));
  ClearLine();
  EXPECT_EQ(Written(), "");
  progress.is40CharLine = 1;  // a text without its blanks
  ClearLine();
  EXPECT_EQ(Written(), std::string(40, '\b'));
  fakeNow = 3000;
  HandleEventInfoWhere2("y");  // nothing to move back over after ClearLine
  EXPECT_EQ(Written(), Line("y"));
  ClearLineLength(3);
  EXPECT_EQ(Written(), "\b\b\b");
}

TEST_F(Progress, TimeStampIsTheCtimeForm) {
  FILE* f = std::tmpfile();
  // The second may change during the call, so a stamp matching either bracketing time passes.
  std::time_t before = std::time(nullptr);
  TimeStamp(f);
  std::time_t after = std::time(nullptr);
  std::rewind(f);
  char buf[64] = {0};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  EXPECT_EQ(std::strlen(buf), 25u);
  EXPECT_EQ(buf[24], '\n');
  char a[26], b[26];
  ctime_r(&before, a);
  ctime_r(&after, b);
  EXPECT_TRUE(std::string(buf) == a || std::string(buf) == b) << buf;
}

TEST(Clocks, DifftimeForms) {
  double mark = difftime_Clock(0.0);  // the wall clock itself
  EXPECT_GE(difftime_Clock(mark), 0.0);
  EXPECT_LT(difftime_Clock(mark), 10.0);
  long start = static_cast<long>(std::clock());
  EXPECT_GE(difftime_Clock(start), 0.0f);
  EXPECT_GE(GetClocksPerSecond(), 0.0);
}

}  // namespace

namespace {
std::string typedLine;
// Ignores the stream, which is why the test can pass nullptr, but respects the length limit n.
int FakeLineReader(FILE*, int n, std::string& destination, const char*) {
  destination = typedLine.substr(0, static_cast<std::size_t>(n));
  return '\n';
}

TEST_F(Progress, PathwayGetsAClosingBackslash) {
  std::string prefix = "old";
  typedLine = std::string("C:\\data");
  GetVolumeName(prefix, nullptr, FakeLineReader);
  EXPECT_EQ(prefix, "C:\\data\\");
  EXPECT_EQ(Written(), "Enter pathway:      ");
  typedLine = std::string("D:\\");
  GetVolumeName(prefix, nullptr, FakeLineReader);
  EXPECT_EQ(prefix, "D:\\");
  // A lone colon empties the prefix, replacing the earlier value and gaining no backslash.
  typedLine = std::string(":");
  GetVolumeName(prefix, nullptr, FakeLineReader);
  EXPECT_EQ(prefix, "");
}
}  // namespace
