/*
 * Sizes and fills the matrices from which trait subsets are scored. AllocateRanking comes first,
 * since the other steps write into its arrays; then the steps that run once per search turn the
 * loaded data set into compositions, environment, traits and phylogeny. For a subset,
 * RankingSelect sets flags, and the methods taking a RankingWork follow W to T and W0 through SO
 * and U to X. Those methods take RankingData as const and write their results into the work
 * record, so each scoring thread needs a record of its own.
 */
#include "app/ranking/ranking_matrices.h"

#include "app/functional/scaling_up_state.h"
#include "app/setup/species_checks.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/printers.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/groups/belonging.h"
#include "lib/resemblance/beals.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/gower.h"
#include "lib/resemblance/rao.h"
#include "lib/stats/covariance.h"
#include "lib/stats/entropy.h"

namespace {

// Stands where other calls pass saved.rese_opt, so DT stays Euclidean whatever resemblance the
// user chose.
constexpr int kEuclidean = 6;

// Stops at the first missing value; a matrix without rows or columns counts as complete.
bool HasMissing(int rows, int cols, double** M) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (IsMissing(M[i][j])) return true;
  return false;
}

}  // namespace

// A negative number of types is taken as 0, and t is 0 without withP, so the arrays sized by them
// are then empty. The typeMeans and groupSizes arrays are only allocated here, not filled.
void AllocateRanking(RankingData& d, bool withY, bool withP) {
  d.n = dataset.ncsm;
  d.N = dataset.tcst;
  d.p = dataset.nch;
  d.g = analysis.nMinCSTGroupsChRank > 0 ? analysis.nMinCSTGroupsChRank : 0;
  d.t = withP ? analysis.nTaxa : 0;
  const int n = d.n, N = d.N, p = d.p, g = d.g;

  ScalingUpData& s = d.site;
  // Has to precede the next line: q is read from nEnvSel and sizes Ep, Egroups and EpType.
  CountScalingUpSelections(s);
  d.q = s.nEnvSel;
  s.Ep = Dim2<double>(n, d.q);
  s.Egroups = Dim2<double>(n, d.q);
  s.EpType = Dim1<int>(d.q);
  s.DE = Dim2<double>(n, n);
  s.W0 = Dim2<double>(n, N);
  s.W = Dim2<double>(n, N);
  s.W2 = Dim2<double>(n, N);
  s.richness = Dim1<int>(n);

  if (withY) {
    d.Y = Dim2<double>(n, N);
    d.DY = Dim2<double>(n, n);
  }
  if (withP) {
    d.Q = Dim2<double>(N, d.t);
    d.P = Dim2<double>(n, d.t);
    d.DP = Dim2<double>(n, n);
  }

  d.Bp = Dim2<double>(N, p);
  d.chtypeCopy = Dim1<int>(p);
  d.chrangeCopy = Dim1<double>(p);
  d.weightCopy = Dim1<double>(p);
  // Grows with the square of N: 200 OTUs and 10 traits need 400,000 doubles.
  d.partial = Dim3<double>(N, N, p);

  d.subset = Dim1<int>(p);
  d.select = Dim1<int>(p);
  d.Ucrisp = Dim2<double>(N, g);
  d.groupSizes = Dim1<int>(g);
  d.typeMeans = Dim2<double>(g, p);
  // X = W0 * U weights its type columns by these, all 1 (the OTU weights
  // apply to the rows of U).
  s.poolColumnWeights = Dim1<int>(g);
  for (int j = 0; j < g; ++j) s.poolColumnWeights[j] = 1;
  if (g >= 1) CrispBelonging(N, g, dataset.partition_OTUs, d.Ucrisp);
}

// Reads its sizes from d, so AllocateRanking must have run.
void AllocateRankingWork(const RankingData& d, RankingWork& w, bool withResiduals) {
  const int n = d.n, N = d.N, p = d.p, g = d.g;
  w.subset = Dim1<int>(p);
  w.select = Dim1<int>(p);
  w.Traw = Dim2<double>(n, p);
  w.T = Dim2<double>(n, p);
  w.DT = Dim2<double>(n, n);
  w.SO = Dim2<double>(N, N);
  w.U = Dim2<double>(N, g);
  w.X = Dim2<double>(n, g);
  w.DX = Dim2<double>(n, n);
  w.R = Dim2<double>(n, 1);
  w.DR = Dim2<double>(n, n);
  w.S = Dim2<double>(n, 1);
  w.DS = Dim2<double>(n, n);
  if (withResiduals) {
    w.residualsP = Dim2<double>(n, n);
    w.residualsX = Dim2<double>(n, n);
  }
}

// Without environmental variables Ep and DE stay as allocated, so no correlation with E has
// meaning then.
void RankingEnvironment(RankingData& d) {
  if (dataset.nenv <= 0) return;
  SelectEnvironment(d.site);
  EnvironmentResemblance(d.site);
}

void RankingCompositions(RankingData& d) {
  BuildCompositions(d.site);
  ScaleCompositions(d.site);
}

// Needs W0 from RankingCompositions, which is passed for both composition arguments.
void RankingSmoothing(RankingData& d) {
  BealsSmoothing(d.n, d.N, d.site.W0, d.site.W0, d.Y, prefs.BealsIncludeOpt, 0);
  NominalReseNonHier(d.n, d.N, d.Y, d.DY, saved.rese_opt);
  // Mirrors the computed upper triangle, so that DY can be read in either index order.
  UpperToLowerMatrix(d.n, d.DY);
}

void RankingTraits(RankingData& d) {
  // Must come before the copies below, which take over the ranges it leaves in chrange.
  RangeStates(dataset.nch, dataset.tcst, dataset.csm_Float, dataset.chtype, dataset.chrange);
  for (int t = 0; t < d.p; ++t) {
    d.chtypeCopy[t] = dataset.chtype[t];
    d.chrangeCopy[t] = dataset.chrange[t];
    d.weightCopy[t] = dataset.weight[t];
  }
  // A trait without positive weight becomes 0 for every OTU, even where its value is -999;
  // weighted traits keep their -999. The loaded matrix itself is not changed.
  for (int i = 0; i < d.N; ++i)
    for (int t = 0; t < d.p; ++t) d.Bp[i][t] = dataset.weight[t] > 0 ? dataset.csm_Float[i][t] : 0.0;
}

// Uses the copies made by RankingTraits, which must run first. Computing the similarities per
// trait once lets each subset merely average its own: 10 traits have 1023 non-empty subsets
// sharing them.
void RankingPartialSimilarities(RankingData& d) {
  gower_similarityPartial(d.p, dataset.csm_Float, d.N, d.partial, d.chtypeCopy, d.chrangeCopy,
                          d.weightCopy, prefs.countDoubleAbsence);
}

void RankingPhylogeny(RankingData& d) {
  // Only descriptors need this step; for the other types phylogenyRese is used as it stands.
  if (dataset.phylogenyMatrixType == 2)
    GowerMVOpt(dataset.tcst, dataset.nClados, dataset.phylogenyVarType, dataset.phylogenyData, dataset.phylogenyRese, nullptr, nullptr,
               0);
  d.phylogenyIsDissimilarity = dataset.phylogenyMatrixType == 3;
  if (analysis.fuzzyPhyl == 1)
    FuzzyBelonging(d.N, d.t, dataset.phylogenyRese, analysis.partition_OTUs_Phyl, d.Q, d.phylogenyIsDissimilarity);
  else
    CrispBelonging(d.N, d.t, analysis.partition_OTUs_Phyl, d.Q);
  // P is n x t, each community's composition in W0 pooled over the taxa, so RankingCompositions
  // must have run.
  MatrixProdSelectMV_Adjust_Weight(d.n, d.N, d.N, d.t, d.site.W0, d.Q, d.P, nullptr, dataset.weight_OTUs);
  NominalReseNonHier(d.n, d.t, d.P, d.DP, saved.rese_opt);
  UpperToLowerMatrix(d.n, d.DP);
}

// With k = 2, a subset starting 3, 1 and trait 1 of weight 0, only select[2] is set and 1 is
// returned; a result below k thus reveals an unweighted trait. It writes into d, so threads must
// not call it on the same record at once.
int RankingSelect(RankingData& d, int k) {
  // Without this the flags of the previous subset would remain set.
  for (int t = 0; t < d.p; ++t) d.select[t] = 0;
  int set = 0;
  for (int i = 0; i < k; ++i) {
    const int trait = d.subset[i] - 1;
    if (dataset.weight[trait] > 0) {
      d.select[trait] = 1;
      ++set;
    }
  }
  return set;
}

// The flags in w.select must already belong to this subset. Traw keeps the values before
// normalisation for the structures file.
void RankingCommunityTraits(const RankingData& d, RankingWork& w, bool withDT) {
  MatrixProdSelectMV_Adjust_Weight(d.n, d.N, d.N, d.p, d.site.W, d.Bp, w.Traw, w.select,
                                   dataset.weight_OTUs);
  CopyMatrix(d.n, d.p, w.Traw, w.T);
  // A community without any present value of a trait holds -999 in T: the
  // plain normalisation would count it as a value, so only the
  // missing-value form runs then.
  if (!HasMissing(d.n, d.p, w.T)) NormalizeCols(d.n, d.p, w.T, w.T);
  // Runs in both cases; on complete data its input is already the normalised T.
  NormalizeColsMV(d.n, d.p, w.T, w.T);
  // Without withDT, DT still holds what an earlier subset left there.
  if (withDT) NominalReseNonHier(d.n, d.p, w.T, w.DT, kEuclidean);
}

void RankingOTUSimilarity(const RankingData& d, RankingWork& w) {
  gower_similarityAverage(d.p, d.N, d.partial, w.SO, w.select.get());
  UpperToLowerMatrix(d.N, w.SO);
}

void RankingTypes(const RankingData& d, RankingWork& w, bool tenArgument) {
  // The fuzzy form reads SO, so RankingOTUSimilarity must have run for the same subset. The crisp
  // form depends on the partition alone and gives the same U each time.
  if (saved.fuzzy == 3)
    FuzzyBelonging(d.N, d.g, w.SO, dataset.partition_OTUs, w.U, analysis.reseCSTopt != 1);
  else
    CrispBelonging(d.N, d.g, dataset.partition_OTUs, w.U);
  if (tenArgument)
    MatrixProdSelectMV_Adjust_Weight(d.n, d.N, d.N, d.g, d.site.W0, w.U, w.X, nullptr,
                                     dataset.weight_OTUs, analysis.restrictRaoWithinOpt, d.site.poolColumnWeights);
  else
    MatrixProdSelectMV_Adjust_Weight(d.n, d.N, d.N, d.g, d.site.W0, w.U, w.X, nullptr,
                                     dataset.weight_OTUs);
}

// Reads SO of the same subset and puts one value per community into the single column of R.
void RankingRao(const RankingData& d, RankingWork& w) {
  for (int c = 0; c < d.n; ++c)
    w.R[c][0] = RaoIndex_Weight(d.N, d.site.W0[c], w.SO, false, prefs.sqrtDissimOpt_RaoTraits,
                                dataset.weight_OTUs, analysis.restrictRaoWithinOpt);
}

// Needs X of the same subset, hence RankingTypes first.
void RankingDarkDiversity(const RankingData& d, RankingWork& w) {
  for (int c = 0; c < d.n; ++c) w.S[c][0] = SumAbsDeviations(d.g, d.site.W0[c], w.X[c], false);
  EucliDistMV(d.n, 1, w.S, w.DS);
}

// Regroups the arguments into the library's order. Concurrent calls need separate workspaces, and
// opt_MatrixCorr must be settled beforehand.
double RankingCorr(MatrixCorrelationWorkspace& work, int n, double** A, int pa, double** DA,
                   double** B, int pb, double** DB) {
  return MatrixCorrelationLib(n, pa, pb, A, B, DA, DB, analysis.squareDistMatrixOpt, analysis.opt_MatrixCorr,
                              work);
}

// M is altered while it is printed, so no other thread may read it meanwhile; the second transpose
// restores it.
void StructResemblance(FILE* f, int n, double** M) {
  TransposeSqMatrix(n, M, M);
  PrintLowerHalfMatrixTab(f, n, M, PrintPrecision());
  TransposeSqMatrix(n, M, M);
}

void StructMatrix(FILE* f, int rows, int cols, double** M) {
  PrintMatrix(f, rows, cols, M, PrintPrecision(), 0);
  std::fputs("\n", f);
}

void PrintTraitLabels(FILE* f, int k, const int* traits) {
  for (int i = 0; i < k; ++i) std::fprintf(f, "%s\t", dataset.chLabel[traits[i] - 1]);
}
