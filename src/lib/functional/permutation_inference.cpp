#include "lib/functional/permutation_inference.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/fatal.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
#include "lib/core/team_failure.h"
#include "lib/functional/observed_statistics.h"
#include "lib/functional/random_data_file.h"
#include "lib/groups/group_ss.h"
#include "lib/inference/partial.h"
#include "lib/inference/pvalues.h"
#include "lib/random/permutation_lists.h"
#include "lib/resemblance/dispatcher.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/matrix_correlation.h"
#include "lib/resemblance/rao.h"
#include "lib/stats/covariance.h"
#include "lib/stats/regression.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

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
  if (mode == 1 && keptCount != nullptr) *keptCount = k;
}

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

std::size_t OccurrenceList(int nCommunities, int nOTUs, double** W0, int* list) {
  std::size_t n = 0;
  for (int i = 0; i < nCommunities; ++i)
    for (int j = 0; j < nOTUs; ++j)
      if (W0[i][j] > 0) list[n++] = j + 1;
  return n;
}

void NullTally::Add(double nullValue, double compared, bool absolute) {
  const bool isNumber = !std::isnan(nullValue);
  if (!isNumber || std::isnan(compared) || IsLargerThanOrEqual(nullValue, compared, 1, absolute))
    count_ += 1;
  if (!isNumber) return;
  sum_ += nullValue;
  sumSq_ += nullValue * nullValue;
  if (values_ != nullptr) values_[valid_] = nullValue;
  ++valid_;
}

NullSummary SummariseNullTally(NullTally& tally, double observed, int niter, int tailCode) {
  NullSummary s{};
  s.pValue = tally.count() / niter;
  s.mean = s.ses = s.median = s.sesMedian = s.lower = s.upper = s.pValueAsym = kNaN;
  const std::size_t n = tally.valid();
  if (n > 0) {
    s.mean = tally.sum() / static_cast<double>(n);
    s.ses = SES(observed, tally.sumOfSquares(), tally.sum(), static_cast<int>(n));
    double* v = tally.values();
    if (v != nullptr) {
      gsl_sort(v, 1, n);
      s.median = gsl_stats_median_from_sorted_data(v, 1, n);
      const double q15 = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.15865);
      const double q84 = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.84135);
      s.lower = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.025);
      s.upper = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.975);
      s.sesMedian = SES_median(observed, s.median, q15, q84);
      if (!std::isnan(observed))
        s.pValueAsym = Pvalue(static_cast<int>(n), v, observed, s.median, tailCode);
    }
  }
  if (std::isnan(observed)) s.pValue = s.ses = s.sesMedian = s.pValueAsym = kNaN;
  return s;
}

void SortedLimits(double* values, std::size_t n, double* lower, double* upper) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(values[i])) values[kept++] = values[i];
  if (kept == 0) {
    *lower = *upper = kNaN;
    return;
  }
  gsl_sort(values, 1, kept);
  *lower = gsl_stats_quantile_from_sorted_data(values, 1, kept, 0.025);
  *upper = gsl_stats_quantile_from_sorted_data(values, 1, kept, 0.975);
}

// ---------------------------------------------------------------------------
// The test.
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

namespace {

void FillMatrix(int rows, int cols, double** M, double value) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] = value;
}

// dst[i][j] = src[list[i] - 1][list[j] - 1] for i, j < n.
void PermuteSquare(int n, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    double* out = dst[i];
    for (int j = 0; j < n; ++j) out[j] = row[list[j] - 1];
  }
}

// Row views: dst[i] = src[list[i] - 1] (no copy).
void PermuteRowViews(int n, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) dst[i] = src[list[i] - 1];
}

// dst[i][0 .. cols - 1] = src[list[i] - 1][0 .. cols - 1].
void PermuteRows(int n, int cols, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    for (int j = 0; j < cols; ++j) dst[i][j] = row[j];
  }
}

// A thread's bootstrap sample: a copy of the record whose per-community
// inputs (W0, W, Y, E, Egroups, DE, DY, richness) are the thread's own rows,
// refilled from the caller's data for every bootstrap list, and the work
// record and result arrays of the sample's statistics.  The caller's record
// is never written.
class BootstrapSample {
 public:
  BootstrapSample(const PermTest_FunctionalPhyl_Correl_Input& source, bool printing)
      : source_(source), record_(source) {
    const int n = source.nCommunities;
    Own(source.W0, n, source.nOTUs, W0_, record_.W0);
    Own(source.W, n, source.nOTUs, W_, record_.W);
    Own(source.Y, n, source.nOTUs, Y_, record_.Y);
    Own(source.E, n, source.nEnv, E_, record_.E);
    Own(source.Egroups, n, source.nEnv, Egroups_, record_.Egroups);
    Own(source.DE, n, n, DE_, record_.DE);
    Own(source.DY, n, n, DY_, record_.DY);
    if (source.richness != nullptr) {
      richness_.reset(n);
      record_.richness = richness_;
    }
    if (!printing) {
      record_.printIntermediate = false;
      record_.rndDataFile = nullptr;
    }
    work_ = std::make_unique<FunctionalPhyl_Stats_Lib_Input>(record_);
    scratch_ = std::make_unique<ScratchResultArrays>(record_);
    work_->resultTargets = &scratch_->targets();
    if (printing && record_.printIntermediate)
      work_->writeObservedBlock = &WriteObservedRandomDataBlock;
  }
  BootstrapSample(const BootstrapSample&) = delete;
  BootstrapSample& operator=(const BootstrapSample&) = delete;

  // The communities of the bootstrap list, then the statistics of the sample.
  void Draw(const int* list) {
    const int n = source_.nCommunities;
    int* l = const_cast<int*>(list);
    Rows(source_.W0, record_.W0, source_.nOTUs, l);
    Rows(source_.W, record_.W, source_.nOTUs, l);
    Rows(source_.Y, record_.Y, source_.nOTUs, l);
    Rows(source_.E, record_.E, source_.nEnv, l);
    Rows(source_.Egroups, record_.Egroups, source_.nEnv, l);
    if (source_.DE != nullptr) PermuteSquare(n, source_.DE, record_.DE, list);
    if (source_.DY != nullptr) PermuteSquare(n, source_.DY, record_.DY, list);
    if (source_.richness != nullptr)
      for (int i = 0; i < n; ++i) record_.richness[i] = source_.richness[list[i] - 1];
    FunctionalPhyl_Stats_Lib(&record_, work_.get());
  }

  PermTest_FunctionalPhyl_Correl_Input& record() { return record_; }
  const FunctionalPhyl_Stats_Lib_Input& work() const { return *work_; }
  const FunctionalResultTargets& targets() const { return scratch_->targets(); }

 private:
  static void Own(double** M, int rows, int cols, Dim2<double>& copy, double**& view) {
    if (M == nullptr) return;
    copy.reset(rows, cols);
    view = copy;
  }
  void Rows(double** src, double** dst, int cols, int* list) {
    if (src == nullptr) return;
    const int n = source_.nCommunities;
    GetData(n, n, cols, nullptr, src, dst, list, 0);
  }

  const PermTest_FunctionalPhyl_Correl_Input& source_;
  PermTest_FunctionalPhyl_Correl_Input record_;
  Dim2<double> W0_, W_, Y_, E_, Egroups_, DE_, DY_;
  Dim1<int> richness_;
  std::unique_ptr<FunctionalPhyl_Stats_Lib_Input> work_;
  std::unique_ptr<ScratchResultArrays> scratch_;
};

// One null value of an iteration: the tally it goes to, the value and the
// value it is compared with.
struct NullValue {
  int tally;
  double value;
  double compared;
};

// The null values one iteration yields, in the order the serial loop tallied
// them; room for one value per tally.
struct IterationOutcome {
  NullValue* values = nullptr;
  int count = 0;
  void Add(int tally, double value, double compared) { values[count++] = {tally, value, compared}; }
};

// Tallies of one array of scalar results (regression or pseudo-F), one per
// cell, the cells of a matrix row by row; first is the number of the first
// cell among all the tallies of the test.
struct ScalarTallies {
  Dim1<NullTally> cells;
  int rows = 0, cols = 0, first = 0;
  void Reset(int r, int c) {
    rows = r;
    cols = c;
    cells.reset(static_cast<DimExtent>(r) * c);
    for (DimExtent k = 0; k < cells.size(); ++k) cells[k] = NullTally();
  }
  NullTally& at(int i, int j) { return cells[static_cast<std::size_t>(i) * cols + j]; }
  int index(int i, int j) const { return first + i * cols + j; }
};

class PermutationTest {
 public:
  explicit PermutationTest(PermTest_FunctionalPhyl_Correl_Input& in);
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
};

// A thread's share of the test: the null matrices and work areas of one
// iteration at a time.
class PermutationTest::Worker {
 public:
  Worker(const PermutationTest& test, bool printing);

  // Iteration it (0-based) with its permutation list and, with bootstrap
  // resampling, its bootstrap list.
  void Evaluate(long long it, const int* list, const int* bootList, IterationOutcome& out);
  // The matrices of the last iteration, as the random-data file reads them.
  RandomDataIteration FileView(const int* list) const;
  const PermTest_FunctionalPhyl_Correl_Input& record() const { return *rec_; }

 private:
  const PermTest_FunctionalPhyl_Correl_Input& in() const { return *rec_; }

  double Corr(int pA, int pB, double** A, double** B, double** DA, double** DB) {
    return MatrixCorrelationLib(t_.n_, pA, pB, A, B, DA, DB, in().squareDistMatrixOpt, t_.kind_,
                                corrWork_);
  }
  // With E or Y as the second matrix, through its prepared form when the
  // correlation kind has one.
  double CorrE(int pA, double** A, double** DA) {
    if (in().nEnv == 0) return kNaN;
    if (eSide_.Prepared()) return eSide_.Correlate(t_.n_, DA, corrWork_);
    return Corr(pA, in().nEnv, A, in().E, DA, in().DE);
  }
  double CorrY(int pA, double** A, double** DA) {
    if (ySide_.Prepared()) return ySide_.Correlate(t_.n_, DA, corrWork_);
    return Corr(pA, in().nOTUs, A, in().Y, DA, in().DY);
  }
  // A correlation whose other matrix is fixed for the sample, through that
  // matrix's prepared side when it has one.
  template <class Full>
  double Fixed(const PreparedSecondMatrix& side, double** D, Full full) {
    return side.Prepared() ? side.Correlate(t_.n_, D, corrWork_) : full();
  }
  // What the current sample fixes for every iteration: the side of DE, DY
  // and of the sample's own DT, DX, DP (and DR under OM) in the
  // correlations, and the nearest neighbours in DE.
  void PrepareSample() {
    if (t_.CorrelationMeasure()) {
      const char kind = t_.kind_;
      const bool square = in().squareDistMatrixOpt;
      if (in().nEnv > 0) eSide_.Prepare(t_.n_, in().DE, kind, square);
      ySide_.Prepare(t_.n_, in().DY, kind, square);
      const FunctionalPhyl_Stats_Lib_Input& w = *sample_;
      tSide_.Prepare(t_.n_, w.DT, kind, square);
      if (t_.Phylogeny()) {
        xSide_.Prepare(t_.n_, w.DX, kind, square);
        if (t_.FirstOrderPartials()) pSide_.Prepare(t_.n_, w.DP, kind, square);
      }
      if (in().oneMatrixPermPartialCorr) rSide_.Prepare(t_.n_, w.DR, kind, square);
    }
    // The observed pass reads DE as NNCRD does, so it is always given.
    if (!t_.Site()) neighbours_.Prepare(t_.n_, in().DE);
  }
  double Pmc(int pA, int pB, double** A, double** B, std::span<const CovariateBlock> blocks) {
    return PartialMatrixCorrelation(t_.n_, pA, pB, A, B, 2, in().overfitFactorPCARegr, blocks,
                                    partialWork_);
  }
  double PmcE(int pA, double** A, std::span<const CovariateBlock> blocks) {
    if (in().nEnv == 0) return kNaN;
    return Pmc(pA, in().nEnv, A, in().E, blocks);
  }
  double PseudoF(double** D, int v) {
    double qb = 0, qt = 0;
    BetweenGrSqDissim(t_.n_, D, sample_->groupCodes[v], &qb, &qt, in().relSelect, false);
    return qb / (qt - qb);
  }
  // The lower triangle is read only by the Rd correlation and the
  // random-data file; the other correlations and the pseudo-F read the upper.
  void AbsoluteDifferences(double** column, double** D) {
    AbsValFunctionMV(t_.n_, 1, column, D);
    if (t_.kind_ == 'r' || printing_) UpperToLowerMatrix(t_.n_, D);
  }
  // T = W Brnd scaled as the observed pass scales the observed T.
  void ScaleT(double** M) {
    if (in().opt_ro == 5)
      NormalizeColsSelectedRowsMV(t_.n_, in().nch, M, M, in().relSelect);
    else
      NormalizeColsMV(t_.n_, in().nch, M, M);
  }
  // X = W0 Urnd or P = W0 Qrnd; known: U or Q checked once for the test.
  void PooledProduct(int cols, double** belonging, double** result,
                     const WeightedProductFactor& known) {
    if (MatrixProdSelectMV_Adjust_Weight(t_.n_, in().nOTUs, in().nOTUs, cols, in().W0,
                                         belonging, result, nullptr, in().weight_OTUs,
                                         in().restrictRaoWithinOpt, sample_->poolColumnWeights,
                                         known) != 0)
      FillMatrix(t_.n_, cols, result, kNaN);
  }

  void TraitPart(const int* l);
  void PooledPart(const int* l);
  void RaoPart(const int* l);
  void CorrelationNulls();
  void CountCorrelations(IterationOutcome& out);
  void PseudoFNulls(IterationOutcome& out);
  void RegressionNulls(IterationOutcome& out);

  const PermutationTest& t_;
  const bool printing_;
  std::unique_ptr<BootstrapSample> boot_;
  const PermTest_FunctionalPhyl_Correl_Input* rec_;  // the current sample's inputs
  const FunctionalPhyl_Stats_Lib_Input* sample_;     // the current sample's statistics
  const FunctionalResultTargets* current_;           // the current sample's results

  MatrixCorrelationWorkspace corrWork_;
  PartialMatrixCorrelationWorkspace partialWork_;
  RaoWorkspace raoWork_;
  PreparedSecondMatrix eSide_, ySide_, tSide_, xSide_, pSide_, rSide_;
  NearestNeighbours neighbours_;

  // Null matrices.
  Dim1<double*> Brnd_, Urnd_, Qrnd_, Frnd_;  // row views of B, U, Q, F
  Dim2<double> Srnd_, Sf_rnd_, Trnd_, Xrnd_, Prnd_, Rrnd_, Rf_rnd_, Vn_;
  Dim2<double> DTrnd_, DXrnd_, DPrnd_, DRrnd_, DRf_rnd_, DVn_;
  Dim1<double> raoVec_, nncrdVec_;
  Dim2<double> nncrdCol_;
  // Null regression.
  Dim2<double> coefN_, fittedN_;
  Dim1<double> b0N_, r2N_, totalSSN_;

  double null_[kNumWorkStatistics] = {};  // the null values of the iteration
};

PermutationTest::Worker::Worker(const PermutationTest& test, bool printing)
    : t_(test),
      printing_(printing),
      rec_(&test.in_),
      sample_(&test.work_),
      current_(&test.recordTargets_) {
  const PermTest_FunctionalPhyl_Correl_Input& in = test.in_;
  const int n = test.n_, nOTUs = in.nOTUs, nch = in.nch;
  if (in.doBootstrapOpt) {
    boot_ = std::make_unique<BootstrapSample>(in, printing);
    rec_ = &boot_->record();
    sample_ = &boot_->work();
    current_ = &boot_->targets();
  }
  if (!test.Site()) {
    Brnd_.reset(nOTUs);
    Urnd_.reset(nOTUs);
    Srnd_.reset(nOTUs, nOTUs);
    if (test.Phylogeny()) {
      Qrnd_.reset(nOTUs);
      Frnd_.reset(nOTUs);
      Sf_rnd_.reset(nOTUs, nOTUs);
    }
  }
  Trnd_.reset(n, nch + 2);
  Xrnd_.reset(n, in.nPFT);
  Rrnd_.reset(n, 1);
  Vn_.reset(n, 1);
  raoVec_.reset(n);
  nncrdVec_.reset(n);
  nncrdCol_.reset(n, 1);
  DXrnd_.reset(n, n);
  if (test.DistancesNeeded()) {
    DTrnd_.reset(n, n);
    DRrnd_.reset(n, n);
    DVn_.reset(n, n);
  }
  if (test.Phylogeny()) {
    Prnd_.reset(n, in.nTaxa);
    Rf_rnd_.reset(n, 1);
    if (test.DistancesNeeded()) {
      DPrnd_.reset(n, n);
      DRf_rnd_.reset(n, n);
    }
  }
  if (in.opt_ro == 4) {
    const int nY = RegressionResponseCount(in);
    coefN_.reset(in.nEnv, nY);
    fittedN_.reset(n, nch + 2);
    b0N_.reset(nY);
    r2N_.reset(nY);
    totalSSN_.reset(nch + 2);
  }
  if (boot_ == nullptr) PrepareSample();
}

void PermutationTest::Worker::Evaluate(long long it, const int* list, const int* bootList,
                                       IterationOutcome& out) {
  out.count = 0;
  if (boot_ != nullptr) {
    boot_->Draw(bootList);
    if (t_.CorrelationMeasure())
      for (const ReportedStatistic& s : kReportedStatistics)
        t_.bootRows_[s.orderB][it] = sample_->stat[s.slot];
    PrepareSample();
  }
  TraitPart(list);
  PooledPart(list);
  RaoPart(list);
  if (t_.CorrelationMeasure()) {
    CorrelationNulls();
    CountCorrelations(out);
  } else if (in().opt_ro == 5) {
    PseudoFNulls(out);
  } else if (in().opt_ro == 4) {
    RegressionNulls(out);
  }
}

RandomDataIteration PermutationTest::Worker::FileView(const int* list) const {
  RandomDataIteration file;
  file.perm = list;
  file.Brnd = Brnd_;
  file.Trnd = Trnd_;
  file.DTrnd = DTrnd_;
  file.Urnd = Urnd_;
  file.Xrnd = Xrnd_;
  file.DXrnd = DXrnd_;
  file.Qrnd = Qrnd_;
  file.Prnd = Prnd_;
  file.DPrnd = DPrnd_;
  file.Srnd = Srnd_;
  file.Rrnd = Rrnd_;
  file.Vn = Vn_;
  file.DRrnd = DRrnd_;
  file.DVn = DVn_;
  file.Sf_rnd = Sf_rnd_;
  file.Rf_rnd = Rf_rnd_;
  file.DRf_rnd = DRf_rnd_;
  file.nullStat = null_;
  file.count = t_.count_;
  return file;
}

void PermutationTest::Worker::TraitPart(const int* l) {
  const int n = t_.n_, nch = in().nch;
  if (!t_.Site()) {
    PermuteRowViews(in().nOTUs, in().B, Brnd_, l);
    if (MatrixProdSelectMV_Adjust_Weight(n, in().nOTUs, in().nOTUs, nch, in().W, Brnd_, Trnd_,
                                         in().chSelect, in().weight_OTUs) != 0)
      FillMatrix(n, nch, Trnd_, kNaN);
    ScaleT(Trnd_);
    if (t_.DistancesNeeded())
      ResemblanceLib(n, nch, Trnd_, DTrnd_, 1, sample_->reseCodeT, nullptr, 0.0, 0.0, 0, false);
  } else {
    PermuteRows(n, nch, sample_->T, Trnd_, l);
    // Under the pseudo-F test the sample's DT ends holding single-trait
    // distances; there the permuted distances are computed afresh.
    if (in().opt_ro == 1)
      PermuteSquare(n, sample_->DT, DTrnd_, l);
    else if (in().opt_ro == 5)
      ResemblanceLib(n, nch, Trnd_, DTrnd_, 1, sample_->reseCodeT, nullptr, 0.0, 0.0, 0, false);
  }
}

void PermutationTest::Worker::PooledPart(const int* l) {
  const int n = t_.n_;
  const bool phyl = t_.Phylogeny();
  if (!t_.Site()) {
    PermuteRowViews(in().nOTUs, in().U, Urnd_, l);
    PooledProduct(in().nPFT, Urnd_, Xrnd_, t_.uCheck_);
    ResemblanceLib(n, in().nPFT, Xrnd_, DXrnd_, 1, sample_->reseCode, nullptr, 0.0, 0.0, 0,
                   false);
    if (phyl) {
      PermuteRowViews(in().nOTUs, in().Q, Qrnd_, l);
      PooledProduct(in().nTaxa, Qrnd_, Prnd_, t_.qCheck_);
      if (t_.DistancesNeeded())
        ResemblanceLib(n, in().nTaxa, Prnd_, DPrnd_, 1, sample_->reseCode, nullptr, 0.0, 0.0, 0,
                       false);
    }
  } else {
    // The resemblance between two permuted communities is that of the two
    // communities themselves.
    PermuteRows(n, in().nPFT, sample_->X, Xrnd_, l);
    PermuteSquare(n, sample_->DX, DXrnd_, l);
    if (phyl) {
      PermuteRows(n, in().nTaxa, sample_->P, Prnd_, l);
      if (t_.DistancesNeeded()) PermuteSquare(n, sample_->DP, DPrnd_, l);
    }
  }
}

void PermutationTest::Worker::RaoPart(const int* l) {
  const int n = t_.n_, nOTUs = in().nOTUs;
  const bool phyl = t_.Phylogeny();
  if (!t_.Site()) {
    PermuteSquare(nOTUs, in().Sb, Srnd_, l);
    RaoIndex_Weight_Matrix(n, nOTUs, in().W, Srnd_, raoVec_, false, in().sqrtDissimOpt_RaoTraits,
                           in().weight_OTUs, in().restrictRaoWithinOpt, sample_->raoUnitSum,
                           raoWork_);
    for (int i = 0; i < n; ++i) Rrnd_[i][0] = raoVec_[i];
    if (phyl) {
      PermuteSquare(nOTUs, in().Sf, Sf_rnd_, l);
      if (in().F != nullptr) PermuteRowViews(nOTUs, in().F, Frnd_, l);
      RaoIndex_Weight_Matrix(n, nOTUs, in().W, Sf_rnd_, raoVec_, in().SfIsDissimilarity,
                             in().sqrtDissimOpt_RaoPhyl, in().weight_OTUs,
                             in().restrictRaoWithinOpt, sample_->raoUnitSum, raoWork_);
      for (int i = 0; i < n; ++i) Rf_rnd_[i][0] = raoVec_[i];
    }
    neighbours_.Apply(n, DXrnd_, nncrdVec_);
    for (int i = 0; i < n; ++i) nncrdCol_[i][0] = nncrdVec_[i];
    Regression_ResidualsSelect(n, 1, 1, nncrdCol_, sample_->richnessColumn, Vn_, nullptr);
    if (t_.DistancesNeeded()) {
      AbsoluteDifferences(Rrnd_, DRrnd_);
      AbsoluteDifferences(Vn_, DVn_);
      if (phyl) AbsoluteDifferences(Rf_rnd_, DRf_rnd_);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      Rrnd_[i][0] = sample_->R[l[i] - 1][0];
      Vn_[i][0] = sample_->V[l[i] - 1][0];
      if (phyl) Rf_rnd_[i][0] = sample_->Rf[l[i] - 1][0];
    }
    if (t_.DistancesNeeded()) {
      PermuteSquare(n, sample_->DR, DRrnd_, l);
      PermuteSquare(n, sample_->DV, DVn_, l);
      if (phyl) PermuteSquare(n, sample_->DRf, DRf_rnd_, l);
    }
  }
}

void PermutationTest::Worker::CorrelationNulls() {
  const int nch = in().nch, nPFT = in().nPFT, nTaxa = in().nTaxa;
  const bool om = in().oneMatrixPermPartialCorr;
  const FunctionalPhyl_Stats_Lib_Input& w = *sample_;
  const double* o = w.stat;  // the current sample
  double* s = null_;
  double** T = Trnd_;
  double** X = Xrnd_;
  double** R = Rrnd_;
  double** Tc = om ? w.T.get() : T;
  double** DTc = om ? w.DT.get() : DTrnd_.get();
  double** Rc = om ? w.R.get() : R;
  double** DRc = om ? w.DR.get() : DRrnd_.get();

  s[kStatTE] = CorrE(nch, T, DTrnd_);
  s[kStatTY] = CorrY(nch, T, DTrnd_);
  s[kStatXE] = CorrE(nPFT, X, DXrnd_);
  s[kStatXY] = CorrY(nPFT, X, DXrnd_);
  // Under OM the sample's T and R are the fixed sides.
  s[kStatXT] = om ? Fixed(tSide_, DXrnd_, [&] { return Corr(nPFT, nch, X, Tc, DXrnd_, DTc); })
                  : Corr(nPFT, nch, X, Tc, DXrnd_, DTc);
  s[kStatXR] = om ? Fixed(rSide_, DXrnd_, [&] { return Corr(nPFT, 1, X, Rc, DXrnd_, DRc); })
                  : Corr(nPFT, 1, X, Rc, DXrnd_, DRc);
  s[kStatTR] = om ? Fixed(rSide_, DTrnd_, [&] { return Corr(nch, 1, T, Rc, DTrnd_, DRc); })
                  : Corr(nch, 1, T, Rc, DTrnd_, DRc);
  s[kStatRE] = CorrE(1, R, DRrnd_);
  s[kStatRY] = CorrY(1, R, DRrnd_);
  s[kStatVE] = CorrE(1, Vn_, DVn_);
  s[kStatVY] = CorrY(1, Vn_, DVn_);
  double pot = 0, pox = 0;
  if (t_.Phylogeny()) {
    double** P = Prnd_;
    s[kStatPE] = CorrE(nTaxa, P, DPrnd_);
    s[kStatPT] = Fixed(tSide_, DPrnd_, [&] { return Corr(nTaxa, nch, P, w.T, DPrnd_, w.DT); });
    s[kStatPX] = Fixed(xSide_, DPrnd_, [&] { return Corr(nTaxa, nPFT, P, w.X, DPrnd_, w.DX); });
    s[kStatFE] = CorrE(1, Rf_rnd_, DRf_rnd_);
    if (t_.FirstOrderPartials()) {
      // The sample's P is the first matrix: the correlation is symmetric in
      // its two matrices, bit for bit, so its prepared side serves.
      pot = Fixed(pSide_, DTrnd_, [&] { return Corr(nTaxa, nch, w.P, T, w.DP, DTrnd_); });
      pox = Fixed(pSide_, DXrnd_, [&] { return Corr(nTaxa, nPFT, w.P, X, w.DP, DXrnd_); });
    }
    if (t_.Site()) {
      s[kStatBF] = kNaN;
    } else {
      double bf = MatrixCorrelationLib(in().nOTUs, nch, in().nDims, w.Bn, Frnd_, in().Sb,
                                       Sf_rnd_, in().squareDistMatrixOpt, t_.kind_, corrWork_);
      // The sign rule of the observed BF.
      if (in().SfIsDissimilarity && (t_.kind_ == 'm' || t_.kind_ == 'r')) bf = -bf;
      s[kStatBF] = bf;
    }
  }

  if (t_.FirstOrderPartials()) {
    // Kc: the sample's value under OM, else the null value.
    auto c = [&](WorkStatistic k, double nullValue) { return om ? o[k] : nullValue; };
    s[kStatXE_T] = PartialCorrelation(s[kStatXE], s[kStatXT], c(kStatTE, s[kStatTE]));
    s[kStatXY_T] = PartialCorrelation(s[kStatXY], s[kStatXT], c(kStatTY, s[kStatTY]));
    s[kStatXE_R] = PartialCorrelation(s[kStatXE], s[kStatXR], c(kStatRE, s[kStatRE]));
    s[kStatXT_R] = PartialCorrelation(s[kStatXT], s[kStatXR], c(kStatTR, s[kStatTR]));
    s[kStatTE_R] = PartialCorrelation(s[kStatTE], s[kStatTR], s[kStatRE]);
    s[kStatXE_TR] = PartialCorrelation(s[kStatXE_R], s[kStatXT_R], c(kStatTE_R, s[kStatTE_R]));
    s[kStatXY_R] = PartialCorrelation(s[kStatXY], s[kStatXR], c(kStatRY, s[kStatRY]));
    s[kStatTY_R] = PartialCorrelation(s[kStatTY], s[kStatTR], s[kStatRY]);
    s[kStatXY_TR] = PartialCorrelation(s[kStatXY_R], s[kStatXT_R], c(kStatTY_R, s[kStatTY_R]));
    if (t_.Phylogeny()) {
      s[kStatPE_T] = PartialCorrelation(s[kStatPE], s[kStatPT], o[kStatTE]);
      s[kStatPE_X] = PartialCorrelation(s[kStatPE], s[kStatPX], o[kStatXE]);
      s[kStatTE_P] = PartialCorrelation(s[kStatTE], pot, o[kStatPE]);
      s[kStatXE_P] = PartialCorrelation(s[kStatXE], pox, o[kStatPE]);
      s[kStatPX_T] = PartialCorrelation(s[kStatPX], s[kStatPT], o[kStatXT]);
      const double ptc = om ? o[kStatPT] : pot;
      s[kStatXT_P] = PartialCorrelation(s[kStatXT], pox, ptc);
      s[kStatXE_TP] = PartialCorrelation(s[kStatXE_P], c(kStatTE_P, s[kStatTE_P]), s[kStatXT_P]);
    }
  } else if (in().opt_ro == 2) {
    const CovariateBlock tStar{nch, in().chSelect, Tc};
    const CovariateBlock rStar{1, nullptr, Rc};
    const CovariateBlock tObs{nch, in().chSelect, w.T};
    const CovariateBlock tr[2] = {tStar, rStar};
    s[kStatXE_T] = PmcE(nPFT, X, {&tStar, 1});
    s[kStatXY_T] = Pmc(nPFT, in().nOTUs, X, in().Y, {&tStar, 1});
    s[kStatXE_TR] = PmcE(nPFT, X, tr);
    s[kStatXY_TR] = Pmc(nPFT, in().nOTUs, X, in().Y, tr);
    if (t_.Phylogeny()) {
      double** P = Prnd_;
      const CovariateBlock xObs{nPFT, nullptr, w.X};
      const CovariateBlock pObs{nTaxa, nullptr, w.P};
      const CovariateBlock tp[2] = {tStar, pObs};
      s[kStatPE_T] = PmcE(nTaxa, P, {&tObs, 1});
      s[kStatPE_X] = PmcE(nTaxa, P, {&xObs, 1});
      s[kStatTE_P] = PmcE(nch, T, {&pObs, 1});
      s[kStatXE_P] = PmcE(nPFT, X, {&pObs, 1});
      s[kStatPX_T] = Pmc(nTaxa, nPFT, P, w.X, {&tObs, 1});
      s[kStatXE_TP] = PmcE(nPFT, X, tp);
    }
  }
}

void PermutationTest::Worker::CountCorrelations(IterationOutcome& out) {
  const double* cur = sample_->stat;
  for (const ReportedStatistic& s : kReportedStatistics)
    if (t_.tallied_[s.orderB]) out.Add(s.orderB, null_[s.slot], cur[s.slot]);
}

void PermutationTest::Worker::PseudoFNulls(IterationOutcome& out) {
  const FunctionalResultTargets& cur = *current_;
  const int nEnv = in().nEnv;
  for (int v = 0; v < nEnv; ++v) out.Add(t_.tFT_.index(0, v), PseudoF(DTrnd_, v), cur.anovaFT[v]);
  for (int j = 0; j < in().nch; ++j) {
    if (in().chSelect[j] != 1) continue;
    EucliDistMVSelectOne(t_.n_, in().nch, Trnd_, DTrnd_, j + 1);
    for (int v = 0; v < nEnv; ++v)
      out.Add(t_.tFTtrait_.index(v, j), PseudoF(DTrnd_, v), cur.anovaFTtrait[v][j]);
  }
  for (int v = 0; v < nEnv; ++v) out.Add(t_.tFX_.index(0, v), PseudoF(DXrnd_, v), cur.anovaFX[v]);
  if (t_.Phylogeny())
    for (int v = 0; v < nEnv; ++v)
      out.Add(t_.tFP_.index(0, v), PseudoF(DPrnd_, v), cur.anovaFP[v]);
  for (int v = 0; v < nEnv; ++v) out.Add(t_.tFR_.index(0, v), PseudoF(DRrnd_, v), cur.anovaFR[v]);
  if (t_.Phylogeny())
    for (int v = 0; v < nEnv; ++v)
      out.Add(t_.tFRf_.index(0, v), PseudoF(DRf_rnd_, v), cur.anovaFRf[v]);
}

void PermutationTest::Worker::RegressionNulls(IterationOutcome& out) {
  const FunctionalResultTargets& cur = *current_;
  if (cur.regrR2 == nullptr || cur.regrCoef == nullptr) return;
  const int n = t_.n_, nch = in().nch, nY = RegressionResponseCount(in());
  for (int i = 0; i < n; ++i) {
    Trnd_[i][nch] = Rrnd_[i][0];
    if (t_.Phylogeny()) Trnd_[i][nch + 1] = Rf_rnd_[i][0];
  }
  regression(n, nY, in().nEnv, Trnd_, in().E, coefN_, b0N_, fittedN_, r2N_, totalSSN_, false,
             nullptr, 0, false);
  for (int c = 0; c < nY; ++c) {
    out.Add(t_.tR2_.index(0, c), r2N_[c], cur.regrR2[c]);
    for (int v = 0; v < in().nEnv; ++v)
      out.Add(t_.tCoef_.index(v, c), coefN_[v][c], cur.regrCoef[v][c]);
  }
}

// ---------------------------------------------------------------------------

PermutationTest::PermutationTest(PermTest_FunctionalPhyl_Correl_Input& in)
    : in_(in),
      n_(in.nCommunities),
      niter_(in.niter < 1 ? 1 : in.niter),
      nNull_(static_cast<std::size_t>(niter_) - 1),
      kind_(in.opt_ro == 2 ? 'p' : in.opt_ro == 3 ? 'v' : in.opt_MatrixCorr),
      work_(in),
      recordTargets_(RecordResultTargets(in)) {
  in_.opt_MatrixCorr = kind_;
  Allocate();
  InitialiseList();
  if (!Site()) {
    uCheck_ = CheckWeightedProductFactor(in_.nOTUs, in_.nPFT, in_.U);
    if (Phylogeny()) qCheck_ = CheckWeightedProductFactor(in_.nOTUs, in_.nTaxa, in_.Q);
  }
}

void PermutationTest::Register(ScalarTallies& t, bool absolute) {
  t.first = static_cast<int>(tallies_.size());
  for (DimExtent k = 0; k < t.cells.size(); ++k) tallies_.push_back({&t.cells[k], absolute, -1});
}

void PermutationTest::Allocate() {
  const int nch = in_.nch;
  for (int b = 0; b < kNumReportedStatistics; ++b) {
    const ReportedStatistic& s = kReportedStatistics[b];
    tallies_.push_back({&tally_[b], s.partial && in_.twoTailedTest, s.slot});
  }
  if (CorrelationMeasure()) {
    nullRows_.reset(kNumReportedStatistics, static_cast<DimExtent>(nNull_));
    if (in_.doBootstrapOpt) bootRows_.reset(kNumReportedStatistics, static_cast<DimExtent>(nNull_));
    for (const ReportedStatistic& s : kReportedStatistics) {
      tallied_[s.orderB] = StatisticIsComputed(s, Phylogeny()) && !(s.slot == kStatBF && Site());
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
  Register(tR2_, false);
  Register(tCoef_, true);
  for (ScalarTallies* t : {&tFX_, &tFT_, &tFTtrait_, &tFP_, &tFR_, &tFRf_}) Register(*t, false);
}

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
    list_.reset(static_cast<DimExtent>(cells > static_cast<std::size_t>(nOTUs) ? cells : nOTUs));
    nOccurrences_ = OccurrenceList(n_, nOTUs, in_.W0, list_);
    for (std::size_t k = nOccurrences_; k < static_cast<std::size_t>(nOTUs); ++k)
      list_[k] = static_cast<int>(k) + 1;
    return;
  }
  list_.reset(nOTUs);
  for (int j = 0; j < nOTUs; ++j) list_[j] = j + 1;
  if (in_.optRestrictPermutNullModel == 0) {
    flags_.reset(nOTUs);
    TaxaShuffleEligibility(nOTUs, in_.weight_OTUs, in_.U, in_.nPFT,
                           Phylogeny() ? in_.Q : nullptr, in_.nTaxa, flags_);
  }
}

void PermutationTest::ObservedPass() {
  if (in_.printIntermediate) work_.writeObservedBlock = &WriteObservedRandomDataBlock;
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
  for (int k = 0; k < kNumWorkStatistics; ++k) observed_[k] = work_.stat[k];
  StatisticsToOrderA(work_.stat, in_.ro);
}

void PermutationTest::Shuffle() {
  const int nOTUs = in_.nOTUs;
  if (Site()) {
    if (in_.opt_ro == 5)
      RndListSelect(n_, list_, in_.relSelect);
    else
      RndListSpecified(n_, list_);
  } else if (in_.optWeightedNullModel) {
    RndListSpecified(static_cast<int>(nOccurrences_), list_);
  } else if (in_.optRestrictPermutNullModel == 1) {
    RndListNestedNew(nOTUs, in_.nestingMembershipOTUs, 1, list_);
  } else {
    RndListSelect(nOTUs, list_, flags_.get());
  }
}

void PermutationTest::Merge(const IterationOutcome& outcome) {
  for (int k = 0; k < outcome.count; ++k) {
    const NullValue& v = outcome.values[k];
    const TallyRef& ref = tallies_[static_cast<std::size_t>(v.tally)];
    ref.tally->Add(v.value, v.compared, ref.absolute);
    if (ref.countSlot >= 0) count_[ref.countSlot] = ref.tally->count();
  }
}

void PermutationTest::FinishScalars(ScalarTallies& t, double** observed, double** p, double** ses,
                                    double** expected) {
  if (t.cells.size() == 0 || observed == nullptr) return;
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.cols; ++j) {
      NullTally& c = t.at(i, j);
      const double obs = observed[i][j];
      const double n = static_cast<double>(c.valid());
      if (p != nullptr) p[i][j] = std::isnan(obs) ? kNaN : c.count() / niter_;
      if (ses != nullptr)
        ses[i][j] = c.valid() > 0 ? SES(obs, c.sumOfSquares(), c.sum(), static_cast<int>(c.valid()))
                                  : kNaN;
      if (expected != nullptr) expected[i][j] = c.valid() > 0 ? c.sum() / n : kNaN;
    }
}

void PermutationTest::FinishScalars(ScalarTallies& t, double* observed, double* p, double* ses,
                                    double* expected) {
  double* o[1] = {observed};
  double* pp[1] = {p};
  double* ss[1] = {ses};
  double* ee[1] = {expected};
  FinishScalars(t, observed ? o : nullptr, p ? pp : nullptr, ses ? ss : nullptr,
                expected ? ee : nullptr);
}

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

// Iterations drawn and evaluated together: enough for every thread to take
// many, few enough that the lists of a block stay small.
long long BlockLength(long long iterations, int threads, int listLength, bool printing) {
  if (printing) return 1;
  constexpr long long kPerThread = 32;
  constexpr long long kMaxListEntries = 1 << 22;
  long long len = kPerThread * threads;
  const long long byMemory = kMaxListEntries / (listLength > 0 ? listLength : 1);
  if (len > byMemory) len = byMemory > threads ? byMemory : threads;
  return len < iterations ? len : iterations;
}

void ProgressLine(long long done, int niter) {
  char progress[64];
  std::snprintf(progress, sizeof progress, "Permutation test: %lld of %d", done, niter);
  HandleEventInfoWhere2(progress);
}

void PermutationTest::Run() {
  ObservedPass();
  for (int k = 0; k < kNumWorkStatistics; ++k) count_[k] = 1;

  const bool printing = in_.printIntermediate && in_.rndDataFile != nullptr;
  const long long iterations = static_cast<long long>(nNull_);
  if (iterations == 0) {
    Finish();
    return;
  }
  int threads = printing || omp_in_parallel() ? 1 : omp_get_max_threads();
  if (threads > iterations) threads = static_cast<int>(iterations);
  if (threads < 1) threads = 1;

  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>(*this, printing));

  const int listLength = ListLength();
  const long long block = BlockLength(iterations, threads, listLength, printing);
  const std::size_t maxValues = tallies_.size();
  Dim2<int> lists(static_cast<DimExtent>(block), listLength);
  Dim2<int> bootLists;
  if (in_.doBootstrapOpt) bootLists.reset(static_cast<DimExtent>(block), n_);
  Dim2<NullValue> values(static_cast<DimExtent>(block), static_cast<DimExtent>(maxValues));
  Dim1<IterationOutcome> outcomes(static_cast<DimExtent>(block));
  for (long long k = 0; k < block; ++k) outcomes[k].values = values[k];

  for (long long start = 0; start < iterations; start += block) {
    const long long len = start + block <= iterations ? block : iterations - start;
    // Every draw of the block, in the order of the serial loop.
    for (long long k = 0; k < len; ++k) {
      if (in_.doBootstrapOpt) RndListBootstrap(n_, bootLists[k]);
      Shuffle();
      for (int j = 0; j < listLength; ++j) lists[k][j] = list_[j];
    }
    auto boot = [&](long long k) { return in_.doBootstrapOpt ? bootLists[k] : nullptr; };
    if (threads == 1) {
      for (long long k = 0; k < len; ++k) {
        ProgressLine(start + k + 1, niter_);
        workers[0]->Evaluate(start + k, lists[k], boot(k), outcomes[k]);
      }
    } else {
      std::atomic<long long> started{start};
      TeamFailure failure;
#pragma omp parallel num_threads(threads)
      {
        Worker& w = *workers[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 1)
        for (long long k = 0; k < len; ++k) {
          if (failure.FailedBefore(k)) continue;
          const long long number = started.fetch_add(1, std::memory_order_relaxed) + 1;
          if (omp_get_thread_num() == 0) ProgressLine(number, niter_);
          failure.Run(k, [&] { w.Evaluate(start + k, lists[k], boot(k), outcomes[k]); });
        }
      }
      failure.Rethrow();
    }
    // The null values, tallied in iteration order.
    for (long long k = 0; k < len; ++k) {
      Merge(outcomes[k]);
      if (printing)
        WriteIterationRandomDataBlocks(static_cast<int>(start + k), workers[0]->record(),
                                       workers[0]->FileView(lists[k]));
    }
  }
  Finish();
}

}  // namespace

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in) {
  HandleEventInfoWhere("PermTest_FunctionalPhyl_Correl");
  PermutationTest(*in).Run();
  return true;
}
