// Result-file sections written after the permutation test: the community
// matrices T and X, the statistics, the regression and analysis-of-variance
// tables and the test footer.
#include <cstring>

#include "app/functional/report.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "lib/core/printers.h"
#include "lib/functional/trait_resemblance.h"

namespace {

// No selected trait is nominal: the results built on T are written.
bool NoNominalTrait(const ScalingUpData& d) {
  return !HasQualitTraitSelect(dataset.nch, dataset.chtype, d.chSelect);
}

// The format is used once per selected trait and must hold exactly one string conversion; callers
// put the separator in it.
void SelectedTraitLabels(FILE* f, const ScalingUpData& d, const char* format) {
  for (int t = 0; t < dataset.nch; ++t)
    if (d.chSelect[t] == 1) std::fprintf(f, format, dataset.chLabel[t]);
}

// Label of the k-th selected environmental variable.
const char* SelectedVariableLabel(int k) {
  // The count goes up only at selected variables, because && skips seen++ for the others. With
  // flags 0, 1, 1 and k = 1, variable 1 raises seen to 1 and variable 2 is the match. A k beyond
  // the selection gives an empty label.
  int seen = 0;
  for (int v = 0; v < dataset.nenv; ++v)
    if (dataset.eVarSelect[v] == 1 && seen++ == k) return dataset.envLabel[v];
  return "";
}

// Finds the entry by exact, case-sensitive name. An unknown name yields the first entry of the
// table, so the names in the row lists below must match kReportedStatistics to the letter.
const ReportedStatistic& Statistic(const char* name) {
  for (const ReportedStatistic& s : kReportedStatistics)
    if (std::strcmp(s.name, name) == 0) return s;
  return kReportedStatistics[0];
}

// Common line for regression coefficients and pseudo-F values. k is a position among the selected
// environmental variables, not an index into all of them, and valueName is the word printed before
// the value.
void FactorLine(FILE* f, int k, const char* valueName, double value, double p, double ses,
                double e) {
  std::fprintf(f, "Factor:\t%s\t%s=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
               SelectedVariableLabel(k), valueName, value, p, ses, e);
}

// The factor lines of one pseudo-F result, one per selected variable.
void PseudoFLines(FILE* f, int nEnv, const double* F, const double* p, const double* ses,
                  const double* e) {
  for (int k = 0; k < nEnv; ++k) FactorLine(f, k, "Pseudo-F", F[k], p[k], ses[k], e[k]);
}

// Factor lines and intercept of regression response y.
void RegressionFactors(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in, int y) {
  // The coefficient arrays are indexed by factor first and by response second, while the intercept
  // has one value per response.
  for (int k = 0; k < in.nEnv; ++k)
    FactorLine(f, k, "coeff", in.regrCoef[k][y], in.regrCoefP[k][y], in.regrCoefSES[k][y],
               in.regrCoefExp[k][y]);
  std::fprintf(f, "Intercept=\t%g\n", in.regrIntercept[y]);
}

// One line of a statistics table. The flags name what the statistic is built on, so that
// StatisticRows can leave out the lines that have no basis in the current run.
struct StatisticRow {
  const char* label;
  const char* name;
  bool needsEnv;
  bool needsT;
};

// Writes the rows in list order and skips those whose needs are not met. With environmental data
// but a nominal trait selected, r(XE) is written and r(XE.T) is not.
void StatisticRows(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in, bool hasEnv, bool nt,
                   std::initializer_list<StatisticRow> rows) {
  for (const StatisticRow& r : rows) {
    if (r.needsEnv && !hasEnv) continue;
    if (r.needsT && !nt) continue;
    ReportStatisticLine(f, r.label, r.name, in);
  }
}

}  // namespace

void ReportCommunityMeans(FILE* f, const ScalingUpData& d, double** T, double** Tnorm) {
  std::fputs("\nTraits:\t", f);
  SelectedTraitLabels(f, d, "%s\t");
  std::fputs("\n", f);
  // The labels above are written in either case, so the reader can see which selection led to this
  // message. Nothing of T or Tnorm is read on this path.
  if (!NoNominalTrait(d)) {
    std::fputs("A selected trait is nominal: trait averages have no meaning for it, so matrix T "
               "and the statistics built on T are not computed.\n",
               f);
    return;
  }
  std::fprintf(f, "\nMatrix T with trait averages at community level (%d communities x %d traits):\n",
               dataset.ncsm, dataset.nch);
  PrintMatrixTab(f, dataset.ncsm, dataset.nch, T, PrintPrecision());
  std::fputs("\n", f);
  std::fprintf(f,
               "\nMatrix T with normalized traits at community level (%d communities x %d traits "
               "adjusted to unit length):\n",
               dataset.ncsm, dataset.nch);
  PrintMatrixTab(f, dataset.ncsm, dataset.nch, Tnorm, PrintPrecision());
  std::fputs("\n", f);
}

void ReportPooledComposition(FILE* f, const ScalingUpData& d, double** X) {
  // The same test on saved.fuzzy decides in the driver which matrix is passed as X, so caption and
  // matrix agree only while both places use the same condition.
  if (saved.fuzzy == 3) {
    std::fprintf(f,
                 "Pooled performance matrix X (%d communities x %d types) after fuzzy-weighting "
                 "by the selected traits.\n",
                 dataset.ncsm, d.nTypes);
    std::fputs("Selected traits:\t", f);
    SelectedTraitLabels(f, d, "%s\t");
    std::fputs("\n", f);
  } else {
    std::fprintf(f, "\nPooled performance matrix X (%d communities x %d crisp types):\n", dataset.ncsm,
                 d.nTypes);
  }
  PrintMatrixTab(f, dataset.ncsm, d.nTypes, X, PrintPrecision());
  std::fputs("\n", f);
}

// Writes the legend for the numbers that follow; it computes nothing. Its wording has to follow
// the options the test ran with, and the measure is told apart by opt_ro, for measure 1 also by
// opt_MatrixCorr.
void ReportKindOfStatistics(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in) {
  // The Rd case must be tested first, because the next branch takes all that is left of measure 1
  // as Mantel type.
  if (analysis.opt_ro == 1 && analysis.opt_MatrixCorr == 'r') {
    std::fputs("\n\nThe statistics shown below are Rd matrix correlations (Omelka & Hudecovaa "
               "2013). ",
               f);
    std::fputs(analysis.squareDistMatrixOpt ? "Squared dissimilarities were used, thus the statistic is "
                                     "equivalent to the RV coefficient of Escoufier (1973).\n"
                                   : "Unsquared dissimilarities were used.\n",
               f);
  } else if (analysis.opt_ro == 1) {
    std::fputs("\n\nThe statistics shown below are Mantel type matrix correlations. ", f);
    std::fputs(analysis.squareDistMatrixOpt ? "Squared dissimilarities were used.\n"
                                   : "Unsquared dissimilarities were used.\n",
               f);
  } else if (analysis.opt_ro == 2) {
    std::fputs("\nThe statistics shown below are Procrustes correlations (traceW).\n", f);
  } else if (analysis.opt_ro == 3) {
    std::fputs("\nThe statistics shown below are RV coefficients (Escoufier 1973).\n", f);
  } else if (analysis.opt_ro == 4) {
    std::fputs("\nThe statistics shown below are the r square and regression coefficients.\n", f);
  } else if (analysis.opt_ro == 5) {
    std::fputs("\nThe statistics shown below are pseudo-F values (between/within groups sum of "
               "squares).\n",
               f);
  }
  // The rest explains the columns of ReportStatisticLine, which serves measures 1 to 3 only;
  // regression and analysis of variance write their own lines.
  if (analysis.opt_ro < 1 || analysis.opt_ro > 3) return;
  std::fputs("Each statistics is followed by the corresponding p-value, standardized effect size "
             "(SES), expected value obtained under H0, ",
             f);
  // The limits LL and UL change meaning here: with bootstrap they enclose the observed value,
  // otherwise they describe the null distribution. The percent sign is passed as a character
  // argument.
  if (analysis.doBootstrapOpt)
    std::fprintf(f,
                 "95%c confidence interval of the observed value obtained in %d bootstrap "
                 "samples, and asymmetry-based P-value.\n",
                 '%', in.niter);
  else
    std::fprintf(f, "95%c confidence interval under H0, and asymmetry-based P-value.\n", '%');
  std::fputs(prefs.oneMatrixPermPartialCorr
                 ? "The tests for partial correlation involved the permutation of only the first "
                   "matrix (according to Tamsel et al. 2009 and Tamsel & Ferrow 2010).\n"
                 : "The tests for partial correlation involved the permutation of both matrices "
                   "based on the same traits matrix B, so that based on the null model the same "
                   "permutations affected simultaneously T, X and R matrices.\n",
             f);
  std::fputs(prefs.nonParametricSES_opt ? "Standardized effect sizes (SES) shown below are non-parametric.\n"
                                  : "Standardized effect sizes (SES) shown below are parametric.\n",
             f);
}

// The record keeps its arrays in two different orders. ro and pValue are read at orderA; SES,
// expected, LL, UL and pValueAsym at orderB. Using the wrong one would print the number of another
// statistic without any sign of it.
void ReportStatisticLine(FILE* f, const char* label, const char* name,
                         const PermTest_FunctionalPhyl_Correl_Input& in) {
  const ReportedStatistic& s = Statistic(name);
  std::fprintf(f, "%s=\t%g\tP=\t%g\tSES=\t%g\tE=\t%g\tLL=\t%g\tUL=\t%g\tasymmetry-based P-value=\t%g\n",
               label, in.ro[s.orderA], in.pValue[s.orderA], in.SES[s.orderB],
               in.expected[s.orderB], in.LL[s.orderB], in.UL[s.orderB], in.pValueAsym[s.orderB]);
}

void ReportStatistics(FILE* f, const ScalingUpData& d,
                      const PermTest_FunctionalPhyl_Correl_Input& in) {
  const bool nt = NoNominalTrait(d);
  const bool hasEnv = dataset.nenv > 0;
  // In this and the following lists the flags follow the name: an E in it needs environmental
  // data, a T needs trait means. So XE.TR needs both and RE only the environment.
  StatisticRows(f, in, hasEnv, nt,
                {{"Convergence (TCAP): r(TE)", "TE", true, true},
                 {"Both TCAP and Divergence (TDAP): r(XE)", "XE", true, false},
                 {"TDAP: r(XE.T)", "XE.T", true, true},
                 {"Alpha divergence (correlation between ecosystem variables and Rao entropy): "
                  "r(RE)",
                  "RE", true, false},
                 {"Beta divergence indicated by partial correlation: r(XE.TR)", "XE.TR", true,
                  true}});
  std::fputs("\nCorrelations with Beals smoothed community matrix (Y) considering OTU's "
             "co-occurences weighted by their abundances according to DeCaceres&Legendre "
             "(2008):\n",
             f);
  // None of these involves E, so this block is written for data sets without environmental
  // variables too. With a nominal trait selected, only r(XY) and r(RY) remain.
  StatisticRows(f, in, hasEnv, nt,
                {{"r(TY)", "TY", false, true},
                 {"r(XY)", "XY", false, false},
                 {"r(XY_T)", "XY.T", false, true},
                 {"r(XY_TR)", "XY.TR", false, true},
                 {"r(RY)", "RY", false, false}});
  std::fputs(prefs.twoTailedTest
                 ? "Permutation tests of non-partial matrix correlations generated one-tailed "
                   "P-values.\nPermutation tests of partial matrix correlations generated P-values "
                   "according to the observed value of the correlation being larger or smaller "
                   "than the median of values found under the null hypothesis. If smaller than "
                   "the median, P(valueH0 \xE2\x89\xA4 obs), if larger or equal, P(valueH0 "
                   "\xE2\x89\xA5 obs) was computed.\n"
                 : "Permutation tests of all matrix correlations generated one-tailed P-values, "
                   "even for partial correlations.\n",
             f);
  // Both formats take the type count as their single argument and end with the heading for the
  // trait labels that come next.
  std::fprintf(f, saved.fuzzy == 3 ? "\nNumber of fuzzy types:\t%d\nTraits:\t"
                             : "\nNumber of crisp types:\t%d\nTraits:\t",
               d.nTypes);
  SelectedTraitLabels(f, d, "%-2s\t");
  std::fputs("\nNumber of OTUs in each type:\t", f);
  for (int g = 0; g < d.nTypes; ++g) std::fprintf(f, "%d\t", d.typeSizes[g]);
  std::fputs("\n", f);
  if (hasEnv) {
    std::fputs("\nSelected ecological variables (factors or effects):\t", f);
    for (int k = 0; k < d.nEnvSel; ++k) std::fprintf(f, "%s\t", SelectedVariableLabel(k));
    std::fputs("\n", f);
  }

  // Without a phylogeny only the notes on the null model follow. With one, the phylogenetic signal
  // and the statistics built on P come first, and the notes describe the additional permutations.
  if (!analysis.includePhylogeny) {
    std::fputs("\n(*)Probability of finding more extreme correlations involving matrices T and X, "
               "and vector R, under null model described in Tamsel et al. (2009).\n",
               f);
    std::fputs("Null model involved permutation among OTUs vectors in matrix B, keeping fixed the "
               "community matrix W and, if present, environmental matrix E.\n",
               f);
  } else {
    // Looked up directly because its line is laid out differently from ReportStatisticLine, but
    // the split between orderA and orderB is the same.
    const ReportedStatistic& bf = Statistic("BF");
    // The site shuffle moves communities, never OTUs: it cannot change BF,
    // which keeps its observed value without a null distribution.
    if (analysis.optTaxaSiteShuffle == 's')
      std::fprintf(f,
                   "\nPhylogenetic signal at OTU (species) level ro(BF) = \t%g\tnot tested by the "
                   "site shuffle, which moves communities, not OTUs\n",
                   in.ro[bf.orderA]);
    else
      std::fprintf(f,
                   "\nPhylogenetic signal at OTU (species) level ro(BF) = \t%g\tP=\t%g\tSES=\t%g\t"
                   "E=\t%g\t95%c confidence interval under H0\tLL=\t%g\tUL=\t%g\tasymmetry-based "
                   "P-value=\t%g\n",
                   in.ro[bf.orderA], in.pValue[bf.orderA], in.SES[bf.orderB],
                   in.expected[bf.orderB], '%', in.LL[bf.orderB], in.UL[bf.orderB],
                   in.pValueAsym[bf.orderB]);
    std::fputs("\nPhylogenetically structured assembly patterns (PSAP):\n", f);
    // The same filter applies here: with neither environmental data nor usable trait means, only
    // ro(PX) is left of this list.
    StatisticRows(
        f, in, hasEnv, nt,
        {{"Correlation of PSAP to ecological variables: ro(PE)", "PE", true, false},
         {"Correlation of PSAP to TCAP: ro(PT)", "PT", false, true},
         {"Correlation of PSAP to both TCAP and TDAP: ro(PX)", "PX", false, false},
         {"Correlation of PSAP to TDAP: ro(PX.T)", "PX.T", false, true},
         {"Removing phylogeny from TCAP: ro(TE.P)", "TE.P", true, true},
         {"Removing phylogeny from both TCAP and TDAP: ro(XE.P)", "XE.P", true, false},
         {"Removing phylogeny from TDAP: ro(XE.TP)", "XE.TP", true, true},
         {"Removing TCAP from phylogeny: ro(PE.T)", "PE.T", true, true},
         {"Removing TCAP and TDAP from phylogeny: ro(PE.X)", "PE.X", true, false},
         {"Alpha divergence (correlation between environmental variables and Rao entropy based "
          "on phylogeny): r(FE)",
          "FE", true, false}});
    std::fputs("\n(*)Probability of finding more extreme correlations involving matrices T, X and "
               "P, and vector R, under null models described in Tamsel et al. (2009) and Tamsel & "
               "Ferrow (2010).\n",
               f);
    std::fputs("Null model involved (1) permutation among OTUs vectors in matrix B for those "
               "correlations involving matrices T and X and vector R, (2) permutation among "
               "vectors in matrix Q for those correlations involving matrix P (ro(PE), ro(PT) and "
               "ro(PE.X)), and (3) identical permutation among row vectors in both matrices U and "
               "Q, for ro(PX) and ro(PX.T). Matrix W and, if present, environmental matrix E are "
               "not permuted.\n",
               f);
  }
  std::fputs(analysis.optWeightedNullModel
                 ? "Probability of an OTU occurring in a community was weighted by its frequency "
                   "in the community set.\n"
                 : "Probability of an OTU occurring in a community was NOT weighted by its "
                   "frequency in the community set.\n",
             f);
}

// The responses share one index: the traits take 0 to nch - 1, functional diversity takes nch and
// phylogenetic diversity nch + 1. With 5 traits these are 0 to 4, 5 and 6.
void ReportRegression(FILE* f, const ScalingUpData& d,
                      const PermTest_FunctionalPhyl_Correl_Input& in) {
  std::fputs("\n\nREGRESSION MODELS", f);
  std::fputs("\nFor each response variable, the r square, and regression coefficients for each "
             "environmental factor, and corresponding p-values are shown below:\n",
             f);
  if (NoNominalTrait(d)) {
    for (int t = 0; t < dataset.nch; ++t) {
      // Unselected traits are passed over but keep their position, so t indexes the record and the
      // labels alike.
      if (d.chSelect[t] != 1) continue;
      std::fprintf(f, "\nTrait:\t%s\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", dataset.chLabel[t],
                   in.regrR2[t], in.regrR2P[t], in.regrR2SES[t], in.regrR2Exp[t]);
      RegressionFactors(f, in, t);
    }
  }
  std::fprintf(f, "\nFunctional diversity:\t\tr-square=\t%g\tp-value=\t%g\n", in.regrR2[dataset.nch],
               in.regrR2P[dataset.nch]);
  RegressionFactors(f, in, dataset.nch);
  if (analysis.includePhylogeny) {
    // This response is read only when a phylogeny is included.
    const int y = dataset.nch + 1;
    std::fprintf(f, "\nPhylogenentic diversity:\t\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                 in.regrR2[y], in.regrR2P[y], in.regrR2SES[y], in.regrR2Exp[y]);
    RegressionFactors(f, in, y);
  }
}

// Writes the selection and the group of each community first, then one block per response: T with
// its single traits, X, P, functional and phylogenetic diversity. The blocks on T need a selection
// without nominal traits, those on P and phylogenetic diversity need a phylogeny.
void ReportAnalysisOfVariance(FILE* f, const ScalingUpData& d,
                              const PermTest_FunctionalPhyl_Correl_Input& in) {
  const int nEnv = in.nEnv;
  std::fputs("\n\nANALYSIS OF VARIANCE\n", f);
  std::fputs("Selected communities:\n", f);
  for (int i = 0; i < dataset.ncsm; ++i) std::fprintf(f, "%d\t", dataset.relSelect[i]);
  std::fputs("\n", f);
  std::fputs("\nSelected traits:\t", f);
  SelectedTraitLabels(f, d, "%s\t");
  std::fputs("\n", f);
  std::fprintf(f, "\nSelected factors and observation states in %d communities:\n", dataset.ncsm);
  // This loop counts with d.nEnvSel and the tests below with in.nEnv. Both number the selected
  // variables in the same order, since both take their names from SelectedVariableLabel.
  for (int k = 0; k < d.nEnvSel; ++k) {
    std::fprintf(f, "Factor:\t%s\tStates:\t", SelectedVariableLabel(k));
    // Egroups is indexed by community first and factor second; the cast gives %d the int it
    // requires.
    for (int i = 0; i < dataset.ncsm; ++i) std::fprintf(f, "%d\t", static_cast<int>(d.Egroups[i][k]));
    std::fputs("\n", f);
  }
  if (NoNominalTrait(d)) {
    std::fputs("\nMANOVA using matrix T (community weighted means) as multivariate response:\n", f);
    for (int k = 0; k < nEnv; ++k) {
      // anovaFT has one value per factor for all traits together, while the anovaFTtrait arrays
      // below add the trait as second index, again by its place in the full list.
      FactorLine(f, k, "Pseudo-F", in.anovaFT[k], in.anovaFTP[k], in.anovaFTSES[k],
                 in.anovaFTExp[k]);
      std::fputs("ANOVA for each selected individual trait the pseudo-F (between/within groups "
                 "sum of squares) and corresponding p-values are shown below:\n",
                 f);
      for (int t = 0; t < dataset.nch; ++t) {
        if (d.chSelect[t] != 1) continue;
        std::fprintf(f, "Trait:\t%s\tPseudo-F=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", dataset.chLabel[t],
                     in.anovaFTtrait[k][t], in.anovaFTtraitP[k][t], in.anovaFTtraitSES[k][t],
                     in.anovaFTtraitExp[k][t]);
      }
      std::fputs("\n", f);
    }
  }
  std::fputs("MANOVA using matrix X (fuzzy-weighted community composition using all selected "
             "traits) as multivariate response:\n",
             f);
  // Not tied to NoNominalTrait, because X weights the composition by types and does not average
  // trait values.
  PseudoFLines(f, nEnv, in.anovaFX, in.anovaFXP, in.anovaFXSES, in.anovaFXExp);
  if (analysis.includePhylogeny) {
    std::fputs("MANOVA using matrix P (phylogenetically fuzzy-weighted community composition) as "
               "multivariate response:\n",
               f);
    PseudoFLines(f, nEnv, in.anovaFP, in.anovaFPP, in.anovaFPSES, in.anovaFPExp);
  }
  std::fputs("\nANOVA using Rao functional diversity (using all selected traits) as univariate "
             "response:\n",
             f);
  PseudoFLines(f, nEnv, in.anovaFR, in.anovaFRP, in.anovaFRSES, in.anovaFRExp);
  if (analysis.includePhylogeny) {
    std::fputs("ANOVA using Rao phylogenetic diversity as univariate response:\n", f);
    // As in ScalingUpData, the suffix Rf stands for the phylogenetic entropy and R for the
    // functional one, so the two sets of arrays are easily mixed up.
    PseudoFLines(f, nEnv, in.anovaFRf, in.anovaFRfP, in.anovaFRfSES, in.anovaFRfExp);
  }
}

// Closes the test results with what is needed to repeat them: iterations, seed and null model. The
// elapsed time is measured by the caller and only printed here.
void ReportTestFooter(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in, double elapsedSeconds) {
  std::fprintf(f, "\nNumber of iterations for permutation tests: %d\n", in.niter);
  std::fprintf(f, "Random generator seed: %u\n", static_cast<unsigned>(analysis.rseed));
  std::fprintf(f, "Elapsed time for the test(s): %g seconds\n", elapsedSeconds);
  // The site shuffle leaves OTUs in place, so the lines on OTU permutation and its restriction do
  // not apply and are left out.
  if (analysis.optTaxaSiteShuffle == 's') {
    std::fputs("Null model based on site shuffle, i.e. among community vectors in the resulting "
               "matrix of communities by weighted mean traits, fuzzy-weighted composition, Beals "
               "smoothed composition, functional diversity, and phylogenetic diversity, keeping "
               "constant the trait and phylogenetic matrices.\n",
               f);
    return;
  }
  std::fputs("Null model based on taxa shuffle, i.e. among OTU vectors in the traits or "
             "phylogenetic matrix, ",
             f);
  std::fputs(analysis.doBootstrapOpt
                 ? "which was combined with a BOOTSTRAP sample of compositional matrix W and, if "
                   "present, the corresponding environmental matrix E.\n"
                 : "keeping compositional matrix W and, if present, environmental matrix E "
                   "constant.\n",
             f);
  // Groups are listed only if the restriction is on and a membership array exists; otherwise the
  // permutation is reported as unrestricted. The array is read for tcst entries, one group per
  // OTU, so it must be at least that long.
  if (analysis.optRestrictPermutNullModel == 1 && analysis.nestingMembershipOTUs.get() != nullptr) {
    std::fprintf(f,
                 "Permutations of OTUs: Restricted within the following groups:\nNesting groups "
                 "for %d OTUs:\t",
                 dataset.tcst);
    PrintVectorTab(f, dataset.tcst, analysis.nestingMembershipOTUs.get());
  } else {
    std::fputs("Permutations of OTUs: Unrestricted\n", f);
  }
}
