// Linear interpolation onto a whole-number time scale: values worked out by
// hand and the text of "Interpolated.txt", written in a fresh folder.
#include "lib/stats/interpolation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/core/dim.h"
#include "../support/text_files.h"

namespace {

namespace fs = std::filesystem;

class Interpolation : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "zelcor_interp_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(folder_);
  }
  static std::string Written() { return test_support::FileText("Interpolated.txt"); }
  // The interpolated table: the text before the line on its sizes.
  static std::string Table() {
    const std::string text = Written();
    return text.substr(0, text.find("\nAbove matrix"));
  }
  fs::path saved_, folder_;
};

TEST_F(Interpolation, ColumnOnTheUnitGridWithItsFile) {
  Dim2<double> A(2, 1);
  A[0][0] = 0;
  A[1][0] = 10;
  double t[2] = {0, 2};
  double tNew[3] = {0, 1, 2};
  EXPECT_EQ(Interpolate(2, 1, A, t, 3, tNew, 6), 1);
  EXPECT_EQ(Written(),
            "0\t\n5\t\n10\t\n"
            "\nAbove matrix (Rows= 3 sampling units, columns= 1 variables)\n"
            "contains interpolated data obtained from data originally with 2 sampling units.\n"
            "New time (or spatial) scale of interpolated data:\n0\t1\t2\t\n"
            "\nSpecified time (or spatial) scale of original data:\n0\t2\t\n");
}

TEST_F(Interpolation, ValuesOffTheGridAndSmallValuesAreZero) {
  // Two columns over times 1, 3, 4: column 0 rises 2, 4, 10; column 1 falls
  // 1, -1, -3.
  Dim2<double> A(3, 2);
  const double cells[3][2] = {{2, 1}, {4, -1}, {10, -3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) A[i][j] = cells[i][j];
  double t[3] = {1, 3, 4};
  double tNew[5] = {1, 1.5, 2, 4, 7};
  EXPECT_EQ(Interpolate(3, 2, A, t, 5, tNew, 6), 1);
  EXPECT_EQ(Table(), "2\t1\t\n0\t0\t\n3\t0\t\n10\t0\t\n0\t0\t\n");
}

TEST_F(Interpolation, NewTimesFromAStep) {
  Dim2<double> A(2, 1);
  A[0][0] = 0;
  A[1][0] = 8;
  double t[2] = {0, 4};
  EXPECT_EQ(Interpolate(2, 1, A, t, 2.0, 6), 1);
  const std::string text = Written();
  EXPECT_EQ(text.substr(0, 9), "0\t\n4\t\n8\t\n");
  EXPECT_NE(text.find("interpolated data:\n0\t2\t4\t\n"), std::string::npos);
  // A fractional step is taken as whole units, rounded up: 1.5 gives steps
  // of 2 for (4 - 0) / 1.5 + 1 = 3 rows.
  EXPECT_EQ(Interpolate(2, 1, A, t, 1.5, 6), 1);
  EXPECT_NE(Written().find("interpolated data:\n0\t2\t4\t\n"), std::string::npos);
}

TEST_F(Interpolation, SinglePrecisionForms) {
  Dim2<float> A(2, 1);
  A[0][0] = 0;
  A[1][0] = 10;
  float t[2] = {0, 2};
  float tNew[3] = {0, 1, 2};
  EXPECT_EQ(Interpolate(2, 1, A, t, 3, tNew, 6), 1);
  EXPECT_EQ(Table(), "0\t\n5\t\n10\t\n");
  EXPECT_EQ(Interpolate(2, 1, A, t, 1.0f, 6), 1);
  EXPECT_EQ(Table(), "0\t\n5\t\n10\t\n");
}

TEST_F(Interpolation, RefusalsWriteNothing) {
  Dim2<double> A(2, 1);
  double t[2] = {0, 2};
  EXPECT_EQ(Interpolate(2, 1, A, t, 0.0, 6), 0);
  EXPECT_EQ(Interpolate(2, 1, A, t, -1.0, 6), 0);
  EXPECT_EQ(Interpolate(0, 1, A, t, 1.0, 6), 0);
  EXPECT_FALSE(fs::exists("Interpolated.txt"));
  // The file cannot be created where a folder of that name stands.
  fs::create_directory("Interpolated.txt");
  double tNew[1] = {0};
  EXPECT_EQ(Interpolate(2, 1, A, t, 1, tNew, 6), 0);
}

TEST_F(Interpolation, FailureToWriteTheFileIsFatal) {
  Dim2<double> A(2, 1);
  double t[2] = {0, 2};
  double tNew[3] = {0, 1, 2};
  EXPECT_EQ(test_support::FatalCodeUnderFileSizeLimit(16, [&] { Interpolate(2, 1, A, t, 3, tNew, 6); }), 3);
}

TEST_F(Interpolation, TimesThatOvershootTheGridStayInsideIt) {
  // Descending times would ask for points beyond the span.
  Dim2<double> A(3, 1);
  A[0][0] = 1;
  A[1][0] = 2;
  A[2][0] = 3;
  double t[3] = {0, 5, 2};
  double tNew[3] = {0, 2, 5};
  EXPECT_EQ(Interpolate(3, 1, A, t, 3, tNew, 6), 1);
  EXPECT_EQ(Table(), "1\t\n1.4\t\n0\t\n");
}

}  // namespace
