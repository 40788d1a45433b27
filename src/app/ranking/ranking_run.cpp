/*
 * Opens and closes the output files of a trait-subset search, counts and steps through the
 * subsets, sizes the thread team and writes the text blocks of the report and structures file. The
 * options come from the shared analysis, saved and prefs state, which must be settled before these
 * functions run. The structures blocks only print matrices that the ranking matrix steps have
 * already filled, so each must be called while the work record still holds the subset in question.
 */
#include "app/ranking/ranking_run.h"

#include <cstddef>
#include <cstdlib>
#include <ctime>

#include <omp.h>

#include "app/functional/label_tables.h"
#include "app/functional/scaling_up_state.h"
#include "app/ranking/ranking_settings.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/random/random_generator.h"
#include "lib/random/subset_enumerator.h"

// A file that was never opened is skipped, so this also serves a search without random data or
// structures.
void RankingFiles::Close() {
  if (report) report->Close();
  if (struc) struc->Close();
  if (rnd) rnd->Close();
}

// Sets whichRndData and whichStructures from the session name as it goes. Both files are optional,
// and their members stay empty when not wanted.
void OpenRankingFiles(RankingFiles& files) {
  analysis.time0 = std::time(nullptr);
  // Both conditions are needed: saving random data means nothing unless random tests were asked
  // for.
  if (analysis.optRndTests && prefs.saveRndData == 'y') {
    analysis.whichRndData = shell.sessionName + rndDataExt;
    FILE* f = fopenck(analysis.whichRndData, shell.volumeName, "w");
    if (f == nullptr) ExitProgram(1);
    files.rnd.emplace(f);
  }
  // Seeding by the clock makes the random numbers differ from run to run.
  InitRndNumberGenerator(static_cast<unsigned long>(std::time(nullptr)));
  if (prefs.saveStruct == 'y') {
    shell.whichStructures = shell.sessionName + structExt;
    FILE* f = fopenck(shell.whichStructures, shell.volumeName, "w");
    if (f == nullptr) Fatal(kFatalOpenFile);
    files.struc.emplace(f);
  }
}

// Expects whichChorder to hold the report's name already; it is not built here as the other two
// names are.
void OpenRankingReport(RankingFiles& files) {
  analysis.nKeepTrack = 100;
  FILE* f = fopenck(analysis.whichChorder, shell.volumeName, "w");
  if (f == nullptr) Fatal(kFatalOpenFile);
  files.report.emplace(f);
}

long long RankingCombinations(int p, int k) { return CombinationCount(p, k); }

// For p = 5 and sizes 2 to 3 this gives 10 + 10 = 20. Weights play no part, so subsets holding a
// trait of weight 0 count too if p includes such traits. A minimum above the maximum gives 0.
long long RankingSubsetTotal(int p) {
  long long total = 0;
  for (int k = analysis.nMinTraitsChRank; k <= analysis.nMaxTraitsChRank; ++k) total += CombinationCount(p, k);
  return total;
}

void ShowRankingProgress(long long visited, long long total, int k) {
  // Large enough for any values: 25 characters of fixed text, two numbers of at most 20
  // characters, one of at most 11 and the terminator make 77.
  char text[96];
  std::snprintf(text, sizeof text, "Iteration: %lld of %lld, Traits: %d", visited, total, k);
  HandleEventInfoWhere2(text);
}

// The subset is rewritten in place in d.subset, so its numbers must be copied to a work record
// before the next step if they are still to be scored.
int RankingNextSubset(RankingData& d, int k, bool restart) {
  return PermuteArray(d.p, k, d.subset, restart);
}

int RankingThreads(bool serial) {
  // Inside a parallel region one thread is used, so that a search does not start a team within a
  // team.
  if (serial || omp_in_parallel()) return 1;
  const int threads = omp_get_max_threads();
  return threads > 1 ? threads : 1;
}

// Blocks start short, so that a small search still spreads over the threads,
// and grow: every block ends with a wait for its slowest subset (longer on a
// busy machine, where a thread may lose its processor), which a long block
// makes small beside its work.
long long RankingFirstBlock(int threads) { return threads > 1 ? 32LL * threads : 1; }
// With 4 threads blocks begin at 128 subsets and may reach 2048. With one thread both limits are
// 1, so the block cannot grow. The LL suffix keeps the product in 64 bits.
long long RankingLongestBlock(int threads) { return threads > 1 ? 512LL * threads : 1; }

namespace {

// N is deduced from the table itself, so the range check follows when a table gains entries. The
// empty string keeps "%s" from ever receiving a bad pointer.
template <std::size_t N>
const char* Label(const char* const (&table)[N], long long index) {
  return index >= 0 && index < static_cast<long long>(N) ? table[index] : "";
}

}  // namespace

// Codes that start at 1 are shifted to the table's 0-based index, while fuzzy is used unshifted.
// Subtracting 1LL works in long long, so even the smallest int cannot overflow.
const char* ReseCSTLabel() { return Label(reseCSToptInfo, analysis.reseCSTopt - 1LL); }
const char* FuzzyLabel() { return Label(fuzzyInfo, saved.fuzzy); }
const char* ReseOptLabel() { return Label(rese_optInfo, saved.rese_opt - 1LL); }

void ReportCorrelationMeasure(FILE* f) {
  std::fprintf(f, "Correlation measure: %s\n", Label(opt_roInfo, analysis.opt_ro - 1LL));
  // Only measure 1 is a matrix correlation, so the letter and the squared-distances sentence are
  // left out for the others.
  if (analysis.opt_ro != 1) return;
  if (analysis.opt_MatrixCorr == 'm') std::fputs("Mantel type matrix correlations. ", f);
  if (analysis.opt_MatrixCorr == 'r') std::fputs("Rd matrix correlations (Omelka & Hudecovaa 2013). ", f);
  std::fputs(analysis.squareDistMatrixOpt ? "Squared distances were used.\n"
                                 : "Unsquared distances were used.\n",
             f);
}

// Must run before any RankingCorr call, which reads the letter. With opt_ro 1 none of the tests
// holds and the letter chosen in the dialog is kept.
void SetRankingCorrelationKind() {
  if (analysis.opt_ro == 2) analysis.opt_MatrixCorr = 'p';
  if (analysis.opt_ro == 3) analysis.opt_MatrixCorr = 'v';
  if (analysis.opt_ro < 1 || analysis.opt_ro > 3) analysis.opt_MatrixCorr = 0;
}

// RankingPhylogeny must have filled Q, P and DP. The matrix type only selects the headings and,
// for descriptors, the extra blocks; the resemblance matrix and everything after it are printed in
// each case.
void StructPhylogeny(FILE* f, RankingData& d) {
  if (dataset.phylogenyMatrixType == 2) {
    std::fprintf(f, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic "
                 "variables: \n", d.N, dataset.nClados);
    PrintVectorTab(f, dataset.nClados, dataset.phylogenyVarType.get());
    std::fprintf(f, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", d.N,
                 dataset.nClados);
    StructMatrix(f, d.N, dataset.nClados, dataset.phylogenyData);
    std::fprintf(f, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic "
                 "variables:\n", d.N, dataset.nClados);
  } else if (dataset.phylogenyMatrixType == 1) {
    std::fprintf(f, "\nSimilarity matrix between %d OTUs:\n", d.N);
  } else if (dataset.phylogenyMatrixType == 3) {
    std::fprintf(f, "\nDissimilarity matrix between %d OTUs:\n", d.N);
  }
  // For matrix type 2 this holds the Gower similarities computed by RankingPhylogeny.
  StructResemblance(f, d.N, dataset.phylogenyRese);
  std::fprintf(f, "\nPartition vector of %d OTUs in %d taxa:\n", d.N, d.t);
  PrintVectorTab(f, d.N, analysis.partition_OTUs_Phyl.get());
  std::fprintf(f, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their "
               "phylogeny:\n", d.N, d.t);
  StructMatrix(f, d.N, d.t, d.Q);
  std::fprintf(f, "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting "
               "by the specified phylogeny:\n", d.n, d.t);
  StructMatrix(f, d.n, d.t, d.P);
  std::fputs("\nResemblance matrix (DP) between communities based on matrix P, the composition of "
             "OTUs weighted by their phylogeny:\n", f);
  StructResemblance(f, d.n, d.DP);
}

// Takes an open report file; the last sentence follows optUnitTotalAdjust1, which SettingsChRank
// sets to true.
void ReportRankingOpening(FILE* f) {
  std::fprintf(f, "%s\n\n", version);
  std::fprintf(f, "%s\n", lineL);
  std::fputs("TRAIT SUBSET OPTIMIZATION\n", f);
  std::fprintf(f, "%s\n", lineL);
  TimeStamp(f);
  std::fprintf(f, "Session:        %s \n", shell.sessionName.c_str());
  std::fprintf(f, "Formatted data: %s \n", dataset.whichFormda.c_str());
  std::fputs(analysis.optUnitTotalAdjust1
                 ? "Community data matrix W adjusted to unit totals prior to trait convergence "
                   "evaluation.\n"
                 : "Community data matrix W NOT adjusted to unit totals prior to trait "
                   "convergence evaluation.\n",
             f);
}

// The labels name the k chosen traits, but both matrices are printed with all p columns, so a
// column's position remains its trait number.
void StructRankingTraits(FILE* f, const RankingData& d, const RankingWork& w, int k) {
  std::fputs("\nTraits:\t", f);
  PrintTraitLabels(f, k, w.subset);
  std::fputs("\n", f);
  // Unit totals turn sums into averages: OTUs with trait values 2 and 4 and abundances 1 and 3
  // total 14, while shares 0.25 and 0.75 give 3.5, with equal OTU weights.
  std::fprintf(f,
               analysis.optUnitTotalAdjust1
                   ? "\nMatrix with trait averages at community level (%d communities x %d "
                     "traits):\n"
                   : "\nMatrix with trait totals at community level (%d communities x %d "
                     "traits):\n",
               d.n, d.p);
  StructMatrix(f, d.n, d.p, w.Traw);
  std::fprintf(f,
               "\nMatrix with normalized traits at community level (%d communities x %d traits "
               "adjusted to unit length):\n",
               d.n, d.p);
  StructMatrix(f, d.n, d.p, w.T);
}

void StructRankingOTUSimilarity(FILE* f, const RankingData& d, const RankingWork& w, int k) {
  std::fprintf(f, "\nSimilarity matrix between %d populations, based on %d traits:\n", d.N, k);
  std::fputs("Traits:\t", f);
  PrintTraitLabels(f, k, w.subset);
  std::fputs("\n", f);
  // SO was made symmetric by RankingOTUSimilarity, so the transposing inside leaves its values as
  // they are.
  StructResemblance(f, d.N, w.SO);
}

// U belongs to the subset just scored, the crisp matrix to the whole search. Unless fuzzy is 3
// both blocks show the same belonging.
void StructRankingTypes(FILE* f, const RankingData& d, const RankingWork& w) {
  std::fprintf(f, "\nPartition vector of %d populations in %d specified groups (types):\n", d.N,
               d.g);
  PrintVectorTab(f, d.N, dataset.partition_OTUs.get());
  std::fprintf(f, "\nDegrees of belonging of %d populations (rows) in %d types (columns):\n",
               d.N, d.g);
  StructMatrix(f, d.N, d.g, w.U);
  std::fprintf(f,
               "\nDegrees of belonging (crisp) of %d populations (rows) in %d types "
               "(columns):\n",
               d.N, d.g);
  StructMatrix(f, d.N, d.g, d.Ucrisp);
}
