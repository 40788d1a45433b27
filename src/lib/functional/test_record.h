// The records of the functional permutation test and the one table of its
// statistics.
//
// PermTest_FunctionalPhyl_Correl_Input is what a driver (the functional
// analysis or the simulation study) hands to the permutation test: sizes,
// selections, the community and OTU matrices, copies of the analysis options
// and the result arrays, all owned by the caller.  FunctionalPhyl_Stats_Lib_Input
// is the test's own work record: it owns every matrix the observed-statistics
// pass recomputes, and the 32 working statistics.
//
// Statistic names: AB is the matrix correlation between community matrices A
// and B; AB.C and AB.CD are partial correlations given C (and D).  The 23
// reported statistics are kept in two orders: observed values and P-values in
// order A, effect sizes, expected values, limits and asymmetry P-values in
// order B.  kReportedStatistics maps each of them to its working slot and to
// both positions; loops over the statistics go through it.
#pragma once

#include <array>
#include <cstdio>

#include "lib/core/dim.h"
#include "lib/inference/partial.h"
#include "lib/resemblance/matrix_correlation.h"

// ---------------------------------------------------------------------------
// The 32 working statistics, in the order of the work record.
enum WorkStatistic : int {
  kStatTE,
  kStatXE,
  kStatXT,
  kStatXE_T,
  kStatRE,
  kStatXR,
  kStatTR,
  kStatXE_R,
  kStatTE_R,
  kStatXT_R,
  kStatXE_TR,
  kStatVE,
  kStatTY,
  kStatXY,
  kStatXY_T,
  kStatXY_R,
  kStatTY_R,
  kStatXY_TR,
  kStatRY,
  kStatVY,
  kStatBF,
  kStatFE,
  kStatPE,
  kStatPT,
  kStatPX,
  kStatPX_T,
  kStatTE_P,
  kStatXE_P,
  kStatXE_TP,
  kStatPE_T,
  kStatPE_X,
  kStatXT_P,
  kNumWorkStatistics
};

inline constexpr int kNumReportedStatistics = 23;

// One reported statistic.  orderA and orderB are 0-based positions.
// partial: the statistic is a partial correlation (it has covariates); it is
// compared by absolute value under the two-tailed option and its
// asymmetry-based P-value is two-sided, the others' upper-tailed.
// usesEnvironment: E is one of its two matrices.
struct ReportedStatistic {
  const char* name;  // "TE", "XE.T", ...; reports print r(name), the random-data file ro(name)
  WorkStatistic slot;
  int orderA;
  int orderB;
  bool partial;
  bool needsPhylogeny;
  bool usesEnvironment;
};

// The 23 statistics, listed in order B.
inline constexpr std::array<ReportedStatistic, kNumReportedStatistics> kReportedStatistics = {{
    {"TE", kStatTE, 1, 0, false, false, true},
    {"XE", kStatXE, 0, 1, false, false, true},
    {"XE.T", kStatXE_T, 2, 2, true, false, true},
    {"RE", kStatRE, 3, 3, false, false, true},
    {"VE", kStatVE, 5, 4, false, false, true},
    {"XE.TR", kStatXE_TR, 4, 5, true, false, true},
    {"BF", kStatBF, 12, 6, false, true, false},
    {"FE", kStatFE, 13, 7, false, true, true},
    {"PE", kStatPE, 14, 8, false, true, true},
    {"PT", kStatPT, 15, 9, false, true, false},
    {"PX", kStatPX, 16, 10, false, true, false},
    {"PX.T", kStatPX_T, 17, 11, true, true, false},
    {"TE.P", kStatTE_P, 18, 12, true, true, true},
    {"XE.P", kStatXE_P, 19, 13, true, true, true},
    {"XE.TP", kStatXE_TP, 20, 14, true, true, true},
    {"PE.T", kStatPE_T, 21, 15, true, true, true},
    {"PE.X", kStatPE_X, 22, 16, true, true, true},
    {"TY", kStatTY, 6, 17, false, false, false},
    {"XY", kStatXY, 7, 18, false, false, false},
    {"XY.T", kStatXY_T, 8, 19, true, false, false},
    {"XY.TR", kStatXY_TR, 9, 20, true, false, false},
    {"RY", kStatRY, 10, 21, false, false, false},
    {"VY", kStatVY, 11, 22, false, false, false},
}};

namespace test_record_detail {
constexpr bool IsPermutation(bool useOrderA) {
  std::array<int, kNumReportedStatistics> seen{};
  for (const ReportedStatistic& s : kReportedStatistics) {
    int pos = useOrderA ? s.orderA : s.orderB;
    if (pos < 0 || pos >= kNumReportedStatistics) return false;
    ++seen[pos];
  }
  for (int c : seen)
    if (c != 1) return false;
  return true;
}
constexpr bool ListedInOrderB() {
  for (int k = 0; k < kNumReportedStatistics; ++k)
    if (kReportedStatistics[k].orderB != k) return false;
  return true;
}
}  // namespace test_record_detail
static_assert(test_record_detail::IsPermutation(true), "order A must hold each statistic once");
static_assert(test_record_detail::IsPermutation(false), "order B must hold each statistic once");
static_assert(test_record_detail::ListedInOrderB(), "the table is listed in order B");

// The statistic at a 0-based order-A position (nullptr when out of range).
const ReportedStatistic* StatisticAtOrderA(int position);
// The statistic at a 0-based order-B position (nullptr when out of range).
const ReportedStatistic* StatisticAtOrderB(int position);
// The reported statistic of a working slot (nullptr for the nine
// intermediate slots).
const ReportedStatistic* ReportedStatisticOfSlot(WorkStatistic slot);
// Tail code of the asymmetry-based P-value: 0 (two-sided) for the partial
// statistics, 1 (upper tail) for the others.
int AsymmetryTailCode(const ReportedStatistic& s);
// Whether the statistic is computed for a data set: with the phylogeny all
// 23, without it the twelve that do not need it.
bool StatisticIsComputed(const ReportedStatistic& s, bool includePhylogeny);

// orderA[s.orderA] = stats[s.slot] for the 23 statistics (stats: 32 slots).
void StatisticsToOrderA(const double* stats, double* orderA);
// orderB[s.orderB] = stats[s.slot].
void StatisticsToOrderB(const double* stats, double* orderB);

// ---------------------------------------------------------------------------
// The test record.  In fields are filled by the caller; out arrays are
// allocated by the caller (T, X, R and V always; P and Rf with the phylogeny;
// the regression arrays under opt_ro 4; the pseudo-F arrays under opt_ro 5)
// and written by the test.  Matrices are row-pointer matrices with
// communities (or OTUs) as rows; -999 marks a missing value.
struct PermTest_FunctionalPhyl_Correl_Input {
  int niter = 1;            // iterations, the observed data counting as one
  int nch = 0;              // traits: columns of B and T
  int* chSelect = nullptr;  // [nch] 1 = the trait takes part
  int nOTUs = 0;            // rows of B, U, Q, F, Sb, Sf; columns of W0, W, Y
  int nPFT = 0;             // OTU types: columns of U and X
  int nTaxa = 0;            // taxa: columns of Q and P
  int nEnv = 0;             // environmental variables: columns of E
  int nCommunities = 0;     // rows of W0, W, Y, E, T, X, P
  int* relSelect = nullptr; // [nCommunities] 1 = community used
  int nDims = 0;            // phylogenetic ordination axes: columns of F
  double** B = nullptr;     // traits, nOTUs x nch
  double** Sb = nullptr;    // trait similarity between OTUs, nOTUs x nOTUs
  double** F = nullptr;     // phylogenetic ordination scores, nOTUs x nDims
  double** Sf = nullptr;    // phylogenetic resemblance, nOTUs x nOTUs
  double** E = nullptr;     // environment, nCommunities x nEnv
  double** U = nullptr;     // belonging of OTUs to types, nOTUs x nPFT
  double** Q = nullptr;     // belonging of OTUs to taxa, nOTUs x nTaxa
  double** DE = nullptr;    // resemblance between communities from E (full)
  double** DY = nullptr;    // resemblance between communities from Y (full)
  double** W0 = nullptr;    // composition for X, P and the occurrence list
  double** W = nullptr;     // composition for T and the Rao entropies
  double** Y = nullptr;     // Beals-smoothed composition, nCommunities x nOTUs

  double* ro = nullptr;      // [23] observed statistics, order A
  double* pValue = nullptr;  // [23] P-values, order A
  double* regrR2 = nullptr;  // opt_ro 4, [nY]
  double* regrIntercept = nullptr;
  double* regrR2P = nullptr;
  double** regrCoef = nullptr;   // [nEnv][nY]
  double** regrCoefP = nullptr;  // [nEnv][nY]
  double* anovaFX = nullptr;     // opt_ro 5, [nEnv]
  double* anovaFT = nullptr;
  double** anovaFTtrait = nullptr;  // [nEnv][nch]
  double* anovaFP = nullptr;
  double* anovaFR = nullptr;
  double* anovaFRf = nullptr;
  double* anovaFXP = nullptr;
  double* anovaFTP = nullptr;
  double** anovaFTtraitP = nullptr;
  double* anovaFPP = nullptr;
  double* anovaFRP = nullptr;
  double* anovaFRfP = nullptr;
  double* SES = nullptr;  // [23] order B
  double* regrR2SES = nullptr;
  double** regrCoefSES = nullptr;
  double* anovaFTSES = nullptr;
  double** anovaFTtraitSES = nullptr;
  double* anovaFXSES = nullptr;
  double* anovaFPSES = nullptr;
  double* anovaFRSES = nullptr;
  double* anovaFRfSES = nullptr;
  double* expected = nullptr;  // [23] order B
  double* regrR2Exp = nullptr;
  double** regrCoefExp = nullptr;
  double* anovaFTExp = nullptr;
  double** anovaFTtraitExp = nullptr;
  double* anovaFXExp = nullptr;
  double* anovaFPExp = nullptr;
  double* anovaFRExp = nullptr;
  double* anovaFRfExp = nullptr;
  double* LL = nullptr;          // [23] order B
  double* UL = nullptr;          // [23] order B
  double* pValueAsym = nullptr;  // [23] order B

  int rese_opt = 0;  // resemblance function between communities (1 or more)
  int opt_ro = 1;    // 1 matrix correlation, 2 Procrustes, 3 RV, 4 regression, 5 pseudo-F
  char opt_MatrixCorr = 'm';  // 'm' Mantel, 'r' Rd; 'p' / 'v' set by the test for opt_ro 2 / 3
  bool squareDistMatrixOpt = false;
  double overfitFactorPCARegr = 0;
  bool printIntermediate = false;  // write rndDataFile
  bool optWeightedNullModel = false;
  bool includePhylogeny = false;
  bool SfIsDissimilarity = false;
  bool sqrtDissimOpt_RaoTraits = false;
  bool sqrtDissimOpt_RaoPhyl = false;
  int optRestrictPermutNullModel = 0;
  int* nestingMembershipOTUs = nullptr;  // [nOTUs]
  int optTaxaSiteShuffle = 't';          // 't' taxa shuffle, 's' site shuffle
  bool twoTailedTest = false;
  bool oneMatrixPermPartialCorr = false;
  bool nonParametricSES_opt = false;
  double** T = nullptr;   // out: observed T, nCommunities x nch
  double** X = nullptr;   // out: observed X, nCommunities x nPFT
  double** P = nullptr;   // out: observed P, nCommunities x nTaxa
  double* R = nullptr;    // out: [nCommunities] Rao entropy from Sb
  double* Rf = nullptr;   // out: [nCommunities] Rao entropy from Sf
  double** V = nullptr;   // out: [2][nCommunities] NNCRD, its residual on richness
  int teamThreads = 0;    // out: the threads the iterations ran on (1: the calling thread alone)
  int* richness = nullptr;     // [nCommunities] OTUs present in each community
  int* weight_OTUs = nullptr;  // [nOTUs] 1 = OTU used
  bool restrictRaoWithinOpt = false;
  bool doBootstrapOpt = false;
  FILE* rndDataFile = nullptr;  // open for writing; used only with printIntermediate

  // Source of the integer group codes of the pseudo-F test (opt_ro 5): the
  // selected environmental variables before any standardization, so that
  // codes such as 0/1 survive.  nCommunities x nEnv; when null, E is used.
  double** Egroups = nullptr;
};

// Number of response columns of the regression (opt_ro 4): the nch traits of
// T, then R, then Rf with the phylogeny.
int RegressionResponseCount(const PermTest_FunctionalPhyl_Correl_Input& in);

// ---------------------------------------------------------------------------
// Where a pass of the observed statistics writes its regression (opt_ro 4)
// and pseudo-F (opt_ro 5) results: the record's own arrays on the observed
// pass, scratch arrays of the same shapes on a bootstrap pass.
struct FunctionalResultTargets {
  double* regrR2 = nullptr;
  double* regrIntercept = nullptr;
  double** regrCoef = nullptr;
  double* anovaFX = nullptr;
  double* anovaFT = nullptr;
  double** anovaFTtrait = nullptr;
  double* anovaFP = nullptr;
  double* anovaFR = nullptr;
  double* anovaFRf = nullptr;
};

// The record's own result arrays.
FunctionalResultTargets RecordResultTargets(const PermTest_FunctionalPhyl_Correl_Input& in);

// Scratch arrays shaped as the record's result arrays (regression arrays under
// opt_ro 4, pseudo-F arrays under opt_ro 5, the P and Rf ones with the
// phylogeny), owned, for the bootstrap passes.
class ScratchResultArrays {
 public:
  explicit ScratchResultArrays(const PermTest_FunctionalPhyl_Correl_Input& in);
  const FunctionalResultTargets& targets() const { return targets_; }

 private:
  Dim1<double> regrR2_, regrIntercept_, anovaFX_, anovaFT_, anovaFP_, anovaFR_, anovaFRf_;
  Dim2<double> regrCoef_, anovaFTtrait_;
  FunctionalResultTargets targets_;
};

struct FunctionalPhyl_Stats_Lib_Input;

// Writer of the observed blocks of the random-data file.  block is 1 (after
// the phylogenetic statistics) or 2 (after the beta-diversity contributions).
// Called by FunctionalPhyl_Stats_Lib only when printIntermediate is set and
// rndDataFile is open; it must change no value of the records.
using ObservedBlockWriter = void (*)(int block, const PermTest_FunctionalPhyl_Correl_Input& in,
                                     const FunctionalPhyl_Stats_Lib_Input& work);

// ---------------------------------------------------------------------------
// The work record.  Constructed from a filled test record: it allocates every
// matrix the options need (sizes in the comments) once; the observed pass
// refills them on every call and allocates nothing.
struct FunctionalPhyl_Stats_Lib_Input {
  explicit FunctionalPhyl_Stats_Lib_Input(const PermTest_FunctionalPhyl_Correl_Input& in);
  FunctionalPhyl_Stats_Lib_Input(const FunctionalPhyl_Stats_Lib_Input&) = delete;
  FunctionalPhyl_Stats_Lib_Input& operator=(const FunctionalPhyl_Stats_Lib_Input&) = delete;

  int reseCode = 0;       // resemblance code for DX and DP
  int reseCodeT = 3;      // resemblance code for DT: Euclidean distance
  int nRaoColumns = 1;    // columns appended to T for the regression: 1, or 2 with phylogeny
  Dim2<double> Bn;        // B with unit-length columns, nOTUs x nch
  Dim2<double> T;         // nCommunities x (nch + 2)
  Dim2<double> X;         // nCommunities x nPFT
  Dim2<double> P;         // nCommunities x nTaxa (phylogeny only)
  // Column weights of the pooled products X = W0 U and P = W0 Q: every type
  // and taxon takes part (the OTU weights apply to the rows of U and Q).
  Dim1<int> poolColumnWeights;  // [max(nPFT, nTaxa)], all 1
  Dim1<double> raoWork;   // [nCommunities] Rao entropies as computed
  Dim2<double> R;         // nCommunities x 1
  Dim2<double> Rrow;      // 1 x nCommunities
  Dim2<double> V;         // nCommunities x 1: the residual V
  Dim2<double> nncrd;     // 1 x nCommunities: the distances before the regression
  Dim2<double> Rf;        // nCommunities x 1 (phylogeny only)
  Dim2<double> Rfrow;     // 1 x nCommunities (phylogeny only)
  bool raoUnitSum = false;
  // nCommunities x nCommunities, full symmetric; DX always, DT, DR, DV for
  // opt_ro 1 and 5, DRf and DP with the phylogeny.
  Dim2<double> DX, DT, DR, DV, DRf, DP;
  Dim2<double> richnessColumn;  // nCommunities x 1
  Dim2<double> residual;        // nCommunities x 1
  double stat[kNumWorkStatistics] = {};  // the 32 working statistics
  Dim2<int> groupCodes;         // opt_ro 5: [nEnv][nCommunities]
  Dim2<double> fitted;          // opt_ro 4: nCommunities x (nch + 2)
  Dim1<double> totalSS;         // opt_ro 4: [nch + 2]
  double Qt = 0;                // total of the last group sum of squares

  // Work column for the regression of the distances on richness.
  Dim2<double> nncrdColumn;     // nCommunities x 1

  // Work matrices of the matrix correlations, reused by every call.
  MatrixCorrelationWorkspace corrWork;
  PartialMatrixCorrelationWorkspace partialWork;

  // Result arrays of the pass; null means the record's own.
  const FunctionalResultTargets* resultTargets = nullptr;
  // Writer of the observed blocks of the random-data file; null writes nothing.
  ObservedBlockWriter writeObservedBlock = nullptr;
};
