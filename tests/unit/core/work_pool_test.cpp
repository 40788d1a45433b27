// One team kept across batches: every item of every batch runs once, on a
// slot below the batch's width, whatever the number of threads; the body's
// own failure is raised after the team; a thread that never comes holds no
// item back.  And the size of a team for its work.
#include "lib/core/work_pool.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lib/core/parallel.h"

namespace {

TEST(WorkPool, EveryItemOfEveryBatchRunsOnceOnASlotBelowTheWidth) {
  struct Case {
    int threads, width;
    long long items;
  };
  for (const Case c : {Case{1, 1, 5}, Case{4, 4, 1}, Case{4, 2, 200}, Case{8, 8, 1000},
                       Case{3, 1, 17}, Case{6, 6, 0}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, width " << c.width);
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.items) * 3);
    std::atomic<int> wrongSlot{0};
    bool inPool = false;
    WorkPool::Run(c.threads, [&] {
      WorkPool* pool = WorkPool::Current();
      inPool = pool != nullptr;
      // Three batches, one after another, each of its own items.
      for (int batch = 0; batch < 3; ++batch)
        if (pool != nullptr)
          pool->ForEach(c.items, c.width, [&](int slot, long long k) {
            if (slot < 0 || slot >= c.width || slot >= pool->Size()) ++wrongSlot;
            ++runs[static_cast<std::size_t>(batch * c.items + k)];
          });
        else
          for (long long k = 0; k < c.items; ++k) ++runs[static_cast<std::size_t>(batch * c.items + k)];
    });
    EXPECT_EQ(inPool, c.threads > 1);
    EXPECT_EQ(wrongSlot.load(), 0);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

TEST(WorkPool, NoPoolInsideATeamAndNoneAfterwards) {
  bool nested = true;
#pragma omp parallel num_threads(2)
  {
#pragma omp master
    WorkPool::Run(4, [&] { nested = WorkPool::Current() != nullptr; });
  }
  EXPECT_FALSE(nested);
  WorkPool::Run(3, [] {});
  EXPECT_EQ(WorkPool::Current(), nullptr);
}

TEST(WorkPool, TheBodysFailureIsRaisedAfterTheTeam) {
  EXPECT_THROW(WorkPool::Run(4, [] { throw std::runtime_error("body"); }), std::runtime_error);
  EXPECT_EQ(WorkPool::Current(), nullptr);
}

// The calling thread claims items too: while the other threads are held away
// from the batch (an item on slot 1 blocks until the caller has done all the
// others), the batch still ends.
TEST(WorkPool, TheCallerFinishesABatchThatTheOthersDoNotReach) {
  std::atomic<long long> byCaller{0};
  std::atomic<bool> release{false};
  WorkPool::Run(2, [&] {
    WorkPool::Current()->ForEach(50, 2, [&](int slot, long long) {
      if (slot == 0) {
        if (++byCaller == 49) release = true;
      } else {
        while (!release) std::this_thread::yield();
      }
    });
  });
  EXPECT_GE(byCaller.load(), 49);
}

// A handed-out batch runs on the other threads while the calling thread
// does something else; the calling thread takes the items left at Join, and
// every item runs once.  Here the calling thread waits, before joining, until
// the others have run a first item (the pool has just woken them).
TEST(WorkPool, HandedOutBatchRunsWhileTheCallerWorksAndJoinEndsIt) {
  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    constexpr long long kItems = 400;
    std::vector<std::atomic<int>> runs(kItems);
    std::atomic<long long> byOthers{0};
    std::atomic<int> wrongSlot{0};
    long long beforeJoin = -1;
    WorkPool::Run(threads, [&] {
      WorkPool* pool = WorkPool::Current();
      auto item = [&](int slot, long long k) {
        if (slot < 0 || slot >= threads) ++wrongSlot;
        if (slot != 0) ++byOthers;
        ++runs[static_cast<std::size_t>(k)];
      };
      if (pool == nullptr) {
        for (long long k = 0; k < kItems; ++k) item(0, k);
        return;
      }
      WorkPool::Handout handout;
      pool->Start(handout, kItems, threads, item);
      EXPECT_TRUE(handout.Out());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (byOthers.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      beforeJoin = byOthers.load();
      pool->Join(handout);
      EXPECT_FALSE(handout.Out());
      // A second batch after the first, handed out whole by ForEach.
      pool->ForEach(kItems, threads,
                    [&](int, long long k) { ++runs[static_cast<std::size_t>(k)]; });
    });
    EXPECT_EQ(wrongSlot.load(), 0);
    for (const auto& r : runs) EXPECT_EQ(r.load(), threads > 1 ? 2 : 1);
    if (threads > 1) {
      EXPECT_GE(beforeJoin, 1) << "the other threads ran items before the join";
    }
  }
}

TEST(TeamSizeForWork, EachThreadGivenEnoughWork) {
  struct Case {
    double unitSeconds;
    long long units;
    int limit;
    double load;
    int expected;
  };
  // With 2 ms a thread: 10 ms of work is 5 threads, 3.9 ms is one, 100 ms
  // is capped by the limit, and by the units; at twice one task per
  // processor each thread needs 4 ms.
  const Case cases[] = {{1e-5, 1000, 15, 0, 5},  {1e-5, 390, 15, 0, 1},   {1e-3, 100, 15, 0, 15},
                        {1e-1, 3, 15, 0, 3},     {1e-5, 1000, 15, 2, 2},  {1e-5, 1000, 15, 0.5, 5},
                        {1e-5, 1000, 1, 0, 1},   {0.0, 1000, 15, 0, 1},   {1e-2, 1, 15, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(TeamSizeForWork(c.unitSeconds, c.units, c.limit, c.load), c.expected)
        << c.unitSeconds << " s x " << c.units << ", limit " << c.limit << ", load " << c.load;
}

// The fewest units for a full team, and TeamSizeForWork gives all the
// threads at that count and fewer one unit below it.
TEST(UnitsForFullTeam, FewestUnitsThatTakeEveryThread) {
  struct Case {
    double unitSeconds;
    int limit;
    double load;
    long long expected;
  };
  // 15 threads of 2 ms: 3000 units of 10 us, 1500 of 20 us; at twice one
  // task per processor 4 ms a thread; units of 10 ms need one a thread; one
  // thread needs one unit; a unit of no measurable time, no count.
  const Case cases[] = {{1e-5, 15, 0, 3000}, {2e-5, 15, 0.5, 1500}, {1e-5, 15, 2, 6000},
                        {1e-2, 15, 0, 15},   {1e-5, 1, 0, 1},       {0.0, 15, 0, LLONG_MAX},
                        {1e-5, 4, 0, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitSeconds);
    const long long units = UnitsForFullTeam(c.unitSeconds, c.limit, c.load);
    EXPECT_EQ(units, c.expected);
    if (units == LLONG_MAX || c.limit == 1) continue;
    EXPECT_EQ(TeamSizeForWork(c.unitSeconds, units, c.limit, c.load), c.limit);
    if (units > c.limit) {
      EXPECT_LT(TeamSizeForWork(c.unitSeconds, units - 1, c.limit, c.load), c.limit);
    }
  }
  // With the figures the tests set to 0, a unit a thread.
  const double share = teamThreadSeconds;
  teamThreadSeconds = 0;
  EXPECT_EQ(UnitsForFullTeam(1e-5, 15, 0), 15);
  EXPECT_EQ(UnitsForFullTeam(0.0, 15, 0), 15);
  teamThreadSeconds = share;
}

TEST(MachineLoad, IsATaskCountPerProcessor) {
  const double load = MachineLoad();
  EXPECT_GE(load, 0.0);
  const double tasks = load * omp_get_num_procs();
  EXPECT_NEAR(tasks, static_cast<double>(static_cast<long>(tasks + 0.5)), 1e-9);
}

}  // namespace
