// The k-of-n combination enumerator and its exact count.
#include "lib/random/subset_enumerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Fills the buffer with -1 first, so a call that writes nothing can be told from one that writes a
// list. The buffer is new each time, so the position in the enumeration cannot come from the
// caller's array.
std::vector<int> Call(int n, int k, bool restart, int* result) {
  std::vector<int> out(static_cast<size_t>(n), -1);
  *result = PermuteArray(n, k, out.data(), restart);
  return out;
}

TEST(PermuteArray, TwoOfFourInLexicographicOrder) {
  const std::vector<std::vector<int>> expected = {
      {1, 2, 3, 4}, {1, 3, 2, 4}, {1, 4, 2, 3}, {2, 3, 1, 4}, {2, 4, 1, 3}, {3, 4, 1, 2}};
  for (size_t i = 0; i < expected.size(); ++i) {
    int result = 0;
    // Only the first call restarts; the others continue from the position kept between calls. A
    // list holds the chosen numbers ascending, then the rest ascending: list 2 is 1, 3 chosen and
    // 2, 4 left over.
    EXPECT_EQ(Call(4, 2, i == 0, &result), expected[i]);
    EXPECT_EQ(result, static_cast<int>(i) + 1);
  }
  int result = -1;
  EXPECT_EQ(Call(4, 2, false, &result), std::vector<int>(4, -1)) << "finished enumeration";
  EXPECT_EQ(result, 0);
}

TEST(PermuteArray, AllOrNoneChosenGivesOneList) {
  for (int k : {0, 5}) {
    int result = 0;
    EXPECT_EQ(Call(5, k, true, &result), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(result, 1);
    Call(5, k, false, &result);
    EXPECT_EQ(result, 0);
  }
}

TEST(PermuteArray, RestartAbandonsARunningEnumeration) {
  int result = 0;
  Call(5, 2, true, &result);
  Call(5, 2, false, &result);
  EXPECT_EQ(Call(3, 1, true, &result), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Call(3, 1, false, &result), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(result, 2);
}

TEST(PermuteArray, CountsEveryCombinationOfTwelveOutOfTwentyFour) {
  // C(24, 12) = 2704156, where factorials in double precision lose exactness.
  std::vector<int> out(24);
  // One buffer serves the whole run: the closing call, which returns 0, must leave it alone for
  // the last list to survive until the comparison below.
  int result = PermuteArray(24, 12, out.data(), true);
  int last = result;
  while ((result = PermuteArray(24, 12, out.data(), false)) != 0) last = result;
  EXPECT_EQ(last, 2704156);
  EXPECT_EQ(out, (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,  //
                                   1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(PermuteArray, RefusesMoreCombinationsThanAnIntHoldsAndBadSizes) {
  int result = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Call(34, 17, true, &result), std::vector<int>(34, -1));  // 2333606220 combinations
  EXPECT_EQ(result, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // A refused restart leaves nothing to continue, so a plain call after it returns 0 as well.
  Call(34, 17, false, &result);
  EXPECT_EQ(result, 0);
  Call(33, 16, true, &result);  // 1166803110 combinations: accepted
  EXPECT_EQ(result, 1);
  for (auto [n, k] : {std::pair{3, 4}, std::pair{3, -1}, std::pair{-1, 0}}) {
    // PermuteArray is called directly here, because Call would turn n = -1 into a huge vector
    // size.
    std::vector<int> out(4, -1);
    EXPECT_EQ(PermuteArray(n, k, out.data(), true), 0);
    EXPECT_EQ(out, std::vector<int>(4, -1));
  }
}

TEST(CombinationCount, ExactInSixtyFourBits) {
  struct Case {
    int n, k;
    std::int64_t count;
  };
  const Case cases[] = {
      {0, 0, 1},
      {4, 2, 6},
      {24, 12, 2704156},
      {30, 15, 155117520},
      {60, 30, 118264581564861424LL},
      {66, 33, 7219428434016265740LL},
      {67, 33, 0},  // above 2^63 - 1
      {5, 7, 0},
      {5, -1, 0},
  };
  // A count of 0 stands both for k outside 0..n and for a result too large for a signed 64-bit
  // integer.
  for (const Case& c : cases) EXPECT_EQ(CombinationCount(c.n, c.k), c.count) << c.n << " " << c.k;
}

}  // namespace
