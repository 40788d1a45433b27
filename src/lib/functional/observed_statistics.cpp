#include "lib/functional/observed_statistics.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/fatal.h"
#include "lib/core/progress.h"
#include "lib/groups/group_ss.h"
#include "lib/inference/partial.h"
#include "lib/resemblance/dispatcher.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/matrix_correlation.h"
#include "lib/resemblance/rao.h"
#include "lib/stats/covariance.h"
#include "lib/stats/regression.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void FillMatrix(int rows, int cols, double** M, double value) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] = value;
}

// One pass of the observed statistics over a record and its work record.
class ObservedPass {
 public:
  ObservedPass(PermTest_FunctionalPhyl_Correl_Input& in, FunctionalPhyl_Stats_Lib_Input& w)
      : in_(in), w_(w), n_(in.nCommunities), s_(w.stat) {
    kind_ = in.opt_ro == 2 ? 'p' : in.opt_ro == 3 ? 'v' : in.opt_MatrixCorr;
    if (w.resultTargets != nullptr) {
      out_ = *w.resultTargets;
    } else {
      out_ = RecordResultTargets(in);
    }
  }

  void Run();

 private:
  bool CorrelationMeasure() const { return in_.opt_ro >= 1 && in_.opt_ro <= 3; }
  bool FirstOrderPartials() const { return in_.opt_ro == 1 || in_.opt_ro == 3; }
  bool DistancesNeeded() const { return in_.opt_ro == 1 || in_.opt_ro == 5; }
  bool Phylogeny() const { return in_.includePhylogeny; }

  // Matrix correlation between two community matrices.
  double Corr(int pA, int pB, double** A, double** B, double** DA, double** DB) {
    return MatrixCorrelationLib(n_, pA, pB, A, B, DA, DB, in_.squareDistMatrixOpt, kind_,
                                w_.corrWork);
  }
  // With E as the second matrix; no result without environmental variables.
  double CorrE(int pA, double** A, double** DA) {
    if (in_.nEnv == 0) return kNaN;
    return Corr(pA, in_.nEnv, A, in_.E, DA, in_.DE);
  }
  double CorrY(int pA, double** A, double** DA) {
    return Corr(pA, in_.nOTUs, A, in_.Y, DA, in_.DY);
  }
  // Partial Procrustes correlation of A and B given one or two covariate
  // blocks (columns, selection, matrix).
  double PartialProcrustes(int pA, int pB, double** A, double** B, CovariateBlock c1) {
    const CovariateBlock blocks[1] = {c1};
    return PartialMatrixCorrelation(n_, pA, pB, A, B, 2, in_.overfitFactorPCARegr, blocks,
                                    w_.partialWork);
  }
  double PartialProcrustes(int pA, int pB, double** A, double** B, CovariateBlock c1,
                           CovariateBlock c2) {
    const CovariateBlock blocks[2] = {c1, c2};
    return PartialMatrixCorrelation(n_, pA, pB, A, B, 2, in_.overfitFactorPCARegr, blocks,
                                    w_.partialWork);
  }
  double PartialProcrustesE(int pA, double** A, CovariateBlock c1) {
    if (in_.nEnv == 0) return kNaN;
    return PartialProcrustes(pA, in_.nEnv, A, in_.E, c1);
  }
  double PartialProcrustesE(int pA, double** A, CovariateBlock c1, CovariateBlock c2) {
    if (in_.nEnv == 0) return kNaN;
    return PartialProcrustes(pA, in_.nEnv, A, in_.E, c1, c2);
  }
  // The covariate blocks: T with the trait selection, X, P and R whole.
  CovariateBlock BlockT() const { return {in_.nch, in_.chSelect, w_.T}; }
  CovariateBlock BlockX() const { return {in_.nPFT, nullptr, w_.X}; }
  CovariateBlock BlockP() const { return {in_.nTaxa, nullptr, w_.P}; }
  CovariateBlock BlockR() const { return {1, nullptr, w_.R}; }

  // Pseudo-F Qb / (Qt - Qb) of the selected communities grouped by the codes
  // of environmental variable v; D is read in its upper triangle, squared.
  double PseudoF(double** D, int v) {
    double qb = 0, qt = 0;
    BetweenGrSqDissim(n_, D, w_.groupCodes[v], &qb, &qt, in_.relSelect, false);
    w_.Qt = qt;
    return qb / (qt - qb);
  }
  void PseudoFAll(double** D, double* result) {
    if (result == nullptr) return;
    for (int v = 0; v < in_.nEnv; ++v) result[v] = PseudoF(D, v);
  }

  void ObservedBlock(int block) {
    if (in_.printIntermediate && in_.rndDataFile != nullptr && w_.writeObservedBlock != nullptr)
      w_.writeObservedBlock(block, in_, w_);
  }

  // X = W0 U (or P = W0 Q) restricted to the selected OTUs; a refused
  // product leaves no stale values behind.
  void PooledComposition(int cols, double** belonging, double** result) {
    if (MatrixProdSelectMV_Adjust_Weight(n_, in_.nOTUs, in_.nOTUs, cols, in_.W0, belonging,
                                         result, nullptr, in_.weight_OTUs,
                                         in_.restrictRaoWithinOpt, w_.poolColumnWeights) != 0)
      FillMatrix(n_, cols, result, kNaN);
  }

  // Absolute differences between the communities' values of a one-column
  // matrix, mirrored into a full matrix (the Rd correlation reads every cell).
  void AbsoluteDifferences(double** column, double** D) {
    AbsValFunctionMV(n_, 1, column, D);
    UpperToLowerMatrix(n_, D);
  }

  void TraitPart();
  void PooledPart();
  void PhylogenyPart();
  void RaoAndBetaPart();
  void RaoStatistics();
  void RegressionPart();

  PermTest_FunctionalPhyl_Correl_Input& in_;
  FunctionalPhyl_Stats_Lib_Input& w_;
  const int n_;
  double* s_;
  char kind_;
  FunctionalResultTargets out_;
};

// Steps on T: the weighted product, its unit-length columns, DT, the T
// statistics and the pseudo-F of T.
void ObservedPass::TraitPart() {
  const int nch = in_.nch;
  if (MatrixProdSelectMV_Adjust_Weight(n_, in_.nOTUs, in_.nOTUs, nch, in_.W, in_.B, w_.T,
                                       in_.chSelect, in_.weight_OTUs) != 0)
    FillMatrix(n_, nch, w_.T, kNaN);
  // Under the pseudo-F test the permuted T is scaled over the selected
  // communities only; the observed T is scaled the same way.
  if (in_.opt_ro == 5)
    NormalizeColsSelectedRowsMV(n_, nch, w_.T, w_.T, in_.relSelect);
  else
    NormalizeColsMV(n_, nch, w_.T, w_.T);
  w_.reseCodeT = 3;

  if (DistancesNeeded())
    ResemblanceLib(n_, nch, w_.T, w_.DT, 1, w_.reseCodeT, nullptr, 0.0, 0.0, 0, false);

  if (CorrelationMeasure()) {
    s_[kStatTE] = CorrE(nch, w_.T, w_.DT);
    s_[kStatTY] = CorrY(nch, w_.T, w_.DT);
  }

  if (in_.opt_ro == 5) {
    // Group codes from the environmental values before standardization.
    double** source = in_.Egroups != nullptr ? in_.Egroups : in_.E;
    for (int v = 0; v < in_.nEnv; ++v)
      for (int i = 0; i < n_; ++i) w_.groupCodes[v][i] = static_cast<int>(source[i][v]);
    // Every variable's pseudo-F of all traits first, then DT is reused for
    // the single-trait distances.
    PseudoFAll(w_.DT, out_.anovaFT);
    if (out_.anovaFTtrait != nullptr) {
      for (int j = 0; j < nch; ++j) {
        if (in_.chSelect[j] != 1) continue;
        EucliDistMVSelectOne(n_, nch, w_.T, w_.DT, j + 1);
        for (int v = 0; v < in_.nEnv; ++v) out_.anovaFTtrait[v][j] = PseudoF(w_.DT, v);
      }
    }
  }
}

// Steps on X: the pooled composition, DX, the X statistics and their
// partial statistics given T.
void ObservedPass::PooledPart() {
  const int nch = in_.nch, nPFT = in_.nPFT;
  PooledComposition(nPFT, in_.U, w_.X);
  if (Phylogeny()) PooledComposition(in_.nTaxa, in_.Q, w_.P);

  ResemblanceLib(n_, nPFT, w_.X, w_.DX, 1, w_.reseCode, nullptr, 0.0, 0.0, 0, false);

  if (CorrelationMeasure()) {
    s_[kStatXE] = CorrE(nPFT, w_.X, w_.DX);
    s_[kStatXT] = Corr(nPFT, nch, w_.X, w_.T, w_.DX, w_.DT);
    s_[kStatXY] = CorrY(nPFT, w_.X, w_.DX);
  }
  if (FirstOrderPartials()) {
    s_[kStatXY_T] = PartialCorrelation(s_[kStatXY], s_[kStatXT], s_[kStatTY]);
    s_[kStatXE_T] = PartialCorrelation(s_[kStatXE], s_[kStatXT], s_[kStatTE]);
  } else if (in_.opt_ro == 2) {
    s_[kStatXE_T] = PartialProcrustesE(nPFT, w_.X, BlockT());
    s_[kStatXY_T] = PartialProcrustes(nPFT, in_.nOTUs, w_.X, in_.Y, BlockT());
  }
  if (in_.opt_ro == 5) PseudoFAll(w_.DX, out_.anovaFX);
}

void ObservedPass::PhylogenyPart() {
  const int nch = in_.nch, nPFT = in_.nPFT, nTaxa = in_.nTaxa;
  if (DistancesNeeded())
    ResemblanceLib(n_, nTaxa, w_.P, w_.DP, 1, w_.reseCode, nullptr, 0.0, 0.0, 0, false);

  if (CorrelationMeasure()) {
    NormalizeColsMV(in_.nOTUs, nch, in_.B, w_.Bn);
    double bf = MatrixCorrelationLib(in_.nOTUs, nch, in_.nDims, w_.Bn, in_.F, in_.Sb, in_.Sf,
                                     in_.squareDistMatrixOpt, kind_, w_.corrWork);
    // Only the resemblance-matrix kinds see Sf; with dissimilarities their
    // sign is turned so that a phylogenetic signal is positive.  RV and
    // Procrustes read the scores F, whose sign does not depend on the kind
    // of the phylogeny, and keep theirs on purpose: a negated value would
    // make the one-sided test count the wrong tail.
    if (in_.SfIsDissimilarity && (kind_ == 'm' || kind_ == 'r')) bf = -bf;
    s_[kStatBF] = bf;
    s_[kStatPE] = CorrE(nTaxa, w_.P, w_.DP);
    s_[kStatPT] = Corr(nTaxa, nch, w_.P, w_.T, w_.DP, w_.DT);
    s_[kStatPX] = Corr(nTaxa, nPFT, w_.P, w_.X, w_.DP, w_.DX);
  }
  if (FirstOrderPartials()) {
    s_[kStatPX_T] = PartialCorrelation(s_[kStatPX], s_[kStatXT], s_[kStatPT]);
    s_[kStatPE_X] = PartialCorrelation(s_[kStatPE], s_[kStatPX], s_[kStatXE]);
    s_[kStatPE_T] = PartialCorrelation(s_[kStatPE], s_[kStatPT], s_[kStatTE]);
    s_[kStatXE_P] = PartialCorrelation(s_[kStatXE], s_[kStatPX], s_[kStatPE]);
    s_[kStatXT_P] = PartialCorrelation(s_[kStatXT], s_[kStatPX], s_[kStatPT]);
    s_[kStatTE_P] = PartialCorrelation(s_[kStatTE], s_[kStatPT], s_[kStatPE]);
    s_[kStatXE_TP] = PartialCorrelation(s_[kStatXE_P], s_[kStatXT_P], s_[kStatTE_P]);
  } else if (in_.opt_ro == 2) {
    s_[kStatPX_T] = PartialProcrustes(nTaxa, nPFT, w_.P, w_.X, BlockT());
    s_[kStatPE_T] = PartialProcrustesE(nTaxa, w_.P, BlockT());
    s_[kStatPE_X] = PartialProcrustesE(nTaxa, w_.P, BlockX());
    s_[kStatTE_P] = PartialProcrustesE(nch, w_.T, BlockP());
    s_[kStatXE_P] = PartialProcrustesE(nPFT, w_.X, BlockP());
    s_[kStatXE_TP] = PartialProcrustesE(nPFT, w_.X, BlockT(), BlockP());
  }
  if (in_.opt_ro == 5) PseudoFAll(w_.DP, out_.anovaFP);
}

// R and Rf, the beta-diversity contribution V and their distances.
void ObservedPass::RaoAndBetaPart() {
  RaoIndex_Weight_Matrix(n_, in_.nOTUs, in_.W, in_.Sb, w_.raoWork, false,
                         in_.sqrtDissimOpt_RaoTraits, in_.weight_OTUs, in_.restrictRaoWithinOpt,
                         w_.raoUnitSum);
  for (int i = 0; i < n_; ++i) w_.R[i][0] = w_.Rrow[0][i] = w_.raoWork[i];
  if (Phylogeny()) {
    RaoIndex_Weight_Matrix(n_, in_.nOTUs, in_.W, in_.Sf, w_.raoWork, in_.SfIsDissimilarity,
                           in_.sqrtDissimOpt_RaoPhyl, in_.weight_OTUs,
                           in_.restrictRaoWithinOpt, w_.raoUnitSum);
    for (int i = 0; i < n_; ++i) w_.Rf[i][0] = w_.Rfrow[0][i] = w_.raoWork[i];
  }

  NNCRD(n_, in_.DE, w_.DX, w_.nncrd[0]);
  for (int i = 0; i < n_; ++i) {
    w_.nncrdColumn[i][0] = w_.nncrd[0][i];
    w_.richnessColumn[i][0] = in_.richness[i];
  }
  Regression_ResidualsSelect(n_, 1, 1, w_.nncrdColumn, w_.richnessColumn, w_.residual, nullptr);
  for (int i = 0; i < n_; ++i) w_.V[i][0] = w_.residual[i][0];

  if (DistancesNeeded()) {
    AbsoluteDifferences(w_.R, w_.DR);
    AbsoluteDifferences(w_.V, w_.DV);
    if (Phylogeny()) AbsoluteDifferences(w_.Rf, w_.DRf);
  }
}

void ObservedPass::RaoStatistics() {
  const int nch = in_.nch, nPFT = in_.nPFT;
  if (CorrelationMeasure()) {
    s_[kStatRE] = CorrE(1, w_.R, w_.DR);
    s_[kStatXR] = Corr(nPFT, 1, w_.X, w_.R, w_.DX, w_.DR);
    s_[kStatTR] = Corr(nch, 1, w_.T, w_.R, w_.DT, w_.DR);
    s_[kStatRY] = CorrY(1, w_.R, w_.DR);
    s_[kStatVE] = CorrE(1, w_.V, w_.DV);
    s_[kStatVY] = CorrY(1, w_.V, w_.DV);
    if (Phylogeny()) s_[kStatFE] = CorrE(1, w_.Rf, w_.DRf);
  }
  if (FirstOrderPartials()) {
    s_[kStatXE_R] = PartialCorrelation(s_[kStatXE], s_[kStatXR], s_[kStatRE]);
    s_[kStatTE_R] = PartialCorrelation(s_[kStatTE], s_[kStatTR], s_[kStatRE]);
    s_[kStatXT_R] = PartialCorrelation(s_[kStatXT], s_[kStatXR], s_[kStatTR]);
    s_[kStatXE_TR] = PartialCorrelation(s_[kStatXE_R], s_[kStatXT_R], s_[kStatTE_R]);
    s_[kStatXY_R] = PartialCorrelation(s_[kStatXY], s_[kStatXR], s_[kStatRY]);
    s_[kStatTY_R] = PartialCorrelation(s_[kStatTY], s_[kStatTR], s_[kStatRY]);
    s_[kStatXY_TR] = PartialCorrelation(s_[kStatXY_R], s_[kStatXT_R], s_[kStatTY_R]);
  } else if (in_.opt_ro == 2) {
    s_[kStatXE_TR] = PartialProcrustesE(nPFT, w_.X, BlockT(), BlockR());
    s_[kStatXY_TR] = PartialProcrustes(nPFT, in_.nOTUs, w_.X, in_.Y, BlockT(), BlockR());
  }
  if (in_.opt_ro == 5) {
    PseudoFAll(w_.DR, out_.anovaFR);
    if (Phylogeny()) PseudoFAll(w_.DRf, out_.anovaFRf);
  }
}

// Regression of the traits of T and the Rao entropies on E.
void ObservedPass::RegressionPart() {
  const int nch = in_.nch;
  if (out_.regrCoef == nullptr || out_.regrIntercept == nullptr || out_.regrR2 == nullptr) return;
  for (int i = 0; i < n_; ++i) {
    w_.T[i][nch] = w_.R[i][0];
    if (Phylogeny()) w_.T[i][nch + 1] = w_.Rf[i][0];
  }
  regression(n_, RegressionResponseCount(in_), in_.nEnv, w_.T, in_.E, out_.regrCoef,
             out_.regrIntercept, w_.fitted, out_.regrR2, w_.totalSS, false, nullptr, 0, false);
}

void ObservedPass::Run() {
  TraitPart();
  if (in_.rese_opt < 1) {
    std::fputs("Undefined resemblance option!\n", stderr);
    Fatal(kFatalOutOfMemory);
  }
  w_.reseCode = TranslateReseOpt_ZELCOR_VARNEX(in_.rese_opt);
  PooledPart();
  if (Phylogeny()) PhylogenyPart();
  ObservedBlock(1);
  RaoAndBetaPart();
  ObservedBlock(2);
  RaoStatistics();
  if (in_.opt_ro == 4) RegressionPart();
}

}  // namespace

bool FunctionalPhyl_Stats_Lib(PermTest_FunctionalPhyl_Correl_Input* in,
                              FunctionalPhyl_Stats_Lib_Input* work) {
  HandleEventInfoWhere("FunctionalPhyl_Stats_Lib");
  ObservedPass(*in, *work).Run();
  return true;
}
