// Edge cases and the library-only forms of the permutation lists, checked
// against lists replayed from the reference MT19937.  After each list the next
// raw draw of the generator is compared with the reference's, which checks the
// number of draws.
#include "lib/random/permutation_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/core/streams.h"
#include "lib/random/random_generator.h"
#include "reference_mt19937.h"

namespace {

// Checks each form of the permutation lists on small inputs whose result can be built by hand from
// reference draws. The library's generator and ref start from the same seed, and a test takes from
// ref just the draws that the library should make, in the same order. A wrong order shows up in
// the list, a wrong count in the raw draw compared afterwards. Cases where nothing can be
// exchanged take no reference draw, which proves that the library takes none either.
constexpr std::uint32_t kSeed = 31337;

// ExpectSameDraws itself takes one draw from each side, so the two streams stay in step and a test
// can go on after it. A test that reseeds r leaves ref where it was.
class Lists : public testing::Test {
 protected:
  void SetUp() override { InitRndNumberGenerator(kSeed); }
  // The generator made exactly as many draws as the reference.
  void ExpectSameDraws() { EXPECT_EQ(gsl_rng_get(r), ref.Next()) << "number of draws differs"; }
  ReferenceMt19937 ref{kSeed};
};

TEST_F(Lists, ListsOfOneOrNoObjectDrawNothing) {
  int out[2] = {-1, -1};
  RndList(1, out);
  EXPECT_EQ(out[0], 1);
  // The empty list is given the address of the second element, whose -1 has to survive.
  RndList(0, out + 1);
  EXPECT_EQ(out[1], -1);
  RndListSpecified(1, out);
  RndListBootstrap(0, out + 1);
  EXPECT_EQ(out[1], -1);
  ExpectSameDraws();
}

TEST_F(Lists, SelectWithNoneOrOneSelectedDrawsNothing) {
  int perm[4] = {7, 8, 9, 6};
  bool none[4] = {false, false, false, false};
  RndListSelect(4, perm, none);
  EXPECT_EQ(std::vector<int>(perm, perm + 4), (std::vector<int>{7, 8, 9, 6}));
  // A single selected place is not left alone: it receives its own position, so the 9 in place 3
  // becomes 3.
  int one[4] = {0, 0, 1, 0};
  RndListSelect(4, perm, one);
  EXPECT_EQ(std::vector<int>(perm, perm + 4), (std::vector<int>{7, 8, 3, 6}));
  ExpectSameDraws();
}

TEST_F(Lists, SelectedPlacesReceiveAPermutationOfTheirOwnPositions) {
  int perm[6] = {9, 9, 9, 9, 9, 9};
  int selection[6] = {1, 0, 1, 1, 2, 1};  // only entries equal to 1 are selected
  RndListSelect(6, perm, selection);
  const std::vector<int> positions = {1, 3, 4, 6};
  std::vector<int> pi = replay::Permutation(ref, 4);
  std::vector<int> expected = {9, 9, 9, 9, 9, 9};
  // The permutation acts on ranks among the selected positions. For pi (2, 1, 4, 3), places 1, 3,
  // 4 and 6 receive 3, 1, 6 and 4, and the list is (3, 9, 1, 6, 9, 4).
  for (size_t j = 0; j < 4; ++j) expected[positions[j] - 1] = positions[pi[j] - 1];
  EXPECT_EQ(std::vector<int>(perm, perm + 6), expected);
  ExpectSameDraws();

  // The bool form draws and writes the same.
  InitRndNumberGenerator(kSeed);
  // With r back at the start of the seed, the list expected above holds again without a second
  // replay.
  int perm2[6] = {9, 9, 9, 9, 9, 9};
  bool flags[6] = {true, false, true, true, false, true};
  RndListSelect(6, perm2, flags);
  EXPECT_EQ(std::vector<int>(perm2, perm2 + 6), expected);
}

TEST_F(Lists, OneGroupWithinIsRndListAndWholeGroupExchangeIsIdentity) {
  int labels[5] = {4, 4, 4, 4, 4};
  int out[5];
  RndListNestedNew(5, labels, 1, out);
  EXPECT_EQ(std::vector<int>(out, out + 5), replay::Permutation(ref, 5));
  ExpectSameDraws();
  // Mode 2 exchanges whole groups. A single group has nowhere to go, so the list is the identity
  // and no draw is made.
  RndListNestedNew(5, labels, 2, out);
  EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  ExpectSameDraws();
}

TEST_F(Lists, UniformIntegersPartialShuffleAndBootstrapFromM) {
  // The range includes both ends and holds 4 - (-3) + 1 = 8 values: draw 0 gives -3 and draw 7
  // gives 4.
  EXPECT_EQ(RndIntegers(-3, 4), -3 + static_cast<int>(ref.Uniform(8)));
  EXPECT_EQ(RndIntegers(5, 5), 5);  // no draw
  EXPECT_EQ(RndIntegers(5, 2), 5);  // empty range: no draw

  std::vector<int> list = {10, 20, 30, 40, 50};
  std::vector<int> expected = list;
  // Each place trades with a partner drawn from all five places, itself included, so a list of
  // five takes five draws of the same bound.
  for (int i = 0; i < 5; ++i) std::swap(expected[i], expected[ref.Uniform(5)]);
  RndListPartial(5, list.data());
  EXPECT_EQ(list, expected);

  int out[6];
  RndListBootstrapN(3, 6, out);
  // Six entries are drawn from objects 1 to 3, so repeats are certain; the list length and the
  // number of objects are independent here.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 1 + static_cast<int>(ref.Uniform(3)));
  ExpectSameDraws();
}

TEST_F(Lists, MantelPairsFollowThePermutedObjects) {
  // Pairs of 4 objects: (1,2)=1 (1,3)=2 (1,4)=3 (2,3)=4 (2,4)=5 (3,4)=6.
  auto number = [](int a, int b) {
    // A pair has one number whichever object comes first, so the smaller index goes first to reach
    // the filled upper half of the table. Row and column 0 are padding for indices that start at
    // 1.
    if (a > b) std::swap(a, b);
    const int table[5][5] = {{0}, {0, 0, 1, 2, 3}, {0, 0, 0, 4, 5}, {0, 0, 0, 0, 6}, {0}};
    return table[a][b];
  };
  // Only the 4 objects are permuted; the 4 * 3 / 2 = 6 pairs follow. For pi (2, 1, 3, 4) the pairs
  // become (2,1), (2,3), (2,4), (1,3), (1,4), (3,4), giving the list (1, 4, 5, 2, 3, 6).
  std::vector<int> pi = replay::Permutation(ref, 4);
  std::vector<int> expected;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) expected.push_back(number(pi[i], pi[j]));
  int out[7];
  out[6] = -1;
  RndListMantelRestricted(6, out, 4);
  EXPECT_EQ(std::vector<int>(out, out + 6), expected);
  EXPECT_EQ(out[6], -1);
  ExpectSameDraws();
}

TEST_F(Lists, MultiLevelFormPermutesWithinLevelZeroGroupsOrTheWholeSet) {
  int membership0[5] = {1, 2, 1, 2, 2};
  int* membership[1] = {membership0};
  int nGroups[1] = {2};
  // The second entry makes the difference: 1 here keeps the permutation within the groups, while 0
  // in the later call permutes the whole set.
  int within[2] = {0, 1};
  int out[5];
  RndListNested(5, 2, within, nGroups, nullptr, membership, out);
  std::vector<int> expected = {1, 2, 3, 4, 5};
  std::vector<int> a = replay::Permutation(ref, 2);  // group 1: positions 1, 3
  const int p1[2] = {1, 3};
  for (int j = 0; j < 2; ++j) expected[p1[j] - 1] = p1[a[j] - 1];
  std::vector<int> b = replay::Permutation(ref, 3);  // group 2: positions 2, 4, 5
  const int p2[3] = {2, 4, 5};
  // Group 2 has to be replayed after group 1. For b (3, 1, 2), places 2, 4 and 5 receive 5, 2 and
  // 4.
  for (int j = 0; j < 3; ++j) expected[p2[j] - 1] = p2[b[j] - 1];
  EXPECT_EQ(std::vector<int>(out, out + 5), expected);

  int whole[2] = {0, 0};
  RndListNested(5, 2, whole, nGroups, nullptr, membership, out);
  EXPECT_EQ(std::vector<int>(out, out + 5), replay::Permutation(ref, 5));

  RndListNested(5, 1, within, nGroups, nullptr, membership, out);  // one level: no pass
  EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  ExpectSameDraws();
}

TEST_F(Lists, TwoFactorsWithinThenWholeBlockExchange) {
  int factor1[4] = {1, 1, 2, 2};
  int factor2[4] = {8, 9, 8, 9};  // blocks {1, 3} and {2, 4}
  int out[4];
  RndListNestedNew(4, true, factor1, true, factor2, out);
  std::vector<int> v = {1, 2, 3, 4};
  // Three permutations of two are replayed in a fixed order: the pair {1, 2}, the pair {3, 4},
  // then the blocks. A leading 2 means that the two trade places.
  if (replay::Permutation(ref, 2)[0] == 2) std::swap(v[0], v[1]);
  if (replay::Permutation(ref, 2)[0] == 2) std::swap(v[2], v[3]);
  std::vector<int> expected = v;
  if (replay::Permutation(ref, 2)[0] == 2) {  // blocks exchanged rank by rank
    // The exchange acts on the list already permuted within the pairs: (2, 1, 3, 4) becomes (1, 2,
    // 4, 3).
    expected = {v[1], v[0], v[3], v[2]};
  }
  EXPECT_EQ(std::vector<int>(out, out + 4), expected);
  ExpectSameDraws();
}

TEST_F(Lists, BlocksExchangedOnlyWithinTheirLevel) {
  int levels[8] = {1, 1, 1, 1, 2, 2, 2, 2};
  int blocks[8] = {1, 1, 2, 2, 3, 3, 4, 4};
  int out[8];
  RndListNestedNew(8, true, levels, false, blocks, true, out);
  std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int level = 0; level < 2; ++level) {
    // One draw decides for a whole level. In the second level b is 4, and an exchange turns (5, 6,
    // 7, 8) into (7, 8, 5, 6), keeping the order inside each block.
    if (ref.Uniform(2) == 1) {  // the two blocks of the level trade places
      int b = 4 * level;
      std::swap(expected[b], expected[b + 2]);
      std::swap(expected[b + 1], expected[b + 3]);
    }
  }
  EXPECT_EQ(std::vector<int>(out, out + 8), expected);
  ExpectSameDraws();

  // A level whose blocks differ in size stays as it is, without a draw.
  int uneven[8] = {1, 1, 1, 2, 3, 3, 4, 4};
  RndListNestedNew(8, true, levels, false, uneven, true, out);
  // The first level now has blocks of three and one, so the single draw below belongs to the
  // second level.
  expected = {1, 2, 3, 4, 5, 6, 7, 8};
  if (ref.Uniform(2) == 1) {
    std::swap(expected[4], expected[6]);
    std::swap(expected[5], expected[7]);
  }
  EXPECT_EQ(std::vector<int>(out, out + 8), expected);
  ExpectSameDraws();
}

TEST_F(Lists, SynchronisedLevelsReuseTheFirstLevelsOrder) {
  int levels[6] = {1, 1, 1, 2, 2, 2};
  int out[6];
  RndListNestedSynchronized(6, true, levels, false, nullptr, false, out, true, nullptr);
  std::vector<int> pi = replay::Permutation(ref, 3);
  // One permutation serves both levels, shifted by 3 for the second: pi (3, 1, 2) gives (3, 1, 2,
  // 6, 4, 5). A second permutation in the library would show in the draw count.
  std::vector<int> expected = {pi[0], pi[1], pi[2], pi[0] + 3, pi[1] + 3, pi[2] + 3};
  EXPECT_EQ(std::vector<int>(out, out + 6), expected);
  ExpectSameDraws();
}

TEST_F(Lists, SelectedFormReportsUnbalancedBlocksAndKeepsUnselectedPlaces) {
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  SetCoreConsoleOutput(capture);
  int blocks[5] = {1, 1, 2, 2, 2};
  bool all[5] = {true, true, true, true, true};
  int out[5];
  RndListNestedSelect(5, false, nullptr, true, blocks, false, out, all);
  EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  // Leaving out place 4 cuts the second block to places 3 and 5, the same size as the first, so
  // the exchange becomes possible.
  bool some[5] = {true, true, true, false, true};  // blocks of two selected objects
  RndListNestedSelect(5, false, nullptr, true, blocks, false, out, some);
  SetCoreConsoleOutput(nullptr);
  // A stream that has just been written has to be repositioned before it is read. Reading after
  // both calls shows that only the unbalanced one left a message.
  std::rewind(capture);
  char text[200] = {};
  size_t got = std::fread(text, 1, sizeof text - 1, capture);
  std::fclose(capture);
  EXPECT_EQ(std::string(text, got),
            "Unbalanced design. Permutation among bundling blocks is not possible.\n");
  std::vector<int> expected = {1, 2, 3, 4, 5};
  // The blocks {1, 2} and {3, 5} trade places rank by rank while place 4 keeps its 4. The
  // unbalanced call made no draw, so this is the first one from ref.
  if (replay::Permutation(ref, 2)[0] == 2) expected = {3, 5, 1, 4, 2};
  EXPECT_EQ(std::vector<int>(out, out + 5), expected);
  ExpectSameDraws();
}

TEST(Generator, ReseedingRepeatsTheSameLists) {
  std::vector<int> first(20), second(20), boot(20), boot2(20);
  InitRndNumberGenerator(99);
  RndList(20, first.data());
  RndListBootstrap(20, boot.data());
  InitRndNumberGenerator(99);
  // The calls are repeated in the same order, because the bootstrap draws begin where those of the
  // list end.
  RndList(20, second.data());
  RndListBootstrap(20, boot2.data());
  EXPECT_EQ(first, second);
  EXPECT_EQ(boot, boot2);
}

}  // namespace
