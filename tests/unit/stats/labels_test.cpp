/*
 * Checks the label helpers on small integer arrays: counting distinct labels, listing them in
 * ascending order, counting over a selection, and replacing labels by their ranks. The rename
 * cases take k from CountGroupsNew and hand it to RenamePartitionLabels. Most expected lists are
 * worked out by hand.
 */
#include "lib/stats/labels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CountGroups, AscendingDistinctLabels) {
  int labels[4] = {3, 1, 3, 2};
  int n = 0;
  int list[4] = {0, 0, 0, 0};
  CountGroups(4, labels, &n, list);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(list, list + 3), (std::vector<int>{1, 2, 3}));

  int list2[4] = {0, 0, 0, 0};
  CountGroupsNew(4, labels, &n, list2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(list2, list2 + 3), (std::vector<int>{1, 2, 3}));

  int same[3] = {7, 7, 7};
  CountGroupsNew(3, same, &n, nullptr);
  EXPECT_EQ(n, 1);

  int negative[5] = {0, -3, 5, -3, 0};
  CountGroups(5, negative, &n, list);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(list, list + 3), (std::vector<int>{-3, 0, 5}));

  // n still holds 3 from the call before, so the 0 shows that an empty input writes the count.
  CountGroups(0, labels, &n, list);
  EXPECT_EQ(n, 0);
}

TEST(CountGroupsSelect, OnlySelectedObjects) {
  int labels[4] = {3, 1, 3, 2};
  int sel[4] = {1, 0, 1, 0};
  int n = 0;
  int list[4] = {0, 0, 0, 0};
  CountGroupsSelect(4, labels, sel, &n, list);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list[0], 3);
  int sel2[4] = {0, 2, 1, 1};  // only entries equal to 1 count
  // Objects 2 and 3 are chosen, with labels 3 and 2. Taking the entry 2 as chosen would add label
  // 1 and give three groups.
  CountGroupsSelect(4, labels, sel2, &n, nullptr);
  EXPECT_EQ(n, 2);
}

TEST(RenamePartitionLabels, RanksOfDistinctLabels) {
  struct Case {
    std::vector<int> in, want;
  };
  const std::vector<Case> cases = {
      {{4, 4, 9, 2}, {2, 2, 3, 1}},
      {{0, -3, 0}, {2, 1, 2}},
      {{1, 2, 3}, {1, 2, 3}},
      {{5}, {1}},
  };
  for (const Case& c : cases) {
    std::vector<int> labels = c.in;
    int k = 0;
    CountGroupsNew(static_cast<int>(labels.size()), labels.data(), &k, nullptr);
    EXPECT_EQ(RenamePartitionLabels(static_cast<int>(labels.size()), k, labels.data()), k);
    EXPECT_EQ(labels, c.want);
  }
  // A k larger than the number of distinct labels must not hang.
  std::vector<int> labels = {4, 4, 9};
  // The return value is the k passed in, 5, not the two labels found.
  EXPECT_EQ(RenamePartitionLabels(3, 5, labels.data()), 5);
  EXPECT_EQ(labels, (std::vector<int>{1, 1, 2}));
}

}  // namespace
