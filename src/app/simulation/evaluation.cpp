// The evaluation of each simulated data set: its files and ordinations, the
// removal of empty communities, the analyses with the functional permutation
// test (once, or for every combination of traits and factors) and the
// rejection tallies.
#include <cmath>
#include <cstdio>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/functional/settings.h"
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
  st.T.reset(nS, nT);
  st.X.reset(nS, nO);
  st.V.reset(2, nS);
  st.R.reset(nS);
  st.Sb.reset(nO, nO);
  st.U.reset(nO, nO);
  st.Etest.reset(nS, nP);
  st.DE.reset(nS, nS);
  st.Et.reset(nS, nP);
  st.cwmNormalised.reset(nS, nT);
  for (Dim1<double>* v : {&st.ro, &st.pValue, &st.SES, &st.expected, &st.LL, &st.UL, &st.pValueAsym})
    v->reset(kNumReportedStatistics);
  for (Dim1<double>* v : {&st.regrR2, &st.regrIntercept, &st.regrR2P, &st.regrR2SES, &st.regrR2Exp})
    v->reset(nT + 1);
  for (Dim2<double>* m : {&st.regrCoef, &st.regrCoefP, &st.regrCoefSES, &st.regrCoefExp})
    m->reset(nP, nT + 1);
  for (Dim1<double>* v : {&st.anovaFT, &st.anovaFX, &st.anovaFR, &st.anovaFTP, &st.anovaFXP,
                          &st.anovaFRP, &st.anovaFTSES, &st.anovaFXSES, &st.anovaFRSES,
                          &st.anovaFTExp, &st.anovaFXExp, &st.anovaFRExp})
    v->reset(nP);
  for (Dim2<double>* m : {&st.anovaFTtrait, &st.anovaFTtraitP, &st.anovaFTtraitSES, &st.anovaFTtraitExp})
    m->reset(nP, nT);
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
  st.niter = analysis.niter;
  for (int t = 0; t < st.nTraits; ++t) {
    st.traitSel[t] = static_cast<int>(dataset.weight[t]);
    dataset.chtype[t] = 3;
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
  NominalReseNonHier(st.nKept, st.nOTUs, st.Y, st.DY, saved.rese_opt);
  bool ok = true;
  OrdinationLib_D(st.nKept, st.nOTUs, st.Y, st.DY, st.pcoaVectors, st.pcoaScores, &st.pcoaAxes,
                  st.pcoaEigen, &ok, 1, 3, 1);
  TransposeMatrix(st.nKept, st.nOTUs, st.Y, st.Yt);
  if (analysis.printDetail == 1 || !st.powerMode) WritePCoABlock(st);
}

void Tally(SimulationStudy& st) {
  TallyRejections(st.pValue, st.alpha, st.tally);
  if (analysis.opt_ro == 4) {
    for (int k = 0; k <= st.nTraits; ++k) {
      st.tallyR2[k] += IsRejection(st.regrR2P[k], st.alpha);
      for (int l = 0; l < st.nSelected; ++l)
        st.tallyCoef[l][k] += IsRejection(st.regrCoefP[l][k], st.alpha);
    }
  } else if (analysis.opt_ro == 5) {
    for (int k = 0; k < st.nSelected; ++k) {
      st.tallyFT[k] += IsRejection(st.anovaFTP[k], st.alpha);
      st.tallyFX[k] += IsRejection(st.anovaFXP[k], st.alpha);
      st.tallyFR[k] += IsRejection(st.anovaFRP[k], st.alpha);
      for (int t = 0; t < st.nTraits; ++t)
        st.tallyFTtrait[k][t] += IsRejection(st.anovaFTtraitP[k][t], st.alpha);
    }
  }
}

// Section 3: one analysis of the kept communities with the current selection.
void Analyse(SimulationStudy& st) {
  const int nO = st.nOTUs, nT = st.nTraits, nK = st.nKept;
  if (saved.fuzzy == 3) {
    Dim1<double> ranges(nT);
    Dim1<double> column(nO);
    for (int t = 0; t < nT; ++t) {
      for (int o = 0; o < nO; ++o) column[o] = st.B[o][t];
      ranges[t] = maxVector(nO, column) - minVector(nO, column);
    }
    GowerMV(nO, nT, dataset.chtype, st.B, st.Sb, ranges, dataset.weight);
    FuzzyBelonging(nO, nO, st.Sb, nullptr, st.U, false);
  } else if (saved.fuzzy == 0) {
    CrispBelonging(nO, nO, nullptr, st.U);
  }

  int col = 0;
  for (int p = 0; p < st.nPredictors; ++p) {
    if (st.factorSel[p] != 1) continue;
    if (analysis.opt_ro == 5) ClassesMV(st.nSites, st.E[p], st.E[p], 5);
    for (int s = 0; s < nK; ++s) st.Etest[s][col] = st.E[p][s];
    ++col;
  }
  if (analysis.opt_ro != 5) {
    CorrAdj(nK, st.nSelected, st.Etest, st.Etest);
    EucliDist(nK, st.nSelected, st.Etest, st.DE);
  }

  PermTest_FunctionalPhyl_Correl_Input t;
  t.niter = st.niter;
  t.nch = nT;
  t.chSelect = st.traitSel;
  t.nOTUs = nO;
  t.nPFT = nO;
  t.nTaxa = analysis.nTaxa;
  t.nEnv = st.nSelected;
  t.nCommunities = nK;
  t.relSelect = dataset.relSelect;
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
  t.weight_OTUs = dataset.weight_OTUs;
  t.T = st.T;
  t.X = st.X;
  t.R = st.R;
  t.V = st.V;
  t.ro = st.ro;
  t.pValue = st.pValue;
  t.SES = st.SES;
  t.expected = st.expected;
  t.LL = st.LL;
  t.UL = st.UL;
  t.pValueAsym = st.pValueAsym;
  t.printIntermediate = false;
  t.optWeightedNullModel = false;
  t.includePhylogeny = false;
  t.SfIsDissimilarity = false;
  t.rese_opt = saved.rese_opt;
  t.opt_ro = analysis.opt_ro;
  t.opt_MatrixCorr = analysis.opt_MatrixCorr;
  t.squareDistMatrixOpt = analysis.squareDistMatrixOpt;
  t.overfitFactorPCARegr = prefs.overfitFactorPCARegr;
  t.optRestrictPermutNullModel = analysis.optRestrictPermutNullModel;
  t.nestingMembershipOTUs = analysis.nestingMembershipOTUs;
  t.optTaxaSiteShuffle = analysis.optTaxaSiteShuffle;
  t.twoTailedTest = prefs.twoTailedTest;
  t.oneMatrixPermPartialCorr = prefs.oneMatrixPermPartialCorr;
  t.nonParametricSES_opt = prefs.nonParametricSES_opt;
  t.sqrtDissimOpt_RaoTraits = prefs.sqrtDissimOpt_RaoTraits;
  t.sqrtDissimOpt_RaoPhyl = prefs.sqrtDissimOpt_RaoPhyl;
  t.restrictRaoWithinOpt = analysis.restrictRaoWithinOpt;
  t.doBootstrapOpt = analysis.doBootstrapOpt;
  if (analysis.opt_ro == 4) {
    t.regrR2 = st.regrR2;
    t.regrIntercept = st.regrIntercept;
    t.regrR2P = st.regrR2P;
    t.regrCoef = st.regrCoef;
    t.regrCoefP = st.regrCoefP;
    t.regrR2SES = st.regrR2SES;
    t.regrCoefSES = st.regrCoefSES;
    t.regrR2Exp = st.regrR2Exp;
    t.regrCoefExp = st.regrCoefExp;
  } else if (analysis.opt_ro == 5) {
    t.anovaFT = st.anovaFT;
    t.anovaFTtrait = st.anovaFTtrait;
    t.anovaFX = st.anovaFX;
    t.anovaFR = st.anovaFR;
    t.anovaFTP = st.anovaFTP;
    t.anovaFTtraitP = st.anovaFTtraitP;
    t.anovaFXP = st.anovaFXP;
    t.anovaFRP = st.anovaFRP;
    t.anovaFTSES = st.anovaFTSES;
    t.anovaFTtraitSES = st.anovaFTtraitSES;
    t.anovaFXSES = st.anovaFXSES;
    t.anovaFRSES = st.anovaFRSES;
    t.anovaFTExp = st.anovaFTExp;
    t.anovaFTtraitExp = st.anovaFTtraitExp;
    t.anovaFXExp = st.anovaFXExp;
    t.anovaFRExp = st.anovaFRExp;
  }
  PermTest_FunctionalPhyl_Correl(&t);
  Tally(st);
  if (analysis.printDetail == 1 || !st.powerMode) WriteAnalysisResults(st, t);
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
  BealsSmoothing(st.nKept, nO, st.Wcwm, st.Wcwm, st.Y, prefs.BealsIncludeOpt, 0);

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
        dataset.weight[t] = st.traitSel[t];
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
