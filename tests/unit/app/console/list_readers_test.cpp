/*
 * Plays whole dialogues against the readers of label lists, number lists, a level and a data file
 * name. A list dialogue asks for the source (f or k), reads the items and asks for confirmation;
 * it returns 1 once confirmed and 0 when abandoned. ListFile puts the items on disk for the f
 * branch and must exist before Type, because its name is part of the typed text. Blanks separate
 * answers as well as line ends do, so a dialogue can be typed on one line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/console/readers.h"
#include "console_fixture.h"
#include "lib/core/dim.h"

namespace {

// A list file in the temporary folder; its name has no blanks.
class ListFile {
 public:
  explicit ListFile(const std::string& text) {
    // A writable array, because mkstemp replaces the six X in place; the name is copied only after
    // that.
    char name[] = "/tmp/zelcor_listXXXXXX";
    int fd = mkstemp(name);
    name_ = name;
    FILE* f = fdopen(fd, "w");
    std::fputs(text.c_str(), f);
    // Closing writes the text out and closes fd as well, so a reader that opens the file by name
    // finds all of it.
    std::fclose(f);
  }
  // The file lasts as long as the object, so the object must outlive the reads that use its name.
  ~ListFile() { std::remove(name_.c_str()); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Width 3 needs rows of 4 characters for the terminating zero. The rest of "abcdef" is dropped and
// does not become the second label, which is "gh".
TEST_F(ConsoleTest, LabelsFromTheKeyboardAreCutToWidth) {
  Dim2<char> labels(2, 4);
  Type("k\nabcdef gh\ny\n");
  EXPECT_EQ(ReadLongInput(2, 3, labels, "traits"), 1);
  EXPECT_STREQ(labels[0], "abc");
  EXPECT_STREQ(labels[1], "gh");
  EXPECT_EQ(Screen(), "Read input from file (f) or from the keyboard (k)? f/k " +
                          std::string(57, '\b') + "Enter traits:\tAre these correct? y/n ");
}

// The answer n leads back to the choice of the source, so the second round needs its own k before
// the new label.
TEST_F(ConsoleTest, LabelsAskedAgainAfterNo) {
  Dim2<char> labels(1, 10);
  Type("k one n k two y\n");
  EXPECT_EQ(ReadLongInput(1, 9, labels, "traits"), 1);
  EXPECT_STREQ(labels[0], "two");
}

TEST_F(ConsoleTest, LabelsFromAFile) {
  ListFile list("alpha beta\ngamma\n");
  Dim2<char> labels(3, 5);
  Type("f " + list.name() + "\ny\n");
  EXPECT_EQ(ReadLongInput(3, 4, labels, "group labels"), 1);
  EXPECT_STREQ(labels[0], "alph");
  EXPECT_STREQ(labels[2], "gamm");
  // Labels from a file are listed, already cut to width, before the user is asked to confirm them.
  EXPECT_NE(Screen().find("group labels:\talph\tbeta\tgamm\t\n"), std::string::npos);
}

// A file with too few labels, a file that does not open and a keyboard that ends early all give 0
// instead of a fatal end.
TEST_F(ConsoleTest, LabelEntryAbandoned) {
  Dim2<char> labels(3, 5);
  ListFile shortList("only two\n");
  Type("f " + shortList.name() + "\n");
  EXPECT_EQ(ReadLongInput(3, 4, labels, "traits"), 0);
  EXPECT_EQ(Errors(), "\nEnd of file " + shortList.name() + "\n");
  Type("f /nonexistent/list.txt\n");
  EXPECT_EQ(ReadLongInput(3, 4, labels, "traits"), 0);
  EXPECT_EQ(Errors(), "\ncan't open /nonexistent/list.txt \nreason: No such file or directory\n");
  Type("k a b");  // the keyboard ends before the third label
  EXPECT_EQ(ReadLongInput(3, 4, labels, "traits"), 0);
}

// The -1 is stored and then stops the entry at once: the third value keeps its 9, and no
// confirmation is read, since " 5" is still waiting.
TEST_F(ConsoleTest, NumbersAbandonedAtMinusOne) {
  int values[3] = {9, 9, 9};
  Type("k 4 -1 5\n");
  EXPECT_EQ(ReadLongInput(3, values, "groups", ""), 0);
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[2], 9);
  EXPECT_EQ(Unread(), " 5\n");
}

TEST_F(ConsoleTest, NumbersFromTheKeyboardAndFromAFile) {
  int values[3] = {0, 0, 0};
  // The refused 7 does not use up a place: the 2 after it becomes the second value.
  Type("k 1 7 2 3 y\n");
  EXPECT_EQ(ReadLongInput(3, values, "memberships", "1 2 3"), 1);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(Errors(), "\nIncorrect input = 7. Reenter.\nAccepted input: 1 2 3\n");
  ListFile list("3\n1 2\n");
  Type("f " + list.name() + " y\n");
  EXPECT_EQ(ReadLongInput(3, values, "memberships", "1 2 3"), 1);
  EXPECT_EQ(values[0], 3);
  EXPECT_NE(Screen().find("memberships:\t3\t1\t2\t\n"), std::string::npos);
}

// The 9 is refused with a bell and the 2 taken. After that only a line end is left in `in`, so the
// two later calls arrive at 1 without a number to read.
TEST_F(ConsoleTest, HierarchicalLevel) {
  int level = 0;
  Type("9 2\n");
  SettingWhichLevel(level, 3, 1, 1);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(Screen(), "Specify hierarchical level: \a");
  SettingWhichLevel(level, 3, 2, 1);
  EXPECT_EQ(level, 1);
  SettingWhichLevel(level, 1, 1, 1);
  EXPECT_EQ(level, 1);
}

// The name is read as a whole line, so the blank in "my data.txt" belongs to it while the leading
// blanks do not. A failed opening rings the bell and repeats the prompt. The returned file is open
// and the caller closes it.
TEST_F(ConsoleTest, DataFileNameAskedUntilItOpens) {
  ListFile data("1 2 3\n");
  Type("  /nonexistent/my data.txt\n" + data.name() + "\n");
  std::string name;
  FILE* file = ReadDataFileName(name);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(name, data.name());
  EXPECT_EQ(Errors(), "\ncan't open /nonexistent/my data.txt \nreason: No such file or directory\n");
  EXPECT_EQ(Screen(), "Enter data file name: \aEnter data file name: ");
}

}  // namespace
