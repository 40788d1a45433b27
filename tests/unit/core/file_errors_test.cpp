/*
 * Checks how stream failures are worded and returned: the reason for an error number, the stderr
 * message for a failed open or write, and the error found when a written stream is checked or
 * closed. Messages are compared whole, so their spaces and line breaks are fixed here too. Calls
 * that may raise a fatal error run through FatalCodeOf, where 0 stands for none raised.
 */
#include "lib/core/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/text_files.h"

namespace {

using test_support::FatalCodeOf;

// The reasons as the system words them, each with its error number.
TEST(FileErrors, ReasonsAreTheSystemsWords) {
  struct Case {
    int error;
    const char* text;
  };
  const Case cases[] = {{ENOENT, "No such file or directory"},
                        {EACCES, "Permission denied"},
                        {ENOSPC, "No space left on device"},
                        {EFBIG, "File too large"},
                        {0, "unknown reason"}};
  for (const Case& c : cases) EXPECT_EQ(SystemReason(c.error), c.text) << c.error;
}

TEST(FileErrors, OpenFailureNamesTheFileAndTheReason) {
  testing::internal::CaptureStderr();
  ReportOpenFailure("a folder/x.txt", EACCES);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't open a folder/x.txt \nreason: Permission denied\n");
}

// A full disk: the buffered writes seem to succeed, the flush at the close
// fails, and the failure names the device and its reason.
TEST(FileErrors, FullDiskIsFoundAtTheCloseAndNamed) {
  FILE* f = std::fopen("/dev/full", "w");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(StreamFileName(f), "/dev/full");
  std::fputs("some results\n", f);
  EXPECT_EQ(CloseWrittenStream(f), ENOSPC);

  // CloseWrittenStream has closed the first stream, so the second half opens its own.
  f = std::fopen("/dev/full", "w");
  // Without a buffer the error is already on the stream when CheckStreamWritten looks at it.
  // setvbuf must come before any other operation on the stream.
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::fputs("unbuffered", f);  // fails at once
  testing::internal::CaptureStderr();
  EXPECT_EQ(FatalCodeOf([&] { CheckStreamWritten(f); }), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't write /dev/full \nreason: No space left on device\n");
  std::fclose(f);
}

TEST(FileErrors, SoundStreamIsNotAFailure) {
  const std::string path = ::testing::TempDir() + "file_errors_sound.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("fine\n", f);
  // The name comes back resolved, so the expected path is made canonical in case the temporary
  // folder is reached through a link.
  EXPECT_EQ(StreamFileName(f), std::filesystem::canonical(path).string());
  EXPECT_EQ(StreamWriteError(f), 0);
  EXPECT_EQ(FatalCodeOf([&] { CheckStreamWritten(f); }), 0);
  EXPECT_EQ(CloseWrittenStream(f), 0);
  // Read only after the close, when the buffered text has reached the file.
  EXPECT_EQ(test_support::FileText(path), "fine\n");
  std::remove(path.c_str());
}

TEST(FileErrors, WriteFailureNamesTheFileThenRaisesCodeThree) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(FatalCodeOf([] { FatalWriteFailure("runTolvak.txt", ENOSPC); }), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't write runTolvak.txt \nreason: No space left on device\n");
}

}  // namespace
