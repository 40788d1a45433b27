// The team that scores the subsets of a trait ranking: whatever the number of
// threads, the subsets are taken in enumeration order, subsets holding a
// trait of weight 0 are skipped but counted, each thread scores on its own
// work record, and an error while scoring (of any kind) is raised, unchanged,
// after exactly the subsets before it were taken.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ranking/ranking_team.h"
#include "app/state/dataset.h"
#include "lib/core/fatal.h"

namespace {

using Subset = std::vector<int>;

struct Outcome {
  Subset traits;  // the subset as its scoring saw it
  const RankingWork* work = nullptr;
};

struct TeamRun {
  std::vector<Subset> taken;
  std::set<const RankingWork*> works;
  long long visited = 0;
  int failure = 0;          // the fatal code raised
  std::string otherError;   // what() of another error raised
};

// Every subset of size k of p traits (trait `unweighted`, 1-based, of weight
// 0; none when 0) scored on a team of `threads` threads; scoring `failing`
// raises fatal code 7, scoring `otherFailing` a std::runtime_error.
TeamRun RankSubsets(int p, int k, int unweighted, int threads, const Subset& failing = {},
                    const Subset& otherFailing = {}) {
  const int savedThreads = omp_get_max_threads();
  omp_set_num_threads(threads);
  dataset.nch = p;
  dataset.weight = Dim1<double>(p);
  for (int t = 0; t < p; ++t) dataset.weight[t] = t + 1 == unweighted ? 0.0 : 1.0;
  RankingData d;
  d.n = d.N = d.g = 2;
  d.p = p;
  d.subset = Dim1<int>(p);
  d.select = Dim1<int>(p);

  TeamRun run;
  RankingTeam<Outcome> team(d, threads == 1, false);
  try {
    team.RunSize(
        d, k, 0, run.visited, [] {},
        [&](RankingWork& w, int size, Outcome& out) {
          out.traits.assign(w.subset.get(), w.subset.get() + size);
          int flags = 0;
          for (int t = 0; t < p; ++t) flags += w.select[t];
          if (flags != size) ADD_FAILURE() << "flags of another subset";
          out.work = &w;
          if (out.traits == failing) Fatal(7);
          if (out.traits == otherFailing) throw std::runtime_error("not a fatal code");
        },
        [&](int size, const int* subset, const Outcome& out) {
          run.taken.emplace_back(subset, subset + size);
          if (run.taken.back() != out.traits) ADD_FAILURE() << "outcome of another subset";
          run.works.insert(out.work);
        });
  } catch (const FatalError& error) {
    run.failure = error.code();
  } catch (const std::runtime_error& error) {
    run.otherError = error.what();
  }
  omp_set_num_threads(savedThreads);
  return run;
}

// The subsets of size k of 1..p without `unweighted`, in lexicographic order
// (the enumeration's order), by plain counting.
std::vector<Subset> Lexicographic(int p, int k, int unweighted) {
  std::vector<Subset> all;
  for (unsigned mask = 0; mask < (1u << p); ++mask) {
    if (__builtin_popcount(mask) != k) continue;
    if (unweighted > 0 && (mask >> (unweighted - 1) & 1u)) continue;
    Subset s;
    for (int t = 0; t < p; ++t)
      if (mask >> t & 1u) s.push_back(t + 1);
    all.push_back(s);
  }
  std::sort(all.begin(), all.end());
  return all;
}

TEST(RankingTeam, TakesEverySubsetInEnumerationOrderOnAnyNumberOfThreads) {
  // C(12, 6) = 924 subsets, 462 without trait 5: several blocks of a team of
  // four threads.
  const std::vector<Subset> expected = Lexicographic(12, 6, 5);
  ASSERT_EQ(expected.size(), 462u);
  for (int threads : {1, 4}) {
    const TeamRun run = RankSubsets(12, 6, 5, threads);
    EXPECT_EQ(run.failure, 0);
    EXPECT_EQ(run.visited, 924) << threads << " threads";
    EXPECT_EQ(run.taken, expected) << threads << " threads";
    EXPECT_LE(run.works.size(), static_cast<std::size_t>(threads));
  }
}

TEST(RankingTeam, FatalErrorIsRaisedAfterTheSubsetsBeforeItAreTaken) {
  const std::vector<Subset> all = Lexicographic(10, 5, 0);  // 252 subsets
  for (std::size_t failing : {std::size_t{0}, std::size_t{130}, all.size() - 1}) {
    for (int threads : {1, 4}) {
      const TeamRun run = RankSubsets(10, 5, 0, threads, all[failing]);
      EXPECT_EQ(run.failure, 7);
      EXPECT_EQ(run.taken, std::vector<Subset>(all.begin(), all.begin() + failing))
          << "failing subset " << failing << ", " << threads << " threads";
    }
  }
}

TEST(RankingTeam, EarliestSubsetsErrorIsRaisedWholeWhenSeveralFail) {
  const std::vector<Subset> all = Lexicographic(10, 5, 0);
  for (int threads : {1, 4}) {
    // A later subset's fatal code does not hide an earlier error.
    TeamRun run = RankSubsets(10, 5, 0, threads, all[131], all[130]);
    EXPECT_EQ(run.failure, 0) << threads << " threads";
    EXPECT_EQ(run.otherError, "not a fatal code");
    EXPECT_EQ(run.taken, std::vector<Subset>(all.begin(), all.begin() + 130));
    run = RankSubsets(10, 5, 0, threads, all[130], all[131]);
    EXPECT_EQ(run.failure, 7) << threads << " threads";
    EXPECT_EQ(run.otherError, "");
    EXPECT_EQ(run.taken, std::vector<Subset>(all.begin(), all.begin() + 130));
  }
}

}  // namespace
