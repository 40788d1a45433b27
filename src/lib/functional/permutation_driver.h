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
// loop for any number of threads.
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
  void Run();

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
};

}  // namespace permutation_parts
