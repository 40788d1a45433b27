// Combinations of items as 0/1 rows: the order by size and position, the
// counts against 2^n - 1, and the refusal of a matrix without room.
#include "lib/random/combinations.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "lib/core/dim.h"
#include "../support/text_files.h"

namespace {

using Table = std::vector<std::vector<int>>;

// Checks how subsets are counted and enumerated as 0/1 rows, one column per item. Results are
// copied from the row pointers into nested vectors, so that whole matrices compare with == against
// literal tables. Refusals are read as fatal codes, and the recursive step is also run alone from
// a half-built subset.
Table ToTable(int** M, int rows, int cols) {
  Table t(rows, std::vector<int>(cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) t[i][j] = M[i][j];
  return t;
}

TEST(Combinations, CountIsTwoToTheNMinusOne) {
  // The empty subset is not counted; stopping at 30 keeps the shift within a 32-bit int.
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(NumberAllCombinations(n), (1 << n) - 1) << n;
  EXPECT_EQ(NumberAllCombinations(0), 0);
}

TEST(Combinations, CountBeyondTheIntRangeIsRefused) {
  EXPECT_EQ(test_support::FatalCodeOf([] { NumberAllCombinations(31); }), 1);
}

TEST(Combinations, ThreeItemsBySizeThenPosition) {
  Dim2<int> M(7, 3);
  M[0][0] = 9;  // cleared before the enumeration
  AllCombinations(M, 7, 3);
  const Table want = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(ToTable(M, 7, 3), want);
}

TEST(Combinations, LimitedSizes) {
  Dim2<int> I(4, 4);
  AllCombinations(I, 4, 1, 4);
  EXPECT_EQ(ToTable(I, 4, 4), (Table{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
  // Sizes 1 and 2 of four items need 4 + 6 = 10 rows; the pairs start after the four singles.
  Dim2<int> M(10, 4);
  AllCombinations(M, 10, 2, 4);
  const Table pairs = {{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const Table got = ToTable(M, 10, 4);
  EXPECT_EQ(Table(got.begin() + 4, got.end()), pairs);
}

// Sizes start at 1 and never fall, so no row is empty; 127 distinct non-empty rows over seven
// items must then be all the subsets.
TEST(Combinations, EveryRowHoldsItsSizeAndNoneRepeats) {
  const int n = 7, rows = NumberAllCombinations(n);
  Dim2<int> M(rows, n);
  AllCombinations(M, rows, n);
  std::set<std::vector<int>> seen;
  int previousSize = 1;
  for (const auto& row : ToTable(M, rows, n)) {
    int size = 0;
    for (int v : row) {
      EXPECT_TRUE(v == 0 || v == 1);
      size += v;
    }
    EXPECT_GE(size, previousSize) << "sizes ascend";
    previousSize = size;
    EXPECT_TRUE(seen.insert(row).second) << "repeated subset";
  }
  EXPECT_EQ(static_cast<int>(seen.size()), rows);
}

// Three items need 7 rows, or 3 when limited to size 1. The surviving 5 shows that the check comes
// before the clearing.
TEST(Combinations, MatrixWithoutRoomIsRefusedBeforeWriting) {
  Dim2<int> M(6, 3);
  M[0][0] = 5;
  EXPECT_EQ(test_support::FatalCodeOf([&] { AllCombinations(M, 6, 3); }), 1);
  EXPECT_EQ(M[0][0], 5);
  EXPECT_EQ(test_support::FatalCodeOf([&] { AllCombinations(M, 2, 1, 3); }), 1);
}

TEST(Combinations, RecursiveStepExtendsTheChosenItems) {
  // Item 1 already chosen: the 2-subsets that extend it from item 2 on.
  Dim2<int> M(2, 4);
  int work[4] = {};
  bool flags[4] = {false, true, false, false};
  // Row cursor, advanced once per subset written: items 2 and 3 each complete a pair with item 1,
  // so it ends at 2.
  int next = 0;
  EXPECT_EQ(Combi(M, &next, work, 2, 2, 1, flags, 4), 2);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(ToTable(M, 2, 4), (Table{{0, 1, 1, 0}, {0, 1, 0, 1}}));
}

}  // namespace
