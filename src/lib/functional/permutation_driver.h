// The permutation test as a whole.
//
// The main thread makes every draw in the order of one serial loop (each
// iteration's bootstrap list, then its shuffle), a block of iterations at a
// time.  A team of threads then evaluates the iterations of the block, each
// thread with a worker of its own (its own null matrices, work areas and,
// with bootstrap resampling, its own resampled copy of the inputs), so no
// thread writes what another reads.  Each iteration's null values are kept
// apart and tallied afterwards in iteration order, so the counts, sums and
// stored values, and everything printed from them, are those of the serial
// loop for any number of threads.  Run does all of it; Prepare, Evaluate and
// Complete are its phases for the tests that wait to be evaluated together
// (PendingPermutationTest), which draw all their iterations in one block.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lib/algebra/weighted_products.h"
#include "lib/core/dim.h"
#include "lib/functional/null_tallies.h"
#include "lib/functional/observed_statistics.h"
#include "lib/functional/test_record.h"
#include "lib/resemblance/matrix_correlation.h"
#include "lib/resemblance/rao.h"

namespace permutation_parts {

struct SampleSides;

class PermutationTest {
 public:
  explicit PermutationTest(PermTest_FunctionalPhyl_Correl_Input& in);
  ~PermutationTest();
  // The whole test: the draws a block at a time, each block's iterations on
  // a team sized by the time of the first iterations.
  void Run();
  // Seconds per iteration that Run measured on its first iterations before
  // sizing its team (0 when it ran none alone).
  double IterationSeconds() const { return iterationSeconds_; }

  // The test in three phases, for a caller that evaluates the iterations of
  // several tests on one team (PendingPermutationTest).  Prepare makes the
  // observed pass, the preparations and every draw of the test, in the order
  // of Run, and keeps the lists; Evaluate(slot, k) evaluates iteration k
  // (0-based, below Iterations()) on the worker of `slot` (AddWorkers made
  // the workers of the slots below `threads`, on the calling thread), and
  // distinct slots may evaluate at once; Complete tallies the null values in
  // iteration order and writes the results.
  void Prepare();
  long long Iterations() const { return static_cast<long long>(nNull_); }
  const PermTest_FunctionalPhyl_Correl_Input& record() const { return in_; }
  void AddWorkers(int threads);
  void Evaluate(int slot, long long k);
  void Complete(int threads);

 private:
  class Worker;

  bool Site() const { return in_.optTaxaSiteShuffle == 's'; }
  bool Phylogeny() const { return in_.includePhylogeny; }
  bool CorrelationMeasure() const { return in_.opt_ro >= 1 && in_.opt_ro <= 3; }
  bool FirstOrderPartials() const { return in_.opt_ro == 1 || in_.opt_ro == 3; }
  bool DistancesNeeded() const { return in_.opt_ro == 1 || in_.opt_ro == 5; }
  // Entries of the permutation list an iteration reads (and the file prints).
  int ListLength() const { return Site() ? n_ : in_.nOTUs; }

  void Allocate();
  // The observed pass and what every iteration shares, with the first worker.
  void Begin(bool printing);
  // Room for the draws and outcomes of `block` iterations.
  void AllocateDraws(long long block);
  // The draws of the next `len` iterations (at most the block), in the order
  // of the serial loop, into the lists.
  void Draw(long long len);
  const int* BootList(long long k) const { return in_.doBootstrapOpt ? bootLists_[k] : nullptr; }
  void Register(ScalarTallies& t, bool absolute);
  void InitialiseList();
  void ObservedPass();
  void PrepareShared();
  // Rao's entropy of Sb and (with the phylogeny) Sf: the resemblance parts.
  void PrepareRaoResemblance(PreparedRao& b, PreparedRao& f) const;
  void Shuffle();
  void Merge(const IterationOutcome& outcome);
  void Finish();
  void FinishScalars(ScalarTallies& t, double** observed, double** p, double** ses,
                     double** expected);
  void FinishScalars(ScalarTallies& t, double* observed, double* p, double* ses,
                     double* expected);

  PermTest_FunctionalPhyl_Correl_Input& in_;
  const int n_;
  const int niter_;
  const std::size_t nNull_;
  char kind_;
  FunctionalPhyl_Stats_Lib_Input work_;  // the statistics of the observed data
  FunctionalResultTargets recordTargets_;

  // Permutation list (shuffled in place by every draw), eligibility flags.
  Dim1<int> list_, flags_;
  std::size_t nOccurrences_ = 0;

  // Null rows, bootstrap rows, tallies of the 23 statistics (order B).
  Dim2<double> nullRows_, bootRows_;
  NullTally tally_[kNumReportedStatistics];
  bool tallied_[kNumReportedStatistics] = {};
  ScalarTallies tR2_, tCoef_, tFX_, tFT_, tFTtrait_, tFP_, tFR_, tFRf_;

  // Every tally of the test by number: the 23 statistics (numbers = order
  // B), then the cells of the scalar tallies.
  struct TallyRef {
    NullTally* tally;
    bool absolute;
    int countSlot;  // working slot whose running count the file prints, or -1
  };
  std::vector<TallyRef> tallies_;

  double observed_[kNumWorkStatistics] = {};  // the statistics of the data
  double count_[kNumWorkStatistics] = {};     // running counts, for the random-data file
  WeightedProductFactor uCheck_, qCheck_;     // U and Q as the pooled products see them
  // What the observed sample fixes for every iteration, shared by the
  // workers (prepared when the iterations start; none under bootstrap).
  std::unique_ptr<SampleSides> sides_;
  WeightedProductFactor bKnown_;              // B as the product T = W B sees it
  // Read by every worker under the taxa shuffle, prepared once after the
  // observed pass: the rows of W and W0 (without bootstrap resampling).
  PreparedWeightRows wRows_, w0Rows_;
  PreparedSecondMatrix sbSide_;  // Sb, the fixed side of BF
  PreparedRao raoB_, raoF_;      // Sb and Sf with the communities of W (without bootstrap)

  // The workers (one per thread slot), the draws of the current block and
  // the null values of its iterations.
  bool printing_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  Dim2<int> lists_, bootLists_;
  Dim2<NullValue> values_;
  Dim1<IterationOutcome> outcomes_;
  double iterationSeconds_ = 0;
};

}  // namespace permutation_parts
