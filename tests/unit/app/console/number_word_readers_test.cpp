/*
 * Checks the readers of numbers and of words, each on text typed from memory. The number readers
 * keep reading after a refusal until a value fits, so one case may hold several inputs and
 * complaints. ScanString instead gives up after one refused word and reports that through its
 * result. At the end of input the number readers and ReadStringIn are fatal, while ScanString just
 * returns false.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/console/readers.h"
#include "console_fixture.h"

namespace {

// `accepted` is a list separated by blanks, or "-" for the range from `lowest` to `highest`, both
// included. When it is empty or null any number passes, and the zeros given as limits are not
// applied.
struct NumberCase {
  const char* typed;
  const char* accepted;
  double lowest, highest;
  double expected;
  const char* errors;
};

class NumberTest : public ConsoleTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberTest, ReadsOneAcceptedNumber) {
  const NumberCase& c = GetParam();
  Type(c.typed);
  // The format "%d" does not cut the value: 2.7 comes back as 2.7, and 1.5 is refused against "1
  // 2" rather than taken as 1.
  EXPECT_EQ(ReadNumberIn("%d", c.accepted, c.lowest, c.highest), c.expected);
  EXPECT_EQ(Errors(), c.errors);
}

// Values are compared as numbers, so "1.0" matches the item 1. Complaints show six significant
// digits, which turns 2000000 into 2e+06. Characters that cannot start a number are skipped
// without complaint, as in "x5", but a sign and an exponent are read: -3.25e1 is -32.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTest,
    ::testing::Values(
        NumberCase{"1.0\n", "1 2", 0, 0, 1.0, ""},
        NumberCase{"1.5\n2\n", "1 2", 0, 0, 2.0,
                   "\nIncorrect input = 1.5. Reenter.\nAccepted input: 1 2\n"},
        NumberCase{"2.7\n", "-", 1, 10, 2.7, ""},
        NumberCase{"0\n10\n", "-", 1, 10, 10.0,
                   "\nIncorrect input = 0. Reenter.\nAccepted input: 1 to 10\n"},
        NumberCase{"0.5 1\n", "-", 1, 3.4028234663852886e38, 1.0,
                   "\nIncorrect input = 0.5. Reenter.\nAccepted input: 1 to 3.40282e+38\n"},
        NumberCase{"2000000\n7\n", "-", 1, 1234567, 7.0,
                   "\nIncorrect input = 2e+06. Reenter.\nAccepted input: 1 to 1.23457e+06\n"},
        NumberCase{"x5\n", "", 0, 0, 5.0, ""},
        NumberCase{"abc -3.25e1\n", nullptr, 0, 0, -32.5, ""},
        NumberCase{" 3 \n", " 1 2 3 ", 0, 0, 3.0, ""}));

// The x is skipped like a blank, so the reader runs into the end without having refused anything.
TEST_F(ConsoleTest, NumberAtEndOfInputIsFatalCode2) {
  Type("  x \n");
  EXPECT_EQ(FatalCodeOf([] { ReadNumberIn("%d", "1 2"); }), kFatalEndOfFile);
  EXPECT_EQ(Errors(), "\nEnd of file input\n");
  EXPECT_EQ(FatalCodeOf([] { ReadNumberIn("%d", nullptr); }), kFatalEndOfFile);
}

TEST_F(ConsoleTest, IntReaderTruncatesAndRefusesWhatNoIntHolds) {
  Type("2.7\n");
  // The fraction is dropped, not rounded: 2.7 gives 2.
  EXPECT_EQ(ReadIntIn("%d", "-", 1, 10), 2);
  Type("1e10 nan -5000000000 42\n");
  // Even with an empty list the limits of int apply. The word nan is read as a number and refused,
  // not skipped like other letters.
  EXPECT_EQ(ScanInt(in, "keyboard", ""), 42);
  EXPECT_EQ(Errors(),
            "\nIncorrect input = 1e+10. Reenter.\nAccepted input: -2.14748e+09 to 2.14748e+09\n"
            "\nIncorrect input = nan. Reenter.\nAccepted input: -2.14748e+09 to 2.14748e+09\n"
            "\nIncorrect input = -5e+09. Reenter.\nAccepted input: -2.14748e+09 to "
            "2.14748e+09\n");
  // the range lets it pass, the int does not hold it
  Type("2147483648 2147483647.9\n");
  // 2147483648 is one above the largest int and is refused although the range goes to 1e10.
  // 2147483647.9 passes, because dropping the fraction leaves a value that fits. The complaint
  // quotes the caller's range, not the limits of int.
  EXPECT_EQ(ScanInt(in, "keyboard", "-", 0, 1e10), 2147483647);
  EXPECT_EQ(Errors(), "\nIncorrect input = 2.14748e+09. Reenter.\nAccepted input: 0 to 1e+10\n");
}

// `n` is the greatest number of characters stored, and `stored` is the expected result of the
// call.
struct WordCase {
  const char* typed;
  int n;
  const char* accepted;
  bool caseSensitive;
  bool stored;
  const char* word;
  const char* errors;
};

class WordTest : public ConsoleTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordTest, ReadsOneWord) {
  const WordCase& c = GetParam();
  Type(c.typed);
  // The old content shows that a refusal or the end of input empties the word instead of leaving
  // it alone.
  std::string word = "old";
  EXPECT_EQ(ScanString(in, c.n, word, c.accepted, c.caseSensitive, "input"), c.stored);
  EXPECT_EQ(word, c.word);
  EXPECT_EQ(Errors(), c.errors);
}

// The alternatives are separated by a slash. A match that ignores case keeps the word as typed, so
// YES is not turned into yes. "longword" with n = 4 is stored as "long".
INSTANTIATE_TEST_SUITE_P(
    Cases, WordTest,
    ::testing::Values(
        WordCase{"  longword rest", 4, nullptr, false, true, "long", ""},
        WordCase{"YES\n", 70, "yes/no", false, true, "YES", ""},
        WordCase{"YES\n", 70, "yes/no", true, false, "",
                 "\nIncorrect input = YES. Reenter.\nAccepted input: yes/no\n"},
        WordCase{"maybe\n", 70, "yes/no", false, false, "",
                 "\nIncorrect input = maybe. Reenter.\nAccepted input: yes/no\n"},
        WordCase{" \n ", 70, "", false, false, "", "\nEnd of file input\n"}));

// The 300 characters arrive uncut, as this reader takes no length limit. Reading stops right after
// the word despite the line end in the format. Unread then drains `in`, which is what makes the
// second read fatal.
TEST_F(ConsoleTest, StringItemOfAnyLengthAndItsEnd) {
  std::string longName(300, 'a');
  Type("  " + longName + " next\n");
  std::string word;
  ReadStringIn("%s\n", word);
  EXPECT_EQ(word, longName);
  EXPECT_EQ(Unread(), " next\n");
  EXPECT_EQ(FatalCodeOf([&] { ReadStringIn("%s\n", word); }), kFatalEndOfFile);
  EXPECT_EQ(Errors(), "\nfile input ");
}

}  // namespace
