// Turns at the program-wide generator for the threads of a parallel loop.
//
// Each thread of a team has a known number of turns (one per unit of work
// that draws).  Turns are taken round-robin in thread order: turn r of every
// thread that still has one, threads 0, 1, ... in order, then turn r + 1.  A
// thread waits until the turn it asks for is the next one, runs its draws
// under the lock and hands the turn on.  So the draws form one sequence that
// depends only on the number of threads and the turns of each, never on
// timing, and with one thread it is the serial sequence.
#pragma once

#include <omp.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/core/team_failure.h"

class OrderedDraws {
 public:
  explicit OrderedDraws(std::vector<long long> turnsPerThread)
      : turns_(std::move(turnsPerThread)) {}

  // Runs body under the lock at the turn-th turn (0-based) of thread t.
  // Returns false, without running it, once Abort has been called.
  template <class Body>
  bool Take(int t, long long turn, Body&& body) {
    const long long slot = Slot(t, turn);
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return aborted_ || next_ == slot; });
    if (aborted_) return false;
    body();
    ++next_;
    ready_.notify_all();
    return true;
  }

  // Runs body under the same lock, outside the turn order (merging results).
  template <class Body>
  void Locked(Body&& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    body();
  }

  // Releases every waiting thread (a thread failed and takes no more turns).
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    ready_.notify_all();
  }

 private:
  // Place of turn r of thread t in the round-robin sequence.
  long long Slot(int t, long long r) const {
    long long slot = 0;
    for (std::size_t u = 0; u < turns_.size(); ++u) {
      slot += turns_[u] < r ? turns_[u] : r;
      if (static_cast<int>(u) < t && turns_[u] > r) ++slot;
    }
    return slot;
  }

  std::vector<long long> turns_;
  std::mutex mutex_;
  std::condition_variable ready_;
  long long next_ = 0;
  bool aborted_ = false;
};

// The contiguous block of n items of thread t of T: n / T items each, the
// first n mod T threads one more.  Sets [begin, end).
inline void ThreadBlock(long long n, int t, int T, long long* begin, long long* end) {
  long long q = n / T, extra = n % T;
  *begin = t * q + (t < extra ? t : extra);
  *end = *begin + q + (t < extra ? 1 : 0);
}

// The turns of each of T threads whose contiguous blocks of n items (as
// ThreadBlock splits them) take turnsPerItem turns an item.
inline std::vector<long long> BlockTurns(long long n, int T, long long turnsPerItem) {
  std::vector<long long> turns(T);
  for (int t = 0; t < T; ++t) {
    long long begin, end;
    ThreadBlock(n, t, T, &begin, &end);
    turns[t] = (end - begin) * turnsPerItem;
  }
  return turns;
}

// Runs body(t, T, begin, end, draws) on every thread t of a team of at most
// maxThreads (T threads), over its block [begin, end) of n items, each item
// taking turnsPerItem turns at draws.  A failure in a thread releases the
// others; the failure of the earliest thread (block) is raised once the team
// has ended.
template <class Body>
void RunOrderedBlocks(long long n, long long turnsPerItem, int maxThreads, Body&& body) {
  std::unique_ptr<OrderedDraws> draws;
  TeamFailure failure;
#pragma omp parallel num_threads(maxThreads)
  {
    const int T = omp_get_num_threads();
    const int t = omp_get_thread_num();
#pragma omp single
    failure.Run(-1, [&] { draws = std::make_unique<OrderedDraws>(BlockTurns(n, T, turnsPerItem)); });
    if (draws) {
      long long begin, end;
      ThreadBlock(n, t, T, &begin, &end);
      if (!failure.Run(t, [&] { body(t, T, begin, end, *draws); })) draws->Abort();
    }
  }
  failure.Rethrow();
}
