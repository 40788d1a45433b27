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
#include "app/simulation/test_batch.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/algebra/matrix_algebra.h"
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

// There is one response more than there are traits, which is why the tallies run k from 0 to
// nTraits inclusive. Room for both regression and ANOVA results is requested, as opt_ro chooses
// between them only at analysis time.
TestResultSizes EvaluationResultSizes(const SimulationStudy& st) {
  TestResultSizes sizes;
  sizes.nCommunities = st.answers.nSites;
  sizes.nOTUs = st.answers.nOTUs;
  sizes.nTColumns = st.answers.nTraits;
  sizes.nResponses = st.answers.nTraits + 1;
  sizes.nEnv = st.answers.nPredictors;
  sizes.nTraits = st.answers.nTraits;
  sizes.regression = sizes.anova = true;
  return sizes;
}

// Community dimensions use the full number of sites. A data set may keep fewer communities after
// the empty ones are set aside, and then fills only the first nKept rows.
void AllocateEvaluation(SimulationStudy& st) {
  const int nS = st.answers.nSites, nO = st.answers.nOTUs, nT = st.answers.nTraits, nP = st.answers.nPredictors;
  StudyEvaluation& e = st.eval;
  StudyTallies& t = st.tallies;
  e.extrapolation.reset(nT, nS);
  e.siteMeanAge.reset(nS);
  e.keep.reset(nS);
  e.Y.reset(nS, nO);
  e.Yt.reset(nO, nS);
  e.DY.reset(nS, nS);
  e.pcoaVectors.reset(nS, nS);
  e.pcoaScores.reset(nS, nS);
  e.pcoaEigen.reset(nS + 1);
  e.Sb.reset(nO, nO);
  e.U.reset(nO, nO);
  e.Etest.reset(nS, nP);
  e.DE.reset(nS, nS);
  e.Et.reset(nS, nP);
  e.cwmNormalised.reset(nS, nT);
  e.results.Allocate(EvaluationResultSizes(st));
  e.traitSel.reset(nT);
  e.factorSel.reset(nP);
  t.tallyR2.reset(nT + 1);
  t.tallyCoef.reset(nP, nT + 1);
  t.tallyFT.reset(nP);
  t.tallyFX.reset(nP);
  t.tallyFR.reset(nP);
  t.tallyFTtrait.reset(nP, nT);
}

namespace {

// nSelected must be renewed after every change of factorSel, since it gives the number of columns
// of Etest that the distances and the test use.
void CountSelected(SimulationStudy& st) {
  st.eval.nSelected = 0;
  for (int p = 0; p < st.answers.nPredictors; ++p) st.eval.nSelected += st.eval.factorSel[p] == 1;
}

// Section 2 of an analysis: the settings and the selection.
void AskSettings(SimulationStudy& st) {
  SettingsHierarchy();
  st.eval.niter = analysis.niter;
  for (int t = 0; t < st.answers.nTraits; ++t) {
    // The cast cuts fractions, so a weight of 0.5 leaves the trait unselected.
    st.eval.traitSel[t] = static_cast<int>(dataset.weight[t]);
    dataset.chtype[t] = 3;
  }
  std::fputs("Perform the analysis for every trait and environmental variable combination? y/n ", out);
  if (ScanChar(in, "y n", "input") == 'y') {
    st.eval.nTraitCombos = NumberAllCombinations(st.answers.nTraits);
    st.eval.traitCombos.reset(st.eval.nTraitCombos, st.answers.nTraits);
    AllCombinations(st.eval.traitCombos, st.eval.nTraitCombos, st.answers.nTraits);
    st.eval.factorCombos.reset(st.answers.nFactors, st.answers.nFactors);
    AllCombinations(st.eval.factorCombos, st.answers.nFactors, 1, st.answers.nFactors);
    st.eval.allCombos = true;
    st.eval.askSettings = false;
    // No selection is counted here: EvaluateDataSet sets traitSel and factorSel anew for each
    // combination and counts then.
    return;
  }
  st.eval.allCombos = false;
  std::fputs("\nEcosystem variables in matrix E to be used in the analysis of the simulated data:\n", out);
  std::fputs("   1  all variables \n", out);
  std::fputs("   2  select variables \n", out);
  std::fputs("Type option no.: ", out);
  // One answer is read per predictor, in the order of the heading. For 3 factors with interactions
  // that heading is 1 2 3 1x2 1x3 2x3.
  if (static_cast<int>(ScanNumber(in, "keyboard", "1 2")) == 1) {
    for (int p = 0; p < st.answers.nPredictors; ++p) st.eval.factorSel[p] = 1;
  } else {
    std::fputs("Select variables (and their interactions if included):\n", out);
    std::fputs("(enter 0 for exclusion or 1 for inclusion)\n", out);
    for (int f = 0; f < st.answers.nFactors; ++f) std::fprintf(out, "%d ", f + 1);
    if (st.answers.interactions)
      for (int i = 0; i < st.answers.nFactors; ++i)
        for (int j = i + 1; j < st.answers.nFactors; ++j) std::fprintf(out, "%dx%d ", i + 1, j + 1);
    std::fputs("\n", out);
    for (int p = 0; p < st.answers.nPredictors; ++p)
      st.eval.factorSel[p] = static_cast<int>(ScanNumber(in, "keyboard", "0 1"));
  }
  CountSelected(st);
  // In power mode the answers serve all later data sets, so the simulation runs on without
  // questions.
  if (st.answers.powerMode) st.eval.askSettings = false;
}

// Prepares what depends on the data set but not on the selected traits or factors: the community
// resemblances DY, their ordination and the transposed Y. It therefore runs once per data set,
// after the settings, because saved.rese_opt must be known.
void FirstPass(SimulationStudy& st) {
  NominalReseNonHier(st.eval.nKept, st.answers.nOTUs, st.eval.Y, st.eval.DY, saved.rese_opt);
  bool ok = true;
  OrdinationLib_D(st.eval.nKept, st.answers.nOTUs, st.eval.Y, st.eval.DY, st.eval.pcoaVectors, st.eval.pcoaScores, &st.eval.pcoaAxes,
                  st.eval.pcoaEigen, &ok, 1, 3, 1);
  TransposeMatrix(st.eval.nKept, st.answers.nOTUs, st.eval.Y, st.eval.Yt);
  if (analysis.printDetail == 1 || !st.answers.powerMode) {
    if (st.eval.batch != nullptr)
      st.eval.batch->DeferPCoABlock();
    else
      WritePCoABlock(st);
  }
}

// Adds one to a counter for each probability that IsRejection accepts at level alpha. FinishStudy
// may later turn these counts into proportions.
void Tally(SimulationStudy& st) {
  TallyRejections(st.eval.results.pValue, st.answers.alpha, st.tallies.tally);
  if (analysis.opt_ro == 4) {
    for (int k = 0; k <= st.answers.nTraits; ++k) {
      st.tallies.tallyR2[k] += IsRejection(st.eval.results.regrR2P[k], st.answers.alpha);
      // Index l counts the selected predictors, not all of them: with factorSel 0, 1, 1 row 0
      // belongs to predictor 1.
      for (int l = 0; l < st.eval.nSelected; ++l)
        st.tallies.tallyCoef[l][k] += IsRejection(st.eval.results.regrCoefP[l][k], st.answers.alpha);
    }
  } else if (analysis.opt_ro == 5) {
    for (int k = 0; k < st.eval.nSelected; ++k) {
      st.tallies.tallyFT[k] += IsRejection(st.eval.results.anovaFTP[k], st.answers.alpha);
      st.tallies.tallyFX[k] += IsRejection(st.eval.results.anovaFXP[k], st.answers.alpha);
      st.tallies.tallyFR[k] += IsRejection(st.eval.results.anovaFRP[k], st.answers.alpha);
      for (int t = 0; t < st.answers.nTraits; ++t)
        st.tallies.tallyFTtrait[k][t] += IsRejection(st.eval.results.anovaFTtraitP[k][t], st.answers.alpha);
    }
  }
}

// Section 3: one analysis of the kept communities with the current selection.
void Analyse(SimulationStudy& st) {
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits, nK = st.eval.nKept;
  if (saved.fuzzy == 3) {
    // Ranges are taken from the simulated traits of this data set. B holds OTUs as rows, so each
    // trait is first copied into a column of its own.
    Dim1<double> ranges(nT);
    Dim1<double> column(nO);
    for (int t = 0; t < nT; ++t) {
      for (int o = 0; o < nO; ++o) column[o] = st.data.B[o][t];
      ranges[t] = maxVector(nO, column) - minVector(nO, column);
    }
    GowerMV(nO, nT, dataset.chtype, st.data.B, st.eval.Sb, ranges, dataset.weight);
    FuzzyBelonging(nO, nO, st.eval.Sb, nullptr, st.eval.U, false);
  } else if (saved.fuzzy == 0) {
    CrispBelonging(nO, nO, nullptr, st.eval.U);
  }

  int col = 0;
  // Packs the selected predictors into the first columns of Etest and turns them so that
  // communities are rows. With factorSel 1, 0, 1 column 0 holds predictor 0 and column 1 predictor
  // 2.
  for (int p = 0; p < st.answers.nPredictors; ++p) {
    if (st.eval.factorSel[p] != 1) continue;
    if (analysis.opt_ro == 5) ClassesMV(st.answers.nSites, st.data.E[p], st.data.E[p], 5);
    for (int s = 0; s < nK; ++s) st.eval.Etest[s][col] = st.data.E[p][s];
    ++col;
  }
  // The distances DE are computed from the adjusted columns, so CorrAdj must come first. Type 5
  // works on the classes instead and leaves DE alone.
  if (analysis.opt_ro != 5) {
    CorrAdj(nK, st.eval.nSelected, st.eval.Etest, st.eval.Etest);
    EucliDist(nK, st.eval.nSelected, st.eval.Etest, st.eval.DE);
  }

  // With a batch the prepared analysis is handed over by Hold, and this function itself neither
  // runs the test nor tallies.
  if (st.eval.batch != nullptr) {
    st.eval.batch->Hold();
    return;
  }
  PermTest_FunctionalPhyl_Correl_Input t;
  FillTestRecord(st, t);
  PermTest_FunctionalPhyl_Correl(&t, &st.eval.iterationSeconds);
  FinishAnalysis(st, t);
}

// Moves the empty communities to the end, keeping the order of the others.
void RemoveEmptyCommunities(SimulationStudy& st) {
  // A community is kept when at least one OTU has a positive value in Wcwm.
  const int nS = st.answers.nSites, nO = st.answers.nOTUs, nP = st.answers.nPredictors;
  for (int s = 0; s < nS; ++s) {
    st.eval.keep[s] = 0;
    for (int o = 0; o < nO; ++o)
      if (st.data.Wcwm[s][o] > 0) st.eval.keep[s] = 1;
  }
  // In E a community is a column. The transposed copy makes it a row that can be exchanged
  // together with the rows of W and Wcwm.
  TransposeMatrix(nP, nS, st.data.E, st.eval.Et);
  // A stable move of every empty row to the end by neighbour exchanges.
  for (int pass = 0; pass < nS; ++pass)
    for (int s = 0; s + 1 < nS; ++s)
      if (st.eval.keep[s] == 0 && st.eval.keep[s + 1] == 1) {
        // Everything indexed by community must move together, keep included, or later comparisons
        // would test the wrong row. For communities a, b, c, d with keep 0, 1, 0, 1 the first pass
        // gives b, a, d, c and the second b, d, a, c.
        std::swap(st.data.W[s], st.data.W[s + 1]);
        std::swap(st.data.Wcwm[s], st.data.Wcwm[s + 1]);
        std::swap(st.eval.Et[s], st.eval.Et[s + 1]);
        std::swap(st.eval.keep[s], st.eval.keep[s + 1]);
        std::swap(st.data.finalRichness[s], st.data.finalRichness[s + 1]);
      }
  // From here on the first nKept rows are exactly the communities with OTUs, and later steps rely
  // on this by looping to nKept only.
  st.eval.nKept = 0;
  for (int s = 0; s < nS; ++s) st.eval.nKept += st.eval.keep[s];
  st.eval.removed = nS - st.eval.nKept;
  // Brings the new community order back into E, from which Analyse reads the predictors.
  TransposeMatrix(nS, nP, st.eval.Et, st.data.E);
}

}  // namespace

// Gathers the state of the current analysis for the permutation test. Every array must already be
// prepared by FirstPass and Analyse, and the counts must match them: nEnv is the number of packed
// columns in Etest and nCommunities the number of kept rows.
void FillTestRecord(const SimulationStudy& st, PermTest_FunctionalPhyl_Correl_Input& t) {
  t.nch = st.answers.nTraits;
  t.chSelect = st.eval.traitSel;
  t.nOTUs = st.answers.nOTUs;
  // The groups are as many as the OTUs, in line with the square matrix U.
  t.nPFT = st.answers.nOTUs;
  t.nTaxa = analysis.nTaxa;
  t.nEnv = st.eval.nSelected;
  t.nCommunities = st.eval.nKept;
  t.relSelect = dataset.relSelect;
  t.nDims = 0;
  t.B = st.data.B;
  t.Sb = st.eval.Sb;
  t.E = st.eval.Etest;
  t.U = st.eval.U;
  t.DE = st.eval.DE;
  t.DY = st.eval.DY;
  t.W0 = st.data.Wcwm;
  t.W = st.data.Wcwm;
  t.Y = st.eval.Y;
  t.richness = st.data.finalRichness;
  st.eval.results.Wire(t, analysis.opt_ro);
  TestSettingChoices choices;
  choices.niter = st.eval.niter;
  // The resemblance passed to the test depends on opt_ro as well as on the saved choice.
  choices.reseOpt = CommunityResemblanceForTest(analysis.opt_ro, saved.rese_opt);
  CopyAnalysisSettings(t, choices);
}

// Completes an analysis once the test has filled the results: rejections are always tallied, while
// the detailed results are written outside power mode or when printDetail is 1.
void FinishAnalysis(SimulationStudy& st, const PermTest_FunctionalPhyl_Correl_Input& t) {
  st.eval.testThreads = t.teamThreads;
  Tally(st);
  if (analysis.printDetail == 1 || !st.answers.powerMode) WriteAnalysisResults(st, t);
}

// Evaluates one simulated data set and runs one analysis or all combinations. A single analysis
// returns powerMode; a full run of combinations returns true in power mode, and otherwise false
// once the user declines a repeat.
bool EvaluateDataSet(SimulationStudy& st) {
  const int nS = st.answers.nSites, nO = st.answers.nOTUs, nT = st.answers.nTraits;
  for (int t = 0; t < nT; ++t)
    for (int s = 0; s < nS; ++s) {
      const double e = st.data.expectedCWM[t][s];
      // Signed distance outside the trait's observed range, 0 within it. With a range of 1 to 5,
      // an expected mean of 7 gives 2, 0.5 gives -0.5 and 3 gives 0.
      st.eval.extrapolation[t][s] =
          e > st.data.traitMax[t] ? e - st.data.traitMax[t] : (e < st.data.traitMin[t] ? e - st.data.traitMin[t] : 0);
    }
  if (st.answers.saveSteps) WriteTraceNotices(st);
  for (int s = 0; s < nS; ++s) {
    // Counted before the empty communities move, so RemoveEmptyCommunities has to exchange these
    // values with the rows.
    st.data.finalRichness[s] = 0;
    for (int o = 0; o < nO; ++o) st.data.finalRichness[s] += st.data.W[s][o] > 0;
  }
  // Column nO follows the columns 0 to nO - 1 of the OTUs.
  for (int s = 0; s < nS; ++s) st.eval.siteMeanAge[s] = st.data.meanAge[s][nO];
  if (st.answers.printDataSet) {
    WriteDataSetBlock(st);
    WriteDataFiles(st);
  }

  {
    // This ordination uses all nS communities in their first order. The braces release its OTU by
    // OTU matrices before the analyses begin.
    Dim2<double> Wt(nO, nS), cross(nO, nO), otuScores(nO, nO), communityScores(nO, nS);
    Dim1<double> eigen(nO + 1);
    TransposeMatrix(nS, nO, st.data.W, Wt);
    DeviationsExpectationsMV(nO, nS, Wt, Wt);
    CrossProductMV(nO, nS, Wt, cross);
    int nAxes = 0;
    bool ok = true;
    OrdinationLib_D(nO, nS, st.data.W, cross, otuScores, communityScores, &nAxes, eigen, &ok, 3, 1, 2);
    if (st.answers.printDataSet) {
      // The normalised community-weighted means of the printed data set, in
      // the community order before the empty communities move to the end.
      MatrixProd(nS, nO, nO, nT, st.data.Wcwm, st.data.B, st.eval.cwmNormalised);
      NormalizeCols(nS, nT, st.eval.cwmNormalised, st.eval.cwmNormalised);
      st.eval.hasCwmNormalised = true;
      WriteMeansAndCABlock(st, nAxes, eigen, otuScores, communityScores);
    }
  }

  // Must precede the smoothing, which takes the first nKept rows of Wcwm as the communities and
  // fills Y for FirstPass.
  RemoveEmptyCommunities(st);
  BealsSmoothing(st.eval.nKept, nO, st.data.Wcwm, st.data.Wcwm, st.eval.Y, prefs.BealsIncludeOpt, 0);

  st.eval.comboIdx = st.eval.factorIdx = 0;
  st.eval.firstPass = true;
  while (true) {
    if (st.eval.askSettings) AskSettings(st);
    if (st.eval.firstPass) {
      FirstPass(st);
      st.eval.firstPass = false;
    }
    if (st.eval.allCombos) {
      for (int t = 0; t < nT; ++t) {
        st.eval.traitSel[t] = st.eval.traitCombos[st.eval.comboIdx][t];
        // The weights follow the selection because the Gower resemblance in Analyse reads
        // dataset.weight, not traitSel.
        dataset.weight[t] = st.eval.traitSel[t];
      }
      for (int f = 0; f < st.answers.nFactors; ++f) st.eval.factorSel[f] = st.eval.factorCombos[st.eval.factorIdx][f];
      CountSelected(st);
      st.eval.askSettings = false;
    }
    Analyse(st);
    ++st.eval.comboIdx;
    if (!st.eval.allCombos) return st.answers.powerMode;
    // Trait combinations run fastest and factors slowest: 3 trait combinations and 2 factors give
    // 6 analyses, the first three with factor row 0.
    if (st.eval.comboIdx < st.eval.nTraitCombos) continue;
    st.eval.comboIdx = 0;
    if (++st.eval.factorIdx < st.answers.nFactors) continue;
    if (st.answers.powerMode) return true;
    std::fputs("\nRepeat analyses with the same simulated data? y/n ", out);
    if (ScanChar(in, "y n", "input") != 'y') return false;
    // A repeat asks for the settings again and restarts both indices on the same simulated data.
    st.eval.askSettings = true;
    st.eval.comboIdx = st.eval.factorIdx = 0;
  }
}

// Turns the tallies into proportions of the simulated data sets, so 12 rejections in 200 become
// 0.06. It divides in place and must run only once, after the last data set. Outside power mode,
// or with all combinations, the counts stay as they are and no final block is written.
void FinishStudy(SimulationStudy& st) {
  if (!st.answers.powerMode || st.eval.allCombos) return;
  const double n = st.answers.nDataSets;
  for (double& v : st.tallies.tally) v /= n;
  for (int k = 0; k <= st.answers.nTraits; ++k) {
    st.tallies.tallyR2[k] /= n;
    for (int l = 0; l < st.answers.nPredictors; ++l) st.tallies.tallyCoef[l][k] /= n;
  }
  for (int k = 0; k < st.answers.nPredictors; ++k) {
    st.tallies.tallyFT[k] /= n;
    st.tallies.tallyFX[k] /= n;
    st.tallies.tallyFR[k] /= n;
    for (int t = 0; t < st.answers.nTraits; ++t) st.tallies.tallyFTtrait[k][t] /= n;
  }
  WriteFinalBlock(st);
}
