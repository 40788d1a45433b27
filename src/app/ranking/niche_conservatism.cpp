/*
 * Searches trait subsets for those that best link phylogeny, traits, community composition and
 * environment. The entry function at the end prepares once everything that does not depend on the
 * subset, then hands it to NicheSearch, which goes through the subset sizes in ascending order.
 * For each subset Score computes the statistics in a work area, and Take enters the outcome in the
 * report, the table of best subsets by size and the two top lists. Finish prints those lists and a
 * summary, so it must follow Run and precede the closing of the files.
 */
#include "app/ranking/niche_conservatism.h"

#include <cfloat>
#include <cstdio>
#include <ctime>

#include "app/functional/label_tables.h"
#include "app/functional/scaling_up.h"
#include "app/functional/scaling_up_state.h"
#include "app/ranking/ranking_matrices.h"
#include "app/ranking/ranking_run.h"
#include "app/ranking/ranking_settings.h"
#include "app/ranking/top_list.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/inference/partial.h"
#include "lib/stats/regression.h"

namespace {

// The fifteen numbers are filled by position from s[0] to s[14], so the labels must stay in the
// order of the enum NicheStatistic. A statistic added or moved there has to be changed here and in
// StatisticsLine as well.
constexpr const char* kStatisticsLine =
    "ro(PT)=\t%g\tro(PX)=\t%g\tro(XT)=\t%g\tro(PX.T)=\t%g\tro(XE)=\t%g\tro(TE)=\t%g\tro(XE.T)=\t%g"
    "\tro(PE)=\t%g\tro(TE.P)=\t%g\tro(PE.T)=\t%g\tro(XE.P)=\t%g\tro(XE.PT)=\t%g\troBetaNiche=\t%g"
    "\troAlphaBetaNiche=\t%g\troAlphaNiche=\t%g\t%d groups\tTraits:\t";

// Matrix correlations of the niche criteria: Mantel or Rd only.
bool NicheCorrelationDefined() { return analysis.opt_MatrixCorr == 'm' || analysis.opt_MatrixCorr == 'r'; }

void ReportHeader(FILE* f) {
  ReportRankingOpening(f);
  std::fputs(analysis.optUnitTotalAdjust2
                 ? "Community data matrix W adjusted to unit totals prior to evaluation.\n"
                 : "Community data matrix W NOT adjusted to unit totals prior to evaluation.\n",
             f);
  std::fprintf(f, "Trait ranking criterion (TRC): %s\n", opt_structInfo[analysis.opt_struct - 1]);
  // Pooling codes count from 1, hence the subtraction; a code outside the table prints an empty
  // name instead of reading past its end.
  const char* pooling = saved.poolCSTopt >= 1 && saved.poolCSTopt <= static_cast<int>(kPoolCSToptInfoSize)
                            ? poolCSToptInfo[saved.poolCSTopt - 1]
                            : "";
  std::fprintf(f, "Pooling of OTUs: %s\n", pooling);
  if (saved.poolCSTopt == 2) {
    // Unlike the pooling code, the clustering code indexes its table directly, because 0 is
    // reserved for groups given by the user. A code outside the table writes no line.
    if (saved.clusMethPoolCSTs == 0)
      std::fputs("Clustering method defining types: none (groups were specified by the user).\n",
                 f);
    else if (saved.clusMethPoolCSTs > 0 && saved.clusMethPoolCSTs < static_cast<int>(kClusMethInfoSize))
      std::fprintf(f, "Clustering method defining types: %s\n", clusMethInfo[saved.clusMethPoolCSTs]);
    std::fprintf(f, "Resemblance function between OTUs: %s\n", ReseCSTLabel());
    if (analysis.reseCSTopt == 1)
      std::fprintf(f, "Gower index modified to count matching absences in binary traits? %s\n",
                   YesNotInfo[prefs.countDoubleAbsence != 0 ? 1 : 0]);
  }
  std::fprintf(f, "Ranking algorithm: %s\n", rankingAlgorithmInfo[analysis.rankingAlgorithm - 1]);
  // One weight of exactly 0 is enough to switch from the general sentence to the explicit list of
  // traits with positive weight.
  bool someZero = false;
  for (int t = 0; t < dataset.nch; ++t)
    if (dataset.weight[t] == 0) someZero = true;
  if (someZero) {
    std::fputs("Traits considered in the computation of Gower similarity index between "
               "populations:\t",
               f);
    for (int t = 0; t < dataset.nch; ++t)
      if (dataset.weight[t] > 0) std::fprintf(f, "%-3s", dataset.chLabel[t]);
    std::fputs("\n", f);
  } else {
    std::fputs("All traits were considered in the computation of Gower similarity index between "
               "populations.\n",
               f);
  }
  std::fprintf(f, "Fuzzy transformation: %s\n", FuzzyLabel());
  if (analysis.opt_ro == 1) std::fprintf(f, "Resemblance option between communities: %s\n", ReseOptLabel());
  ReportCorrelationMeasure(f);
  if (analysis.printRankIntermedResults == 'y') {
    std::fprintf(f, "\n%-*s\t", PrintColumnWidth(), "TRC");
    std::fputs("Groups\tTrait subset used:\n", f);
  }
}

// What the scoring of one subset hands to the kept results.
struct NicheOutcome {
  // Stays false when Score stops early, and Take then drops the outcome.
  bool scored = false;  // evaluated (at least two OTU types)
  double value = 0;
  // Indexed by NicheStatistic; Score fills it only when the matrix correlation is Mantel or Rd.
  double stats[kNicheCount] = {};
};

// Holds the state of one search: the subset-independent data by reference, the open files, and the
// best results so far. It closes neither file, so the caller keeps both open until Finish has
// returned.
class NicheSearch {
 public:
  // Members are initialized in the order of their declaration, so str_ must stay declared before
  // team_, whose arguments test it. The lists get one place more than nKeepTrack because PrintList
  // leaves out entry 0.
  NicheSearch(RankingData& d, RankingFiles& files, double rPE)
      : d_(d), rep_(files.Report()), str_(files.Structures()), rPE_(rPE),
        best_(d.p, -DBL_MAX), list1_(analysis.nKeepTrack + 1, d.p), list2_(analysis.nKeepTrack + 1, d.p),
        team_(d, str_ != nullptr, str_ != nullptr) {}

  void Run(long long total);
  void Finish();

 private:
  void Score(RankingWork& w, int k, NicheOutcome& out);
  void Take(int k, const int* subset, const NicheOutcome& out);
  void StatisticsLine(FILE* f, int k, const int* subset, const double* s);
  void PrintList(const RankingTopList& list);

  RankingData& d_;
  FILE* rep_;
  FILE* str_;  // only with a serial team
  // Correlation of phylogeny and environment; no trait enters it, so one value serves every
  // subset.
  double rPE_;
  SizeBestTable best_;
  RankingTopList list1_, list2_;
  RankingTeam<NicheOutcome> team_;
};

void NicheSearch::StatisticsLine(FILE* f, int k, const int* subset, const double* s) {
  std::fprintf(f, kStatisticsLine, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9],
               s[10], s[11], s[12], s[13], s[14], d_.g);
  PrintTraitLabels(f, k, subset);
  std::fputs("Group sizes:\t", f);
  for (int i = 0; i < d_.g; ++i) std::fprintf(f, "%d\t", d_.groupSizes[i]);
  std::fputs("\n", f);
}

void NicheSearch::Score(RankingWork& w, int k, NicheOutcome& out) {
  const RankingData& d = d_;
  RankingCommunityTraits(d, w, true);
  if (str_ != nullptr) {
    StructRankingTraits(str_, d, w, k);
    std::fputs("Resemblance matrix between communities based on selected traits (matrix T):\n",
               str_);
    StructResemblance(str_, d.n, w.DT);
  }
  if (analysis.reseCSTopt == 1) {
    RankingOTUSimilarity(d, w);
    if (str_ != nullptr) StructRankingOTUSimilarity(str_, d, w, k);
  }
  // With fewer than two types there is no composition to compare. The return comes after the trait
  // printouts, so the structures file still shows this subset although it is never ranked.
  if (d.g < 2) return;

  RankingTypes(d, w, false);
  NominalReseNonHier(d.n, d.g, w.X, w.DX, saved.rese_opt);
  // DX has to be complete before the printout, the correlations and the residuals below read it.
  UpperToLowerMatrix(d.n, w.DX);
  if (str_ != nullptr) {
    StructRankingTypes(str_, d, w);
    std::fputs("\nGroup sizes:\n", str_);
    PrintVectorTab(str_, d.g, d.groupSizes.get());
    std::fputs("\n", str_);
    std::fprintf(str_, "\nAverage trait matrix (%d types x %d traits):\n", d.g, d.p);
    StructMatrix(str_, d.g, d.p, d.typeMeans);
    std::fprintf(str_, "\nPooled performance matrix X (%d communities x %d types):\n", d.n, d.g);
    StructMatrix(str_, d.n, d.g, w.X);
    std::fputs("Resemblance matrix between communities based on composition of types "
               "(matrix X):\n",
               str_);
    StructResemblance(str_, d.n, w.DX);
  }

  out.scored = true;
  if (NicheCorrelationDefined()) {
    double** E = d.site.Ep;
    double** DE = d.site.DE;
    // Fixes the number of communities and the workspace of w, so that each call names just two
    // matrices, their column counts and their resemblances.
    auto corr = [&](double** A, int pa, double** DA, double** B, int pb, double** DB) {
      return RankingCorr(w.corr, d.n, A, pa, DA, B, pb, DB);
    };
    // The arguments go in the order PT, PX, XT, XE, TE, PE, which is not the order of the stored
    // statistics. C++ does not fix the order in which the five calls run, so none may rely on what
    // another leaves in w.corr.
    NicheStatistics(corr(d.P, d.t, d.DP, w.T, d.p, w.DT), corr(d.P, d.t, d.DP, w.X, d.g, w.DX),
                    corr(w.X, d.g, w.DX, w.T, d.p, w.DT), corr(w.X, d.g, w.DX, E, d.q, DE),
                    corr(w.T, d.p, w.DT, E, d.q, DE), rPE_, out.stats);
  }
  out.value = NicheRankedValue(analysis.opt_struct, out.stats);

  // The residuals are computed for the printout alone; the ranked value is already set and does
  // not depend on them.
  if (str_ != nullptr) {
    std::fputs("\nTrait ranking criterion:\t", str_);
    StatisticsLine(str_, k, w.subset, out.stats);
    ResidualsMatrixRegression(d.n, w.DT, d.DP, w.residualsP);
    UpperToLowerMatrix(d.n, w.residualsP);
    ResidualsMatrixRegression(d.n, w.DT, w.DX, w.residualsX);
    UpperToLowerMatrix(d.n, w.residualsX);
    std::fputs("\nResemblance matrix between communities based on phylogeny (residuals after "
               "removing the effect of DT):\n",
               str_);
    PrintMatrixTab(str_, d.n, d.n, w.residualsP, PrintPrecision());
    std::fputs("\nResemblance matrix between communities based on traits (residuals after "
               "removing the effect of DT):\n",
               str_);
    PrintMatrixTab(str_, d.n, d.n, w.residualsX, PrintPrecision());
  }
}

// Offers one outcome to the three collections. The first list gets every scored value, while the
// size table and the second list get it only if it passes the test against the lowest double.
void NicheSearch::Take(int k, const int* subset, const NicheOutcome& out) {
  if (!out.scored) return;
  const double v = out.value;
  if (analysis.printRankIntermedResults == 'y') StatisticsLine(rep_, k, subset, out.stats);
  // One evaluation per subset: the subset's best is this one (when it is a
  // number above the most negative double).
  double subsetBest = -DBL_MAX;
  // The last argument asks for signed ranking, so 0.3 beats -0.4 although its magnitude is
  // smaller.
  if (RankingBeats(v, subsetBest, false)) subsetBest = v;
  list1_.Offer(v, d_.g, k, subset, false);
  if (subsetBest == -DBL_MAX) return;
  best_.Offer(k, subsetBest, d_.g, subset, false);
  list2_.Offer(subsetBest, d_.g, k, subset, false);
}

void NicheSearch::Run(long long total) {
  // Kept outside the loop so that the same counter is passed for every size, next to the total
  // over the whole search.
  long long visited = 0;
  const int width = PrintColumnWidth(), digits = PrintPrecision();
  for (int k = 1; k <= analysis.nMaxTraitsChRank; ++k) {
    // With a minimum of 2 and a maximum of 4, size 1 is passed over and sizes 2, 3 and 4 are
    // searched.
    if (k < analysis.nMinTraitsChRank) continue;
    team_.RunSize(
        d_, k, total, visited, [] {},
        [&](RankingWork& w, int size, NicheOutcome& out) { Score(w, size, out); },
        [&](int size, const int* subset, const NicheOutcome& out) { Take(size, subset, out); });
    // Read after RunSize has returned, when the subsets of size k have been taken. The value is
    // printed even if no subset qualified, and the word none then marks it as meaningless.
    const SizeBest& b = best_[k];
    std::fprintf(rep_,
                 "Ranking criterion values, groups and optimal subset with %d traits: "
                 "\t%-*.*g\t%d groups\t",
                 k, width, digits, b.value, b.groups);
    if (b.has) {
      PrintTraitLabels(rep_, k, b.traits);
      std::fputs("\n", rep_);
    } else {
      std::fputs("none\n", rep_);
    }
    // Brings the line of a finished size to the file before the next, possibly much longer, size
    // begins.
    std::fflush(rep_);
  }
}

void NicheSearch::PrintList(const RankingTopList& list) {
  const int width = PrintColumnWidth(), digits = PrintPrecision();
  // Runs from the last entry down to 1 and skips entry 0: a list with 11 entries prints 10 lines.
  for (int i = list.entries() - 1; i >= 1; --i) {
    std::fprintf(rep_, "%-*.*g\t%d groups\t", width, digits, list.value(i), list.groups(i));
    PrintTraitLabels(rep_, list.size(i), list.traits(i));
    std::fputs("\n", rep_);
  }
}

void NicheSearch::Finish() {
  const int digits = PrintPrecision();
  std::fputs("\n\nTrait subsets and number of types with maximum matrix correlation:\nTRC\tn "
             "groups\toptimal subset of traits\n",
             rep_);
  PrintList(list1_);
  std::fputs("\n\nTrait subsets with maximum matrix correlation (only optimal number of types "
             "presented):\nTRC\tn groups\toptimal subset of traits\n",
             rep_);
  PrintList(list2_);
  std::fprintf(rep_, "Elapsed time: %g seconds\n", std::difftime(std::time(nullptr), analysis.time0));

  // Summary of the best subset of each searched size, after the lists.
  for (int k = analysis.nMinTraitsChRank; k <= analysis.nMaxTraitsChRank; ++k) {
    if (best_[k].has) PrintTraitLabels(rep_, k, best_[k].traits);
    std::fputs("\n", rep_);
  }
  std::fputs("\n", rep_);
  for (int k = analysis.nMinTraitsChRank; k <= analysis.nMaxTraitsChRank; ++k)
    std::fprintf(rep_, "%-5d\t", best_[k].groups);
  std::fputs("\n", rep_);
  for (int k = analysis.nMinTraitsChRank; k <= analysis.nMaxTraitsChRank; ++k)
    std::fprintf(rep_, "%-13.*g\t", digits, best_[k].value);
  std::fputs("\n", rep_);
}

}  // namespace

void NicheStatistics(double rPT, double rPX, double rXT, double rXE, double rTE, double rPE,
                     double* s) {
  s[kNichePT] = rPT;
  s[kNichePX] = rPX;
  s[kNicheXT] = rXT;
  // The first argument is the correlation of interest, the other two are those of its members with
  // the variable held constant, here T. The other partial correlations follow the same pattern.
  s[kNichePX_T] = PartialCorrelation(rPX, rPT, rXT);
  s[kNicheXE] = rXE;
  s[kNicheTE] = rTE;
  s[kNicheXE_T] = PartialCorrelation(rXE, rXT, rTE);
  s[kNichePE] = rPE;
  s[kNicheTE_P] = PartialCorrelation(rTE, rPT, rPE);
  s[kNichePE_T] = PartialCorrelation(rPE, rPT, rTE);
  s[kNicheXE_P] = PartialCorrelation(rXE, rPX, rPE);
  // Removes P from correlations already freed of T, which gives the second-order partial
  // correlation. The three entries it reads must therefore be set above.
  s[kNicheXE_PT] = PartialCorrelation(s[kNicheXE_T], s[kNichePX_T], s[kNichePE_T]);
  // The beta and alpha-beta products use plain correlations: rPT = 0.5 and rTE = 0.4 give 0.2. The
  // alpha product below uses the two partial ones given T.
  s[kNicheBeta] = rPT * rTE;
  s[kNicheAlphaBeta] = rXE * rPX;
  s[kNicheAlpha] = s[kNicheXE_T] * s[kNichePX_T];
}

// The alpha product is reported with the others but has no criterion code here. For an unlisted
// code the result is 0 for each subset, so all of them tie.
double NicheRankedValue(int criterion, const double* s) {
  switch (criterion) {
    case 11: return s[kNichePX];
    case 12: return s[kNichePX_T];
    case 13: return s[kNichePT];
    case 14: return s[kNicheBeta];
    case 15: return s[kNicheAlphaBeta];
    default: return 0;
  }
}

void ChRank_Phylogeny_x_Trait_Assembly() {
  RankingFiles files;
  RankingData d;
  AllocateRanking(d, false, true);
  OpenRankingFiles(files);
  FILE* str = files.Structures();

  RankingEnvironment(d);
  if (str != nullptr) {
    std::fprintf(str, "Resemblance matrix between %d relevés based on %d environmental variables:\n",
                 d.n, d.q);
    StructResemblance(str, d.n, d.site.DE);
  }
  RankingCompositions(d);
  RankingPhylogeny(d);
  MatrixCorrelationWorkspace corr;
  // Needs the environment and phylogeny steps above, which supply the matrices compared here.
  // Under other correlation measures it is 0 and goes unused, since Score tests the same
  // condition.
  const double rPE = NicheCorrelationDefined()
                         ? RankingCorr(corr, d.n, d.P, d.t, d.DP, d.site.Ep, d.q, d.site.DE)
                         : 0.0;
  if (str != nullptr) StructPhylogeny(str, d);
  RankingTraits(d);
  const long long total = RankingSubsetTotal(d.p);
  OpenRankingReport(files);
  ReportHeader(files.Report());
  if (str != nullptr) {
    std::fprintf(str, "\nTrait matrix with %d OTUs by %d traits: \n", d.N, d.p);
    StructMatrix(str, d.N, d.p, d.Bp);
  }
  // Done once ahead of the search, under the same condition that makes Score call
  // RankingOTUSimilarity.
  if (analysis.reseCSTopt == 1) RankingPartialSimilarities(d);
  // Group sizes and type means do not depend on the trait subset. With fewer than two types they
  // are left out, and Score returns before it would print them.
  if (d.g >= 2) {
    TypeSizes(d.N, d.g, d.Ucrisp, d.groupSizes);
    TypeMeans(d.N, d.g, d.p, d.Ucrisp, dataset.csm_Float, d.typeMeans);
  }

  NicheSearch search(d, files, rPE);
  search.Run(total);
  search.Finish();
  files.Close();
}
