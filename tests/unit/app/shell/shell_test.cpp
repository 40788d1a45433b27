/*
 * Drives the session menu, the wait after a fatal error and the session name dialog through a
 * console bound to scratch files. Type supplies the keys, Screen returns what was printed, and
 * Unread returns the input left over, which shows exactly where a routine stopped reading. The
 * session names are globals, so TearDown clears them along with the console binding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../console/console_fixture.h"
#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/shell/shell.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "support/text_files.h"

namespace {

// `in` reads a given text, `out` goes to a scratch file.
class ShellTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Release();
    shell.sessionName.clear();
    shell.sessionShortName.clear();
  }
  void Type(const std::string& text) {
    Release();
    FILE* keys = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), keys);
    std::rewind(keys);
    screen_ = std::tmpfile();
    BindConsole(keys, screen_);
  }
  std::string Screen() { return test_support::StreamText(screen_); }
  std::string Unread() { return UnreadConsoleInput(); }

 private:
  // Type also calls this first, so a test can type repeatedly without leaving the earlier files
  // open.
  void Release() {
    if (in != stdin) std::fclose(in);
    if (screen_ != nullptr) std::fclose(screen_);
    screen_ = nullptr;
    BindConsole(stdin, stdout);
  }
  FILE* screen_ = nullptr;
};

TEST_F(ShellTest, MenuHeader) {
  const std::string dashes(70, '-');
  struct {
    const char* session;
    std::string header;
  } cases[] = {
      {"", "\n\nSESSION MENU" + std::string(35, ' ') + std::string(23, ' ') + "\n" + dashes + "\n"},
      {"demo", "\n\nSESSION MENU" + std::string(35 + 19, ' ') + "demo\n" + dashes + "\n"},
      {"NULL", "\n\nSESSION MENU" + std::string(35, ' ') + "\n" + dashes + "\n"},
      {"a_session_name_of_26_chars",
       "\n\nSESSION MENU" + std::string(35, ' ') + "a_session_name_of_26_chars\n" + dashes + "\n"},
  };
  // Title and gap take 12 + 35 of the 70 columns, leaving 23. "demo" is padded by 19 to end at the
  // edge, while a 26-character name gets no padding and runs past it.
  for (const auto& c : cases) {
    Type("");
    shell.sessionName = shell.sessionShortName = c.session;
    Menu("SESSION MENU");
    EXPECT_EQ(Screen(), c.header) << c.session;
  }
}

TEST_F(ShellTest, HubWaitsForALetterOrALineEnd) {
  // With this code, line ends, blanks and digits are passed over and the wait ends right after the
  // letter.
  Type("\n 12\nq rest");
  HubWait(kFatalOutOfMemory);
  EXPECT_EQ(Unread(), " rest");
  // With this code letters do not end the wait; the line end does, and it is consumed.
  Type("abc\nrest");
  HubWait(kFatalEndOfFile);
  EXPECT_EQ(Unread(), "rest");
  Type("abc");
  HubWait(kFatalOpenFile);  // the end of input ends the wait
  // The input is already used up, and the wait must still return.
  HubWait(kFatalPrintOnFile);
  EXPECT_EQ(Unread(), "");
}

TEST_F(ShellTest, SessionNameCutTo90AndRefusedWithSlash) {
  const std::string longName(120, 'x');
  Type("../elsewhere a/b " + longName + " rest\n");
  ::testing::internal::CaptureStderr();
  ReadSessionName();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\nIncorrect input = ../elsewhere. Reenter.\nAccepted input: a name without '/'\n"
            "\nIncorrect input = a/b. Reenter.\nAccepted input: a name without '/'\n");
  // The typed name is kept whole here; only the session names are cut.
  EXPECT_EQ(shell.tempName, longName);
  EXPECT_EQ(shell.sessionName, std::string(90, 'x'));
  EXPECT_EQ(shell.sessionShortName, shell.sessionName);
  EXPECT_EQ(Unread(), " rest\n");
}

TEST_F(ShellTest, SessionNameAtEndOfInputIsFatalCode2) {
  // Blanks and line ends hold no name, so reading runs on to the end of input.
  Type("  \n");
  ::testing::internal::CaptureStderr();
  const int code = test_support::FatalCodeOf([] { ReadSessionName(); });
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kFatalEndOfFile);
}

TEST(SessionNameTest, OnlyNamesInTheWorkingFolder) {
  EXPECT_TRUE(IsAcceptableSessionName("demo"));
  // Leading dots are accepted, as only a slash could lead out of the folder.
  EXPECT_TRUE(IsAcceptableSessionName("..demo"));
  EXPECT_FALSE(IsAcceptableSessionName("/tmp/demo"));
  EXPECT_FALSE(IsAcceptableSessionName("sub/demo"));
}

}  // namespace
