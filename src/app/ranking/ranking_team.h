// The team of threads that scores the enumerated subsets of a trait-subset
// search.
#pragma once

#include <omp.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "app/ranking/ranking_matrices.h"
#include "lib/core/team_failure.h"

// The scoring of the subsets of a search.  The enumeration stays on the
// calling thread, in its order (the subset enumerator keeps global state),
// and fills a block of subsets; the subsets of the block are then scored,
// each with the work record of the thread that takes it (nothing shared is
// written), and their outcomes are taken in enumeration order, so the kept
// results, the report and the structures file are the same for any number of
// threads (the progress line, redrawn by the clock, runs ahead by up to a
// block).  One thread (serial, or already inside a team) takes blocks of one subset,
// each scored and taken before the next is enumerated.
//
// evaluate(RankingWork& w, int k, Outcome& out) scores the subset that
// w.subset and w.select hold (out starts as Outcome{}); it writes no file
// unless the team is serial.  take(int k, const int* subset, const Outcome&
// out) runs on the calling thread.  Whatever a subset's scoring throws is
// raised, whole, once the outcomes before it are taken (TeamFailure).
template <class Outcome>
class RankingTeam {
 public:
  RankingTeam(const RankingData& d, bool serial, bool withResiduals);

  bool Serial() const { return threads_ == 1; }

  // Every subset of size k whose traits all have a weight above 0; every
  // subset counts in `visited` and the progress line.  before() runs on the
  // calling thread ahead of the scoring of each block that holds a subset.
  template <class Before, class Evaluate, class Take>
  void RunSize(RankingData& d, int k, long long total, long long& visited, Before&& before,
               Evaluate&& evaluate, Take&& take);

 private:
  template <class Evaluate>
  void ScoreBlock(int k, long long len, Evaluate& evaluate, TeamFailure& failure);

  int p_;
  int threads_;
  long long capacity_;  // the longest block
  long long length_;    // the next block's length: doubles up to capacity_
  std::vector<std::unique_ptr<RankingWork>> works_;
  Dim2<int> subsets_, selects_;
  std::vector<Outcome> outcomes_;
};

// --- implementation ---------------------------------------------------------
void ShowRankingProgress(long long visited, long long total, int k);
int RankingNextSubset(RankingData& d, int k, bool restart);
long long RankingCombinations(int p, int k);
// The threads of a team for a search: 1 when serial or already inside a team.
int RankingThreads(bool serial);
// Subsets scored between two takings, for a team of `threads`: the first
// block and the longest.
long long RankingFirstBlock(int threads);
long long RankingLongestBlock(int threads);

template <class Outcome>
RankingTeam<Outcome>::RankingTeam(const RankingData& d, bool serial, bool withResiduals)
    : p_(d.p), threads_(RankingThreads(serial)), capacity_(RankingLongestBlock(threads_)),
      length_(RankingFirstBlock(threads_)) {
  for (int t = 0; t < threads_; ++t) {
    works_.push_back(std::make_unique<RankingWork>());
    AllocateRankingWork(d, *works_.back(), withResiduals);
  }
  subsets_.reset(capacity_, p_);
  selects_.reset(capacity_, p_);
  outcomes_.resize(static_cast<std::size_t>(capacity_));
}

template <class Outcome>
template <class Before, class Evaluate, class Take>
void RankingTeam<Outcome>::RunSize(RankingData& d, int k, long long total, long long& visited,
                                   Before&& before, Evaluate&& evaluate, Take&& take) {
  for (int t = 0; t < d.p; ++t) d.subset[t] = t + 1;
  const long long count = RankingCombinations(d.p, k);
  long long i = 0;
  bool ended = false;
  while (i < count && !ended) {
    long long len = 0;
    for (; i < count && len < length_; ++i) {
      ++visited;
      ShowRankingProgress(visited, total, k);
      if (RankingNextSubset(d, k, i == 0) == 0) {
        ended = true;
        break;
      }
      if (RankingSelect(d, k) < k) continue;
      for (int t = 0; t < p_; ++t) {
        subsets_[len][t] = d.subset[t];
        selects_[len][t] = d.select[t];
      }
      ++len;
    }
    if (len == 0) continue;
    if (length_ < capacity_) length_ = 2 * length_ < capacity_ ? 2 * length_ : capacity_;
    before();
    TeamFailure failure;
    ScoreBlock(k, len, evaluate, failure);
    for (long long e = 0; e < len; ++e) {
      const std::size_t at = static_cast<std::size_t>(e);
      if (e == failure.Unit()) failure.Rethrow();
      take(k, subsets_[e], outcomes_[at]);
    }
  }
}

template <class Outcome>
template <class Evaluate>
void RankingTeam<Outcome>::ScoreBlock(int k, long long len, Evaluate& evaluate,
                                      TeamFailure& failure) {
  auto score = [&](RankingWork& w, long long e) {
    for (int t = 0; t < p_; ++t) {
      w.subset[t] = subsets_[e][t];
      w.select[t] = selects_[e][t];
    }
    const std::size_t at = static_cast<std::size_t>(e);
    outcomes_[at] = Outcome{};
    evaluate(w, k, outcomes_[at]);
  };
  if (Serial()) {
    for (long long e = 0; e < len; ++e) score(*works_[0], e);
    return;
  }
  // A subset after the first that failed is not scored: its outcome is never
  // taken.
#pragma omp parallel num_threads(threads_)
  {
    RankingWork& w = *works_[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 1)
    for (long long e = 0; e < len; ++e) {
      if (failure.FailedBefore(e)) continue;
      failure.Run(e, [&] { score(w, e); });
    }
  }
}
