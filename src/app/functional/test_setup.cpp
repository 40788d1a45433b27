/*
 * Prepares the record of a permutation test in two halves: its settings, merged from the caller's
 * choices and the global analysis, preference and data set state, and the arrays for its results.
 * A driver sizes the arrays with Allocate and then calls Wire, which hands the record the groups
 * its measure needs. The arrays belong to TestResultArrays, so that object has to outlive the use
 * of the record.
 */
#include "app/functional/test_setup.h"

#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"

// Fields carried by c are taken as given, so a field the driver leaves alone passes its default,
// for example niter = 1. The others are read from the globals at the time of the call, which
// therefore belongs after the settings are complete.
void CopyAnalysisSettings(PermTest_FunctionalPhyl_Correl_Input& in, const TestSettingChoices& c) {
  in.niter = c.niter;
  in.rese_opt = c.reseOpt;
  in.opt_ro = analysis.opt_ro;
  in.opt_MatrixCorr = analysis.opt_MatrixCorr;
  in.squareDistMatrixOpt = analysis.squareDistMatrixOpt;
  in.overfitFactorPCARegr = prefs.overfitFactorPCARegr;
  in.printIntermediate = c.printIntermediate;
  in.optWeightedNullModel = c.weightedNullModel;
  in.includePhylogeny = c.includePhylogeny;
  in.SfIsDissimilarity = c.SfIsDissimilarity;
  in.sqrtDissimOpt_RaoTraits = prefs.sqrtDissimOpt_RaoTraits;
  in.sqrtDissimOpt_RaoPhyl = prefs.sqrtDissimOpt_RaoPhyl;
  in.optRestrictPermutNullModel = analysis.optRestrictPermutNullModel;
  in.nestingMembershipOTUs = analysis.nestingMembershipOTUs;
  in.optTaxaSiteShuffle = analysis.optTaxaSiteShuffle;
  in.twoTailedTest = prefs.twoTailedTest;
  in.oneMatrixPermPartialCorr = prefs.oneMatrixPermPartialCorr;
  in.nonParametricSES_opt = prefs.nonParametricSES_opt;
  in.weight_OTUs = dataset.weight_OTUs;
  in.restrictRaoWithinOpt = analysis.restrictRaoWithinOpt;
  in.doBootstrapOpt = analysis.doBootstrapOpt;
}

void TestResultArrays::Allocate(const TestResultSizes& s) {
  T.reset(s.nCommunities, s.nTColumns);
  X.reset(s.nCommunities, s.nOTUs);
  R.reset(s.nCommunities);
  V.reset(2, s.nCommunities);
  // P doubles as the phylogeny flag: with nTaxa = 0 it is not allocated here, and Wire skips P and
  // Rf when it finds P null.
  if (s.nTaxa > 0) {
    P.reset(s.nCommunities, s.nTaxa);
    Rf.reset(s.nCommunities);
  }
  for (Dim1<double>* a : {&ro, &pValue, &SES, &expected, &LL, &UL, &pValueAsym})
    a->reset(kNumReportedStatistics);
  // Wire does not check that this group was allocated, so regression must be set when measure 4
  // will be wired, and likewise anova for measure 5.
  if (s.regression) {
    for (Dim1<double>* a : {&regrR2, &regrIntercept, &regrR2P, &regrR2SES, &regrR2Exp})
      a->reset(s.nResponses);
    for (Dim2<double>* a : {&regrCoef, &regrCoefP, &regrCoefSES, &regrCoefExp})
      a->reset(s.nEnv, s.nResponses);
  }
  if (s.anova) {
    for (Dim1<double>* a : {&anovaFX, &anovaFT, &anovaFP, &anovaFR, &anovaFRf, &anovaFXP, &anovaFTP, &anovaFPP, &anovaFRP, &anovaFRfP,
                            &anovaFXSES, &anovaFTSES, &anovaFPSES, &anovaFRSES, &anovaFRfSES, &anovaFXExp, &anovaFTExp,
                            &anovaFPExp, &anovaFRExp, &anovaFRfExp})
      a->reset(s.nEnv);
    for (Dim2<double>* a : {&anovaFTtrait, &anovaFTtraitP, &anovaFTtraitSES, &anovaFTtraitExp})
      a->reset(s.nEnv, s.nTraits);
  }
}

// Groups that are not chosen keep whatever the record held before, so a record reused for another
// measure still carries the earlier fields.
void TestResultArrays::Wire(PermTest_FunctionalPhyl_Correl_Input& in, int measure) const {
  in.T = T;
  in.X = X;
  in.R = R;
  in.V = V;
  if (P.get() != nullptr) {
    in.P = P;
    in.Rf = Rf;
  }
  in.ro = ro;
  in.pValue = pValue;
  in.SES = SES;
  in.expected = expected;
  in.LL = LL;
  in.UL = UL;
  in.pValueAsym = pValueAsym;
  if (measure == 4) {
    in.regrR2 = regrR2;
    in.regrIntercept = regrIntercept;
    in.regrR2P = regrR2P;
    in.regrR2SES = regrR2SES;
    in.regrR2Exp = regrR2Exp;
    in.regrCoef = regrCoef;
    in.regrCoefP = regrCoefP;
    in.regrCoefSES = regrCoefSES;
    in.regrCoefExp = regrCoefExp;
  } else if (measure == 5) {
    in.anovaFX = anovaFX;
    in.anovaFT = anovaFT;
    in.anovaFP = anovaFP;
    in.anovaFR = anovaFR;
    in.anovaFRf = anovaFRf;
    in.anovaFXP = anovaFXP;
    in.anovaFTP = anovaFTP;
    in.anovaFPP = anovaFPP;
    in.anovaFRP = anovaFRP;
    in.anovaFRfP = anovaFRfP;
    in.anovaFXSES = anovaFXSES;
    in.anovaFTSES = anovaFTSES;
    in.anovaFPSES = anovaFPSES;
    in.anovaFRSES = anovaFRSES;
    in.anovaFRfSES = anovaFRfSES;
    in.anovaFXExp = anovaFXExp;
    in.anovaFTExp = anovaFTExp;
    in.anovaFPExp = anovaFPExp;
    in.anovaFRExp = anovaFRExp;
    in.anovaFRfExp = anovaFRfExp;
    in.anovaFTtrait = anovaFTtrait;
    in.anovaFTtraitP = anovaFTtraitP;
    in.anovaFTtraitSES = anovaFTtraitSES;
    in.anovaFTtraitExp = anovaFTtraitExp;
  }
}

int CommunityResemblanceForTest(int measure, int savedOption) {
  constexpr int kEuclidean = 6;
  // Under measure 3 a saved option of 0 gives 6, while a saved 8 stays 8. Under measure 1 a saved
  // 0 is returned unchanged.
  return measure >= 2 && measure <= 4 && savedOption < 1 ? kEuclidean : savedOption;
}
