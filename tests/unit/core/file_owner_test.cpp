#include "lib/core/file_owner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "lib/core/fatal.h"

namespace {

// A failed write found at the close names the file the owner was given and
// the system's reason, then raises fatal code 3; nothing is held afterwards.
TEST(FileOwner, FailedCloseNamesTheGivenFile) {
  FILE* f = std::fopen("/dev/full", "w");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  FileOwner file(f, "Summary.txt");
  std::fputs("results\n", file.get());
  testing::internal::CaptureStderr();
  int code = 0;
  try {
    file.Close();
  } catch (const FatalError& e) {
    code = e.code();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kFatalPrintOnFile);
  EXPECT_NE(err.find("\ncan't write Summary.txt \nreason: No space left on device\n"), std::string::npos)
      << err;
  EXPECT_FALSE(file);
}

// Moving hands the stream over; release gives it up unclosed; closing an
// empty owner does nothing.
TEST(FileOwner, MoveReleaseAndEmptyClose) {
  FileOwner first(std::tmpfile());
  ASSERT_TRUE(first);
  FILE* raw = first.get();
  FileOwner second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), raw);
  EXPECT_EQ(second.CloseChecked(), 0);
  EXPECT_FALSE(second);
  EXPECT_NO_THROW(second.Close());

  FileOwner third(std::tmpfile());
  FILE* kept = third.release();
  EXPECT_FALSE(third);
  EXPECT_GE(std::fputs("still open\n", kept), 0);
  std::fclose(kept);
}

}  // namespace
