// The evaluation of each simulated data set: its files and ordinations, the
// removal of empty communities, the analyses with the functional permutation
// test (once, or for every combination of traits and factors) and the
// rejection tallies.
#include <cmath>
#include <cstdio>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/functional/settings.h"
#include "app/functional/test_setup.h"
#include "app/simulation/study_state.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/functional/permutation_inference.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/groups/belonging.h"
#include "lib/ordination/ordination.h"
#include "lib/random/combinations.h"
#include "lib/resemblance/beals.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/gower.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"
#include "lib/stats/standardize.h"

void AllocateEvaluation(SimulationStudy& st) {
  const int nS = st.nSites, nO = st.nOTUs, nT = st.nTraits, nP = st.nPredictors;
  st.extrapolation.reset(nT, nS);
  st.siteMeanAge.reset(nS);
  st.keep.reset(nS);
  st.Y.reset(nS, nO);
  st.Yt.reset(nO, nS);
  st.DY.reset(nS, nS);
  st.pcoaVectors.reset(nS, nS);
  st.pcoaScores.reset(nS, nS);
  st.pcoaEigen.reset(nS + 1);
  st.Sb.reset(nO, nO);
  st.U.reset(nO, nO);
  st.Etest.reset(nS, nP);
  st.DE.reset(nS, nS);
  st.Et.reset(nS, nP);
  st.cwmNormalised.reset(nS, nT);
  TestResultSizes sizes;
  sizes.nCommunities = nS;
  sizes.nOTUs = nO;
  sizes.nTColumns = nT;
  sizes.nResponses = nT + 1;
  sizes.nEnv = nP;
  sizes.nTraits = nT;
  sizes.regression = sizes.anova = true;
  st.results.Allocate(sizes);
  st.traitSel.reset(nT);
  st.factorSel.reset(nP);
  st.tallyR2.reset(nT + 1);
  st.tallyCoef.reset(nP, nT + 1);
  st.tallyFT.reset(nP);
  st.tallyFX.reset(nP);
  st.tallyFR.reset(nP);
  st.tallyFTtrait.reset(nP, nT);
}

namespace {

void CountSelected(SimulationStudy& st) {
  st.nSelected = 0;
  for (int p = 0; p < st.nPredictors; ++p) st.nSelected += st.factorSel[p] == 1;
}

// Section 2 of an analysis: the settings and the selection.
void AskSettings(SimulationStudy& st) {
  SettingsHierarchy();
  st.niter = niter;
  for (int t = 0; t < st.nTraits; ++t) {
    st.traitSel[t] = static_cast<int>(weight[t]);
    chtype[t] = 3;
  }
  std::fputs("Perform the analysis for every trait and environmental variable combination? y/n ", out);
  if (ScanChar(in, "y n", "input") == 'y') {
    st.nTraitCombos = NumberAllCombinations(st.nTraits);
    st.traitCombos.reset(st.nTraitCombos, st.nTraits);
    AllCombinations(st.traitCombos, st.nTraitCombos, st.nTraits);
    st.factorCombos.reset(st.nFactors, st.nFactors);
    AllCombinations(st.factorCombos, st.nFactors, 1, st.nFactors);
    st.allCombos = true;
    st.askSettings = false;
    return;
  }
  st.allCombos = false;
  std::fputs("\nEcosystem variables in matrix E to be used in the analysis of the simulated data:\n", out);
  std::fputs("   1  all variables \n", out);
  std::fputs("   2  select variables \n", out);
  std::fputs("Type option no.: ", out);
  if (static_cast<int>(ScanNumber(in, "keyboard", "1 2")) == 1) {
    for (int p = 0; p < st.nPredictors; ++p) st.factorSel[p] = 1;
  } else {
    std::fputs("Select variables (and their interactions if included):\n", out);
    std::fputs("(enter 0 for exclusion or 1 for inclusion)\n", out);
    for (int f = 0; f < st.nFactors; ++f) std::fprintf(out, "%d ", f + 1);
    if (st.interactions)
      for (int i = 0; i < st.nFactors; ++i)
        for (int j = i + 1; j < st.nFactors; ++j) std::fprintf(out, "%dx%d ", i + 1, j + 1);
    std::fputs("\n", out);
    for (int p = 0; p < st.nPredictors; ++p)
      st.factorSel[p] = static_cast<int>(ScanNumber(in, "keyboard", "0 1"));
  }
  CountSelected(st);
  if (st.powerMode) st.askSettings = false;
}

void FirstPass(SimulationStudy& st) {
  NominalReseNonHier(st.nKept, st.nOTUs, st.Y, st.DY, rese_opt);
  bool ok = true;
  OrdinationLib_D(st.nKept, st.nOTUs, st.Y, st.DY, st.pcoaVectors, st.pcoaScores, &st.pcoaAxes,
                  st.pcoaEigen, &ok, 1, 3, 1);
  TransposeMatrix(st.nKept, st.nOTUs, st.Y, st.Yt);
  if (printDetail == 1 || !st.powerMode) WritePCoABlock(st);
}

void Tally(SimulationStudy& st) {
  TallyRejections(st.results.pValue, st.alpha, st.tally);
  if (opt_ro == 4) {
    for (int k = 0; k <= st.nTraits; ++k) {
      st.tallyR2[k] += IsRejection(st.results.regrR2P[k], st.alpha);
      for (int l = 0; l < st.nSelected; ++l)
        st.tallyCoef[l][k] += IsRejection(st.results.regrCoefP[l][k], st.alpha);
    }
  } else if (opt_ro == 5) {
    for (int k = 0; k < st.nSelected; ++k) {
      st.tallyFT[k] += IsRejection(st.results.anovaFTP[k], st.alpha);
      st.tallyFX[k] += IsRejection(st.results.anovaFXP[k], st.alpha);
      st.tallyFR[k] += IsRejection(st.results.anovaFRP[k], st.alpha);
      for (int t = 0; t < st.nTraits; ++t)
        st.tallyFTtrait[k][t] += IsRejection(st.results.anovaFTtraitP[k][t], st.alpha);
    }
  }
}

// Section 3: one analysis of the kept communities with the current selection.
void Analyse(SimulationStudy& st) {
  const int nO = st.nOTUs, nT = st.nTraits, nK = st.nKept;
  if (fuzzy == 3) {
    Dim1<double> ranges(nT);
    Dim1<double> column(nO);
    for (int t = 0; t < nT; ++t) {
      for (int o = 0; o < nO; ++o) column[o] = st.B[o][t];
      ranges[t] = maxVector(nO, column) - minVector(nO, column);
    }
    GowerMV(nO, nT, chtype, st.B, st.Sb, ranges, weight);
    FuzzyBelonging(nO, nO, st.Sb, nullptr, st.U, false);
  } else if (fuzzy == 0) {
    CrispBelonging(nO, nO, nullptr, st.U);
  }

  int col = 0;
  for (int p = 0; p < st.nPredictors; ++p) {
    if (st.factorSel[p] != 1) continue;
    if (opt_ro == 5) ClassesMV(st.nSites, st.E[p], st.E[p], 5);
    for (int s = 0; s < nK; ++s) st.Etest[s][col] = st.E[p][s];
    ++col;
  }
  if (opt_ro != 5) {
    CorrAdj(nK, st.nSelected, st.Etest, st.Etest);
    EucliDist(nK, st.nSelected, st.Etest, st.DE);
  }

  PermTest_FunctionalPhyl_Correl_Input t;
  t.nch = nT;
  t.chSelect = st.traitSel;
  t.nOTUs = nO;
  t.nPFT = nO;
  t.nTaxa = nTaxa;
  t.nEnv = st.nSelected;
  t.nCommunities = nK;
  t.relSelect = relSelect;
  t.nDims = 0;
  t.B = st.B;
  t.Sb = st.Sb;
  t.E = st.Etest;
  t.U = st.U;
  t.DE = st.DE;
  t.DY = st.DY;
  t.W0 = st.Wcwm;
  t.W = st.Wcwm;
  t.Y = st.Y;
  t.richness = st.finalRichness;
  st.results.Wire(t, opt_ro);
  TestSettingChoices choices;
  choices.niter = st.niter;
  choices.reseOpt = rese_opt;
  CopyAnalysisSettings(t, choices);
  PermTest_FunctionalPhyl_Correl(&t);
  Tally(st);
  if (printDetail == 1 || !st.powerMode) WriteAnalysisResults(st, t);
}

// Moves the empty communities to the end, keeping the order of the others.
void RemoveEmptyCommunities(SimulationStudy& st) {
  const int nS = st.nSites, nO = st.nOTUs, nP = st.nPredictors;
  for (int s = 0; s < nS; ++s) {
    st.keep[s] = 0;
    for (int o = 0; o < nO; ++o)
      if (st.Wcwm[s][o] > 0) st.keep[s] = 1;
  }
  TransposeMatrix(nP, nS, st.E, st.Et);
  // A stable move of every empty row to the end by neighbour exchanges.
  for (int pass = 0; pass < nS; ++pass)
    for (int s = 0; s + 1 < nS; ++s)
      if (st.keep[s] == 0 && st.keep[s + 1] == 1) {
        std::swap(st.W[s], st.W[s + 1]);
        std::swap(st.Wcwm[s], st.Wcwm[s + 1]);
        std::swap(st.Et[s], st.Et[s + 1]);
        std::swap(st.keep[s], st.keep[s + 1]);
        std::swap(st.finalRichness[s], st.finalRichness[s + 1]);
      }
  st.nKept = 0;
  for (int s = 0; s < nS; ++s) st.nKept += st.keep[s];
  st.removed = nS - st.nKept;
  TransposeMatrix(nS, nP, st.Et, st.E);
}

}  // namespace

bool EvaluateDataSet(SimulationStudy& st) {
  const int nS = st.nSites, nO = st.nOTUs, nT = st.nTraits;
  for (int t = 0; t < nT; ++t)
    for (int s = 0; s < nS; ++s) {
      const double e = st.expectedCWM[t][s];
      st.extrapolation[t][s] =
          e > st.traitMax[t] ? e - st.traitMax[t] : (e < st.traitMin[t] ? e - st.traitMin[t] : 0);
    }
  if (st.saveSteps) WriteTraceNotices(st);
  for (int s = 0; s < nS; ++s) {
    st.finalRichness[s] = 0;
    for (int o = 0; o < nO; ++o) st.finalRichness[s] += st.W[s][o] > 0;
  }
  if (st.printDataSet) {
    WriteDataSetBlock(st);
    WriteDataFiles(st);
  }

  {
    Dim2<double> Wt(nO, nS), cross(nO, nO), otuScores(nO, nO), communityScores(nO, nS);
    Dim1<double> eigen(nO + 1);
    TransposeMatrix(nS, nO, st.W, Wt);
    DeviationsExpectationsMV(nO, nS, Wt, Wt);
    CrossProductMV(nO, nS, Wt, cross);
    int nAxes = 0;
    bool ok = true;
    OrdinationLib_D(nO, nS, st.W, cross, otuScores, communityScores, &nAxes, eigen, &ok, 3, 1, 2);
    if (st.printDataSet) WriteMeansAndCABlock(st, nAxes, eigen, otuScores, communityScores);
  }

  RemoveEmptyCommunities(st);
  BealsSmoothing(st.nKept, nO, st.Wcwm, st.Wcwm, st.Y, BealsIncludeOpt, 0);

  st.comboIdx = st.factorIdx = 0;
  st.firstPass = true;
  while (true) {
    if (st.askSettings) AskSettings(st);
    if (st.firstPass) {
      FirstPass(st);
      st.firstPass = false;
    }
    if (st.allCombos) {
      for (int t = 0; t < nT; ++t) {
        st.traitSel[t] = st.traitCombos[st.comboIdx][t];
        weight[t] = st.traitSel[t];
      }
      for (int f = 0; f < st.nFactors; ++f) st.factorSel[f] = st.factorCombos[st.factorIdx][f];
      CountSelected(st);
      st.askSettings = false;
    }
    Analyse(st);
    ++st.comboIdx;
    if (!st.allCombos) return st.powerMode;
    if (st.comboIdx < st.nTraitCombos) continue;
    st.comboIdx = 0;
    if (++st.factorIdx < st.nFactors) continue;
    if (st.powerMode) return true;
    std::fputs("\nRepeat analyses with the same simulated data? y/n ", out);
    if (ScanChar(in, "y n", "input") != 'y') return false;
    st.askSettings = true;
    st.comboIdx = st.factorIdx = 0;
  }
}

void FinishStudy(SimulationStudy& st) {
  if (!st.powerMode || st.allCombos) return;
  const double n = st.nDataSets;
  for (double& v : st.tally) v /= n;
  for (int k = 0; k <= st.nTraits; ++k) {
    st.tallyR2[k] /= n;
    for (int l = 0; l < st.nPredictors; ++l) st.tallyCoef[l][k] /= n;
  }
  for (int k = 0; k < st.nPredictors; ++k) {
    st.tallyFT[k] /= n;
    st.tallyFX[k] /= n;
    st.tallyFR[k] /= n;
    for (int t = 0; t < st.nTraits; ++t) st.tallyFTtrait[k][t] /= n;
  }
  WriteFinalBlock(st);
}
