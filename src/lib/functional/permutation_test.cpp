/*
 * Runs the permutation test one iteration after another on the thread that calls it. The
 * constructor sizes the null matrices for the chosen options and fills the permutation list; the
 * run then computes the observed statistics, loops over the iterations and turns the tallies into
 * results. An iteration reshuffles the list and builds null traits, pooled matrices and diversity
 * values from it, in that order because the diversity step reads distances left by the pooled
 * step. The work structure holds the sample that null values are compared with: the data
 * themselves, or the latest bootstrap sample. The tallies gather the null values across iterations
 * and are summarised once, after the last.
 */
#include "lib/functional/permutation_test.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>

#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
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
constexpr double kMissing = -999;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

void GetData(int nRows, int nSel, int nCols, int* keptCount, double** src, double** dst,
             int* list, int mode) {
  // The whole target is cleared before anything is read, so src and dst must not share storage.
  // Rows from nSel on, and in mode 1 the columns beyond the kept ones, are left at 0.
  for (int r = 0; r < nRows; ++r)
    for (int j = 0; j < nCols; ++j) dst[r][j] = 0;
  // Kept columns are packed to the left. In mode 1 with list {3, 1}, row 1 = (0, 5, 0) and row 3 =
  // (0, 0, 2), the first column is dropped, dst starts with rows (0, 2) and (5, 0), and the number
  // kept is 2.
  int k = 0;
  for (int j = 0; j < nCols; ++j) {
    if (mode == 1) {
      bool any = false;
      // A NaN differs from 0, so a column holding one in a selected row is kept.
      for (int r = 0; r < nSel && !any; ++r) any = src[list[r] - 1][j] != 0;
      if (!any) continue;
    }
    for (int r = 0; r < nSel; ++r) dst[r][k] = src[list[r] - 1][j];
    ++k;
  }
  // Mode 0 leaves *keptCount as it was, even when a pointer is given.
  if (mode == 1 && keptCount != nullptr) *keptCount = k;
}

void TaxaShuffleEligibility(int nOTUs, const int* weight_OTUs, double** U, int nPFT, double** Q,
                            int nTaxa, int* flags) {
  for (int j = 0; j < nOTUs; ++j) {
    bool ok = weight_OTUs[j] == 1;
    // The missing code is compared exactly, and the scan stops at the first one found.
    for (int k = 0; ok && k < nPFT; ++k) ok = U[j][k] != kMissing;
    if (Q != nullptr)
      for (int k = 0; ok && k < nTaxa; ++k) ok = Q[j][k] != kMissing;
    flags[j] = ok ? 1 : 0;
  }
}

std::size_t OccurrenceList(int nCommunities, int nOTUs, double** W0, int* list) {
  std::size_t n = 0;
  // An OTU is listed once per community it occurs in, so widespread OTUs fill more of the list. W0
  // rows (2, 0, 1) and (0, 3, 1) give 1, 3, 2, 3 and the return value 4.
  for (int i = 0; i < nCommunities; ++i)
    for (int j = 0; j < nOTUs; ++j)
      if (W0[i][j] > 0) list[n++] = j + 1;
  return n;
}

void NullTally::Add(double nullValue, double compared, bool absolute) {
  const bool isNumber = !std::isnan(nullValue);
  // The NaN tests come before the comparison, so an undefined value on either side can raise the
  // P-value but not lower it.
  if (!isNumber || std::isnan(compared) || IsLargerThanOrEqual(nullValue, compared, 1, absolute))
    count_ += 1;
  if (!isNumber) return;
  sum_ += nullValue;
  sumSq_ += nullValue * nullValue;
  // Values are stored at the number of valid ones so far, not at the iteration number. This leaves
  // no gaps for the sort, and the buffer needs room for one value per call at most.
  if (values_ != nullptr) values_[valid_] = nullValue;
  ++valid_;
}

NullSummary SummariseNullTally(NullTally& tally, double observed, int niter, int tailCode) {
  NullSummary s{};
  // The divisor is niter even when some null values were NaN, whereas the mean and quantiles below
  // use only the valid ones. With niter 1000 and 49 null values reaching the compared one, the
  // count is 50 and P is 0.05.
  s.pValue = tally.count() / niter;
  s.mean = s.ses = s.median = s.sesMedian = s.lower = s.upper = s.pValueAsym = kNaN;
  const std::size_t n = tally.valid();
  if (n > 0) {
    s.mean = tally.sum() / static_cast<double>(n);
    s.ses = SES(observed, tally.sumOfSquares(), tally.sum(), static_cast<int>(n));
    double* v = tally.values();
    if (v != nullptr) {
      // The quantile functions need ascending data. The sort works on the tally's own buffer, so
      // the iteration order of the null values is lost here.
      gsl_sort(v, 1, n);
      s.median = gsl_stats_median_from_sorted_data(v, 1, n);
      const double q15 = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.15865);
      const double q84 = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.84135);
      // GSL interpolates at position (n - 1) * f. With 999 valid values the lower limit lies at
      // 998 * 0.025 = 24.95, that is 0.05 * v[24] + 0.95 * v[25].
      s.lower = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.025);
      s.upper = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.975);
      s.sesMedian = SES_median(observed, s.median, q15, q84);
      if (!std::isnan(observed))
        s.pValueAsym = Pvalue(static_cast<int>(n), v, observed, s.median, tailCode);
    }
  }
  // This must come last, as it overrides values set above: without it, a NaN observed value would
  // still get a P-value from the count. The mean, median and limits of the null values are kept.
  if (std::isnan(observed)) s.pValue = s.ses = s.sesMedian = s.pValueAsym = kNaN;
  return s;
}

void SortedLimits(double* values, std::size_t n, double* lower, double* upper) {
  std::size_t kept = 0;
  // NaN values are squeezed out in place; kept never passes i, so no value is overwritten before
  // it has been read. The caller's array ends up compacted and sorted.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(values[i])) values[kept++] = values[i];
  // This also covers n = 0, as when the test has no iterations.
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

namespace {

void FillMatrix(int rows, int cols, double** M, double value) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] = value;
}

void CopyMatrixCells(int rows, int cols, double** src, double** dst) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) dst[i][j] = src[i][j];
}

// dst[i][j] = src[list[i] - 1][list[j] - 1] for i, j < n.
void PermuteSquare(int n, double** src, double** dst, const int* list) {
  // src and dst must be different matrices, since rows are read after others have been written.
  // With list {3, 1, 2}, dst[0][1] is src[2][0]. When a bootstrap list names a community twice,
  // the cell between its two copies comes from the diagonal of src.
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    double* out = dst[i];
    for (int j = 0; j < n; ++j) out[j] = row[list[j] - 1];
  }
}

// Row views: dst[i] = src[list[i] - 1] (no copy).
void PermuteRowViews(int n, double** src, double** dst, const int* list) {
  // The views point at the rows of src itself, so writing through dst would change the record's
  // matrix.
  for (int i = 0; i < n; ++i) dst[i] = src[list[i] - 1];
}

// dst[i][0 .. cols - 1] = src[list[i] - 1][0 .. cols - 1].
void PermuteRows(int n, int cols, double** src, double** dst, const int* list) {
  for (int i = 0; i < n; ++i) {
    const double* row = src[list[i] - 1];
    for (int j = 0; j < cols; ++j) dst[i][j] = row[j];
  }
}

// Copies of the per-community inputs that bootstrap resampling overwrites;
// they are put back when the owner goes, however the test ends.
class BootstrapInputs {
 public:
  // The copies must be taken while the record still holds the original data, hence before the
  // first Resample. Inputs that are null are skipped here and in the later steps.
  explicit BootstrapInputs(PermTest_FunctionalPhyl_Correl_Input& in) : in_(in) {
    const int n = in.nCommunities;
    Save(in.W0, n, in.nOTUs, W0_);
    Save(in.W, n, in.nOTUs, W_);
    Save(in.Y, n, in.nOTUs, Y_);
    Save(in.E, n, in.nEnv, E_);
    Save(in.Egroups, n, in.nEnv, Egroups_);
    Save(in.DE, n, n, DE_);
    Save(in.DY, n, n, DY_);
    if (in.richness != nullptr) {
      richness_.reset(n);
      for (int i = 0; i < n; ++i) richness_[i] = in.richness[i];
    }
  }
  // A copy of this object would write the saved values back a second time when it is destroyed.
  BootstrapInputs(const BootstrapInputs&) = delete;
  BootstrapInputs& operator=(const BootstrapInputs&) = delete;
  ~BootstrapInputs() { Restore(); }

  // The record's inputs become the communities of the bootstrap list.
  void Resample(int* list) {
    // Each sample is drawn from the saved originals, not from the previous sample, so resampling
    // does not compound. One list serves all the inputs, which keeps row i of each about the same
    // community. With list {2, 2, 1}, richness becomes (r2, r2, r1) and DE[0][2] becomes the saved
    // DE[1][0].
    const int n = in_.nCommunities;
    Rows(W0_, in_.W0, in_.nOTUs, list);
    Rows(W_, in_.W, in_.nOTUs, list);
    Rows(Y_, in_.Y, in_.nOTUs, list);
    Rows(E_, in_.E, in_.nEnv, list);
    Rows(Egroups_, in_.Egroups, in_.nEnv, list);
    if (in_.DE != nullptr) PermuteSquare(n, DE_, in_.DE, list);
    if (in_.DY != nullptr) PermuteSquare(n, DY_, in_.DY, list);
    if (in_.richness != nullptr)
      for (int i = 0; i < n; ++i) in_.richness[i] = richness_[list[i] - 1];
  }

  void Restore() {
    const int n = in_.nCommunities;
    Back(W0_, in_.W0, n, in_.nOTUs);
    Back(W_, in_.W, n, in_.nOTUs);
    Back(Y_, in_.Y, n, in_.nOTUs);
    Back(E_, in_.E, n, in_.nEnv);
    Back(Egroups_, in_.Egroups, n, in_.nEnv);
    Back(DE_, in_.DE, n, n);
    Back(DY_, in_.DY, n, n);
    if (in_.richness != nullptr)
      for (int i = 0; i < n; ++i) in_.richness[i] = richness_[i];
  }

 private:
  static void Save(double** M, int rows, int cols, Dim2<double>& copy) {
    // The copy stays unallocated for a null input, which is what Back tests for.
    if (M == nullptr) return;
    copy.reset(rows, cols);
    CopyMatrixCells(rows, cols, M, copy);
  }
  void Rows(const Dim2<double>& copy, double** M, int cols, int* list) {
    if (M == nullptr) return;
    const int n = in_.nCommunities;
    // Mode 0 keeps the columns in place, including those that are 0 for the whole sample, so the
    // width still matches nOTUs or nEnv. The clearing inside GetData does no harm because the
    // source is the saved copy.
    GetData(n, n, cols, nullptr, copy, M, list, 0);
  }
  static void Back(const Dim2<double>& copy, double** M, int rows, int cols) {
    if (M != nullptr && copy.get() != nullptr) CopyMatrixCells(rows, cols, copy, M);
  }

  PermTest_FunctionalPhyl_Correl_Input& in_;
  Dim2<double> W0_, W_, Y_, E_, Egroups_, DE_, DY_;
  Dim1<int> richness_;
};

// Tallies of one array of scalar results (regression or pseudo-F), one per
// cell, the cells of a matrix row by row.
struct ScalarTallies {
  // These tallies are given no buffer for the null values, so they yield counts, means and effect
  // sizes but no quantiles.
  Dim1<NullTally> cells;
  int rows = 0, cols = 0;
  void Reset(int r, int c) {
    rows = r;
    cols = c;
    cells.reset(static_cast<DimExtent>(r) * c);
    for (DimExtent k = 0; k < cells.size(); ++k) cells[k] = NullTally();
  }
  // Row-major position: with 4 columns, at(2, 1) is cell 9.
  NullTally& at(int i, int j) { return cells[static_cast<std::size_t>(i) * cols + j]; }
};

// One run of the test on one record. The null matrices are allocated once and overwritten by each
// iteration, so a null value must be tallied before the next iteration starts. The object keeps a
// reference to the record, which must outlive it.
class PermutationTest {
 public:
  explicit PermutationTest(PermTest_FunctionalPhyl_Correl_Input& in);
  void Run();

 private:
  bool Site() const { return in_.optTaxaSiteShuffle == 's'; }
  bool Phylogeny() const { return in_.includePhylogeny; }
  // opt_ro decides what an iteration computes: 1 to 3 correlations, 4 regressions, 5 pseudo-F
  // ratios. Among the correlations, 1 and 3 derive the partial ones from simple correlations,
  // while 2 computes them from the matrices with covariate blocks.
  bool CorrelationMeasure() const { return in_.opt_ro >= 1 && in_.opt_ro <= 3; }
  bool FirstOrderPartials() const { return in_.opt_ro == 1 || in_.opt_ro == 3; }
  // The other modes leave the null distance matrices unallocated, except DXrnd_, so code using the
  // others must be guarded by this test.
  bool DistancesNeeded() const { return in_.opt_ro == 1 || in_.opt_ro == 5; }

  // Both the matrices and their distances are passed, and kind_ selects the measure. Under opt_ro
  // 2 and 3 DXrnd_ is the only null distance matrix with storage.
  double Corr(int pA, int pB, double** A, double** B, double** DA, double** DB) {
    return MatrixCorrelationLib(n_, pA, pB, A, B, DA, DB, in_.squareDistMatrixOpt, kind_,
                                corrWork_);
  }
  double CorrE(int pA, double** A, double** DA) {
    // Without environmental variables the result is NaN, which the tally counts as reaching the
    // compared value but leaves out of the sums.
    if (in_.nEnv == 0) return kNaN;
    return Corr(pA, in_.nEnv, A, in_.E, DA, in_.DE);
  }
  double CorrY(int pA, double** A, double** DA) {
    return Corr(pA, in_.nOTUs, A, in_.Y, DA, in_.DY);
  }
  double Pmc(int pA, int pB, double** A, double** B, std::span<const CovariateBlock> blocks) {
    return PartialMatrixCorrelation(n_, pA, pB, A, B, 2, in_.overfitFactorPCARegr, blocks,
                                    partialWork_);
  }
  double PmcE(int pA, double** A, std::span<const CovariateBlock> blocks) {
    if (in_.nEnv == 0) return kNaN;
    return Pmc(pA, in_.nEnv, A, in_.E, blocks);
  }
  double PseudoF(double** D, int v) {
    // The ratio of the between-group part to the remainder of the total: qb = 4 and qt = 10 give 4
    // / 6 = 0.667. The groups are those of the current sample and are not shuffled; the shuffle
    // enters through D. If qb equals qt the division gives infinity, or NaN when both are 0.
    double qb = 0, qt = 0;
    BetweenGrSqDissim(n_, D, work_.groupCodes[v], &qb, &qt, in_.relSelect, false);
    return qb / (qt - qb);
  }
  void AbsoluteDifferences(double** column, double** D) {
    AbsValFunctionMV(n_, 1, column, D);
    UpperToLowerMatrix(n_, D);
  }
  // T = W Brnd scaled as the observed pass scales the observed T.
  void ScaleT(double** M) {
    // Source and destination are the same matrix, so the scaling is done in place. Under opt_ro 5
    // it is restricted by relSelect, the same selection that PseudoF and the site shuffle use.
    if (in_.opt_ro == 5)
      NormalizeColsSelectedRowsMV(n_, in_.nch, M, M, in_.relSelect);
    else
      NormalizeColsMV(n_, in_.nch, M, M);
  }
  void PooledProduct(int cols, double** belonging, double** result) {
    // A nonzero return makes the whole product NaN, so the failure reaches the tallies as
    // undefined null values instead of as leftovers from the previous iteration.
    if (MatrixProdSelectMV_Adjust_Weight(n_, in_.nOTUs, in_.nOTUs, cols, in_.W0, belonging,
                                         result, nullptr, in_.weight_OTUs,
                                         in_.restrictRaoWithinOpt, work_.poolColumnWeights) != 0)
      FillMatrix(n_, cols, result, kNaN);
  }

  void Allocate();
  void InitialiseList();
  void ObservedPass();
  void Shuffle();
  void TraitPart();
  void PooledPart();
  void RaoPart();
  void CorrelationNulls();
  void PseudoFNulls();
  void RegressionNulls();
  void Count();
  void Finish();
  void FinishScalars(ScalarTallies& t, double** observed, double** p, double** ses,
                     double** expected);
  void FinishScalars(ScalarTallies& t, double* observed, double* p, double* ses,
                     double* expected);

  PermTest_FunctionalPhyl_Correl_Input& in_;
  const int n_;
  const int niter_;
  // The number of null values a statistic can collect, and so the row length of nullRows_ and
  // bootRows_. It is 0 for niter 1.
  const std::size_t nNull_;
  char kind_;
  // Matrices and statistics of the current sample. Each bootstrap iteration overwrites them, so
  // what must last from the observed pass is copied out first.
  FunctionalPhyl_Stats_Lib_Input work_;
  // Receives the regression and pseudo-F results of bootstrap samples, so that the observed ones
  // in the record are not overwritten.
  ScratchResultArrays scratch_;
  FunctionalResultTargets recordTargets_;
  const FunctionalResultTargets* current_ = nullptr;  // results of the current sample
  MatrixCorrelationWorkspace corrWork_;
  PartialMatrixCorrelationWorkspace partialWork_;
  RaoWorkspace raoWork_;

  // Permutation list, eligibility flags, bootstrap list.
  Dim1<int> list_, flags_, bootList_;
  // Only this many leading entries of list_ are shuffled by the weighted null model; the list may
  // have more storage.
  std::size_t nOccurrences_ = 0;

  // Null matrices.
  Dim1<double*> Brnd_, Urnd_, Qrnd_, Frnd_;  // row views of B, U, Q, F
  Dim2<double> Srnd_, Sf_rnd_, Trnd_, Xrnd_, Prnd_, Rrnd_, Rf_rnd_, Vn_;
  Dim2<double> DTrnd_, DXrnd_, DPrnd_, DRrnd_, DRf_rnd_, DVn_;
  Dim1<double> raoVec_, nncrdVec_;
  Dim2<double> nncrdCol_;
  // Null regression.
  Dim2<double> coefN_, fittedN_;
  Dim1<double> b0N_, r2N_, totalSSN_;

  // Null rows, bootstrap rows, tallies of the 23 statistics (order B).
  Dim2<double> nullRows_, bootRows_;
  // Indexed by orderB, as are nullRows_ and bootRows_, whereas observed_, null_ and count_ are
  // indexed by slot. ReportedStatistic gives the translation, and mixing the two would pair
  // different statistics.
  NullTally tally_[kNumReportedStatistics];
  // False for a statistic that gets no null values; Finish then sets its results to NaN. All
  // entries stay false under opt_ro 4 and 5.
  bool tallied_[kNumReportedStatistics] = {};
  ScalarTallies tR2_, tCoef_, tFX_, tFT_, tFTtrait_, tFP_, tFR_, tFRf_;

  // Kept apart from work_.stat because effect sizes refer to the data even when bootstrap samples
  // have replaced the statistics there.
  double observed_[kNumWorkStatistics] = {};  // the statistics of the data
  double null_[kNumWorkStatistics] = {};      // the null values of the iteration
  double count_[kNumWorkStatistics] = {};     // running counts, for the random-data file
};

// niter below 1 is treated as 1, which keeps niter_ - 1 from wrapping around in the unsigned
// nNull_. nNull_ is computed from niter_, so niter_ must stay declared before it.
PermutationTest::PermutationTest(PermTest_FunctionalPhyl_Correl_Input& in)
    : in_(in),
      n_(in.nCommunities),
      niter_(in.niter < 1 ? 1 : in.niter),
      nNull_(static_cast<std::size_t>(niter_) - 1),
      kind_(in.opt_ro == 2 ? 'p' : in.opt_ro == 3 ? 'v' : in.opt_MatrixCorr),
      work_(in),
      scratch_(in),
      recordTargets_(RecordResultTargets(in)) {
  // The choice is written back so that the sample statistics, computed from the record, use the
  // same measure as the null values. The record keeps the changed value after the test.
  in_.opt_MatrixCorr = kind_;
  Allocate();
  InitialiseList();
}

void PermutationTest::Allocate() {
  const int nOTUs = in_.nOTUs, nch = in_.nch;
  const bool site = Site();
  // OTU-level null matrices are needed only when taxa are shuffled; the site shuffle rearranges
  // community-level results instead.
  if (!site) {
    Brnd_.reset(nOTUs);
    Urnd_.reset(nOTUs);
    Srnd_.reset(nOTUs, nOTUs);
    if (Phylogeny()) {
      Qrnd_.reset(nOTUs);
      Frnd_.reset(nOTUs);
      Sf_rnd_.reset(nOTUs, nOTUs);
    }
  }
  // The two extra columns are filled by RegressionNulls, which adds the Rao values as further
  // responses after the nch traits.
  Trnd_.reset(n_, nch + 2);
  Xrnd_.reset(n_, in_.nPFT);
  Rrnd_.reset(n_, 1);
  Vn_.reset(n_, 1);
  raoVec_.reset(n_);
  nncrdVec_.reset(n_);
  nncrdCol_.reset(n_, 1);
  // Allocated whatever the mode, because NNCRD in RaoPart reads it even when no other distances
  // are needed.
  DXrnd_.reset(n_, n_);
  if (DistancesNeeded()) {
    DTrnd_.reset(n_, n_);
    DRrnd_.reset(n_, n_);
    DVn_.reset(n_, n_);
  }
  if (Phylogeny()) {
    Prnd_.reset(n_, in_.nTaxa);
    Rf_rnd_.reset(n_, 1);
    if (DistancesNeeded()) {
      DPrnd_.reset(n_, n_);
      DRf_rnd_.reset(n_, n_);
    }
  }
  if (CorrelationMeasure()) {
    nullRows_.reset(kNumReportedStatistics, static_cast<DimExtent>(nNull_));
    if (in_.doBootstrapOpt) bootRows_.reset(kNumReportedStatistics, static_cast<DimExtent>(nNull_));
    for (const ReportedStatistic& s : kReportedStatistics) {
      tallied_[s.orderB] = StatisticIsComputed(s, Phylogeny()) && !(s.slot == kStatBF && site);
      // Each tally writes into its own row of nullRows_, so these rows must not be reallocated
      // while the test runs.
      tally_[s.orderB] = NullTally(nullRows_[s.orderB]);
    }
  }
  if (in_.opt_ro == 4) {
    const int nY = RegressionResponseCount(in_);
    coefN_.reset(in_.nEnv, nY);
    fittedN_.reset(n_, nch + 2);
    b0N_.reset(nY);
    r2N_.reset(nY);
    totalSSN_.reset(nch + 2);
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
  if (in_.doBootstrapOpt) bootList_.reset(n_);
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
    // Sized for the case where every cell of W0 is occupied: 10 communities and 50 OTUs need 500
    // entries, though fewer are normally used.
    list_.reset(static_cast<DimExtent>(cells > static_cast<std::size_t>(nOTUs) ? cells : nOTUs));
    // Built once from the data as given. Bootstrap resampling changes W0 later, but neither this
    // list nor nOccurrences_ follows it.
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
  // These copies give the record the matrices of the data and must be made here, before a
  // bootstrap iteration overwrites work_. V[0] receives the nncrd values and V[1] the
  // corresponding V column.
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
  // Saved by slot, before work_.stat can be replaced by a bootstrap sample.
  for (int k = 0; k < kNumWorkStatistics; ++k) observed_[k] = work_.stat[k];
  StatisticsToOrderA(work_.stat, in_.ro);
  current_ = &recordTargets_;
}

// The list is reshuffled from the order the previous iteration left, not reset to 1, 2, 3 and so
// on. An iteration's permutation therefore depends on all the draws before it, and skipping one
// changes those that follow.
void PermutationTest::Shuffle() {
  const int nOTUs = in_.nOTUs;
  if (Site()) {
    if (in_.opt_ro == 5)
      RndListSelect(n_, list_, in_.relSelect);
    else
      RndListSpecified(n_, list_);
  } else if (in_.optWeightedNullModel) {
    // Occurrences are shuffled, but the null matrices read only the first nOTUs entries. With 3
    // OTUs, the list 1, 3, 2, 3 may become 3, 3, 1, 2, so the OTUs take rows 3, 3 and 1: a
    // frequent OTU can be used twice and another not at all.
    RndListSpecified(static_cast<int>(nOccurrences_), list_);
  } else if (in_.optRestrictPermutNullModel == 1) {
    RndListNestedNew(nOTUs, in_.nestingMembershipOTUs, 1, list_);
  } else {
    RndListSelect(nOTUs, list_, flags_.get());
  }
}

void PermutationTest::TraitPart() {
  const int nch = in_.nch;
  const int* l = list_;
  if (!Site()) {
    // TraitPart, PooledPart and RaoPart apply the same list to B, U, Q, the similarities and F, so
    // an OTU's attributes move together and only their link to the communities is broken.
    PermuteRowViews(in_.nOTUs, in_.B, Brnd_, l);
    if (MatrixProdSelectMV_Adjust_Weight(n_, in_.nOTUs, in_.nOTUs, nch, in_.W, Brnd_, Trnd_,
                                         in_.chSelect, in_.weight_OTUs) != 0)
      FillMatrix(n_, nch, Trnd_, kNaN);
    // The scaling must precede the resemblance, which is computed from the scaled values.
    ScaleT(Trnd_);
    if (DistancesNeeded())
      ResemblanceLib(n_, nch, Trnd_, DTrnd_, 1, work_.reseCodeT, nullptr, 0.0, 0.0, 0, false);
  } else {
    // The sample's T is already scaled, and reordering its rows needs no new scaling.
    PermuteRows(n_, nch, work_.T, Trnd_, l);
    // Under the pseudo-F test the sample's DT ends holding single-trait
    // distances; there the permuted distances are computed afresh.
    if (in_.opt_ro == 1)
      PermuteSquare(n_, work_.DT, DTrnd_, l);
    else if (in_.opt_ro == 5)
      ResemblanceLib(n_, nch, Trnd_, DTrnd_, 1, work_.reseCodeT, nullptr, 0.0, 0.0, 0, false);
  }
}

void PermutationTest::PooledPart() {
  const int* l = list_;
  const bool phyl = Phylogeny();
  if (!Site()) {
    PermuteRowViews(in_.nOTUs, in_.U, Urnd_, l);
    PooledProduct(in_.nPFT, Urnd_, Xrnd_);
    // Computed in every mode, since RaoPart needs DXrnd_ even where no correlation uses it.
    ResemblanceLib(n_, in_.nPFT, Xrnd_, DXrnd_, 1, work_.reseCode, nullptr, 0.0, 0.0, 0, false);
    if (phyl) {
      PermuteRowViews(in_.nOTUs, in_.Q, Qrnd_, l);
      PooledProduct(in_.nTaxa, Qrnd_, Prnd_);
      if (DistancesNeeded())
        ResemblanceLib(n_, in_.nTaxa, Prnd_, DPrnd_, 1, work_.reseCode, nullptr, 0.0, 0.0, 0,
                       false);
    }
  } else {
    // The resemblance between two permuted communities is that of the two
    // communities themselves.
    PermuteRows(n_, in_.nPFT, work_.X, Xrnd_, l);
    PermuteSquare(n_, work_.DX, DXrnd_, l);
    if (phyl) {
      PermuteRows(n_, in_.nTaxa, work_.P, Prnd_, l);
      if (DistancesNeeded()) PermuteSquare(n_, work_.DP, DPrnd_, l);
    }
  }
}

void PermutationTest::RaoPart() {
  const int* l = list_;
  const int nOTUs = in_.nOTUs;
  const bool phyl = Phylogeny();
  if (!Site()) {
    PermuteSquare(nOTUs, in_.Sb, Srnd_, l);
    RaoIndex_Weight_Matrix(n_, nOTUs, in_.W, Srnd_, raoVec_, false, in_.sqrtDissimOpt_RaoTraits,
                           in_.weight_OTUs, in_.restrictRaoWithinOpt, work_.raoUnitSum, raoWork_);
    // raoVec_ is reused for the phylogenetic values below, so these must be copied out first.
    for (int i = 0; i < n_; ++i) Rrnd_[i][0] = raoVec_[i];
    if (phyl) {
      PermuteSquare(nOTUs, in_.Sf, Sf_rnd_, l);
      if (in_.F != nullptr) PermuteRowViews(nOTUs, in_.F, Frnd_, l);
      RaoIndex_Weight_Matrix(n_, nOTUs, in_.W, Sf_rnd_, raoVec_, in_.SfIsDissimilarity,
                             in_.sqrtDissimOpt_RaoPhyl, in_.weight_OTUs,
                             in_.restrictRaoWithinOpt, work_.raoUnitSum, raoWork_);
      for (int i = 0; i < n_; ++i) Rf_rnd_[i][0] = raoVec_[i];
    }
    // Reads the DXrnd_ that PooledPart has just produced for this iteration; calling RaoPart
    // earlier would use the previous shuffle.
    NNCRD(n_, in_.DE, DXrnd_, nncrdVec_);
    for (int i = 0; i < n_; ++i) nncrdCol_[i][0] = nncrdVec_[i];
    // Vn_ receives the residuals of the null nncrd values on the sample's richness, which is not
    // shuffled.
    Regression_ResidualsSelect(n_, 1, 1, nncrdCol_, work_.richnessColumn, Vn_, nullptr);
    if (DistancesNeeded()) {
      AbsoluteDifferences(Rrnd_, DRrnd_);
      AbsoluteDifferences(Vn_, DVn_);
      if (phyl) AbsoluteDifferences(Rf_rnd_, DRf_rnd_);
    }
  } else {
    for (int i = 0; i < n_; ++i) {
      Rrnd_[i][0] = work_.R[l[i] - 1][0];
      Vn_[i][0] = work_.V[l[i] - 1][0];
      if (phyl) Rf_rnd_[i][0] = work_.Rf[l[i] - 1][0];
    }
    if (DistancesNeeded()) {
      PermuteSquare(n_, work_.DR, DRrnd_, l);
      PermuteSquare(n_, work_.DV, DVn_, l);
      if (phyl) PermuteSquare(n_, work_.DRf, DRf_rnd_, l);
    }
  }
}

void PermutationTest::CorrelationNulls() {
  const int nch = in_.nch, nPFT = in_.nPFT, nTaxa = in_.nTaxa;
  const bool om = in_.oneMatrixPermPartialCorr;
  const double* o = work_.stat;  // the current sample
  double* s = null_;
  double** T = Trnd_;
  double** X = Xrnd_;
  double** R = Rrnd_;
  // With om set, the second matrix of a pair is the sample's own, so only the first is shuffled.
  // Without it both carry the same shuffle, which preserves their row pairing and breaks only the
  // link to E and Y.
  double** Tc = om ? work_.T.get() : T;
  double** DTc = om ? work_.DT.get() : DTrnd_.get();
  double** Rc = om ? work_.R.get() : R;
  double** DRc = om ? work_.DR.get() : DRrnd_.get();

  s[kStatTE] = CorrE(nch, T, DTrnd_);
  s[kStatTY] = CorrY(nch, T, DTrnd_);
  s[kStatXE] = CorrE(nPFT, X, DXrnd_);
  s[kStatXY] = CorrY(nPFT, X, DXrnd_);
  s[kStatXT] = Corr(nPFT, nch, X, Tc, DXrnd_, DTc);
  s[kStatXR] = Corr(nPFT, 1, X, Rc, DXrnd_, DRc);
  s[kStatTR] = Corr(nch, 1, T, Rc, DTrnd_, DRc);
  s[kStatRE] = CorrE(1, R, DRrnd_);
  s[kStatRY] = CorrY(1, R, DRrnd_);
  s[kStatVE] = CorrE(1, Vn_, DVn_);
  s[kStatVY] = CorrY(1, Vn_, DVn_);
  // The reverse of the PT and PX null values: here P stays as in the sample while T or X is
  // shuffled. They serve the partials in which P is the covariate.
  double pot = 0, pox = 0;
  if (Phylogeny()) {
    double** P = Prnd_;
    s[kStatPE] = CorrE(nTaxa, P, DPrnd_);
    s[kStatPT] = Corr(nTaxa, nch, P, work_.T, DPrnd_, work_.DT);
    s[kStatPX] = Corr(nTaxa, nPFT, P, work_.X, DPrnd_, work_.DX);
    s[kStatFE] = CorrE(1, Rf_rnd_, DRf_rnd_);
    if (FirstOrderPartials()) {
      pot = Corr(nTaxa, nch, work_.P, T, work_.DP, DTrnd_);
      pox = Corr(nTaxa, nPFT, work_.P, X, work_.DP, DXrnd_);
    }
    if (Site()) {
      // Not tallied under the site shuffle, but still set so that the random-data output finds NaN
      // rather than a leftover number.
      s[kStatBF] = kNaN;
    } else {
      // This correlation runs over OTUs, not communities. The trait side is the sample's own, and
      // only the phylogenetic side is shuffled.
      double bf = MatrixCorrelationLib(in_.nOTUs, nch, in_.nDims, work_.Bn, Frnd_, in_.Sb,
                                       Sf_rnd_, in_.squareDistMatrixOpt, kind_, corrWork_);
      // The sign rule of the observed BF.
      if (in_.SfIsDissimilarity && (kind_ == 'm' || kind_ == 'r')) bf = -bf;
      s[kStatBF] = bf;
    }
  }

  if (FirstOrderPartials()) {
    // Kc: the sample's value under OM, else the null value.
    auto c = [&](WorkStatistic k, double nullValue) { return om ? o[k] : nullValue; };
    // The order matters: a partial with two covariates is built from those with one. XE_TR, for
    // example, takes XE_R, XT_R and TE_R, so these must be set before it.
    s[kStatXE_T] = PartialCorrelation(s[kStatXE], s[kStatXT], c(kStatTE, s[kStatTE]));
    s[kStatXY_T] = PartialCorrelation(s[kStatXY], s[kStatXT], c(kStatTY, s[kStatTY]));
    s[kStatXE_R] = PartialCorrelation(s[kStatXE], s[kStatXR], c(kStatRE, s[kStatRE]));
    s[kStatXT_R] = PartialCorrelation(s[kStatXT], s[kStatXR], c(kStatTR, s[kStatTR]));
    s[kStatTE_R] = PartialCorrelation(s[kStatTE], s[kStatTR], s[kStatRE]);
    s[kStatXE_TR] = PartialCorrelation(s[kStatXE_R], s[kStatXT_R], c(kStatTE_R, s[kStatTE_R]));
    s[kStatXY_R] = PartialCorrelation(s[kStatXY], s[kStatXR], c(kStatRY, s[kStatRY]));
    s[kStatTY_R] = PartialCorrelation(s[kStatTY], s[kStatTR], s[kStatRY]);
    s[kStatXY_TR] = PartialCorrelation(s[kStatXY_R], s[kStatXT_R], c(kStatTY_R, s[kStatTY_R]));
    if (Phylogeny()) {
      // Only P is shuffled here, so the correlation between the other two matrices is the
      // sample's, whatever om says.
      s[kStatPE_T] = PartialCorrelation(s[kStatPE], s[kStatPT], o[kStatTE]);
      s[kStatPE_X] = PartialCorrelation(s[kStatPE], s[kStatPX], o[kStatXE]);
      s[kStatTE_P] = PartialCorrelation(s[kStatTE], pot, o[kStatPE]);
      s[kStatXE_P] = PartialCorrelation(s[kStatXE], pox, o[kStatPE]);
      s[kStatPX_T] = PartialCorrelation(s[kStatPX], s[kStatPT], o[kStatXT]);
      const double ptc = om ? o[kStatPT] : pot;
      s[kStatXT_P] = PartialCorrelation(s[kStatXT], pox, ptc);
      s[kStatXE_TP] = PartialCorrelation(s[kStatXE_P], c(kStatTE_P, s[kStatTE_P]), s[kStatXT_P]);
    }
  } else if (in_.opt_ro == 2) {
    // The starred blocks follow om as above, while the Obs blocks are always the sample's, for
    // partials in which the covariate is not shuffled.
    const CovariateBlock tStar{nch, in_.chSelect, Tc};
    const CovariateBlock rStar{1, nullptr, Rc};
    const CovariateBlock tObs{nch, in_.chSelect, work_.T};
    const CovariateBlock tr[2] = {tStar, rStar};
    s[kStatXE_T] = PmcE(nPFT, X, {&tStar, 1});
    s[kStatXY_T] = Pmc(nPFT, in_.nOTUs, X, in_.Y, {&tStar, 1});
    s[kStatXE_TR] = PmcE(nPFT, X, tr);
    s[kStatXY_TR] = Pmc(nPFT, in_.nOTUs, X, in_.Y, tr);
    if (Phylogeny()) {
      double** P = Prnd_;
      const CovariateBlock xObs{nPFT, nullptr, work_.X};
      const CovariateBlock pObs{nTaxa, nullptr, work_.P};
      const CovariateBlock tp[2] = {tStar, pObs};
      s[kStatPE_T] = PmcE(nTaxa, P, {&tObs, 1});
      s[kStatPE_X] = PmcE(nTaxa, P, {&xObs, 1});
      s[kStatTE_P] = PmcE(nch, T, {&pObs, 1});
      s[kStatXE_P] = PmcE(nPFT, X, {&pObs, 1});
      s[kStatPX_T] = Pmc(nTaxa, nPFT, P, work_.X, {&tObs, 1});
      s[kStatXE_TP] = PmcE(nPFT, X, tp);
    }
  }
}

void PermutationTest::PseudoFNulls() {
  const FunctionalResultTargets& cur = *current_;
  const int nEnv = in_.nEnv;
  // This must run before the loop over single traits, which overwrites DTrnd_ with the distances
  // of one trait at a time.
  for (int v = 0; v < nEnv; ++v) tFT_.at(0, v).Add(PseudoF(DTrnd_, v), cur.anovaFT[v], false);
  for (int j = 0; j < in_.nch; ++j) {
    // Traits that are not selected get no null values, so their effect size and expected value end
    // as NaN.
    if (in_.chSelect[j] != 1) continue;
    EucliDistMVSelectOne(n_, in_.nch, Trnd_, DTrnd_, j + 1);
    for (int v = 0; v < nEnv; ++v)
      tFTtrait_.at(v, j).Add(PseudoF(DTrnd_, v), cur.anovaFTtrait[v][j], false);
  }
  for (int v = 0; v < nEnv; ++v) tFX_.at(0, v).Add(PseudoF(DXrnd_, v), cur.anovaFX[v], false);
  if (Phylogeny())
    for (int v = 0; v < nEnv; ++v) tFP_.at(0, v).Add(PseudoF(DPrnd_, v), cur.anovaFP[v], false);
  for (int v = 0; v < nEnv; ++v) tFR_.at(0, v).Add(PseudoF(DRrnd_, v), cur.anovaFR[v], false);
  if (Phylogeny())
    for (int v = 0; v < nEnv; ++v)
      tFRf_.at(0, v).Add(PseudoF(DRf_rnd_, v), cur.anovaFRf[v], false);
}

void PermutationTest::RegressionNulls() {
  const FunctionalResultTargets& cur = *current_;
  if (cur.regrR2 == nullptr || cur.regrCoef == nullptr) return;
  const int nch = in_.nch, nY = RegressionResponseCount(in_);
  for (int i = 0; i < n_; ++i) {
    // Fills the spare columns of Trnd_ so that one regression call handles traits and Rao values
    // together. The next TraitPart rewrites only the first nch columns.
    Trnd_[i][nch] = Rrnd_[i][0];
    if (Phylogeny()) Trnd_[i][nch + 1] = Rf_rnd_[i][0];
  }
  regression(n_, nY, in_.nEnv, Trnd_, in_.E, coefN_, b0N_, fittedN_, r2N_, totalSSN_, false,
             nullptr, 0, false);
  for (int c = 0; c < nY; ++c) {
    tR2_.at(0, c).Add(r2N_[c], cur.regrR2[c], false);
    // Coefficients are compared by absolute value because their sign is free; R2 above is compared
    // as it is.
    for (int v = 0; v < in_.nEnv; ++v) tCoef_.at(v, c).Add(coefN_[v][c], cur.regrCoef[v][c], true);
  }
}

void PermutationTest::Count() {
  const double* cur = work_.stat;
  for (const ReportedStatistic& s : kReportedStatistics) {
    if (!tallied_[s.orderB]) continue;
    NullTally& t = tally_[s.orderB];
    // Compared with work_.stat, not observed_: under bootstrap each null value is judged against
    // the sample of its own iteration.
    t.Add(null_[s.slot], cur[s.slot], s.partial && in_.twoTailedTest);
    count_[s.slot] = t.count();
  }
}

void PermutationTest::FinishScalars(ScalarTallies& t, double** observed, double** p, double** ses,
                                    double** expected) {
  // A tally array that was never sized, or a result the record does not ask for, is skipped. The
  // three outputs are likewise optional one by one.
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
  // Null pointers are passed on as null. Passing the one-element arrays regardless would hide a
  // null inside them from the tests in the matrix version, which would then dereference it.
  FinishScalars(t, observed ? o : nullptr, p ? pp : nullptr, ses ? ss : nullptr,
                expected ? ee : nullptr);
}

void PermutationTest::Finish() {
  for (const ReportedStatistic& s : kReportedStatistics) {
    // P-values are stored in order A, the other results in order B.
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
      // With bootstrap the limits describe the spread of the statistic over the samples, not that
      // of its null values. The row is sorted in place, so it cannot be read by iteration
      // afterwards.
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

void PermutationTest::Run() {
  std::optional<BootstrapInputs> saved;
  // Saved before any resampling. The destructor of the optional puts the inputs back when Run
  // ends, also when an exception leaves the loop.
  if (in_.doBootstrapOpt) saved.emplace(in_);
  ObservedPass();
  // The observed data count as one value reaching themselves, matching the tallies for the
  // random-data output.
  for (int k = 0; k < kNumWorkStatistics; ++k) count_[k] = 1;

  // The descriptor only refers to the matrices and is filled once. This holds because they are
  // overwritten in place and not reallocated during the loop.
  RandomDataIteration file;
  file.perm = list_;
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
  file.count = count_;
  const bool printing = in_.printIntermediate && in_.rndDataFile != nullptr;

  char progress[64];
  // Runs niter_ - 1 times: niter 1000 gives it = 0 to 998, matching the nNull_ = 999 columns of
  // bootRows_.
  for (int it = 0; it + 1 < niter_; ++it) {
    std::snprintf(progress, sizeof progress, "Permutation test: %d of %d", it + 1, niter_);
    HandleEventInfoWhere2(progress);
    if (in_.doBootstrapOpt) {
      RndListBootstrap(n_, bootList_);
      saved->Resample(bootList_);
      // The targets must be switched before the statistics are recomputed, or the sample's
      // regression and pseudo-F results would replace the observed ones in the record. current_
      // then makes the null values compare with this sample.
      work_.resultTargets = &scratch_.targets();
      FunctionalPhyl_Stats_Lib(&in_, &work_);
      current_ = &scratch_.targets();
      if (CorrelationMeasure())
        for (const ReportedStatistic& s : kReportedStatistics)
          bootRows_[s.orderB][it] = work_.stat[s.slot];
    }
    // Comes after the bootstrap draw; swapping the two would change the results for a given seed.
    Shuffle();
    TraitPart();
    PooledPart();
    RaoPart();
    if (CorrelationMeasure()) {
      CorrelationNulls();
      Count();
    } else if (in_.opt_ro == 5) {
      PseudoFNulls();
    } else if (in_.opt_ro == 4) {
      RegressionNulls();
    }
    if (printing) WriteIterationRandomDataBlocks(it, in_, file);
  }
  Finish();
}

}  // namespace

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in) {
  HandleEventInfoWhere("PermTest_FunctionalPhyl_Correl");
  // The test object lives for this statement only, so its matrices are freed before the return and
  // the results remain in the record.
  PermutationTest(*in).Run();
  return true;
}
