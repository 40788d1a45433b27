/*
 * Turns the loaded OTU, trait, environment and phylogeny tables into community-level matrices,
 * then packs them into a record for the permutation test. The steps share one ScalingUpData, and
 * AllocateScalingUp must run first because it sizes the arrays. BuildCompositions fills the
 * compositions, ScaleCompositions rescales two of them, and GiniSimpson, BuildPhylogeny and
 * BuildTypes read the scaled results. PrepareTraits supplies the partial similarities BuildTypes
 * averages, and BuildTypes also subtracts entropies left by GiniSimpson and BuildPhylogeny, so it
 * comes after them. ScalingUpRecord is built last from the finished matrices.
 */
#include "app/functional/scaling_up.h"

#include <algorithm>

#include "app/functional/scaling_up_state.h"
#include "app/functional/test_setup.h"
#include "app/setup/species_checks.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/missing.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/groups/belonging.h"
#include "lib/ordination/ordination.h"
#include "lib/resemblance/beals.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/gower.h"
#include "lib/resemblance/rao.h"
#include "lib/stats/conversions.h"
#include "lib/stats/labels.h"
#include "lib/stats/standardize.h"

namespace {

// Every row of M (rows x cols) scaled by the OTU weight of its row.
void WeightRows(int rows, int cols, double** M, const int* w) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] *= w[i];
}

// Every column j of M scaled by the OTU weight w[j].
void WeightColumns(int rows, int cols, double** M, const int* w) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] *= w[j];
}

}  // namespace

void CountScalingUpSelections(ScalingUpData& d) {
  d.someExcluded = false;
  for (int j = 0; j < dataset.tcst; ++j)
    if (dataset.weight_OTUs[j] <= 0) d.someExcluded = true;
  // AskOTUs clears keepAdditivity when the user wants the original scale kept, hence the negation.
  // With no excluded OTU the flag stays false whatever the answer was.
  d.scaleKept = d.someExcluded && !analysis.keepAdditivity;

  // Only the exact value 1 counts as selected. SelectEnvironment applies the same test, so the
  // columns it fills match the width allocated from this count.
  d.nEnvSel = 0;
  for (int v = 0; v < dataset.nenv; ++v)
    if (dataset.eVarSelect[v] == 1) ++d.nEnvSel;
}

void AllocateScalingUp(ScalingUpData& d) {
  // The counts must be known before the next lines, because nEnvSel sets the width of the
  // environment arrays.
  CountScalingUpSelections(d);
  d.Ep = Dim2<double>(dataset.ncsm, d.nEnvSel);
  d.Egroups = Dim2<double>(dataset.ncsm, d.nEnvSel);
  d.EpType = Dim1<int>(d.nEnvSel);
  d.DE = Dim2<double>(dataset.ncsm, dataset.ncsm);

  d.W0 = Dim2<double>(dataset.ncsm, dataset.tcst);
  d.W = Dim2<double>(dataset.ncsm, dataset.tcst);
  d.W2 = Dim2<double>(dataset.ncsm, dataset.tcst);
  d.Y = Dim2<double>(dataset.ncsm, dataset.tcst);
  d.DY = Dim2<double>(dataset.ncsm, dataset.ncsm);
  d.richness = Dim1<int>(dataset.ncsm);
  d.D = Dim1<double>(dataset.ncsm);

  // Entry 0 of nGrPoly holds the number of OTU types, stored there by AskOTUTypes. An empty array
  // gives 0 types, and the maximum below turns a negative count into 0 before it is used as a
  // size.
  d.nTypes = dataset.nGrPoly.size() > 0 ? dataset.nGrPoly[0] : 0;
  const int k = std::max(d.nTypes, 0);
  d.Bp = Dim2<double>(dataset.tcst, dataset.nch);
  d.chtypeCopy = Dim1<int>(dataset.nch);
  d.chrangeCopy = Dim1<double>(dataset.nch);
  d.weightCopy = Dim1<double>(dataset.nch);
  d.partial = Dim3<double>(dataset.tcst, dataset.tcst, dataset.nch);
  d.chSelect = Dim1<int>(dataset.nch);
  d.Sb = Dim2<double>(dataset.tcst, dataset.tcst);
  d.partition = Dim1<int>(dataset.tcst);
  d.U = Dim2<double>(dataset.tcst, k);
  d.Uc = Dim2<double>(dataset.tcst, k);
  d.Xp = Dim2<double>(dataset.ncsm, k);
  d.R = Dim1<double>(dataset.ncsm);
  d.FR = Dim1<double>(dataset.ncsm);
  d.typeLabels = Dim1<int>(std::max(dataset.tcst, 1));
  d.typeSizes = Dim1<int>(k);
  d.typeMeans = Dim2<double>(k, dataset.nch);

  // One vector of ones serves both pooled products, so it takes the larger width: 4 types and 7
  // taxa give 7 entries, and 4 types without a phylogeny give 4.
  const int pooledColumns = std::max(k, analysis.includePhylogeny ? analysis.nTaxa : 0);
  d.poolColumnWeights = Dim1<int>(pooledColumns);
  for (int j = 0; j < pooledColumns; ++j) d.poolColumnWeights[j] = 1;

  // These arrays stay empty without a phylogeny, so code that reads them has to test
  // includePhylogeny first.
  if (analysis.includePhylogeny) {
    d.F = Dim2<double>(dataset.tcst, dataset.tcst);
    d.Q = Dim2<double>(dataset.tcst, analysis.nTaxa);
    d.P = Dim2<double>(dataset.ncsm, analysis.nTaxa);
    d.DP = Dim2<double>(dataset.ncsm, dataset.ncsm);
    d.Rf = Dim1<double>(dataset.ncsm);
    d.PR = Dim1<double>(dataset.ncsm);
  }
}

void SelectEnvironment(ScalingUpData& d) {
  int k = 0;
  // The bound on k prevents writing past the allocated columns if the selection has grown since it
  // was counted. Selected columns are packed to the left: eVarSelect 1, 0, 1 puts variable 0 in
  // column 0 and variable 2 in column 1.
  for (int v = 0; v < dataset.nenv && k < d.nEnvSel; ++v) {
    if (dataset.eVarSelect[v] != 1) continue;
    for (int i = 0; i < dataset.ncsm; ++i) {
      d.Ep[i][k] = dataset.env[i][v];
      // Egroups keeps the raw values because EnvironmentResemblance may overwrite Ep in place.
      d.Egroups[i][k] = dataset.env[i][v];
    }
    d.EpType[k] = dataset.envVarType[v];
    ++k;
  }
}

bool EnvironmentResemblanceIsGower() {
  // Kind 5 is decided by the data: with temEnvQual 0 it is treated like kinds 2 and 4, otherwise
  // it falls to Gower. Kind 1 is excluded separately because it uses plain Euclidean distance.
  const bool standardized = dataset.optEnvVarType == 2 || dataset.optEnvVarType == 4 ||
                            (dataset.optEnvVarType == 5 && dataset.temEnvQual == 0);
  return dataset.optEnvVarType != 1 && !standardized;
}

void EnvironmentResemblance(ScalingUpData& d) {
  if (dataset.optEnvVarType == 1) {
    EucliDistMV(dataset.ncsm, d.nEnvSel, d.Ep, d.DE);
  } else if (!EnvironmentResemblanceIsGower()) {
    // Ep is both input and output, so the standardized values are also what ScalingUpRecord later
    // passes on as E.
    CorrAdj(dataset.ncsm, d.nEnvSel, d.Ep, d.Ep);
    EucliDistMV(dataset.ncsm, d.nEnvSel, d.Ep, d.DE);
  } else {
    GowerMVOpt(dataset.ncsm, d.nEnvSel, d.EpType, d.Ep, d.DE, nullptr, nullptr, prefs.countDoubleAbsence);
    // Gower gives similarities, while the other two branches leave distances in DE. Converting
    // here lets later code read DE the same way for every kind.
    ProbToDissim(dataset.ncsm, d.DE, d.DE);
  }
}

void BuildCompositions(ScalingUpData& d) {
  for (int k = 0; k < dataset.ncsm; ++k) {
    int present = 0;
    for (int j = 0; j < dataset.tcst; ++j) {
      // The session table is indexed by OTU first and community second, so this loop transposes
      // it. Zero and negative entries, including the missing code, do not add to richness.
      const double w = dataset.cadat[j][k];
      d.W0[k][j] = w;
      d.W[k][j] = w;
      d.W2[k][j] = w;
      if (w > 0) ++present;
    }
    d.richness[k] = present;
  }
}

// The order matters. Unit totals come first, the partition works on those totals, and OTU weights
// are applied last, after which the rows may need closing to 1 again. W2 is left alone for
// SmoothComposition.
void ScaleCompositions(ScalingUpData& d) {
  UnitSumRowsAdjMV(dataset.ncsm, dataset.tcst, d.W, d.W);
  if (analysis.optUnitTotalAdjust2) UnitSumRowsAdjMV(dataset.ncsm, dataset.tcst, d.W0, d.W0);
  if (saved.partOpt == 1 || saved.partOpt == 2) {
    DataPartitionQualQuant(dataset.ncsm, dataset.tcst, d.W0, d.W0, saved.partOpt);
    DataPartitionQualQuant(dataset.ncsm, dataset.tcst, d.W, d.W, saved.partOpt);
  }
  // Removing OTUs leaves row sums below 1, and the second adjustment restores them. For a row 0.5,
  // 0.3, 0.2 with the third OTU excluded, weighting gives 0.5, 0.3, 0 and closing gives 0.625,
  // 0.375, 0. When scaleKept is false, W keeps its excluded OTUs and the weights are passed to the
  // later products instead.
  if (d.scaleKept) {
    WeightColumns(dataset.ncsm, dataset.tcst, d.W, dataset.weight_OTUs);
    UnitSumRowsAdjMV(dataset.ncsm, dataset.tcst, d.W, d.W);
  }
  // W0 loses its excluded OTUs regardless of scaleKept, but is closed to unit totals again only if
  // that option was chosen.
  if (d.someExcluded) {
    WeightColumns(dataset.ncsm, dataset.tcst, d.W0, dataset.weight_OTUs);
    if (analysis.optUnitTotalAdjust2) UnitSumRowsAdjMV(dataset.ncsm, dataset.tcst, d.W0, d.W0);
  }
}

void SmoothComposition(ScalingUpData& d) {
  BealsSmoothing(dataset.ncsm, dataset.tcst, d.W2, d.W2, d.Y, prefs.BealsIncludeOpt, 0, false);
  // DY is computed only for congruence measure 1. Under the other measures it keeps its allocated
  // contents.
  if (analysis.opt_ro == 1) NominalReseNonHier(dataset.ncsm, dataset.tcst, d.Y, d.DY, saved.rese_opt);
}

void GiniSimpson(ScalingUpData& d) {
  Dim2<double> identity(dataset.tcst, dataset.tcst);
  // With the identity as similarity, two different OTUs count as fully unlike, and Rao's entropy
  // reduces to 1 minus the sum of squared proportions. Proportions 0.5, 0.3, 0.2 give 1 - 0.38 =
  // 0.62.
  for (int j = 0; j < dataset.tcst; ++j) identity[j][j] = 1.0;
  RaoIndex_Weight_Matrix(dataset.ncsm, dataset.tcst, d.W, identity, d.D, false, false, dataset.weight_OTUs,
                         analysis.restrictRaoWithinOpt, false);
}

void BuildPhylogeny(ScalingUpData& d) {
  // Descriptors become Gower similarities; only scaled distances (type 3)
  // are dissimilarities.
  if (dataset.phylogenyMatrixType == 2)
    GowerMVOpt(dataset.tcst, dataset.nClados, dataset.phylogenyVarType, dataset.phylogenyData, dataset.phylogenyRese, nullptr, nullptr,
               0);
  // This flag tells the ordination, the fuzzy belonging and the Rao index below how to read
  // phylogenyRese, so it must be set before them. The test record receives it too.
  d.SfDiss = dataset.phylogenyMatrixType == 3;

  {
    // V and lambda are needed only during the ordination, so the block releases them early. The
    // scores go to F and the number of axes to nDims.
    Dim2<double> V(dataset.tcst, dataset.tcst);
    Dim1<double> lambda(dataset.tcst);
    bool ok = true;
    OrdinationLib_D(dataset.tcst, dataset.tcst, nullptr, dataset.phylogenyRese, V, d.F, &d.nDims, lambda, &ok, 1,
                    d.SfDiss ? 3 : 5, 1);
  }

  if (analysis.fuzzyPhyl == 1)
    FuzzyBelonging(dataset.tcst, analysis.nTaxa, dataset.phylogenyRese, analysis.partition_OTUs_Phyl, d.Q, d.SfDiss);
  else
    CrispBelonging(dataset.tcst, analysis.nTaxa, analysis.partition_OTUs_Phyl, d.Q);
  // A weight of 0 clears the row of an excluded OTU, so it adds nothing to a taxon in the pooled
  // matrix P.
  if (d.someExcluded) {
    WeightRows(dataset.tcst, analysis.nTaxa, d.Q, dataset.weight_OTUs);
    UnitSumRowsAdjMV(dataset.tcst, analysis.nTaxa, d.Q, d.Q);
  }
  MatrixProdSelectMV_Adjust_Weight(dataset.ncsm, dataset.tcst, dataset.tcst, analysis.nTaxa, d.W0, d.Q, d.P, nullptr, dataset.weight_OTUs,
                                   analysis.restrictRaoWithinOpt, d.poolColumnWeights);
  RaoIndex_Weight_Matrix(dataset.ncsm, dataset.tcst, d.W, dataset.phylogenyRese, d.Rf, d.SfDiss, prefs.sqrtDissimOpt_RaoPhyl,
                         dataset.weight_OTUs, analysis.restrictRaoWithinOpt, false);
  NominalReseNonHier(dataset.ncsm, analysis.nTaxa, d.P, d.DP, saved.rese_opt);
}

void PrepareTraits(ScalingUpData& d) {
  d.nTraitsSel = 0;
  for (int t = 0; t < dataset.nch; ++t)
    if (dataset.weight[t] > 0) ++d.nTraitsSel;
  // Minimum and maximum get the same count, which leaves a single value between them.
  analysis.nMinTraitsChRank = analysis.nMaxTraitsChRank = d.nTraitsSel;
  // Unselected traits become zero columns instead of being dropped, so trait t keeps column t
  // throughout.
  for (int i = 0; i < dataset.tcst; ++i)
    for (int t = 0; t < dataset.nch; ++t) d.Bp[i][t] = dataset.weight[t] > 0 ? dataset.csm_Float[i][t] : 0.0;
  for (int t = 0; t < dataset.nch; ++t) {
    d.chtypeCopy[t] = dataset.chtype[t];
    d.chrangeCopy[t] = dataset.chrange[t];
    d.weightCopy[t] = dataset.weight[t];
  }
  // The type and range vectors passed here are the copies, which keeps the recomputed ranges out
  // of the session data set.
  RangeStates(dataset.nch, dataset.tcst, dataset.csm_Float, d.chtypeCopy, d.chrangeCopy);
  gower_similarityPartial(dataset.nch, dataset.csm_Float, dataset.tcst, d.partial, d.chtypeCopy, d.chrangeCopy,
                          d.weightCopy, prefs.countDoubleAbsence);
}

void TypeSizes(int n, int k, double** Uc, int* sizes) {
  for (int g = 0; g < k; ++g) {
    // The comparison with exactly 1.0 needs crisp belonging. Fuzzy degrees such as 0.8 would not
    // be counted.
    sizes[g] = 0;
    for (int i = 0; i < n; ++i)
      if (Uc[i][g] == 1.0) ++sizes[g];
  }
}

void TypeMeans(int n, int k, int p, double** Uc, double** B, double** means) {
  for (int g = 0; g < k; ++g)
    for (int t = 0; t < p; ++t) {
      double sum = 0;
      int members = 0;
      for (int i = 0; i < n; ++i) {
        // Missing values are skipped trait by trait, so the divisor can differ between traits of
        // one type. Members with 2, missing and 4 give 6 / 2 = 3.
        if (Uc[i][g] != 1.0 || IsMissing(B[i][t])) continue;
        sum += B[i][t];
        ++members;
      }
      means[g][t] = members > 0 ? sum / members : MissingValue;
    }
}

void BuildTypes(ScalingUpData& d) {
  for (int t = 0; t < dataset.nch; ++t) d.chSelect[t] = dataset.weight[t] > 0 ? 1 : 0;
  gower_similarityAverage(dataset.nch, dataset.tcst, d.partial, d.Sb, d.weightCopy.get());
  // The average is mirrored into the lower triangle because the belonging and Rao steps below take
  // Sb as a full matrix.
  UpperToLowerMatrix(dataset.tcst, d.Sb);

  // The calls below get a copy, so they cannot change the session partition.
  for (int i = 0; i < dataset.tcst; ++i) d.partition[i] = dataset.partition_OTUs[i];
  CrispBelonging(dataset.tcst, d.nTypes, d.partition, d.Uc);
  FuzzyBelonging(dataset.tcst, d.nTypes, d.Sb, d.partition, d.U, false);
  // Only U is weighted. Uc must keep its exact ones for TypeSizes and TypeMeans, so excluded OTUs
  // still count in the type sizes and means.
  if (d.someExcluded) {
    WeightRows(dataset.tcst, d.nTypes, d.U, dataset.weight_OTUs);
    UnitSumRowsAdjMV(dataset.tcst, d.nTypes, d.U, d.U);
  }
  MatrixProdSelectMV_Adjust_Weight(dataset.ncsm, dataset.tcst, dataset.tcst, d.nTypes, d.W0, d.Uc, d.Xp, nullptr,
                                   dataset.weight_OTUs, analysis.restrictRaoWithinOpt, d.poolColumnWeights);

  RaoIndex_Weight_Matrix(dataset.ncsm, dataset.tcst, d.W, d.Sb, d.R, false, prefs.sqrtDissimOpt_RaoTraits, dataset.weight_OTUs,
                         analysis.restrictRaoWithinOpt, false);
  for (int k = 0; k < dataset.ncsm; ++k) {
    // Redundancy is the Gini-Simpson index minus Rao's entropy, held at 0 or above: 0.62 and 0.40
    // give 0.22, while a slightly larger entropy gives 0.
    d.FR[k] = std::max(d.D[k] - d.R[k], 0.0);
    if (analysis.includePhylogeny) d.PR[k] = std::max(d.D[k] - d.Rf[k], 0.0);
  }

  int distinct = 0;
  // Only the labels are wanted here. The count has to be received but is not used, since nTypes is
  // already known.
  CountGroupsNew(dataset.tcst, d.partition, &distinct, d.typeLabels);
  TypeSizes(dataset.tcst, d.nTypes, d.Uc, d.typeSizes);
  TypeMeans(dataset.tcst, d.nTypes, dataset.nch, d.Uc, dataset.csm_Float, d.typeMeans);
}

void CommunityMeans(ScalingUpData& d, double** B, int* select, double** T) {
  MatrixProdSelectMV_Adjust_Weight(dataset.ncsm, dataset.tcst, dataset.tcst, dataset.nch, d.W, B, T, select, dataset.weight_OTUs);
}

// One axis per row and at most n axes, so an n x n score matrix is large enough for any result.
CommunityOrdination::CommunityOrdination(int n) : lambda(n), scores(n, n) {}

void OrdinateDistances(int n, double** Dist, CommunityOrdination& o) {
  Dim2<double> V(n, n);
  bool ok = true;
  OrdinationLib_D(n, n, nullptr, Dist, V, o.scores, &o.nAxes, o.lambda, &ok, 1, 3, 1);
}

// The record takes several matrices through get(), without owning them. The ScalingUpData and the
// session arrays must therefore outlive this object, and must not be reallocated while the record
// is in use.
ScalingUpRecord::ScalingUpRecord(ScalingUpData& d) {
  const int nEnv = d.nEnvSel;
  const int nY = dataset.nch + 2;
  PermTest_FunctionalPhyl_Correl_Input& in = in_;
  in.nch = dataset.nch;
  in.chSelect = d.chSelect;
  in.nOTUs = dataset.tcst;
  in.nPFT = d.nTypes;
  in.nTaxa = analysis.includePhylogeny ? analysis.nTaxa : 0;
  in.nEnv = nEnv;
  in.nCommunities = dataset.ncsm;
  // The community selection is asked only for the analysis of variance;
  // under every other measure all communities take part, in the observed
  // and in the permuted statistics alike.
  relSelect_ = Dim1<int>(dataset.ncsm);
  for (int i = 0; i < dataset.ncsm; ++i) relSelect_[i] = analysis.opt_ro == 5 ? dataset.relSelect[i] : 1;
  in.relSelect = relSelect_;
  in.nDims = analysis.includePhylogeny ? d.nDims : 0;
  // The data keep one ordination axis per row; the record reads one OTU per
  // row, so that the taxa shuffle moves OTUs and BF correlates B with the
  // scores of the same OTUs.
  if (analysis.includePhylogeny) {
    // At least one column is allocated, even when the ordination returned no axis. The copy swaps
    // the indices: axis 0 of OTU 2 moves from F[0][2] to F_[2][0].
    F_ = Dim2<double>(dataset.tcst, std::max(d.nDims, 1));
    for (int i = 0; i < dataset.tcst; ++i)
      for (int k = 0; k < d.nDims; ++k) F_[i][k] = d.F[k][i];
    in.F = F_;
  }
  in.B = d.Bp;
  in.Sb = d.Sb;
  in.Sf = analysis.includePhylogeny ? dataset.phylogenyRese.get() : nullptr;
  in.E = d.Ep;
  in.Egroups = d.Egroups;
  in.DE = d.DE;
  in.DY = d.DY;
  // The value 3 is what AskFuzziness stores for fuzzy types. Any other value selects the crisp
  // matrix.
  in.U = saved.fuzzy == 3 ? d.U.get() : d.Uc.get();
  in.Q = analysis.includePhylogeny ? d.Q.get() : nullptr;
  in.W0 = d.W0;
  in.W = d.W;
  in.Y = d.Y;

  TestResultSizes sizes;
  sizes.nCommunities = dataset.ncsm;
  sizes.nOTUs = dataset.tcst;
  sizes.nTColumns = dataset.nch + 1;
  sizes.nResponses = nY;
  sizes.nEnv = nEnv;
  sizes.nTraits = dataset.nch;
  sizes.nTaxa = analysis.includePhylogeny ? analysis.nTaxa : 0;
  sizes.regression = analysis.opt_ro == 4;
  sizes.anova = analysis.opt_ro == 5;
  results_.Allocate(sizes);
  // Wire comes after Allocate because it connects the record to the arrays Allocate has just
  // created.
  results_.Wire(in, analysis.opt_ro);
  in.richness = d.richness;

  TestSettingChoices choices;
  choices.niter = analysis.niter;
  choices.reseOpt = CommunityResemblanceForTest(analysis.opt_ro, saved.rese_opt);
  choices.printIntermediate = prefs.saveRndData == 'y';
  choices.weightedNullModel = analysis.optWeightedNullModel;
  choices.includePhylogeny = analysis.includePhylogeny;
  choices.SfIsDissimilarity = d.SfDiss;
  CopyAnalysisSettings(in, choices);
}
