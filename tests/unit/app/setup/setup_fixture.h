// A temporary working folder with raw files, a console driven from memory, and
// the data set read back from the formatted-data file a dialog wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/console/console.h"
#include "app/session/formda.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"

// Gives each derived test its own folder and points the global volume name at it, with a trailing
// slash so that a file name can be appended directly. A test calls Type with the answers before it
// runs the code, then Screen and Errors for what was written. Each Type opens a new stderr
// capture, so Errors has to end the last one before Type is called again. TearDown undoes whatever
// is still open and restores the globals.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelcor_setup_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedVolume_ = shell.volumeName;
    shell.volumeName = dir_ + "/";
    dataset.whichFormda = "testFormda.txt";
  }
  void TearDown() override {
    // A capture the test never read is ended here, since googletest allows only one stderr
    // capturer at a time.
    if (capturing_) ::testing::internal::GetCapturedStderr();
    capturing_ = false;
    Unbind();
    dataset.ReleaseArrays();
    shell.volumeName = savedVolume_;
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream f(Path(name), std::ios::binary);
    f << text;
  }
  std::string ReadText(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // Binds `in` to the answers and `out` to a scratch file; captures stderr.
  void Type(const std::string& text) {
    Unbind();
    FILE* keys = std::tmpfile();
    ASSERT_NE(keys, nullptr);
    std::fwrite(text.data(), 1, text.size(), keys);
    std::rewind(keys);
    screen_ = std::tmpfile();
    ASSERT_NE(screen_, nullptr);
    BindConsole(keys, screen_);
    ::testing::internal::CaptureStderr();
    capturing_ = true;
  }
  std::string Screen() {
    // A stream that was just written must be flushed or repositioned before it is read.
    std::fflush(screen_);
    std::rewind(screen_);
    std::stringstream s;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, screen_)) > 0) s.write(buffer, static_cast<std::streamsize>(got));
    return s.str();
  }
  std::string Errors() {
    capturing_ = false;
    return ::testing::internal::GetCapturedStderr();
  }

  template <class F>
  static int FatalCodeOf(F f) {
    try {
      f();
    } catch (const FatalError& e) {
      return e.code();
    }
    // 0 stands for no FatalError; other exception types pass through to the test.
    return 0;
  }

  // Loads the written formatted-data file into the data set.
  void LoadWritten() {
    dataset.ReleaseArrays();
    OpenFormda(1);
  }

 private:
  void Unbind() {
    // stdin is never closed, because the console is bound back to it below.
    if (in != nullptr && in != stdin) std::fclose(in);
    if (screen_ != nullptr) std::fclose(screen_);
    BindConsole(stdin, stdout);
    screen_ = nullptr;
  }

  std::string dir_;
  std::string savedVolume_;
  FILE* screen_ = nullptr;
  bool capturing_ = false;
};
