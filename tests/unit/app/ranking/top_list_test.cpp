/*
 * Checks how scored trait subsets are ranked: the comparison rule, the table that keeps one best
 * per subset size, and the fixed-length list of the best overall. Lists are filled through Offer,
 * which takes value, groups, size, traits and the absolute-value switch, and they stay sorted with
 * the weakest in entry 0. Printed turns a list into its values from best to worst, so the tests
 * can compare whole rankings.
 */
#include "app/ranking/top_list.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Entry 0 is left out, so a list of 101 entries yields at most 100 values; entries of size 0 are
// unfilled and skipped.
std::vector<double> Printed(const RankingTopList& list) {
  std::vector<double> v;
  for (int i = list.entries() - 1; i >= 1; --i)
    if (list.size(i) > 0) v.push_back(list.value(i));
  return v;
}

// A tie does not win, and -0.8 loses to 0.7 signed but beats it by absolute value. NaN loses in
// both modes, even against -DBL_MAX.
TEST(RankingBeats, StrictSignedOrAbsolute) {
  struct Case {
    double v, kept;
    bool byAbs, beats;
  } cases[] = {
      {0.7, 0.7, false, false},  {0.71, 0.7, false, true}, {-0.8, 0.7, false, false},
      {-0.8, 0.7, true, true},   {0.7, -0.7, true, false}, {-1.0, -DBL_MAX, false, true},
      {std::nan(""), 0.0, false, false}, {std::nan(""), 0.0, true, false},
      {std::nan(""), -DBL_MAX, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RankingBeats(c.v, c.kept, c.byAbs), c.beats) << c.v << " vs " << c.kept;
}

TEST(SizeBestTable, FirstOfEqualValuesStaysAndStartValuesHold) {
  SizeBestTable t(3, -DBL_MAX);
  const int a[] = {1, 2}, b[] = {1, 3};
  EXPECT_TRUE(t.Offer(2, -0.4, 2, a, false));  // all-negative sizes still get a best
  // The equal value is refused, so the traits stay {1, 2}; had b replaced a, traits[1] would be 3.
  EXPECT_FALSE(t.Offer(2, -0.4, 2, b, false));
  EXPECT_EQ(t[2].traits[1], 2);
  EXPECT_DOUBLE_EQ(t[2].value, -0.4);
  EXPECT_FALSE(t[1].has);
  EXPECT_EQ(t[1].value, -DBL_MAX);

  SizeBestTable partial(2, 0.0);
  const int c[] = {1};
  EXPECT_TRUE(partial.Offer(1, 0.7, 2, c, true));
  EXPECT_TRUE(partial.Offer(1, -0.8, 2, c, true));  // -0.8 beats 0.7 by absolute value
  EXPECT_DOUBLE_EQ(partial[1].value, -0.8);
}

TEST(RankingTopList, KeepsTheHundredBestInDescendingAbsoluteOrder) {
  RankingTopList list(101, 2);
  const int traits[] = {1, 2};
  // 150 values 0.001 .. 0.150 in a scrambled order.
  for (int i = 0; i < 150; ++i) {
    // 67 and 150 share no factor, so j takes each of 0 to 149 once: 0, 67, 134, 51 and so on.
    const int j = (i * 67) % 150;
    list.Offer((j + 1) / 1000.0, 2, 1 + j % 2, traits, false);
  }
  const std::vector<double> printed = Printed(list);
  ASSERT_EQ(printed.size(), 100u);
  EXPECT_DOUBLE_EQ(printed.front(), 0.150);
  // The 101 entries hold 0.050 to 0.150; without entry 0 the last one is 0.051.
  EXPECT_DOUBLE_EQ(printed.back(), 0.051);
  for (std::size_t i = 1; i < printed.size(); ++i) EXPECT_GT(printed[i - 1], printed[i]);
  // Entry 0, the weakest kept, is not printed: the 101st best.
  EXPECT_DOUBLE_EQ(list.value(0), 0.050);
}

TEST(RankingTopList, SignedListsAdmitOnlyPositiveValues) {
  RankingTopList list(101, 1);
  const int t[] = {1};
  EXPECT_FALSE(list.Offer(-0.5, 2, 1, t, false));
  EXPECT_FALSE(list.Offer(0.0, 2, 1, t, false));
  EXPECT_FALSE(list.Offer(std::numeric_limits<double>::quiet_NaN(), 2, 1, t, false));
  EXPECT_TRUE(Printed(list).empty());
  EXPECT_TRUE(list.Offer(-0.5, 2, 1, t, true));  // partial statistics: by absolute value
  // Ranked as 0.5, but stored with its sign.
  EXPECT_EQ(Printed(list), std::vector<double>{-0.5});
}

TEST(RankingTopList, EntriesCarryTheirOwnSizesTypesAndTraits) {
  RankingTopList list(4, 3);
  const int a[] = {2}, b[] = {1, 3, 4}, c[] = {2, 3};
  list.Offer(0.3, 2, 1, a, false);
  list.Offer(0.9, 3, 3, b, false);
  list.Offer(0.5, 4, 2, c, false);
  // The offers end up as 0.9, 0.5, 0.3 in entries 3, 2, 1; size, groups and traits have to move
  // with their value.
  ASSERT_EQ(list.size(3), 3);
  EXPECT_EQ(list.groups(3), 3);
  EXPECT_EQ(list.traits(3)[2], 4);
  ASSERT_EQ(list.size(2), 2);
  EXPECT_EQ(list.traits(2)[0], 2);
  EXPECT_EQ(list.traits(2)[1], 3);
  ASSERT_EQ(list.size(1), 1);
  EXPECT_EQ(list.traits(1)[0], 2);
  // A fourth value pushes the weakest (0.3) into entry 0.
  list.Offer(0.4, 2, 1, a, false);
  EXPECT_DOUBLE_EQ(list.value(1), 0.4);
  EXPECT_DOUBLE_EQ(list.value(0), 0.3);
}

}  // namespace
