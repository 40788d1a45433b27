/*
 * Feeds typed text from memory to the readers of one letter and of one line, then compares the
 * result, the complaints and the characters left over. A test calls Type first, since that binds
 * `in` and starts the capture of the error stream. Errors ends that capture, so it is called at
 * most once per Type, and Unread drains `in`, so it comes after the reads under test. The
 * leftovers matter because the next reader starts with them, above all with a pending line end.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/console/readers.h"
#include "console_fixture.h"

namespace {

// Accepted letters are separated by blanks and compared without regard to case. The result is in
// lower case: typed X against a list with X gives 'x'.
struct LetterCase {
  const char* typed;
  const char* accepted;
  int expected;
  const char* errors;  // complaints on the error stream
  const char* unread;  // what the next reader sees
};

class LetterTest : public ConsoleTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(LetterTest, ReadsOneAcceptedLetter) {
  const LetterCase& c = GetParam();
  Type(c.typed);
  EXPECT_EQ(ReadCharIn(c.accepted), c.expected);
  EXPECT_EQ(Errors(), c.errors);
  EXPECT_EQ(Unread(), c.unread);
}

// A refused letter costs one complaint and reading goes on with the next character, so "abc" gives
// three complaints before the y on the second line is taken. Blanks and line ends before a letter
// are skipped without complaint. The line end after the accepted letter stays unread, both
// characters of it for "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterTest,
    ::testing::Values(
        LetterCase{"n\n", "N O S A X", 'n', "", "\n"},
        LetterCase{"X\n", "N O S A X", 'x', "", "\n"},
        LetterCase{"Q\nn\n", "N O S A X", 'n',
                   "\nIncorrect input = q. Reenter.\nAccepted input: N O S A X\n", "\n"},
        LetterCase{"abc\ny\n", "y n", 'y',
                   "\nIncorrect input = a. Reenter.\nAccepted input: y n\n"
                   "\nIncorrect input = b. Reenter.\nAccepted input: y n\n"
                   "\nIncorrect input = c. Reenter.\nAccepted input: y n\n",
                   "\n"},
        LetterCase{"  \t\r\nY\r\n", "y n", 'y', "", "\r\n"},
        // an empty list takes the first character that is not blank
        LetterCase{" \n q", "", 'q', "", ""},
        LetterCase{"\t z9", "", 'z', "", "9"}));

// The letters a and b are refused, hence two bells; the blank before y rings none. The bells go to
// `out`, the complaints to the error stream.
TEST_F(ConsoleTest, BellPrecedesEveryRefusal) {
  Type("ab y");
  EXPECT_EQ(ReadCharIn("y n"), 'y');
  EXPECT_EQ(Screen(), "\a\a");
}

TEST_F(ConsoleTest, LetterAtEndOfInputIsFatalCode2) {
  Type("  \n");
  EXPECT_EQ(FatalCodeOf([] { ReadCharIn("y n"); }), kFatalEndOfFile);
  // The capture stops here, so only the code of the second read is checked, not its message.
  EXPECT_EQ(Errors(), "\nfile input ");
  // the end stays: a second read reports it again
  EXPECT_EQ(FatalCodeOf([] { ReadCharIn("y n"); }), kFatalEndOfFile);
}

// ReadCharIn leaves the line end after y pending. ScanCharDef passes over that one and takes the
// next bare line end as the wish for the default, which it shows on the screen.
TEST_F(ConsoleTest, DefaultLetterOnBareLineEnd) {
  Type("y\n\n");
  EXPECT_EQ(ReadCharIn("y n"), 'y');
  EXPECT_EQ(ScanCharDef("y n"), 'n');
  EXPECT_EQ(Screen(), "\bn\n");
}

// The first line end counts as left over from an earlier answer, so Y is still read as typed. An
// empty list has no default letter, and a bare line end then gives -1.
TEST_F(ConsoleTest, DefaultLetterNotTakenWhenTyped) {
  Type("\nY\n");
  EXPECT_EQ(ScanCharDef("y n"), 'y');
  Type("\n\n");
  EXPECT_EQ(ScanCharDef(""), -1);
}

// `ended` is the character that stopped the reading: a line end, a tab, or the last stored
// character when n is reached. It is 0 when the file ends after some text.
struct LineCase {
  const char* text;
  int n;
  const char* stored;
  int ended;
  const char* unread;
};

class LineTest : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, ReadsOneLine) {
  const LineCase& c = GetParam();
  Type(c.text);
  std::string line;
  EXPECT_EQ(freadlineck(in, c.n, line, "input"), c.ended);
  EXPECT_EQ(line, c.stored);
  EXPECT_EQ(Unread(), c.unread);
}

// Leading blanks, tabs and line ends are dropped, while blanks inside the text are kept. Of "\r\n"
// only the '\r' is consumed. With n = 3, "abcdef" stores "abc", returns 'c' and leaves "def" for
// the next read.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineTest,
    ::testing::Values(LineCase{"  my data.txt\nnext", 150, "my data.txt", '\n', "next"},
                      LineCase{"\r\n\tname.txt\r\nnext", 150, "name.txt", '\r', "\nnext"},
                      LineCase{"a b\tc\n", 150, "a b", '\t', "c\n"},
                      LineCase{"abcdef\n", 3, "abc", 'c', "def\n"},
                      LineCase{"last", 150, "last", 0, ""}));

TEST_F(ConsoleTest, LineVariants) {
  std::string line;
  Type("a\tb\rc\nd");
  // This variant stores a tab as a blank instead of stopping at it, so the line runs on to the
  // '\r'.
  EXPECT_EQ(freadlineckTEMP(in, 150, line, "input"), '\r');
  EXPECT_EQ(line, "a b");
  Type("a\rb\tc");
  // With the last argument false a '\r' is stored as ordinary text, and the tab still ends the
  // line.
  EXPECT_EQ(freadlineck(in, 150, line, "input", false), '\t');
  EXPECT_EQ(line, "a\rb");
  // Room for 150 characters and the terminating zero.
  char buffer[151];
  Type("  short line\n");
  EXPECT_EQ(freadlineck(in, 150, buffer, "input"), '\n');
  EXPECT_STREQ(buffer, "short line");
}

// End of input is fatal only when no text came before it; "last" in the cases above ends normally
// with 0.
TEST_F(ConsoleTest, LineAtEndOfInputIsFatalCode2) {
  Type(" \n\t");
  std::string line;
  EXPECT_EQ(FatalCodeOf([&] { freadlineck(in, 150, line, "input"); }), kFatalEndOfFile);
  EXPECT_EQ(Errors(), "\nfile input ");
  EXPECT_EQ(Screen(), "\a");
}

TEST_F(ConsoleTest, LineReaderClosesAFileAtItsEnd) {
  // The reader works on another file here, but Type is still needed to start the capture that
  // Errors reads.
  Type("");
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string line;
  EXPECT_EQ(FatalCodeOf([&] { freadlineck(file, 10, line, "list.txt"); }), kFatalEndOfFile);
  EXPECT_EQ(Errors(), "\nfile list.txt ");
  // the reader has closed the file; nothing to release here
}

// The line end left by the letter reader is enough for Wait, which leaves it unread too.
TEST_F(ConsoleTest, WaitAfterALetterReturnsAtOnce) {
  Type("y\nrest\n");
  EXPECT_EQ(ReadCharIn("y n"), 'y');
  Wait();
  EXPECT_EQ(Unread(), "\nrest\n");
}

// Wait drops the text before the line end but not the line end itself.
TEST_F(ConsoleTest, WaitWithoutPendingLineEndReadsToTheNextOne) {
  Type("anything typed\nnext\n");
  Wait();
  EXPECT_EQ(Unread(), "\nnext\n");
}

// The first call uses up the text and the second meets the end at once; neither is fatal, unlike
// in the letter and line readers.
TEST_F(ConsoleTest, WaitAtEndOfInputReturns) {
  Type("no line end");
  Wait();
  Wait();
  EXPECT_EQ(Unread(), "");
}

}  // namespace
