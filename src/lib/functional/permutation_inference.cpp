/*
 * Computes p-values, standardised effect sizes, expected values and limits by comparing the
 * statistics of a data set with those of shuffled copies. A PermutationTest first makes the
 * observed pass, which fills the work record that the shared preparations and the workers rely on;
 * then random lists are drawn, evaluated into outcome rows, merged into tallies and summarised by
 * Finish. Run goes through these steps block by block, while Prepare, Evaluate and Complete split
 * them so that PendingTestsEvaluation can spread the iterations of several tests over one team.
 * Drawing and merging stay in iteration order, whereas evaluation may happen in any order. The
 * caller's record is both input and output and must outlive the test, which holds a reference to
 * it.
 */
#include "lib/functional/permutation_inference.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "lib/core/missing.h"
#include "lib/core/numeric.h"
#include "lib/core/parallel.h"
#include "lib/core/progress.h"
#include "lib/core/team_failure.h"
#include "lib/core/work_pool.h"
#include "lib/functional/permutation_driver.h"
#include "lib/functional/permutation_worker.h"
#include "lib/functional/random_data_file.h"
#include "lib/inference/pvalues.h"
#include "lib/random/permutation_lists.h"

// Copies the rows named by the 1-based list, which may repeat a row, into the first nSel rows of
// dst. In mode 1 columns that are zero in all selected rows are dropped and the rest move left: if
// column 1 of 4 is empty, columns 0, 2 and 3 land in 0, 1 and 2, column 3 stays zero and keptCount
// becomes 3. src and dst must not share storage, because dst is cleared before src is read.
void GetData(int nRows, int nSel, int nCols, int* keptCount, double** src, double** dst,
             int* list, int mode) {
  for (int r = 0; r < nRows; ++r)
    for (int j = 0; j < nCols; ++j) dst[r][j] = 0;
  int k = 0;
  for (int j = 0; j < nCols; ++j) {
    if (mode == 1) {
      bool any = false;
      for (int r = 0; r < nSel && !any; ++r) any = src[list[r] - 1][j] != 0;
      if (!any) continue;
    }
    for (int r = 0; r < nSel; ++r) dst[r][k] = src[list[r] - 1][j];
    ++k;
  }
  // Outside mode 1 no column is dropped, and keptCount is left untouched.
  if (mode == 1 && keptCount != nullptr) *keptCount = k;
}

// Flags an OTU 1 when its weight is exactly 1 and its rows of U and, if given, Q hold no missing
// value; any other OTU gets 0. A null Q skips that check.
void TaxaShuffleEligibility(int nOTUs, const int* weight_OTUs, double** U, int nPFT, double** Q,
                            int nTaxa, int* flags) {
  for (int j = 0; j < nOTUs; ++j) {
    bool ok = weight_OTUs[j] == 1;
    for (int k = 0; ok && k < nPFT; ++k) ok = U[j][k] != MissingValue;
    if (Q != nullptr)
      for (int k = 0; ok && k < nTaxa; ++k) ok = Q[j][k] != MissingValue;
    flags[j] = ok ? 1 : 0;
  }
}

// Writes the 1-based OTU number once for each community where its W0 is positive, so a widespread
// OTU appears more often. Rows {2,0,1} and {0,0,5} give 1, 3, 3 and return 3. The list needs room
// for nCommunities times nOTUs entries.
std::size_t OccurrenceList(int nCommunities, int nOTUs, double** W0, int* list) {
  std::size_t n = 0;
  for (int i = 0; i < nCommunities; ++i)
    for (int j = 0; j < nOTUs; ++j)
      if (W0[i][j] > 0) list[n++] = j + 1;
  return n;
}

namespace permutation_parts {

// An niter below 1 is raised to 1, which keeps the unsigned nNull_ from wrapping. The observed
// data take one of the niter places: 1000 gives 999 null iterations, and 1 gives none.
PermutationTest::PermutationTest(PermTest_FunctionalPhyl_Correl_Input& in)
    : in_(in),
      n_(in.nCommunities),
      niter_(in.niter < 1 ? 1 : in.niter),
      nNull_(static_cast<std::size_t>(niter_) - 1),
      kind_(in.opt_ro == 2 ? 'p' : in.opt_ro == 3 ? 'v' : in.opt_MatrixCorr),
      work_(in),
      recordTargets_(RecordResultTargets(in)) {
  // The kind is written back to the caller's record, so code that reads opt_MatrixCorr there sees
  // 'p' or 'v' for measures 2 and 3.
  in_.opt_MatrixCorr = kind_;
  Allocate();
  InitialiseList();
  if (!Site()) {
    uCheck_ = CheckWeightedProductFactor(in_.nOTUs, in_.nPFT, in_.U);
    if (Phylogeny()) qCheck_ = CheckWeightedProductFactor(in_.nOTUs, in_.nTaxa, in_.Q);
    bKnown_ = CheckWeightedProductFactor(in_.nOTUs, in_.nch, in_.B);
  }
}

PermutationTest::~PermutationTest() = default;

// Gives the cells a contiguous range of tally numbers starting at t.first. The table stores
// pointers to the cells, so they must have their final size before this call and must not be
// resized later.
void PermutationTest::Register(ScalarTallies& t, bool absolute) {
  t.first = static_cast<int>(tallies_.size());
  for (DimExtent k = 0; k < t.cells.size(); ++k) tallies_.push_back({&t.cells[k], absolute, -1});
}

void PermutationTest::Allocate() {
  const int nch = in_.nch;
  // The reported statistics enter the table before any scalar cells, so that their position equals
  // their order B number. Partial statistics are tallied by absolute value in a two-tailed test
  // only.
  for (int b = 0; b < kNumReportedStatistics; ++b) {
    const ReportedStatistic& s = kReportedStatistics[b];
    tallies_.push_back({&tally_[b], s.partial && in_.twoTailedTest, s.slot});
  }
  if (CorrelationMeasure()) {
    nullRows_.reset(kNumReportedStatistics, static_cast<DimExtent>(nNull_));
    if (in_.doBootstrapOpt) bootRows_.reset(kNumReportedStatistics, static_cast<DimExtent>(nNull_));
    for (const ReportedStatistic& s : kReportedStatistics) {
      // BF is left out under the site shuffle. A statistic whose flag stays false ends as NaN in
      // Finish, which is also the fate of all of them when opt_ro is 4 or 5.
      tallied_[s.orderB] = StatisticIsComputed(s, Phylogeny()) && !(s.slot == kStatBF && Site());
      // The tally is replaced in place, so the pointer already stored in tallies_ remains valid.
      tally_[s.orderB] = NullTally(nullRows_[s.orderB]);
    }
  }
  if (in_.opt_ro == 4) {
    const int nY = RegressionResponseCount(in_);
    tR2_.Reset(1, nY);
    tCoef_.Reset(in_.nEnv, nY);
  }
  if (in_.opt_ro == 5) {
    tFX_.Reset(1, in_.nEnv);
    tFT_.Reset(1, in_.nEnv);
    tFTtrait_.Reset(in_.nEnv, nch);
    tFR_.Reset(1, in_.nEnv);
    if (Phylogeny()) {
      tFP_.Reset(1, in_.nEnv);
      tFRf_.Reset(1, in_.nEnv);
    }
  }
  // Registration follows the sizing above. Tallies that do not apply to this opt_ro are still
  // empty and add no entries, so the calls need no conditions.
  Register(tR2_, false);
  Register(tCoef_, true);
  for (ScalarTallies* t : {&tFX_, &tFT_, &tFTtrait_, &tFP_, &tFR_, &tFRf_}) Register(*t, false);
}

// Sets the starting arrangement that the draws then shuffle in place: communities for the site
// shuffle, occurrences for the weighted null model, otherwise OTUs. Entries are 1-based.
void PermutationTest::InitialiseList() {
  const int nOTUs = in_.nOTUs;
  if (Site()) {
    list_.reset(n_);
    for (int i = 0; i < n_; ++i) list_[i] = i + 1;
    return;
  }
  if (in_.optWeightedNullModel) {
    // The occurrence list; when it is shorter than the OTUs the positions
    // beyond it keep their OTU, so that every OTU has a row.
    const std::size_t cells = static_cast<std::size_t>(n_) * static_cast<std::size_t>(nOTUs);
    // Sized for the larger of all cells and the OTU count, since the occurrence list can fill
    // every cell and the padding below needs at least nOTUs entries.
    list_.reset(static_cast<DimExtent>(cells > static_cast<std::size_t>(nOTUs) ? cells : nOTUs));
    nOccurrences_ = OccurrenceList(n_, nOTUs, in_.W0, list_);
    for (std::size_t k = nOccurrences_; k < static_cast<std::size_t>(nOTUs); ++k)
      list_[k] = static_cast<int>(k) + 1;
    return;
  }
  list_.reset(nOTUs);
  for (int j = 0; j < nOTUs; ++j) list_[j] = j + 1;
  // Only the unrestricted null model reads the flags; the nested shuffle works from the nesting
  // membership instead.
  if (in_.optRestrictPermutNullModel == 0) {
    flags_.reset(nOTUs);
    TaxaShuffleEligibility(nOTUs, in_.weight_OTUs, in_.U, in_.nPFT,
                           Phylogeny() ? in_.Q : nullptr, in_.nTaxa, flags_);
  }
}

// Computes the statistics of the unshuffled data and copies the community matrices, entropies and
// contributions to the caller's record. It has to come before PrepareShared, which reads work_.
void PermutationTest::ObservedPass() {
  if (in_.printIntermediate) work_.writeObservedBlock = &WriteObservedRandomDataBlock;
  // With null targets the regression and pseudo-F results of this pass land in the record's own
  // arrays, where Finish later reads them as the observed values.
  work_.resultTargets = nullptr;
  FunctionalPhyl_Stats_Lib(&in_, &work_);
  const int nch = in_.nch;
  for (int i = 0; i < n_; ++i) {
    for (int j = 0; j < nch; ++j) in_.T[i][j] = work_.T[i][j];
    for (int j = 0; j < in_.nPFT; ++j) in_.X[i][j] = work_.X[i][j];
    if (Phylogeny()) {
      if (in_.P != nullptr)
        for (int j = 0; j < in_.nTaxa; ++j) in_.P[i][j] = work_.P[i][j];
      if (in_.Rf != nullptr) in_.Rf[i] = work_.Rf[i][0];
    }
    in_.R[i] = work_.R[i][0];
    in_.V[0][i] = work_.nncrd[0][i];
    in_.V[1][i] = work_.V[i][0];
  }
  // Kept by working slot because Finish looks observed values up by slot, while the record
  // receives them in order A.
  for (int k = 0; k < kNumWorkStatistics; ++k) observed_[k] = work_.stat[k];
  StatisticsToOrderA(work_.stat, in_.ro);
}

// Prepares what the workers can read in common under the taxa shuffle. The site shuffle uses none
// of it.
void PermutationTest::PrepareShared() {
  if (Site()) return;
  // Sb relates OTUs and the bootstrap resamples communities, so this side can be shared even with
  // resampling.
  if (CorrelationMeasure() && Phylogeny())
    sbSide_.Prepare(in_.nOTUs, in_.Sb, kind_, in_.squareDistMatrixOpt);
  // A bootstrap changes the community rows in each iteration, so nothing built from W or W0 can be
  // shared then.
  if (!in_.doBootstrapOpt) {
    wRows_.Prepare(n_, in_.nOTUs, in_.W, in_.weight_OTUs);
    w0Rows_.Prepare(n_, in_.nOTUs, in_.W0, in_.weight_OTUs);
    PrepareRaoResemblance(raoB_, raoF_);
    // The communities are added to parts whose resemblance is already prepared, using the unit sum
    // left by the observed pass.
    raoB_.PrepareCommunities(n_, in_.W, work_.raoUnitSum);
    if (Phylogeny()) raoF_.PrepareCommunities(n_, in_.W, work_.raoUnitSum);
  }
}

void PermutationTest::PrepareRaoResemblance(PreparedRao& b, PreparedRao& f) const {
  b.PrepareResemblance(in_.nOTUs, in_.Sb, false, in_.sqrtDissimOpt_RaoTraits, in_.weight_OTUs,
                       in_.restrictRaoWithinOpt);
  if (Phylogeny())
    f.PrepareResemblance(in_.nOTUs, in_.Sf, in_.SfIsDissimilarity, in_.sqrtDissimOpt_RaoPhyl,
                         in_.weight_OTUs, in_.restrictRaoWithinOpt);
}

// Each draw starts from the arrangement the previous one left in list_, so the lists depend on the
// full sequence of draws; skipping or reordering a call changes all later ones.
void PermutationTest::Shuffle() {
  const int nOTUs = in_.nOTUs;
  if (Site()) {
    if (in_.opt_ro == 5)
      RndListSelect(n_, list_, in_.relSelect);
    else
      RndListSpecified(n_, list_);
  } else if (in_.optWeightedNullModel) {
    // Only the occurrences are shuffled. The padding entries beyond them, present when there are
    // fewer occurrences than OTUs, stay in place.
    RndListSpecified(static_cast<int>(nOccurrences_), list_);
  } else if (in_.optRestrictPermutNullModel == 1) {
    RndListNestedNew(nOTUs, in_.nestingMembershipOTUs, 1, list_);
  } else {
    RndListSelect(nOTUs, list_, flags_.get());
  }
}

// Adds one iteration's values to the tallies they name by number. It changes shared tallies and
// running counts without locking, so it belongs on one thread after the evaluations have ended.
void PermutationTest::Merge(const IterationOutcome& outcome) {
  for (int k = 0; k < outcome.count; ++k) {
    const NullValue& v = outcome.values[k];
    const TallyRef& ref = tallies_[static_cast<std::size_t>(v.tally)];
    ref.tally->Add(v.value, v.compared, ref.absolute);
    if (ref.countSlot >= 0) count_[ref.countSlot] = ref.tally->count();
  }
}

// Turns a grid of tallies into results; an empty grid or null observed values leave the outputs
// untouched, and each output may be null. A NaN observed value gives a NaN p-value, and a cell
// without valid null values gives NaN for the effect size and the expectation.
void PermutationTest::FinishScalars(ScalarTallies& t, double** observed, double** p, double** ses,
                                    double** expected) {
  if (t.cells.size() == 0 || observed == nullptr) return;
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.cols; ++j) {
      NullTally& c = t.at(i, j);
      const double obs = observed[i][j];
      const double n = static_cast<double>(c.valid());
      // The divisor is niter_, which is one more than the number of null iterations and does not
      // shrink when some null values are invalid.
      if (p != nullptr) p[i][j] = std::isnan(obs) ? kNaN : c.count() / niter_;
      if (ses != nullptr)
        ses[i][j] = c.valid() > 0 ? SES(obs, c.sumOfSquares(), c.sum(), static_cast<int>(c.valid()))
                                  : kNaN;
      if (expected != nullptr) expected[i][j] = c.valid() > 0 ? c.sum() / n : kNaN;
    }
}

// Presents flat arrays as a grid of one row, so the tallies passed here must have a single row.
// Null arrays are passed on as null to keep their meaning of not wanted.
void PermutationTest::FinishScalars(ScalarTallies& t, double* observed, double* p, double* ses,
                                    double* expected) {
  double* o[1] = {observed};
  double* pp[1] = {p};
  double* ss[1] = {ses};
  double* ee[1] = {expected};
  FinishScalars(t, observed ? o : nullptr, p ? pp : nullptr, ses ? ss : nullptr,
                expected ? ee : nullptr);
}

// Writes the summaries to the record. The p-values are indexed by order A but the other results by
// order B, so the two indices must not be swapped.
void PermutationTest::Finish() {
  for (const ReportedStatistic& s : kReportedStatistics) {
    const int a = s.orderA, b = s.orderB;
    if (!tallied_[b]) {
      in_.pValue[a] = in_.SES[b] = in_.expected[b] = in_.LL[b] = in_.UL[b] = in_.pValueAsym[b] =
          kNaN;
      continue;
    }
    const NullSummary sum =
        SummariseNullTally(tally_[b], observed_[s.slot], niter_, AsymmetryTailCode(s));
    in_.pValue[a] = sum.pValue;
    in_.SES[b] = in_.nonParametricSES_opt ? sum.sesMedian : sum.ses;
    in_.expected[b] = in_.nonParametricSES_opt ? sum.median : sum.mean;
    in_.pValueAsym[b] = sum.pValueAsym;
    // With resampling the limits describe the bootstrap values; otherwise they are those of the
    // null distribution.
    if (in_.doBootstrapOpt) {
      SortedLimits(bootRows_[b], nNull_, &in_.LL[b], &in_.UL[b]);
    } else {
      in_.LL[b] = sum.lower;
      in_.UL[b] = sum.upper;
    }
  }
  if (in_.opt_ro == 4) {
    FinishScalars(tR2_, in_.regrR2, in_.regrR2P, in_.regrR2SES, in_.regrR2Exp);
    FinishScalars(tCoef_, in_.regrCoef, in_.regrCoefP, in_.regrCoefSES, in_.regrCoefExp);
  } else if (in_.opt_ro == 5) {
    FinishScalars(tFX_, in_.anovaFX, in_.anovaFXP, in_.anovaFXSES, in_.anovaFXExp);
    FinishScalars(tFT_, in_.anovaFT, in_.anovaFTP, in_.anovaFTSES, in_.anovaFTExp);
    FinishScalars(tFTtrait_, in_.anovaFTtrait, in_.anovaFTtraitP, in_.anovaFTtraitSES,
                  in_.anovaFTtraitExp);
    FinishScalars(tFR_, in_.anovaFR, in_.anovaFRP, in_.anovaFRSES, in_.anovaFRExp);
    if (Phylogeny()) {
      FinishScalars(tFP_, in_.anovaFP, in_.anovaFPP, in_.anovaFPSES, in_.anovaFPExp);
      FinishScalars(tFRf_, in_.anovaFRf, in_.anovaFRfP, in_.anovaFRfSES, in_.anovaFRfExp);
    }
  }
}

// Iterations drawn and evaluated together: all of them when their lists and
// null values fit in a few megabytes, so that one team serves the whole test.
long long BlockLength(long long iterations, int listLength, std::size_t valuesPerIteration,
                      bool printing) {
  // While printing, Run writes the file from worker 0's record right after the merge, so that
  // worker must not yet have gone on to another iteration.
  if (printing) return 1;
  constexpr long long kMaxBytes = 8LL << 20;
  const long long perIteration =
      static_cast<long long>(sizeof(int)) * (listLength > 0 ? listLength : 1) +
      static_cast<long long>(sizeof(NullValue) * valuesPerIteration);
  // At 1000 bytes per iteration 8388 fit, so a test of 999 iterations is one block. At 1 MiB only
  // 8 fit and the length is raised to 64, which lets a block exceed the limit. The last line caps
  // it at the iterations there are.
  long long len = kMaxBytes / perIteration;
  if (len < 64) len = 64;
  return len < iterations ? len : iterations;
}

void ProgressLine(long long done, int niter) {
  char progress[64];
  std::snprintf(progress, sizeof progress, "Permutation test: %lld of %d", done, niter);
  HandleEventInfoWhere2(progress);
}

// The order matters: the observed pass fills work_, the sample sides and shared preparations read
// it, and the first worker is built on both.
void PermutationTest::Begin(bool printing) {
  printing_ = printing;
  ObservedPass();
  // The running counts start at 1 for the observed data, matching niter_, which counts them too.
  for (int k = 0; k < kNumWorkStatistics; ++k) count_[k] = 1;
  in_.teamThreads = 1;
  // Without null iterations sides_ stays null and no worker exists, so callers must stop here as
  // well.
  if (nNull_ == 0) return;
  sides_ = std::make_unique<SampleSides>();
  if (!in_.doBootstrapOpt) Worker::PrepareSample(*this, in_, work_, *sides_);
  PrepareShared();
  workers_.push_back(std::make_unique<Worker>(*this, printing, *sides_));
}

void PermutationTest::AllocateDraws(long long block) {
  const std::size_t maxValues = tallies_.size();
  lists_.reset(static_cast<DimExtent>(block), ListLength());
  if (in_.doBootstrapOpt) bootLists_.reset(static_cast<DimExtent>(block), n_);
  values_.reset(static_cast<DimExtent>(block), static_cast<DimExtent>(maxValues));
  outcomes_.reset(static_cast<DimExtent>(block));
  // Each outcome points into its own row of values_, wide enough for one value per tally, so
  // evaluations can write side by side. Resetting values_ afterwards would leave these pointers
  // dangling.
  for (long long k = 0; k < block; ++k) outcomes_[k].values = values_[k];
}

void PermutationTest::Draw(long long len) {
  const int listLength = ListLength();
  for (long long k = 0; k < len; ++k) {
    // The bootstrap list is drawn before the shuffle; both use random numbers, so exchanging them
    // would change the results for a given sequence.
    if (in_.doBootstrapOpt) RndListBootstrap(n_, bootLists_[k]);
    Shuffle();
    // The list is copied because the next draw overwrites list_. In the weighted model only the
    // first nOTUs entries are taken: from 12 shuffled occurrences of 5 OTUs, the first 5 are used,
    // so frequent OTUs are likelier to appear.
    for (int j = 0; j < listLength; ++j) lists_[k][j] = list_[j];
  }
}

void PermutationTest::Run() {
  const bool printing = in_.printIntermediate && in_.rndDataFile != nullptr;
  Begin(printing);
  const long long iterations = static_cast<long long>(nNull_);
  if (iterations == 0) {
    Finish();
    return;
  }
  // The most threads the test may take: those of the pool it runs in (a
  // simulation study's), else those allowed.  The team itself is sized by
  // the work once the first iterations have been timed.
  WorkPool* pool = printing ? nullptr : WorkPool::Current();
  // Printing needs one thread. Inside a parallel region without a pool the test also stays on its
  // own thread rather than nest another team.
  int limit = printing ? 1 : pool != nullptr ? pool->Size() : omp_in_parallel() ? 1 : omp_get_max_threads();
  if (limit > iterations) limit = static_cast<int>(iterations);
  if (limit < 1) limit = 1;
  int threads = 0;  // not sized yet

  const long long block = BlockLength(iterations, ListLength(), tallies_.size(), printing);
  AllocateDraws(block);

  for (long long start = 0; start < iterations; start += block) {
    const long long len = start + block <= iterations ? block : iterations - start;
    // Every draw of the block, in the order of the serial loop.
    Draw(len);
    auto serial = [&](long long k) {
      ProgressLine(start + k + 1, niter_);
      workers_[0]->Evaluate(start + k, lists_[k], BootList(k), outcomes_[k]);
    };
    long long k0 = 0;
    if (threads == 0) {
      // The first iterations on this thread, timed, then a team that gives
      // each of its threads enough of the rest.
      const double mark = omp_get_wtime();
      double elapsed = 0;
      // With a limit of one thread the probe runs the whole first block, leaving nothing for the
      // loops below. Otherwise it stops once the probe time is used up.
      while (k0 < len && (limit == 1 || elapsed < teamProbeSeconds)) {
        serial(k0++);
        elapsed = omp_get_wtime() - mark;
      }
      const double unit = k0 > 0 ? elapsed / static_cast<double>(k0) : 0.0;
      iterationSeconds_ = unit;
      // Sized once, from all iterations left in the test and not just this block; later blocks
      // skip the probe because threads is no longer 0.
      threads = TeamSizeForWork(unit, iterations - start - k0, limit, limit > 1 ? MachineLoad() : 0.0);
      in_.teamThreads = threads;
      AddWorkers(threads);
    }
    if (threads == 1) {
      for (long long k = k0; k < len; ++k) serial(k);
    } else if (k0 < len) {
      // Iterations can start in any order, so progress shows how many have started. Slot 0 alone
      // reports, hence the numbers shown may jump.
      std::atomic<long long> started{start + k0};
      TeamFailure failure;
      auto batch = [&](WorkPool& p) {
        p.ForEach(len - k0, threads, [&](int slot, long long i) {
          const long long k = k0 + i;
          if (failure.FailedBefore(k)) return;
          const long long number = started.fetch_add(1, std::memory_order_relaxed) + 1;
          if (slot == 0) ProgressLine(number, niter_);
          failure.Run(k, [&] {
            workers_[static_cast<std::size_t>(slot)]->Evaluate(start + k, lists_[k], BootList(k),
                                                               outcomes_[k]);
          });
        });
      };
      if (pool != nullptr)
        batch(*pool);
      else
        WorkPool::Run(threads, [&] { batch(*WorkPool::Current()); });
      // Comes after the team has finished and before merging, so a failed block is not tallied.
      failure.Rethrow();
    }
    // The null values, tallied in iteration order.
    for (long long k = 0; k < len; ++k) {
      // Floating-point sums depend on the order of addition, so merging by index rather than by
      // time of completion keeps them the same for any team size.
      Merge(outcomes_[k]);
      if (printing)
        WriteIterationRandomDataBlocks(static_cast<int>(start + k), workers_[0]->record(),
                                       workers_[0]->FileView(lists_[k]));
    }
  }
  Finish();
}

// Draws the whole test as one block whatever its size, so memory grows with the number of
// iterations; PendingPermutationTest::BytesFor estimates it.
void PermutationTest::Prepare() {
  Begin(false);
  if (nNull_ == 0) return;
  AllocateDraws(Iterations());
  Draw(Iterations());
}

// Adds only the workers still lacking. Call it while no evaluation runs, because growing the
// vector can move its elements.
void PermutationTest::AddWorkers(int threads) {
  if (nNull_ == 0) return;
  while (static_cast<int>(workers_.size()) < threads)
    workers_.push_back(std::make_unique<Worker>(*this, printing_, *sides_));
}

void PermutationTest::Evaluate(int slot, long long k) {
  // Here the single block starts at iteration 0, so k is both the iteration number and the row of
  // the lists; Run has to add the block start.
  workers_[static_cast<std::size_t>(slot)]->Evaluate(k, lists_[k], BootList(k), outcomes_[k]);
}

// Requires that all iterations have been evaluated, since it merges every outcome. Without
// iterations it still writes the results.
void PermutationTest::Complete(int threads) {
  for (long long k = 0; k < Iterations(); ++k) Merge(outcomes_[k]);
  in_.teamThreads = nNull_ == 0 ? 1 : threads;
  Finish();
}

}  // namespace permutation_parts

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in) {
  return PermTest_FunctionalPhyl_Correl(in, nullptr);
}

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in,
                                    double* iterationSeconds) {
  HandleEventInfoWhere("PermTest_FunctionalPhyl_Correl");
  permutation_parts::PermutationTest test(*in);
  test.Run();
  if (iterationSeconds != nullptr) *iterationSeconds = test.IterationSeconds();
  return true;
}

PendingPermutationTest::PendingPermutationTest(PermTest_FunctionalPhyl_Correl_Input& in)
    : test_(std::make_unique<permutation_parts::PermutationTest>(in)) {
  HandleEventInfoWhere("PendingPermutationTest");
  if (in.printIntermediate && in.rndDataFile != nullptr) {
    // The random-data file is written in iteration order as the test goes:
    // the test runs whole now, on this thread's team.
    test_->Run();
    // From here on the test reports no iterations and no bytes, and the evaluation skips its
    // completion, so the results are not written twice.
    ran_ = true;
    return;
  }
  test_->Prepare();
}

PendingPermutationTest::~PendingPermutationTest() = default;

long long PendingPermutationTest::Iterations() const { return ran_ ? 0 : test_->Iterations(); }

std::size_t PendingPermutationTest::Bytes(int threads) const {
  return ran_ ? 0 : BytesFor(test_->record(), threads);
}

// Estimates memory from the record alone, so a caller can ask before building a test. A test that
// would run whole in the constructor, or has no iterations, counts as 0.
std::size_t PendingPermutationTest::BytesFor(const PermTest_FunctionalPhyl_Correl_Input& in,
                                             int threads) {
  const long long iterations = in.niter > 1 ? in.niter - 1 : 0;
  if (iterations == 0 || (in.printIntermediate && in.rndDataFile != nullptr)) return 0;
  const std::size_t n = static_cast<std::size_t>(in.nCommunities);
  const std::size_t p = static_cast<std::size_t>(in.nOTUs);
  const std::size_t env = static_cast<std::size_t>(in.nEnv);
  // The tallies of an iteration: the 23 statistics and the scalar cells.
  std::size_t tallies = kNumReportedStatistics;
  if (in.opt_ro == 4) {
    const std::size_t nY = static_cast<std::size_t>(RegressionResponseCount(in));
    tallies += nY + env * nY;
  } else if (in.opt_ro == 5) {
    // Counts five rows of env cells even without the phylogeny, which can only overestimate. With
    // env 3 and nch 4 the total is 23 + 15 + 12 = 50 tallies.
    tallies += 5 * env + env * static_cast<std::size_t>(in.nch);
  }
  const std::size_t list = in.optTaxaSiteShuffle == 's' ? n : p;
  const std::size_t perIteration = sizeof(int) * (list + (in.doBootstrapOpt ? n : 0)) +
                                   sizeof(permutation_parts::NullValue) * tallies +
                                   sizeof(permutation_parts::IterationOutcome);
  // A worker: its null matrices and work areas, a few dozen community by
  // community matrices, OTU by OTU ones with the phylogeny or under
  // bootstrap resampling, community rows of every width; with bootstrap
  // resampling its own copy of the inputs and their work record besides.
  const std::size_t width = static_cast<std::size_t>(in.nch + in.nPFT + in.nTaxa) + env + p + 16;
  // For n 20, p 100, env 3, nch 4, nPFT 10 and nTaxa 0 the width is 133 and the sum 12800 + 40000
  // + 42560 + 800 = 96160 cells, about 770 kB per worker.
  std::size_t cells = 32 * n * n + 4 * p * p + 16 * n * width + 8 * p;
  if (in.doBootstrapOpt) cells *= 2;
  const std::size_t worker = sizeof(double) * cells + 4096;
  // At least one worker and no more than there are iterations: 8 threads on 3 iterations count as
  // 3.
  const long long slots = threads < iterations ? (threads > 1 ? threads : 1) : iterations;
  return perIteration * static_cast<std::size_t>(iterations) +
         static_cast<std::size_t>(slots) * worker;
}

// Shared state of the evaluation, with two numberings. Tests of 3 and 2 iterations give item
// {0,3,5} and first {0,4,7}: item 3 is iteration 0 of test 1, and its unit is 4 because unit 3 is
// the completion of test 0. Units order failures as a serial run would meet them.
struct PendingTestsEvaluation::State {
  State(PendingPermutationTest* const* t, int n, TeamFailure& f)
      : tests(t),
        count(n),
        failure(f),
        first(static_cast<std::size_t>(n) + 1, 0),
        item(static_cast<std::size_t>(n) + 1, 0),
        left(static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      first[i + 1] = first[i] + tests[i]->Iterations() + 1;
      item[i + 1] = item[i] + tests[i]->Iterations();
      left[i].store(tests[i]->Iterations(), std::memory_order_relaxed);
    }
    items = item[n];
  }

  // The test of item v.
  int TestOfItem(long long v) const {
    // Finds the last test starting at or before v. Tests without iterations share their start with
    // the next one and are passed over: with item {0,0,2}, v 0 belongs to test 1.
    return static_cast<int>(std::upper_bound(item.begin(), item.end(), v) - item.begin()) - 1;
  }
  void Complete(int i) {
    const long long unit = first[i + 1] - 1;
    if (failure.FailedBefore(unit)) return;
    failure.Run(unit, [&] {
      if (!tests[i]->ran_) tests[i]->test_->Complete(threads);
    });
  }
  // Item v: an iteration; the thread that ends a test's last iteration
  // completes the test (its tallies read what the others wrote).
  void Run(int slot, long long v) {
    const int i = TestOfItem(v);
    const long long k = v - item[i];
    const long long unit = first[i] + k;
    if (failure.FailedBefore(unit)) return;
    permutation_parts::PermutationTest& t = *tests[i]->test_;
    if (slot == 0) permutation_parts::ProgressLine(k + 1, static_cast<int>(t.Iterations() + 1));
    // A failed iteration does not lower the count, so its test is never completed. The
    // acquire-release decrement lets the thread that reaches zero see the outcomes written by the
    // others.
    if (failure.Run(unit, [&] { t.Evaluate(slot, k); }) &&
        left[i].fetch_sub(1, std::memory_order_acq_rel) == 1)
      Complete(i);
  }

  PendingPermutationTest* const* tests;
  const int count;
  TeamFailure& failure;
  // The units of test i: its iterations k, numbered first[i] + k, then its
  // completion, first[i + 1] - 1.  The items of the team are the iterations
  // only, test after test: item[i] + k.
  std::vector<long long> first, item;
  std::vector<std::atomic<long long>> left;  // iterations of each test not ended
  long long items = 0;
  long long v0 = 0;  // items run by the probe
  int threads = 1;
  WorkPool::Handout handout;
  std::function<void(int, long long)> rest;
  bool started = false;
};

PendingTestsEvaluation::PendingTestsEvaluation(PendingPermutationTest* const* tests, int count,
                                               TeamFailure& failure)
    : s_(std::make_unique<State>(tests, count, failure)) {}

// Joins work still handed out, because its function refers to the state about to be destroyed.
PendingTestsEvaluation::~PendingTestsEvaluation() {
  WorkPool* pool = WorkPool::Current();
  if (s_->handout.Out() && pool != nullptr) pool->Join(s_->handout);
}

// Takes threads as an upper bound, lowered to the pool's size. With a pool and a team of several
// it may return while work is still out; Join must follow before results are read.
void PendingTestsEvaluation::Start(int threads, double& iterationSeconds) {
  State& s = *s_;
  s.started = true;
  WorkPool* pool = WorkPool::Current();
  int limit = pool != nullptr ? pool->Size() : omp_in_parallel() ? 1 : threads;
  if (limit > threads) limit = threads;
  if (limit < 1) limit = 1;
  s.threads = 1;
  if (s.items > 0) {
    for (int i = 0; i < s.count; ++i) s.tests[i]->test_->AddWorkers(1);
    // The first iterations on this thread, timed (one at least), then a team
    // that gives each of its threads enough of the rest.  The probe stops
    // before the last iteration of a test, which completes it: the team size
    // is known before any test completes (the tests record it).
    const double mark = omp_get_wtime();
    double elapsed = 0;
    auto probing = [&] {
      if (s.v0 >= s.items || s.failure.Failed()) return false;
      // With tests of 3 and 2 iterations the probe can run items 0 and 1 but not 2, which would
      // complete the first test.
      if (s.v0 + 1 == s.item[s.TestOfItem(s.v0) + 1]) return false;
      return limit == 1 || s.v0 == 0 || elapsed < teamProbeSeconds;
    };
    while (probing()) {
      s.Run(0, s.v0++);
      elapsed = omp_get_wtime() - mark;
    }
    // If the first test with iterations has just one, the probe runs nothing and the caller's
    // iterationSeconds is used for sizing, so it must hold a usable value on entry.
    if (s.v0 > 0) iterationSeconds = elapsed / static_cast<double>(s.v0);
    s.threads =
        TeamSizeForWork(iterationSeconds, s.items - s.v0, limit, limit > 1 ? MachineLoad() : 0.0);
  }
  // The tests without iterations are complete at once.
  for (int i = 0; i < s.count; ++i)
    if (s.tests[i]->Iterations() == 0) s.Complete(i);
  if (s.v0 >= s.items || s.failure.Failed()) return;
  // All workers are made here on the calling thread, before any slot of the team can ask for one.
  for (int i = 0; i < s.count; ++i) s.tests[i]->test_->AddWorkers(s.threads);
  const long long n = s.items - s.v0;
  if (s.threads == 1) {
    for (long long v = s.v0; v < s.items && !s.failure.Failed(); ++v) s.Run(0, v);
  } else if (pool != nullptr) {
    // The function is kept in the state, not in a local variable, because the pool can still need
    // it after Start returns.
    s.rest = [&s](int slot, long long v) { s.Run(slot, s.v0 + v); };
    pool->Start(s.handout, n, s.threads, s.rest);
  } else {
    const int width = s.threads;
    WorkPool::Run(width, [&] {
      WorkPool::Current()->ForEach(n, width, [&](int slot, long long v) { s.Run(slot, s.v0 + v); });
    });
  }
}

// Waits for the team, reports its size and returns the number of tests, or on failure the index of
// the test that owns the failed unit: with first {0,4,7}, unit 3 gives 0 and unit 4 gives 1.
int PendingTestsEvaluation::Join(int& threads) {
  State& s = *s_;
  if (s.handout.Out()) WorkPool::Current()->Join(s.handout);
  threads = s.threads;
  if (!s.failure.Failed()) return s.count;
  return static_cast<int>(std::upper_bound(s.first.begin(), s.first.end(), s.failure.Unit()) -
                          s.first.begin()) -
         1;
}

// Starts and joins in one call. threads goes in as the limit and comes back as the team size used;
// a result below count names the test that failed, with the error left in failure for the caller.
int EvaluatePendingTests(PendingPermutationTest* const* tests, int count, int& threads,
                         double& iterationSeconds, TeamFailure& failure) {
  PendingTestsEvaluation evaluation(tests, count, failure);
  evaluation.Start(threads, iterationSeconds);
  return evaluation.Join(threads);
}
