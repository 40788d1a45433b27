// Result-file sections written before the permutation test: header,
// settings, the composition, phylogeny, trait and environment matrices, the
// trait set and the types.
#include <cstring>

#include "app/functional/label_tables.h"
#include "app/functional/report.h"
#include "app/functional/scaling_up_state.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"

namespace {

// A label table entry, or "" for a code outside the table.
template <std::size_t N>
const char* Info(const char* const (&table)[N], long long index) {
  // The index is signed and both ends are checked, because callers turn codes starting at 1 into
  // positions by subtracting 1. An unset code of 0 arrives as -1 and prints as an empty string
  // instead of reading before the table. N is deduced from the argument, so the table must be a
  // real array, not a pointer.
  return index >= 0 && index < static_cast<long long>(N) ? table[index] : "";
}

// The text starts with a newline, so the sentence is set off by a blank line when the previous
// output ended its own line.
void PhylogenyLine(FILE* f) {
  std::fputs(analysis.includePhylogeny ? "\nPhylogeny: Is considered\n" : "\nPhylogeny: Is NOT considered\n",
             f);
}

// A trait counts as selected when its weight is above zero. The format goes straight to fprintf
// with one string argument, so it must hold exactly one %s and no other conversion.
void SelectedTraitLabels(FILE* f, const char* format) {
  for (int t = 0; t < dataset.nch; ++t)
    if (dataset.weight[t] > 0) std::fprintf(f, format, dataset.chLabel[t]);
}

}  // namespace

// The version line depends on mode being exactly "w"; with any other string, such as an append
// mode, the header starts at the rule line. The mode must not be null, since strcmp reads it.
void ReportHeader(FILE* f, const char* mode) {
  if (std::strcmp(mode, "w") == 0) std::fprintf(f, "\n%s\n", version);
  std::fprintf(f, "%s\n", lineL);
  std::fputs("EXPLORATION OF COMMUNITY DATA STRUCTURES\n", f);
  std::fprintf(f, "%s\n", lineL);
  TimeStamp(f);
  std::fprintf(f, "Session:          %s\n", shell.sessionName.c_str());
  std::fprintf(f, "Formatted data:   %s\n", dataset.whichFormda.c_str());
  std::fprintf(f, "Unformatted data: %s\n\n", dataset.dataName.c_str());
}

// Lists the options in force, mostly from global state; d supplies only the type count, the
// selected environmental variables and the OTU exclusion flags. The function returns early when no
// OTU is excluded, so a line added at the very end would be missing from such reports.
void ReportSettings(FILE* f, const ScalingUpData& d) {
  std::fputs("Trait set:        ", f);
  // This loop and the next three walk the traits in the same order with tab separators, so the nth
  // field of each row belongs to the same trait. Traits with zero weight are listed too.
  for (int t = 0; t < dataset.nch; ++t) std::fprintf(f, "%s\t", dataset.chLabel[t]);
  std::fputs("\nNumber of states: ", f);
  for (int t = 0; t < dataset.nch; ++t) std::fprintf(f, "%d\t", dataset.onsta[t]);
  std::fputs("\nTrait type:       ", f);
  for (int t = 0; t < dataset.nch; ++t) std::fprintf(f, "%d\t", dataset.chtype[t]);
  std::fputs("\nTrait weights:     ", f);
  for (int t = 0; t < dataset.nch; ++t) std::fprintf(f, "%g\t", dataset.weight[t]);

  std::fputs(analysis.optUnitTotalAdjust1
                 ? "\nCommunity data matrix W adjusted to unit totals prior to trait convergence "
                   "(TCAP) and diversity computations.\n"
                 : "\nCommunity data matrix W NOT adjusted to unit totals prior to trait "
                   "convergence (TCAP) and diversity computations.\n",
             f);
  std::fputs(analysis.optUnitTotalAdjust2
                 ? "Community data matrix W adjusted to unit totals prior to evaluation of TDAP.\n"
                 : "Community data matrix W NOT adjusted to unit totals prior to evaluation of "
                   "TDAP.\n",
             f);

  // The pooling option counts from 1 and the table from 0, so option 2 reads entry 1. Option 2 is
  // also the one that brings in the clustering and resemblance lines below.
  std::fprintf(f, "\nPooling of OTUs: %s\n", Info(poolCSToptInfo, saved.poolCSTopt - 1));
  if (saved.poolCSTopt == 2) {
    // Zero means that the user gave the groups. It needs its own branch because this code indexes
    // its table without subtracting 1, so 0 would otherwise print the table's first entry.
    if (saved.clusMethPoolCSTs == 0)
      std::fputs("Clustering method defining types: none (groups were specified by the user).\n",
                 f);
    else
      std::fprintf(f, "Clustering method defining types: %s\n",
                   Info(clusMethInfo, saved.clusMethPoolCSTs));
    std::fprintf(f, "Resemblance function between OTUs: %s\n",
                 Info(reseCSToptInfo, analysis.reseCSTopt - 1));
    // The question about matching absences concerns only the Gower index, which is resemblance
    // option 1.
    if (analysis.reseCSTopt == 1)
      std::fprintf(f, "Gower index modified to count matching absences in binary traits? %s\n",
                   Info(YesNotInfo, prefs.countDoubleAbsence));
  }

  PhylogenyLine(f);
  // The conditional turns the flag into index 1 or 0 for the answer table.
  std::fprintf(f, "Rao entropy based on traits computed on square root transformed dissimilarities? %s\n",
               Info(YesNotInfo, prefs.sqrtDissimOpt_RaoTraits ? 1 : 0));
  if (analysis.includePhylogeny)
    std::fprintf(f,
                 "Rao entropy based on phylogeny computed on square root transformed "
                 "dissimilarities? %s\n",
                 Info(YesNotInfo, prefs.sqrtDissimOpt_RaoPhyl ? 1 : 0));
  PhylogenyLine(f);

  // One weight of exactly zero is enough to switch from the general sentence to a list of names.
  // Weights 1, 0 and 0.5 list the first and third traits, while 0.5 and 2 give the sentence that
  // all traits were considered, even though they differ in weight.
  bool someZero = false;
  for (int t = 0; t < dataset.nch; ++t)
    if (dataset.weight[t] == 0) someZero = true;
  if (someZero) {
    std::fputs("Traits considered in the computation of OTUs resemblance:\n", f);
    SelectedTraitLabels(f, "%s\t");
  } else {
    std::fputs("All traits were considered in the computation of resemblance between OTUs.\n", f);
  }

  std::fprintf(f, "\nFuzzy transformation: \t%s\n", Info(fuzzyInfo, saved.fuzzy));
  std::fprintf(f, "Number of types examined: \t%d\n", d.nTypes);

  // The 'r' case must be tested before the plain opt_ro 1 case, which would otherwise catch it.
  // Both print the same table entry, so the words after it are what tell the two apart. The first
  // text leaves its line open for the note on squared dissimilarities.
  if (analysis.opt_ro == 1 && analysis.opt_MatrixCorr == 'r') {
    std::fprintf(f, "\nCorrelation function between matrices: \t%s (Rd Omelkaa & Hudecovaa 2013) ",
                 opt_roInfo[0]);
    std::fputs(analysis.squareDistMatrixOpt ? "with squared dissimilarities\n"
                                   : "with unsquared dissimilarities\n",
               f);
  } else if (analysis.opt_ro == 1) {
    std::fprintf(f, "\nCorrelation function between matrices: \t%s (Mantel)\n", opt_roInfo[0]);
  } else if (analysis.opt_ro == 2 || analysis.opt_ro == 3) {
    // The branch admits only 2 and 3, so the index is 1 or 2 and the table is read without Info.
    std::fprintf(f, "\nMatrix correlation function between matrices: \t%s\n",
                 opt_roInfo[analysis.opt_ro - 1]);
  }
  if (analysis.opt_ro == 1 || analysis.opt_ro == 5)
    std::fprintf(f, "Resemblance option between communities: %s\n",
                 Info(rese_optInfo, saved.rese_opt - 1));
  // The option applies to T, X and P; the kind of the environmental data
  // decides DE, which the correlations with E read.
  if (analysis.opt_ro == 1 && dataset.nenv > 0 && EnvironmentResemblanceIsGower()) {
    std::fputs("Resemblance between communities based on the environmental variables (DE): "
               "1 - Gower similarity, as the environmental variables include nominal ones\n",
               f);
    // Type code 4 marks an ordinal variable, and only the selected variables are scanned. The note
    // on ranks sits inside the Gower branch, so it appears only when DE is a Gower similarity.
    bool ordinal = false;
    for (int k = 0; k < d.nEnvSel; ++k)
      if (d.EpType[k] == 4) ordinal = true;
    if (ordinal)
      std::fputs("Ordinal environmental variables entered the Gower similarity as their ranks\n",
                 f);
  }
  // Only f is printed, not the resulting limit. With a sample size of 40 and f of 10, the formula
  // in the text gives 4 predictors.
  if (analysis.opt_ro == 2)
    std::fprintf(f,
                 "Factor (f) for limiting the number of predictors in PCA regression in relation "
                 "to sample size n (number of predictors = n/f): %g\n",
                 prefs.overfitFactorPCARegr);

  std::fprintf(f, "\nNumber of communities: %d\n", dataset.ncsm);
  std::fputs("Community labels: ", f);
  // Labels are padded on the right to six characters; a longer one is written whole, not cut.
  for (int k = 0; k < dataset.ncsm; ++k) std::fprintf(f, "%-6s", dataset.reLabel[k]);
  std::fputs("\n", f);

  // The weights, the scale note and the restriction note have meaning only when some OTU was left
  // out, so the section ends here otherwise.
  if (!d.someExcluded) {
    std::fputs("\nAll OTUs were equally considered in the computation of Rao entropy, Simpson "
               "diversity, and matrices T, X and P.\n",
               f);
    return;
  }
  std::fputs("\nOTUs weights (zero ones not considered in the computation of Rao entropy, Simpson "
             "diversity, and matrices T, X and P):\n",
             f);
  // Zero weights are printed as well, which keeps each position matched to its OTU number.
  for (int j = 0; j < dataset.tcst; ++j) std::fprintf(f, "%d\t", dataset.weight_OTUs[j]);
  std::fputs(d.scaleKept
                 ? "\nScale was maintained, but additivity is lost for complementary sets of OTUs' "
                   "weights.\n"
                 : "\nAdditivity was maintained but the scales of T, X, P and diversity measures "
                   "are not comparable between complementary sets of OTUs' weights.\n",
             f);
  std::fputs(analysis.restrictRaoWithinOpt
                 ? "\nFuzzy-weighting and Rao entropy RESTRICTED to dis-similarities WITHIN subset "
                   "of selected OTUs.\n"
                 : "\nFuzzy-weighting and Rao entropy included dis-similarities WITHIN subset of "
                   "selected OTUs and also BETWEEN selected and unselected subsets of OTUs.\n",
             f);
}

// Prints W2, the matrix before adjustment to unit totals. The heading calls it W, as does the one
// for the adjusted matrix, so the words about unit sums are what distinguish the two in the
// output.
void ReportRawComposition(FILE* f, const ScalingUpData& d) {
  std::fprintf(f, "\nCommunity matrix W with %d communities by %d OTUs: \n", dataset.ncsm, dataset.tcst);
  PrintMatrix(f, dataset.ncsm, dataset.tcst, d.W2.get(), PrintPrecision(), 0);
  std::fputs("\n", f);
}

void ReportScaledComposition(FILE* f, const ScalingUpData& d) {
  std::fprintf(f,
               "\nCommunity matrix W with %d communities by %d OTUs adjusted to unit sum within "
               "each community: \n",
               dataset.ncsm, dataset.tcst);
  // An example of the note: a community with 2, 3 and 5, whose third OTU is deselected, shows 0.4,
  // 0.6 and 0, which still add up to 1.
  if (d.scaleKept)
    std::fputs("(columns corresponding to deselected OTUs are zeroed, so that the remaining "
               "values are adjusted to keep unit total within each community)\n",
               f);
  // Values of partOpt other than 1 and 2 add no note on partitioning.
  if (saved.partOpt == 1)
    std::fputs("(values correspond to the QUANTITATIVE component according to Williams & Dale "
               "(1962) partitioning): \n",
               f);
  if (saved.partOpt == 2)
    std::fputs("(values correspond to the QUALITATIVE component according to Williams & Dale "
               "(1962) partitioning): \n",
               f);
  PrintMatrixTab(f, dataset.ncsm, dataset.tcst, d.W.get(), PrintPrecision());
  std::fputs("\n", f);
  std::fprintf(f,
               "\nCommunity matrix Y with Beals (1984) smoothing of matrix W, with %d communities "
               "by %d OTUs ",
               dataset.ncsm, dataset.tcst);
  // Completes the heading left open by the previous call, so the two must stay together.
  std::fputs(prefs.BealsIncludeOpt ? "(abundance of target OTU included in its own estimation):\n"
                             : "(abundance of target OTU NOT included in its own estimation):\n",
             f);
  PrintMatrixTab(f, dataset.ncsm, dataset.tcst, d.Y.get(), PrintPrecision());
  std::fputs("\n", f);
}

// The matrix type decides the wording: 2 means a table of phylogenetic variables, 1 a similarity
// matrix, and other values a dissimilarity matrix. The larger OTU matrices depend on printDetail,
// whereas the partition vector and P are written every time. The detailed output also changes
// dataset.phylogenyRese.
void ReportPhylogeny(FILE* f, const ScalingUpData& d) {
  const int digits = PrintPrecision();
  if (analysis.printDetail == 1) {
    std::fprintf(f,
                 "\nPCoA scores based on the phylogenetic resemblance matrix with %d OTUs by %d "
                 "ordination dimensions: \n",
                 dataset.tcst, d.nDims);
    // F is passed with dimensions first and OTUs second, the reverse of the heading, and goes to
    // the _T printer instead of the one used for the other matrices. Counts and printer have to
    // change together.
    PrintMatrixTab_T(f, d.nDims, dataset.tcst, d.F.get(), digits);
  }
  // Stands outside the printDetail test, so the variable types are reported even in a short
  // report.
  if (dataset.phylogenyMatrixType == 2) {
    std::fprintf(f,
                 "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic "
                 "variables: \n",
                 dataset.tcst, dataset.nClados);
    PrintVectorTab(f, dataset.nClados, dataset.phylogenyVarType.get());
  }
  // Each branch ends with a heading for the same resemblance matrix, which is printed once after
  // the chain. For type 2 the raw variables come first.
  if (analysis.printDetail == 1) {
    if (dataset.phylogenyMatrixType == 2) {
      std::fprintf(f, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", dataset.tcst,
                   dataset.nClados);
      PrintMatrix(f, dataset.tcst, dataset.nClados, dataset.phylogenyData.get(), digits, 0);
      std::fputs("\n", f);
      std::fprintf(f,
                   "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic "
                   "variables:\n",
                   dataset.tcst, dataset.nClados);
    } else if (dataset.phylogenyMatrixType == 1) {
      std::fprintf(f,
                   "\nSimilarity matrix, in the range 0-1, between %d OTUs based on their "
                   "phylogeny:\n",
                   dataset.tcst);
    } else {
      std::fprintf(f,
                   "\nDissimilarity matrix, in the range 0-1, between %d OTUs based on their "
                   "phylogeny:\n",
                   dataset.tcst);
    }
    // Copies the upper triangle over the lower one in place, because the full square is printed
    // next. With three OTUs, cells [0][1], [0][2] and [1][2] go to [1][0], [2][0] and [2][1]. The
    // diagonal stays as it is, and a second run changes nothing more.
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = i + 1; j < dataset.tcst; ++j) dataset.phylogenyRese[j][i] = dataset.phylogenyRese[i][j];
    PrintMatrixTab(f, dataset.tcst, dataset.tcst, dataset.phylogenyRese.get(), digits);
  }
  std::fprintf(f, "\nPartition vector of %d OTUs in %d taxa:\n", dataset.tcst, analysis.nTaxa);
  PrintVectorTab(f, dataset.tcst, analysis.partition_OTUs_Phyl.get());
  if (analysis.printDetail == 1) {
    std::fprintf(f,
                 "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their "
                 "phylogeny:\n",
                 dataset.tcst, analysis.nTaxa);
    PrintMatrixTab(f, dataset.tcst, analysis.nTaxa, d.Q.get(), digits);
    std::fputs("\n", f);
  }
  std::fprintf(f,
               "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by "
               "the specified phylogeny:\n",
               dataset.ncsm, analysis.nTaxa);
  PrintMatrixTab(f, dataset.ncsm, analysis.nTaxa, d.P.get(), digits);
  std::fputs("\n", f);
}

// Covers every trait, including those with zero weight, so its columns can outnumber the labels
// listed by ReportTraitSet.
void ReportTraitMatrix(FILE* f) {
  std::fprintf(f, "\nTrait matrix B with %d OTUs by %d traits: \n", dataset.tcst, dataset.nch);
  PrintMatrixTab(f, dataset.tcst, dataset.nch, dataset.csm_Float.get(), PrintPrecision());
  std::fputs("\n", f);
}

// Labels and values cover all environmental variables, not just the selected ones. DE is printed
// only for opt_ro 1.
void ReportEnvironment(FILE* f, const ScalingUpData& d) {
  std::fputs("\nEcological variables (factors or effects):\t", f);
  for (int v = 0; v < dataset.nenv; ++v) std::fprintf(f, "%s\t", dataset.envLabel[v]);
  std::fputs("\n", f);
  std::fprintf(f, "\nMatrix E with ecological variables (%d communities x %d variables):\n", dataset.ncsm,
               dataset.nenv);
  PrintMatrixTab(f, dataset.ncsm, dataset.nenv, dataset.env.get(), PrintPrecision());
  std::fputs("\n", f);
  if (analysis.opt_ro == 1) {
    std::fputs("Resemblance matrix (DE) between community sites based on ecological variables:\n",
               f);
    // The lower half as the transpose of the upper triangle.
    Dim2<double> lower(dataset.ncsm, dataset.ncsm);
    // Since j never exceeds i, only the diagonal and upper triangle of DE are read: lower[2][0]
    // takes DE[0][2]. Working on a copy leaves DE unchanged, and the cells of the copy above the
    // diagonal are not filled here, so it suits only a printer of lower halves.
    for (int i = 0; i < dataset.ncsm; ++i)
      for (int j = 0; j <= i; ++j) lower[i][j] = d.DE[j][i];
    PrintLowerHalfMatrixTab(f, dataset.ncsm, lower.get(), PrintPrecision());
  }
}

// The labels are written every time, but the OTU similarity matrix only with detailed output.
void ReportTraitSet(FILE* f, const ScalingUpData& d) {
  std::fputs("\nTraits:\t", f);
  SelectedTraitLabels(f, "%s\t");
  std::fputs("\n", f);
  if (analysis.printDetail == 1) {
    std::fprintf(f, "\nSimilarity matrix between %d OTUs, based on %d traits:\n", dataset.tcst,
                 d.nTraitsSel);
    // Sb gets the same treatment as DE: its upper triangle is turned into a lower half in a
    // temporary square, so lower[3][1] takes Sb[1][3].
    Dim2<double> lower(dataset.tcst, dataset.tcst);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j <= i; ++j) lower[i][j] = d.Sb[j][i];
    PrintLowerHalfMatrixTab(f, dataset.tcst, lower.get(), PrintPrecision());
  }
}

// Writes the type of each OTU, then species names if the types are species, and the fuzzy matrix U
// if detail is wanted.
void ReportPartition(FILE* f, const ScalingUpData& d) {
  std::fprintf(f, "\nPartition vector of %d OTUs in %d specified types:\n", dataset.tcst, d.nTypes);
  PrintVectorTab(f, dataset.tcst, d.partition.get());
  if (analysis.OTUsTypesAreSpecies) {
    std::fputs("\nThe types are species (# labels are used later in these results to identify "
               "the species) :\n",
               f);
    std::fputs("#\tSpecies\n", f);
    // Each line names the species of its label (labels are species numbers).
    for (int g = 0; g < d.nTypes; ++g) {
      const int label = d.typeLabels[g];
      // Labels start at 1 and the species list at 0, so label 3 reads spp[2]. A label outside 1 to
      // nSpp still gets its line, with an empty name.
      const char* name = label >= 1 && label <= dataset.nSpp ? dataset.spp[label - 1] : "";
      std::fprintf(f, "%d\t%s\n", label, name);
    }
  }
  if (analysis.printDetail == 1) {
    std::fprintf(f, "\nFuzzy degrees of belonging (matrix U) of %d OTUs (rows) in %d types (columns):\n",
                 dataset.tcst, d.nTypes);
    PrintMatrixTab(f, dataset.tcst, d.nTypes, d.U.get(), PrintPrecision());
    std::fputs("\n", f);
  }
}

// Labels, sizes and the rows of the mean matrix follow the same type order, so the nth entry of
// each describes the same type. The means have one column per trait in the dataset, whatever its
// weight.
void ReportTypes(FILE* f, const ScalingUpData& d) {
  std::fprintf(f, "\nLabels of %d specified types:\n", d.nTypes);
  PrintVectorTab(f, d.nTypes, d.typeLabels.get());
  std::fputs("\nNumber of OTUs in each type:\n", f);
  PrintVectorTab(f, d.nTypes, d.typeSizes.get());
  std::fputs("\n", f);
  if (analysis.printDetail == 1) {
    std::fprintf(f, "\nAverage trait matrix (%d types x %d traits):\n", d.nTypes, dataset.nch);
    PrintMatrixTab(f, d.nTypes, dataset.nch, d.typeMeans.get(), PrintPrecision());
    std::fputs("\n", f);
  }
}
