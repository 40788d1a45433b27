// A thread's worker of the permutation test.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>

#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/dim.h"
#include "lib/functional/bootstrap_sample.h"
#include "lib/functional/null_tallies.h"
#include "lib/functional/permutation_driver.h"
#include "lib/functional/permuted_copies.h"
#include "lib/functional/random_data_file.h"
#include "lib/groups/group_ss.h"
#include "lib/inference/partial.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/matrix_correlation.h"
#include "lib/resemblance/rao.h"
#include "lib/stats/covariance.h"
#include "lib/stats/regression.h"

namespace permutation_parts {

// What a sample fixes for every iteration of the test, read by the workers
// and written by none: the side of DE, DY and of the sample's own DT, DX, DP
// (and DR under OM) in the correlations, and the nearest neighbours in DE.
struct SampleSides {
  PreparedSecondMatrix e, y, t, x, p, r;
  NearestNeighbours neighbours;
};

// A thread's share of the test: the null matrices and work areas of one
// iteration at a time.
class PermutationTest::Worker {
 public:
  // shared: the sides of the test's sample (unused under bootstrap
  // resampling, where each worker prepares its own for each sample).
  Worker(const PermutationTest& test, bool printing, const SampleSides& shared);

  // Iteration it (0-based) with its permutation list and, with bootstrap
  // resampling, its bootstrap list.
  void Evaluate(long long it, const int* list, const int* bootList, IterationOutcome& out);
  // The matrices of the last iteration, as the random-data file reads them.
  RandomDataIteration FileView(const int* list) const;
  const PermTest_FunctionalPhyl_Correl_Input& record() const { return *rec_; }

  // What the current sample fixes for every iteration, prepared once for the
  // sample (so once for the test without bootstrap resampling).
  static void PrepareSample(const PermutationTest& t, const PermTest_FunctionalPhyl_Correl_Input& in,
                            const FunctionalPhyl_Stats_Lib_Input& sample, SampleSides& sides);

 private:
  const PermTest_FunctionalPhyl_Correl_Input& in() const { return *rec_; }

  double Corr(int pA, int pB, double** A, double** B, double** DA, double** DB) {
    return MatrixCorrelationLib(t_.n_, pA, pB, A, B, DA, DB, in().squareDistMatrixOpt, t_.kind_,
                                corrWork_);
  }
  // A prepared side with DA (prepA: DA prepared for the iteration, when its
  // kind is).
  double Side(const PreparedSecondMatrix& side, double** DA, const PreparedMatrix& prepA) {
    for (int k = 0; k < nBatched_; ++k)
      if (batched_[k].matrix == &prepA && batched_[k].side == &side) return batched_[k].r;
    return prepA.Prepared() ? side.Correlate(prepA, corrWork_)
                            : side.Correlate(t_.n_, DA, corrWork_);
  }
  // The correlations of the prepared A with the sides that are prepared and
  // used, found together (CorrelateSides) and kept for Side.
  void Batch(const PreparedMatrix& A, std::initializer_list<const PreparedSecondMatrix*> used);
  // With E or Y as the second matrix, through its prepared form when the
  // correlation kind has one.
  double CorrE(int pA, double** A, double** DA, const PreparedMatrix& prepA) {
    if (in().nEnv == 0) return kNaN;
    if (sides_->e.Prepared()) return Side(sides_->e, DA, prepA);
    return Corr(pA, in().nEnv, A, in().E, DA, in().DE);
  }
  double CorrY(int pA, double** A, double** DA, const PreparedMatrix& prepA) {
    if (sides_->y.Prepared()) return Side(sides_->y, DA, prepA);
    return Corr(pA, in().nOTUs, A, in().Y, DA, in().DY);
  }
  // A correlation whose other matrix is fixed for the sample, through that
  // matrix's prepared side when it has one.
  template <class Full>
  double Fixed(const PreparedSecondMatrix& side, double** D, const PreparedMatrix& prep,
               Full full) {
    return side.Prepared() ? Side(side, D, prep) : full();
  }
  // A correlation of two permuted matrices, through their prepared forms
  // when both have one.
  template <class Full>
  double Both(const PreparedMatrix& A, const PreparedMatrix& B, Full full) {
    return A.Prepared() && B.Prepared() ? CorrelatePrepared(A, B, corrWork_) : full();
  }
  // Under bootstrap resampling, what the worker's own sample fixes for every
  // iteration: its sides and the rows of W and W0.
  void PrepareOwnSample() {
    PrepareSample(t_, in(), *sample_, *ownSides_);
    if (!t_.Site()) {
      ownWRows_.Prepare(t_.n_, in().nOTUs, in().W, in().weight_OTUs);
      ownW0Rows_.Prepare(t_.n_, in().nOTUs, in().W0, in().weight_OTUs);
    }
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
  bool LowerTriangleRead() const { return t_.kind_ == 'r' || printing_; }
  void AbsoluteDifferences(double** column, double** D) {
    AbsValFunctionMV(t_.n_, 1, column, D);
    if (LowerTriangleRead()) UpperToLowerMatrix(t_.n_, D);
  }
  // D of the rows of M (cols variables) by the resemblance code; Euclidean
  // distances (code 3) get their lower triangle only when mirror is set.
  void Distances(int cols, double** M, double** D, int code, bool mirror);
  // T = W Brnd scaled as the observed pass scales the observed T.
  void ScaleT(double** M) {
    if (in().opt_ro == 5)
      NormalizeColsSelectedRowsMV(t_.n_, in().nch, M, M, in().relSelect);
    else
      NormalizeColsMV(t_.n_, in().nch, M, M);
  }
  // Whether an iteration reads X or P themselves, not only their distances:
  // the random-data file, Procrustes and RV.
  bool RawProductsRead() const {
    const int ro = in().opt_ro;
    return printing_ || ro == 2 || ro == 3 || (ro == 1 && t_.kind_ != 'm' && t_.kind_ != 'r');
  }
  // The product of the rows of W0 with belonging (X or P, cols columns) and,
  // when distances is set, its distances D: through the blocks when they
  // serve, else into whole (made the first time it is needed).
  void PooledDistances(int cols, double** belonging, Dim2<double>& whole,
                       const IterationDistances& D, const WeightedProductFactor& known,
                       bool distances);
  // The Euclidean distances D of the product built a block of columns at a
  // time; false (D to be made anew) when a cell equals the missing-value code.
  bool BlockDistances(int cols, double** belonging, const IterationDistances& D);
  // X = W0 Urnd or P = W0 Qrnd; known: U or Q checked once for the test.
  void PooledProduct(int cols, double** belonging, double** result,
                     const WeightedProductFactor& known) {
    if (MatrixProdSelectMV_Adjust_Weight(*w0Rows_, in().nOTUs, cols, belonging, result, nullptr,
                                         in().restrictRaoWithinOpt, sample_->poolColumnWeights,
                                         known) != 0)
      FillMatrix(t_.n_, cols, result, kNaN);
  }

  void TraitPart(const int* l);
  void PooledPart(const int* l);
  void RaoPart(const int* l);
  void CorrelationNulls(const int* l);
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
  RegressionWorkspace regWork_;
  // The sides of the current sample: the test's, shared by every worker, or
  // this worker's own under bootstrap resampling.
  const SampleSides* sides_;
  std::unique_ptr<SampleSides> ownSides_;
  // The permuted DX, DT, DR, DV, DP and DRf of the iteration, prepared.
  PreparedMatrix dx_, dt_, dr_, dv_, dp_, drf_;
  // The correlations of the iteration found by Batch.
  struct Batched {
    const PreparedMatrix* matrix;
    const PreparedSecondMatrix* side;
    double r;
  };
  static constexpr int kMaxBatched = 32;
  Batched batched_[kMaxBatched] = {};
  int nBatched_ = 0;
  // The rows of W and W0: the test's, or under bootstrap resampling the
  // worker's own, prepared for every sample.
  PreparedWeightRows ownWRows_, ownW0Rows_;
  const PreparedWeightRows* wRows_;
  const PreparedWeightRows* w0Rows_;
  // Rao's entropy of Sb and Sf prepared for the test's sample (not read
  // under bootstrap resampling, where each iteration has its own sample).
  const PreparedRao* raoB_;
  const PreparedRao* raoF_;

  // DX and DP built by blocks of columns, and the block (n x kColumnBlock,
  // column after column).
  bool blockDistances_ = false;
  Dim1<double> blockColumns_;

  // Null matrices.
  Dim1<double*> Brnd_, Urnd_, Qrnd_, Frnd_;  // row views of B, U, Q, F
  Dim2<double> Srnd_, Sf_rnd_, Trnd_, Xrnd_, Prnd_, Rrnd_, Rf_rnd_, Vn_;
  IterationDistances DTrnd_, DXrnd_, DPrnd_, DRrnd_, DRf_rnd_, DVn_;
  Dim1<double> raoVec_, nncrdVec_;
  Dim2<double> nncrdCol_;
  // Null regression.
  Dim2<double> coefN_, fittedN_;
  Dim1<double> b0N_, r2N_, totalSSN_;

  double null_[kNumWorkStatistics] = {};  // the null values of the iteration
};

}  // namespace permutation_parts
