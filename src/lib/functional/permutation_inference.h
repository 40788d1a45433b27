// The permutation and bootstrap test of the functional analysis: the observed
// statistics, then niter - 1 iterations, each optionally drawing a bootstrap
// sample of communities (recomputing every statistic on it) and then one null
// data set by the taxa shuffle or the site shuffle; counts of null values
// reaching the compared value give the P-values, the collected null values
// the effect sizes, expected values, limits and asymmetry-based P-values.
//
// Random draws, in every iteration and in this order: the bootstrap list
// (with bootstrap resampling), then the shuffle of the permutation list.
// Nothing else draws, so a seed of the generator r reproduces the whole test.
//
// The draws are made on the calling thread, a block of iterations at a time;
// the iterations of a block are then evaluated on the OpenMP team (each
// thread with matrices of its own) and their null values tallied in
// iteration order, so every result is the same for any number of threads.
// The test runs on the calling thread alone when the random-data file is
// written or when it is called from a thread of another team.
//
// A caller with many short tests (the simulation study, one test per data
// set) may instead prepare each test as a PendingPermutationTest, which makes
// all its draws at once, and evaluate the iterations of several of them on
// one team with EvaluatePendingTests (or PendingTestsEvaluation, which lets
// the calling thread prepare the next tests meanwhile): the draws are still
// made on the calling thread in the order of the tests, and each test's null
// values are tallied in its own iteration order, so the results are those of
// PermTest_FunctionalPhyl_Correl for each test.
#pragma once

#include <cstddef>
#include <memory>

#include "lib/core/dim.h"
#include "lib/core/team_failure.h"
#include "lib/functional/null_tallies.h"
#include "lib/functional/test_record.h"

namespace permutation_parts {
class PermutationTest;
}

// Runs the test on the record (see test_record.h for its fields) and writes
// the results into it.  Returns true.
//
// P-values are count / niter, the count starting at 1 for the observed data.
// A null value counts when IsLargerThanOrEqual(null, compared, 1, abs) holds,
// abs being twoTailedTest for the partial statistics; the compared value is
// the statistic of the current sample (the observed data, or this iteration's
// bootstrap sample).  A null value that is not a number, or a compared value
// that is not a number, counts as reaching it; null values that are not a
// number are left out of the sums and the quantiles.
//
// Results that have no data are NaN: with niter 1 every P-value is 1 and the
// effect sizes, expected values, limits and asymmetry P-values are NaN; a
// statistic whose observed value is NaN has NaN for its P-value, effect size
// and asymmetry P-value; the statistics that are not computed (the eleven
// phylogenetic ones without the phylogeny, all 23 under opt_ro 4 and 5) have
// NaN results; BF under the site shuffle has no null values (the OTU-level
// matrices are not permuted) and only its observed value.
//
// With doBootstrapOpt every iteration resamples the communities of W0, W, Y,
// E, DE, DY, richness (and Egroups when given) into copies of its own; the
// record's inputs are never written.
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in);
// The same, and *iterationSeconds = the seconds per iteration the test
// measured on its first iterations, run alone, before it sized its team (0
// when it ran none alone: no iteration, or no probing).
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in,
                                    double* iterationSeconds);

// A test whose iterations wait to be evaluated beside those of other tests.
// The constructor makes, on the calling thread, everything of the test that
// comes before its iterations (the observed pass and the results it writes
// into the record) and every draw of its iterations, in the order of
// PermTest_FunctionalPhyl_Correl, and keeps the lists; EvaluatePendingTests
// evaluates the iterations, tallies the null values in iteration order and
// writes the rest of the results into the record.  The record and every
// array it points at must stay as they are until then.  A record that writes
// the random-data file runs its whole test in the constructor (it then has no
// iterations left).
//
// The test keeps its lists and null values (about 4 bytes per list entry and
// 24 per null value, per iteration) and, once evaluated, one worker per
// thread of the team (each with the null matrices of one iteration):
// Bytes(threads) estimates both from above.
class PendingPermutationTest {
 public:
  explicit PendingPermutationTest(PermTest_FunctionalPhyl_Correl_Input& in);
  ~PendingPermutationTest();
  PendingPermutationTest(const PendingPermutationTest&) = delete;
  PendingPermutationTest& operator=(const PendingPermutationTest&) = delete;

  // Iterations left to evaluate (niter - 1, or 0).
  long long Iterations() const;
  // Bytes the test holds when evaluated on a team of `threads`.
  std::size_t Bytes(int threads) const;
  // The same for a test of the record, before it is prepared.
  static std::size_t BytesFor(const PermTest_FunctionalPhyl_Correl_Input& in, int threads);

 private:
  friend class PendingTestsEvaluation;
  std::unique_ptr<permutation_parts::PermutationTest> test_;
  bool ran_ = false;
};

// Evaluates every iteration of tests[0 .. count - 1], whichever thread
// claims it, each thread slot with a worker of its own in each test, and
// completes each test (its null values tallied in iteration order, its
// results written into its record, teamThreads = the threads that ran) on
// the thread that ends its last iteration.  As PermTest_FunctionalPhyl_Correl
// does, the calling thread first runs the first iterations alone, timed (one
// at least unless the first test has one only, then until teamProbeSeconds,
// never the last of a test), and sets iterationSeconds to their mean (left
// as it is when it ran none); a team sized by TeamSizeForWork on at most
// `threads` threads (those of the work pool the caller runs in, else a team
// of its own) runs the rest; threads is set to the threads that ran them.
//
// The units of the team are numbered test after test, each test's
// iterations then its completion.  What a unit throws is kept in failure:
// the one kept is the first in that order, and the units after it are not
// begun once it is known.  Returns the position of the test whose unit
// failed, or count when none did: the tests before it are complete, and the
// caller raises the failure after what it does with them.
int EvaluatePendingTests(PendingPermutationTest* const* tests, int count, int& threads,
                         double& iterationSeconds, TeamFailure& failure);

// The same in two steps, so that the calling thread does other work while
// the other threads of the work pool it runs in evaluate the iterations
// (work that draws nothing for these tests, whose draws are all made, and
// writes nothing they read).  Start runs the first iterations alone, timed,
// sizes the team and hands the rest out; Join takes the calling thread into
// the team for what is left and returns what EvaluatePendingTests returns.
// Without a pool, or with a team of one thread, Start evaluates everything.
// The tests, the failure and this object live until Join; the destructor
// joins an evaluation started and not joined (before the body of the pool's
// Run ends, as every handout).
class PendingTestsEvaluation {
 public:
  PendingTestsEvaluation(PendingPermutationTest* const* tests, int count, TeamFailure& failure);
  ~PendingTestsEvaluation();
  PendingTestsEvaluation(const PendingTestsEvaluation&) = delete;
  PendingTestsEvaluation& operator=(const PendingTestsEvaluation&) = delete;

  void Start(int threads, double& iterationSeconds);
  // Returns the position of the failed test (count: none); threads: the
  // threads that ran.
  int Join(int& threads);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// dst[0 .. nRows - 1][0 .. nCols - 1] = 0, then column by column
// src[list[r] - 1][j] is copied into dst[r][k] for r = 0 .. nSel - 1, k
// counting the copied columns.  Mode 0 copies every column; mode 1 only the
// columns in which some selected row is not 0, and stores their number in
// *keptCount (when keptCount is not null).  list holds 1-based row numbers.
void GetData(int nRows, int nSel, int nCols, int* keptCount, double** src, double** dst,
             int* list, int mode);

// ---------------------------------------------------------------------------
// Building blocks of the test, exposed for their own tests.

// Eligibility flags of the free taxa shuffle: OTU j is shuffled (flag 1) when
// weight_OTUs[j] is 1 and its row of U, and of Q when Q is given, holds no
// missing value (-999); every other OTU keeps its place (flag 0).
void TaxaShuffleEligibility(int nOTUs, const int* weight_OTUs, double** U, int nPFT, double** Q,
                            int nTaxa, int* flags);

// Occurrence list of the weighted taxa shuffle: for each community i and each
// OTU j, in order, with W0[i][j] > 0, the value j + 1.  Returns the number of
// occurrences.  list must hold nCommunities * nOTUs entries.
std::size_t OccurrenceList(int nCommunities, int nOTUs, double** W0, int* list);
