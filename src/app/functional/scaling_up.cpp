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

constexpr int kEuclideanReseOpt = 6;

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
  for (int j = 0; j < tcst; ++j)
    if (weight_OTUs[j] <= 0) d.someExcluded = true;
  d.scaleKept = d.someExcluded && !keepAdditivity;

  d.nEnvSel = 0;
  for (int v = 0; v < nenv; ++v)
    if (eVarSelect[v] == 1) ++d.nEnvSel;
}

void AllocateScalingUp(ScalingUpData& d) {
  CountScalingUpSelections(d);
  d.Ep = Dim2<double>(ncsm, d.nEnvSel);
  d.Egroups = Dim2<double>(ncsm, d.nEnvSel);
  d.EpType = Dim1<int>(d.nEnvSel);
  d.DE = Dim2<double>(ncsm, ncsm);

  d.W0 = Dim2<double>(ncsm, tcst);
  d.W = Dim2<double>(ncsm, tcst);
  d.W2 = Dim2<double>(ncsm, tcst);
  d.Y = Dim2<double>(ncsm, tcst);
  d.DY = Dim2<double>(ncsm, ncsm);
  d.richness = Dim1<int>(ncsm);
  d.D = Dim1<double>(ncsm);

  d.nTypes = nGrPoly.size() > 0 ? nGrPoly[0] : 0;
  const int k = std::max(d.nTypes, 0);
  d.Bp = Dim2<double>(tcst, nch);
  d.chtypeCopy = Dim1<int>(nch);
  d.chrangeCopy = Dim1<double>(nch);
  d.weightCopy = Dim1<double>(nch);
  d.partial = Dim3<double>(tcst, tcst, nch);
  d.chSelect = Dim1<int>(nch);
  d.Sb = Dim2<double>(tcst, tcst);
  d.partition = Dim1<int>(tcst);
  d.U = Dim2<double>(tcst, k);
  d.Uc = Dim2<double>(tcst, k);
  d.Xp = Dim2<double>(ncsm, k);
  d.R = Dim1<double>(ncsm);
  d.FR = Dim1<double>(ncsm);
  d.typeLabels = Dim1<int>(std::max(tcst, 1));
  d.typeSizes = Dim1<int>(k);
  d.typeMeans = Dim2<double>(k, nch);

  const int pooledColumns = std::max(k, includePhylogeny ? nTaxa : 0);
  d.poolColumnWeights = Dim1<int>(pooledColumns);
  for (int j = 0; j < pooledColumns; ++j) d.poolColumnWeights[j] = 1;

  if (includePhylogeny) {
    d.F = Dim2<double>(tcst, tcst);
    d.Q = Dim2<double>(tcst, nTaxa);
    d.P = Dim2<double>(ncsm, nTaxa);
    d.DP = Dim2<double>(ncsm, ncsm);
    d.Rf = Dim1<double>(ncsm);
    d.PR = Dim1<double>(ncsm);
  }
}

void SelectEnvironment(ScalingUpData& d) {
  int k = 0;
  for (int v = 0; v < nenv && k < d.nEnvSel; ++v) {
    if (eVarSelect[v] != 1) continue;
    for (int i = 0; i < ncsm; ++i) {
      d.Ep[i][k] = env[i][v];
      d.Egroups[i][k] = env[i][v];
    }
    d.EpType[k] = envVarType[v];
    ++k;
  }
}

bool EnvironmentResemblanceIsGower() {
  const bool standardized = optEnvVarType == 2 || optEnvVarType == 4 ||
                            (optEnvVarType == 5 && temEnvQual == 0);
  return optEnvVarType != 1 && !standardized;
}

void EnvironmentResemblance(ScalingUpData& d) {
  if (optEnvVarType == 1) {
    EucliDistMV(ncsm, d.nEnvSel, d.Ep, d.DE);
  } else if (!EnvironmentResemblanceIsGower()) {
    CorrAdj(ncsm, d.nEnvSel, d.Ep, d.Ep);
    EucliDistMV(ncsm, d.nEnvSel, d.Ep, d.DE);
  } else {
    GowerMVOpt(ncsm, d.nEnvSel, d.EpType, d.Ep, d.DE, nullptr, nullptr, countDoubleAbsence);
    ProbToDissim(ncsm, d.DE, d.DE);
  }
}

void BuildCompositions(ScalingUpData& d) {
  for (int k = 0; k < ncsm; ++k) {
    int present = 0;
    for (int j = 0; j < tcst; ++j) {
      const double w = cadat[j][k];
      d.W0[k][j] = w;
      d.W[k][j] = w;
      d.W2[k][j] = w;
      if (w > 0) ++present;
    }
    d.richness[k] = present;
  }
}

void ScaleCompositions(ScalingUpData& d) {
  UnitSumRowsAdjMV(ncsm, tcst, d.W, d.W);
  if (optUnitTotalAdjust2) UnitSumRowsAdjMV(ncsm, tcst, d.W0, d.W0);
  if (partOpt == 1 || partOpt == 2) {
    DataPartitionQualQuant(ncsm, tcst, d.W0, d.W0, partOpt);
    DataPartitionQualQuant(ncsm, tcst, d.W, d.W, partOpt);
  }
  if (d.scaleKept) {
    WeightColumns(ncsm, tcst, d.W, weight_OTUs);
    UnitSumRowsAdjMV(ncsm, tcst, d.W, d.W);
  }
  if (d.someExcluded) {
    WeightColumns(ncsm, tcst, d.W0, weight_OTUs);
    if (optUnitTotalAdjust2) UnitSumRowsAdjMV(ncsm, tcst, d.W0, d.W0);
  }
}

void SmoothComposition(ScalingUpData& d) {
  BealsSmoothing(ncsm, tcst, d.W2, d.W2, d.Y, BealsIncludeOpt, 0, false);
  if (opt_ro == 1) NominalReseNonHier(ncsm, tcst, d.Y, d.DY, rese_opt);
}

void GiniSimpson(ScalingUpData& d) {
  Dim2<double> identity(tcst, tcst);
  for (int j = 0; j < tcst; ++j) identity[j][j] = 1.0;
  RaoIndex_Weight_Matrix(ncsm, tcst, d.W, identity, d.D, false, false, weight_OTUs,
                         restrictRaoWithinOpt, false);
}

void BuildPhylogeny(ScalingUpData& d) {
  // Descriptors become Gower similarities; only scaled distances (type 3)
  // are dissimilarities.
  if (phylogenyMatrixType == 2)
    GowerMVOpt(tcst, nClados, phylogenyVarType, phylogenyData, phylogenyRese, nullptr, nullptr,
               0);
  d.SfDiss = phylogenyMatrixType == 3;

  {
    Dim2<double> V(tcst, tcst);
    Dim1<double> lambda(tcst);
    bool ok = true;
    OrdinationLib_D(tcst, tcst, nullptr, phylogenyRese, V, d.F, &d.nDims, lambda, &ok, 1,
                    d.SfDiss ? 3 : 5, 1);
  }

  if (fuzzyPhyl == 1)
    FuzzyBelonging(tcst, nTaxa, phylogenyRese, partition_OTUs_Phyl, d.Q, d.SfDiss);
  else
    CrispBelonging(tcst, nTaxa, partition_OTUs_Phyl, d.Q);
  if (d.someExcluded) {
    WeightRows(tcst, nTaxa, d.Q, weight_OTUs);
    UnitSumRowsAdjMV(tcst, nTaxa, d.Q, d.Q);
  }
  MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nTaxa, d.W0, d.Q, d.P, nullptr, weight_OTUs,
                                   restrictRaoWithinOpt, d.poolColumnWeights);
  RaoIndex_Weight_Matrix(ncsm, tcst, d.W, phylogenyRese, d.Rf, d.SfDiss, sqrtDissimOpt_RaoPhyl,
                         weight_OTUs, restrictRaoWithinOpt, false);
  NominalReseNonHier(ncsm, nTaxa, d.P, d.DP, rese_opt);
}

void PrepareTraits(ScalingUpData& d) {
  d.nTraitsSel = 0;
  for (int t = 0; t < nch; ++t)
    if (weight[t] > 0) ++d.nTraitsSel;
  nMinTraitsChRank = nMaxTraitsChRank = d.nTraitsSel;
  for (int i = 0; i < tcst; ++i)
    for (int t = 0; t < nch; ++t) d.Bp[i][t] = weight[t] > 0 ? csm_Float[i][t] : 0.0;
  for (int t = 0; t < nch; ++t) {
    d.chtypeCopy[t] = chtype[t];
    d.chrangeCopy[t] = chrange[t];
    d.weightCopy[t] = weight[t];
  }
  RangeStates(nch, tcst, csm_Float, d.chtypeCopy, d.chrangeCopy);
  gower_similarityPartial(nch, csm_Float, tcst, d.partial, d.chtypeCopy, d.chrangeCopy,
                          d.weightCopy, countDoubleAbsence);
}

void TypeSizes(int n, int k, double** Uc, int* sizes) {
  for (int g = 0; g < k; ++g) {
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
        if (Uc[i][g] != 1.0 || IsMissing(B[i][t])) continue;
        sum += B[i][t];
        ++members;
      }
      means[g][t] = members > 0 ? sum / members : MissingValue;
    }
}

void BuildTypes(ScalingUpData& d) {
  for (int t = 0; t < nch; ++t) d.chSelect[t] = weight[t] > 0 ? 1 : 0;
  gower_similarityAverage(nch, tcst, d.partial, d.Sb, d.weightCopy.get());
  UpperToLowerMatrix(tcst, d.Sb);

  for (int i = 0; i < tcst; ++i) d.partition[i] = partition_OTUs[i];
  CrispBelonging(tcst, d.nTypes, d.partition, d.Uc);
  FuzzyBelonging(tcst, d.nTypes, d.Sb, d.partition, d.U, false);
  if (d.someExcluded) {
    WeightRows(tcst, d.nTypes, d.U, weight_OTUs);
    UnitSumRowsAdjMV(tcst, d.nTypes, d.U, d.U);
  }
  MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, d.nTypes, d.W0, d.Uc, d.Xp, nullptr,
                                   weight_OTUs, restrictRaoWithinOpt, d.poolColumnWeights);

  RaoIndex_Weight_Matrix(ncsm, tcst, d.W, d.Sb, d.R, false, sqrtDissimOpt_RaoTraits, weight_OTUs,
                         restrictRaoWithinOpt, false);
  for (int k = 0; k < ncsm; ++k) {
    d.FR[k] = std::max(d.D[k] - d.R[k], 0.0);
    if (includePhylogeny) d.PR[k] = std::max(d.D[k] - d.Rf[k], 0.0);
  }

  int distinct = 0;
  CountGroupsNew(tcst, d.partition, &distinct, d.typeLabels);
  TypeSizes(tcst, d.nTypes, d.Uc, d.typeSizes);
  TypeMeans(tcst, d.nTypes, nch, d.Uc, csm_Float, d.typeMeans);
}

void CommunityMeans(ScalingUpData& d, double** B, int* select, double** T) {
  MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nch, d.W, B, T, select, weight_OTUs);
}

CommunityOrdination::CommunityOrdination(int n) : lambda(n), scores(n, n) {}

void OrdinateDistances(int n, double** Dist, CommunityOrdination& o) {
  Dim2<double> V(n, n);
  bool ok = true;
  OrdinationLib_D(n, n, nullptr, Dist, V, o.scores, &o.nAxes, o.lambda, &ok, 1, 3, 1);
}

ScalingUpRecord::ScalingUpRecord(ScalingUpData& d) {
  const int nEnv = d.nEnvSel;
  const int nY = nch + 2;
  PermTest_FunctionalPhyl_Correl_Input& in = in_;
  in.nch = nch;
  in.chSelect = d.chSelect;
  in.nOTUs = tcst;
  in.nPFT = d.nTypes;
  in.nTaxa = includePhylogeny ? nTaxa : 0;
  in.nEnv = nEnv;
  in.nCommunities = ncsm;
  // The community selection is asked only for the analysis of variance;
  // under every other measure all communities take part, in the observed
  // and in the permuted statistics alike.
  relSelect_ = Dim1<int>(ncsm);
  for (int i = 0; i < ncsm; ++i) relSelect_[i] = opt_ro == 5 ? relSelect[i] : 1;
  in.relSelect = relSelect_;
  in.nDims = includePhylogeny ? d.nDims : 0;
  // The data keep one ordination axis per row; the record reads one OTU per
  // row, so that the taxa shuffle moves OTUs and BF correlates B with the
  // scores of the same OTUs.
  if (includePhylogeny) {
    F_ = Dim2<double>(tcst, std::max(d.nDims, 1));
    for (int i = 0; i < tcst; ++i)
      for (int k = 0; k < d.nDims; ++k) F_[i][k] = d.F[k][i];
    in.F = F_;
  }
  in.B = d.Bp;
  in.Sb = d.Sb;
  in.Sf = includePhylogeny ? phylogenyRese.get() : nullptr;
  in.E = d.Ep;
  in.Egroups = d.Egroups;
  in.DE = d.DE;
  in.DY = d.DY;
  in.U = fuzzy == 3 ? d.U.get() : d.Uc.get();
  in.Q = includePhylogeny ? d.Q.get() : nullptr;
  in.W0 = d.W0;
  in.W = d.W;
  in.Y = d.Y;

  TestResultSizes sizes;
  sizes.nCommunities = ncsm;
  sizes.nOTUs = tcst;
  sizes.nTColumns = nch + 1;
  sizes.nResponses = nY;
  sizes.nEnv = nEnv;
  sizes.nTraits = nch;
  sizes.nTaxa = includePhylogeny ? nTaxa : 0;
  sizes.regression = opt_ro == 4;
  sizes.anova = opt_ro == 5;
  results_.Allocate(sizes);
  results_.Wire(in, opt_ro);
  in.richness = d.richness;

  // Measures 2 to 4 ask no resemblance function between communities; the
  // test still forms DX (for the beta-diversity contribution, which no
  // report line shows), so an unset option takes the Euclidean distance
  // instead of ending the analysis.
  TestSettingChoices choices;
  choices.niter = niter;
  choices.reseOpt = opt_ro >= 2 && opt_ro <= 4 && rese_opt < 1 ? kEuclideanReseOpt : rese_opt;
  choices.printIntermediate = saveRndData == 'y';
  choices.weightedNullModel = optWeightedNullModel;
  choices.includePhylogeny = includePhylogeny;
  choices.SfIsDissimilarity = d.SfDiss;
  CopyAnalysisSettings(in, choices);
}
