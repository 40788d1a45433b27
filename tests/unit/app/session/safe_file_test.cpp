#include "app/session/safe_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/text_files.h"

namespace {

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelcor_safe_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<std::string> Temporaries(const std::string& target) const {
    return test_support::NamesStartingWith(dir_, target + ".tmp");
  }
  std::string dir_;
};

// The temporary file sits next to the target, under a name that holds this
// process's id, and is gone once it replaced the target.
TEST_F(SafeFileTest, TemporaryIsNextToTheTargetAndUniqueToTheProcess) {
  SafeOutputFile file("sFormda.txt", dir_);
  ASSERT_TRUE(file.is_open());
  const std::string stem = dir_ + "sFormda.txt.tmp." + std::to_string(getpid()) + ".";
  EXPECT_EQ(file.temporary().rfind(stem, 0), 0u) << file.temporary();
  EXPECT_TRUE(std::filesystem::exists(file.temporary()));
  std::fputs("new\n", file);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(test_support::FileText(dir_ + "sFormda.txt"), "new\n");
  EXPECT_TRUE(Temporaries("sFormda.txt").empty());
}

// Two writers of one session at once never share a temporary file: each
// writes its own, and the last to finish gives the target its whole content.
TEST_F(SafeFileTest, TwoWritersOfOneTargetKeepTheirContentApart) {
  SafeOutputFile first("sTrk.txt", dir_);
  SafeOutputFile second("sTrk.txt", dir_);
  ASSERT_TRUE(first.is_open() && second.is_open());
  EXPECT_NE(first.temporary(), second.temporary());
  std::fputs("first writer\n", first);
  std::fputs("second\n", second);
  EXPECT_TRUE(first.Commit());
  EXPECT_EQ(test_support::FileText(dir_ + "sTrk.txt"), "first writer\n");
  EXPECT_TRUE(second.Commit());
  EXPECT_EQ(test_support::FileText(dir_ + "sTrk.txt"), "second\n");
}

// Temporary files left behind by killed runs (the old fixed name, and names
// this process would choose next) are neither opened, nor changed, nor
// removed; the new content still reaches the target.
TEST_F(SafeFileTest, LeftoversOfKilledRunsAreNeverReused) {
  std::vector<std::string> leftovers = {"kFormda.txt.tmp"};
  const std::string stem = "kFormda.txt.tmp." + std::to_string(getpid()) + ".";
  {
    SafeOutputFile probe("probe.txt", dir_);  // where this process's counter stands
    const std::string t = probe.temporary();
    const unsigned long next = std::stoul(t.substr(t.rfind('.') + 1)) + 1;
    for (unsigned long k = next; k < next + 20; ++k) leftovers.push_back(stem + std::to_string(k));
  }
  for (const std::string& name : leftovers) test_support::WriteFileText(dir_ + name, "half-written\n");
  std::filesystem::create_directory(dir_ + "kFormda.txt.tmp.dir");

  SafeOutputFile file("kFormda.txt", dir_);
  ASSERT_TRUE(file.is_open());
  for (const std::string& name : leftovers) EXPECT_NE(file.temporary(), dir_ + name);
  std::fputs("whole\n", file);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(test_support::FileText(dir_ + "kFormda.txt"), "whole\n");
  for (const std::string& name : leftovers)
    EXPECT_EQ(test_support::FileText(dir_ + name), "half-written\n") << name;
}

// A folder that does not exist: nothing is created, and the complaint names
// the target and the reason.
TEST_F(SafeFileTest, MissingFolderIsNamedWithItsReason) {
  testing::internal::CaptureStderr();
  SafeOutputFile file("x.txt", dir_ + "no such folder/");
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't open " + dir_ + "no such folder/x.txt \nreason: No such file or directory\n");
  EXPECT_FALSE(file.Commit());
  EXPECT_NE(file.error(), 0);
}

// A read-only folder (permissions do not hold for the superuser).
TEST_F(SafeFileTest, ReadOnlyFolderIsNamedWithItsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_exec);
  testing::internal::CaptureStderr();
  SafeOutputFile file("x.txt", dir_);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't open " + dir_ + "x.txt \nreason: Permission denied\n");
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
}

}  // namespace
