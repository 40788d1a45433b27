// The sections of the functional-analysis result file (session name +
// "Tolvak.txt"), in the order the driver writes them: the header and the
// settings, the matrices as they are built, the test results read back from
// the test record, the diversity tables and the ordinations.
//
// Each routine writes one section to an open file; none opens, flushes or
// closes it.  Labels, options and sizes are read from the session data set,
// the analysis options and the preferences; the matrices the driver builds
// come in a ScalingUpData.  Reals in tables have sDigits significant digits.
#pragma once

#include <cstdio>

#include "app/functional/scaling_up.h"
#include "lib/core/file_owner.h"
#include "lib/functional/test_record.h"

// The result file of one analysis: opened by the driver, closed here (see
// FileOwner: Close checks, the destructor only closes).
using ResultFile = FileOwner;

// --- header, settings and the matrices written before the test --------------
// The version line (mode "w" only), the title block, the session and file names.
void ReportHeader(FILE* f, const char* mode);
// The options of the analysis in words.
void ReportSettings(FILE* f, const ScalingUpData& d);
// W as read (communities as rows).
void ReportRawComposition(FILE* f, const ScalingUpData& d);
// W after its scaling and Y.
void ReportScaledComposition(FILE* f, const ScalingUpData& d);
// Ordination scores, resemblance, taxa, Q and P of the phylogeny.
void ReportPhylogeny(FILE* f, const ScalingUpData& d);
// B with all traits.
void ReportTraitMatrix(FILE* f);
// Environmental labels, E and (congruence measure 1) the lower half of DE.
void ReportEnvironment(FILE* f, const ScalingUpData& d);
// The selected traits and (with printDetail) the lower half of Sb.
void ReportTraitSet(FILE* f, const ScalingUpData& d);
// The partition into types, the species table and U.
void ReportPartition(FILE* f, const ScalingUpData& d);
// Type labels, sizes and means.
void ReportTypes(FILE* f, const ScalingUpData& d);

// --- after the test -----------------------------------------------------------
// Selected traits, T and the normalized T (the last two only when no selected
// trait is nominal).
void ReportCommunityMeans(FILE* f, const ScalingUpData& d, double** T, double** Tnorm);
// The pooled composition X (ncsm x nTypes).
void ReportPooledComposition(FILE* f, const ScalingUpData& d, double** X);
// Which statistics the tables hold (and the test's bootstrap samples).
void ReportKindOfStatistics(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in);
// One statistic line: label, then the seven numbers of the statistic.
void ReportStatisticLine(FILE* f, const char* label, const char* name,
                         const PermTest_FunctionalPhyl_Correl_Input& in);
// The statistic lines of the correlation measures 1 to 3 and their notes.
void ReportStatistics(FILE* f, const ScalingUpData& d,
                      const PermTest_FunctionalPhyl_Correl_Input& in);
// Regression models (congruence measure 4).
void ReportRegression(FILE* f, const ScalingUpData& d,
                      const PermTest_FunctionalPhyl_Correl_Input& in);
// Analysis of variance (congruence measure 5).
void ReportAnalysisOfVariance(FILE* f, const ScalingUpData& d,
                              const PermTest_FunctionalPhyl_Correl_Input& in);
// The test's iterations, the seed, elapsed seconds and the null model.
void ReportTestFooter(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in, double elapsedSeconds);
// Richness, Gini-Simpson, Rao entropies and redundancies.
void ReportDiversity(FILE* f, const ScalingUpData& d);
// The same as effective numbers (Jost 2006).
void ReportEffectiveNumbers(FILE* f, const ScalingUpData& d);

// The ordination of one community matrix: which matrix (Y, X or P), its
// ordination, the matrix whose columns are correlated with the axes, the
// community-weighted means of all traits and (for X and P) the ordination of Y.
enum class OrdinatedMatrix { kY, kX, kP };
struct OrdinationReport {
  OrdinatedMatrix which = OrdinatedMatrix::kY;
  const CommunityOrdination* ord = nullptr;
  double** columns = nullptr;  // ncsm x nColumns
  int nColumns = 0;
  double** Tall = nullptr;     // ncsm x nch
  const CommunityOrdination* ordY = nullptr;
};
void ReportOrdination(FILE* f, const ScalingUpData& d, const OrdinationReport& o);
