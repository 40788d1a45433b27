// The team of ordered draws: every item's turn is taken in the round-robin
// order, and an error raised in a thread of the team reaches the caller
// unchanged once the team has ended (the earliest block's when several fail).
#include "lib/inference/ordered_draws.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/core/fatal.h"

namespace {

constexpr long long kItems = 40;
constexpr int kThreads = 4;

// Runs the 40 items on 4 threads; an item of `failing` throws what raise()
// throws before taking its turn.  The items whose turn ran, in turn order;
// *teamSize, when given, is set to the number of threads of the team.
template <class Raise>
std::vector<long long> RunItems(const std::vector<long long>& failing, Raise raise,
                                int* teamSize = nullptr) {
  std::vector<long long> order;
  RunOrderedBlocks(kItems, 1, kThreads,
                   [&](int t, int T, long long begin, long long end, OrderedDraws& draws) {
                     if (teamSize != nullptr && t == 0) *teamSize = T;
                     for (long long i = begin; i < end; ++i) {
                       for (long long f : failing)
                         if (f == i) raise(i);
                       if (!draws.Take(t, i - begin, [&] { order.push_back(i); })) return;
                     }
                   });
  return order;
}

TEST(OrderedDraws, EveryTurnRunsInRoundRobinOrder) {
  int T = 0;
  const std::vector<long long> order = RunItems({}, [](long long) {}, &T);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kItems));
  // Turn r of the blocks of 40 / T items, threads 0, 1, ... in order.
  if (kItems % T != 0) GTEST_SKIP() << "blocks of unequal length on " << T << " threads";
  const long long perBlock = kItems / T;
  for (long long r = 0; r < perBlock; ++r)
    for (long long t = 0; t < T; ++t) EXPECT_EQ(order[r * T + t], t * perBlock + r);
}

TEST(OrderedDraws, FatalErrorInATeamReachesTheCallerWhole) {
  try {
    RunItems({25}, [](long long) { throw FatalError(kFatalEndOfFile, true); });
    ADD_FAILURE() << "nothing raised";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), kFatalEndOfFile);
    EXPECT_TRUE(e.malformed());
  }
}

TEST(OrderedDraws, OutOfMemoryInATeamReachesTheCaller) {
  EXPECT_THROW(RunItems({7}, [](long long) { throw std::bad_alloc(); }), std::bad_alloc);
}

TEST(OrderedDraws, EarliestBlocksErrorIsRaisedWhenSeveralFail) {
  // Items 10 and 30 open the blocks of threads 1 and 3: both fail before any
  // turn, in either order in time; the error of item 10 is raised.
  for (int run = 0; run < 20; ++run) {
    int T = 0;
    try {
      RunItems({10, 30}, [](long long i) { throw std::runtime_error("item " + std::to_string(i)); },
               &T);
      ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& e) {
      // One thread meets item 10 first as well; with other team sizes the
      // abort may stop the first block before it reaches item 10.
      if (T == 1 || T == 4) {
        EXPECT_STREQ(e.what(), "item 10") << T << " threads";
      }
    }
  }
}

}  // namespace
