// A console driven from memory: `in` reads a given text, `out` and the error
// stream are captured, so a reader test sees every byte the user would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "lib/core/fatal.h"
#include "support/text_files.h"

using test_support::FatalCodeOf;

// Reads `in` to its end: the characters the code under test left unread.
inline std::string UnreadConsoleInput() {
  std::string rest;
  int c;
  while ((c = ConsoleGetc(in)) != EOF) rest.push_back(static_cast<char>(c));
  return rest;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (capturing_) ::testing::internal::GetCapturedStderr();
    Release();
  }

  // Binds `in` to the text and `out` to a scratch file; starts capturing stderr.
  void Type(const std::string& text) {
    if (capturing_) ::testing::internal::GetCapturedStderr();
    capturing_ = false;
    Release();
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

  // What went to `out` so far.
  std::string Screen() {
    std::fflush(screen_);
    long size = std::ftell(screen_);
    std::string text(static_cast<size_t>(size), '\0');
    std::rewind(screen_);
    size_t got = std::fread(text.data(), 1, text.size(), screen_);
    text.resize(got);
    std::fseek(screen_, 0, SEEK_END);
    return text;
  }

  // What went to the error stream; stops capturing.
  std::string Errors() {
    capturing_ = false;
    return ::testing::internal::GetCapturedStderr();
  }

  // The characters of `in` not read yet.
  std::string Unread() { return UnreadConsoleInput(); }

 private:
  void Release() {
    if (in != nullptr && in != stdin) std::fclose(in);
    if (screen_ != nullptr) std::fclose(screen_);
    BindConsole(stdin, stdout);
    screen_ = nullptr;
  }

  FILE* screen_ = nullptr;
  bool capturing_ = false;
};
