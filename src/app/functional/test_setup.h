// The two pieces every driver of the functional permutation test shares (the
// functional analysis and the simulation study): the copy of the analysis
// settings into the test record, and the owner of the record's result arrays.
#pragma once

#include "lib/core/dim.h"
#include "lib/functional/test_record.h"

// The settings in which the simulation study differs from the functional
// analysis; the rest are copied from the analysis settings as they stand.
struct TestSettingChoices {
  int niter = 1;                     // iterations of the test
  int reseOpt = 0;                   // resemblance function between communities
  bool printIntermediate = false;    // write the random data sets
  bool weightedNullModel = false;    // optWeightedNullModel
  bool includePhylogeny = false;
  bool SfIsDissimilarity = false;    // the phylogenetic resemblance holds dissimilarities
};

// The resemblance function between communities a test of congruence measure
// `measure` uses: the saved option, or the Euclidean distance (6) when none
// is set under measures 2 to 4, which ask none (the test still forms the
// distances between communities for the nearest neighbours of V).
int CommunityResemblanceForTest(int measure, int savedOption);

// Copies the analysis settings (options of the measure, the null model, the
// effect sizes, the Rao entropies, the bootstrap and the OTU weights) into in.
void CopyAnalysisSettings(PermTest_FunctionalPhyl_Correl_Input& in, const TestSettingChoices& c);

// The extents of the result arrays.
struct TestResultSizes {
  int nCommunities = 0;
  int nOTUs = 0;
  int nTColumns = 0;    // columns of T
  int nResponses = 0;   // regression responses: columns of the regression arrays
  int nEnv = 0;         // predictors: rows of the regression and variance arrays
  int nTraits = 0;      // columns of the per-trait variance arrays
  int nTaxa = 0;        // columns of P; 0: no phylogeny (no P, no Rf)
  bool regression = false;  // allocate the regression arrays
  bool anova = false;       // allocate the analysis-of-variance arrays
};

// Every result array of the test record: T, X, R, V (and P, Rf with a
// phylogeny), the 23 reported statistics, the regression and the analysis of
// variance arrays.  Allocate once; Wire points a record at them.
struct TestResultArrays {
  void Allocate(const TestResultSizes& s);
  // The matrices, the statistics and, for congruence measure 4 the
  // regression, for measure 5 the analysis-of-variance arrays.
  void Wire(PermTest_FunctionalPhyl_Correl_Input& in, int measure) const;

  Dim2<double> T, X, P, V;
  Dim1<double> R, Rf;
  Dim1<double> ro, pValue, SES, expected, LL, UL, pValueAsym;
  Dim1<double> regrR2, regrIntercept, regrR2P, regrR2SES, regrR2Exp;
  Dim2<double> regrCoef, regrCoefP, regrCoefSES, regrCoefExp;
  Dim1<double> anovaFX, anovaFT, anovaFP, anovaFR, anovaFRf, anovaFXP, anovaFTP, anovaFPP, anovaFRP, anovaFRfP;
  Dim1<double> anovaFXSES, anovaFTSES, anovaFPSES, anovaFRSES, anovaFRfSES;
  Dim1<double> anovaFXExp, anovaFTExp, anovaFPExp, anovaFRExp, anovaFRfExp;
  Dim2<double> anovaFTtrait, anovaFTtraitP, anovaFTtraitSES, anovaFTtraitExp;
};
