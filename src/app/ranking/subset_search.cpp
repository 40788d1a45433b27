/*
 * Scores trait subsets by one chosen statistic and reports the best of them. ChRankLib prepares
 * the shared matrices in RankingData and hands them to a SubsetSearch, whose Run goes through the
 * sizes and whose Finish prints the summary. The thread team calls Score, which derives a subset's
 * matrices in the thread's own RankingWork and lets Evaluate turn them into one value. Take then
 * offers that value to the kept results on the calling thread, in enumeration order. The shared
 * matrices must be complete before Run, because several threads may read them at once.
 */
#include "app/ranking/subset_search.h"

#include <cfloat>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "app/functional/label_tables.h"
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
#include "lib/core/fatal.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/groups/belonging.h"
#include "lib/inference/partial.h"
#include "lib/resemblance/dispatcher.h"
#include "lib/resemblance/distances.h"

namespace {

// The texts of each statistic: the prefix of a scored subset and the heading
// of the top list (index = statistic code).
struct StatisticTexts {
  // A printf format with one %g for the value; Take adds the trait labels and the line end after
  // it.
  const char* prefix;
  const char* heading;
};

// The order must follow the RankingStatistic codes, since Take and Finish index with the code
// itself: kTexts[4] belongs to kRankPX. The codes start at 1, so entry 0 is an empty filler.
constexpr StatisticTexts kTexts[] = {
    {"", ""},
    {"r(RE)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(RE):\nTRC\toptimal subset of traits\n"},
    {"r(XE.TR)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum partial correlation ro(XE.TR):\nTRC\toptimal subset of "
     "traits\n"},
    {"r(SE)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(SE):\nTRC\toptimal subset of traits\n"},
    {"r(PX)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(PX):\nTRC\toptimal subset of traits\n"},
    {"r(PT)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(PT):\nTRC\toptimal subset of traits\n"},
    {"r(PX.T)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(PX.T):\nTRC\toptimal subset of traits\n"},
    {"r(XY)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(XY):\nTRC\toptimal subset of traits\n"},
    {"r(TY)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum correlation ro(TY):\nTRC\toptimal subset of traits\n"},
    {"r(XY.T)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum partial correlation ro(XY.T):\nTRC\toptimal subset of "
     "traits\n"},
    {"r(XE)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum partial correlation ro(XE):\nTRC\toptimal subset of "
     "traits\n"},
    {"r(TE)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum partial correlation ro(TE):\nTRC\toptimal subset of "
     "traits\n"},
    {"r(XE.T)=\t%g\tTraits:\t",
     "\n\nTrait subsets with maximum partial correlation ro(XE.T):\nTRC\toptimal subset of "
     "traits\n"},
};

bool In(int statistic, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == statistic) return true;
  return false;
}

bool SomeTraitUnweighted() {
  for (int t = 0; t < dataset.nch; ++t)
    if (dataset.weight[t] == 0) return true;
  return false;
}

void ReportHeader(FILE* f, int statistic) {
  ReportRankingOpening(f);
  std::fputs(analysis.optUnitTotalAdjust2
                 ? "Community data matrix W adjusted to unit totals prior to fuzzy weighting.\n"
                 : "Community data matrix W NOT adjusted to unit totals prior to fuzzy "
                   "weighting.\n",
             f);
  // Option codes count from 1 and the text tables from 0, hence the - 1 here and for the algorithm
  // below.
  std::fprintf(f, "Trait ranking criterion (TRC): %s\n", opt_structInfo[analysis.opt_struct - 1]);
  ReportCorrelationMeasure(f);
  std::fprintf(f, "Resemblance function between OTUs: %s\n", ReseCSTLabel());
  if (analysis.reseCSTopt == 1)
    std::fprintf(f, "Gower similarity modified to count matching absences in binary traits? %s\n",
                 YesNotInfo[prefs.countDoubleAbsence != 0 ? 1 : 0]);
  // These are the two statistics for which Score calls RankingRao, so the square root option has
  // no bearing on the others.
  if (statistic == kRankRE || statistic == kRankXE_TR)
    std::fprintf(f,
                 "Rao entropy based on traits computed on square root transformed "
                 "dissimilarities? %s\n",
                 YesNotInfo[prefs.sqrtDissimOpt_RaoTraits ? 1 : 0]);
  std::fprintf(f, "Ranking algorithm: %s\n", rankingAlgorithmInfo[analysis.rankingAlgorithm - 1]);
  if (StatisticUsesX(statistic)) {
    std::fprintf(f, "Fuzzy transformation: %s\n", FuzzyLabel());
    // Score computes DX for congruence measure 1 alone, so the resemblance option is reported just
    // for that measure.
    if (analysis.opt_ro == 1)
      std::fprintf(f, "Resemblance option between communities: %s\n", ReseOptLabel());
  }
  if (SomeTraitUnweighted()) {
    std::fputs("Traits that were considered:\n", f);
    for (int t = 0; t < dataset.nch; ++t)
      if (dataset.weight[t] > 0) std::fprintf(f, "%-3s", dataset.chLabel[t]);
    std::fputs("\n", f);
  } else {
    std::fputs("All traits were considered.\n", f);
  }
  if (analysis.printRankIntermedResults == 'y') {
    std::fprintf(f, "\n%-*s\t", PrintColumnWidth(), "TRC");
    std::fputs("Trait subset used:\n", f);
  }
}

// Labels of a kept subset, or "none" under the rule of the size lines.
void PrintKept(FILE* f, int k, const SizeBest& b, bool partial) {
  // A partial table starts at 0 and accepts only values of larger magnitude, so 0 there means
  // nothing was kept. For the signed statistics 0 is a real result, and b.has alone decides.
  if (!b.has || (partial && b.value == 0)) {
    std::fputs("none\n", f);
    return;
  }
  PrintTraitLabels(f, k, b.traits);
  std::fputs("\n", f);
}

// What the scoring of one subset hands to the kept results.
struct SubsetOutcome {
  bool scored = false;  // a value was computed (at least two OTU types)
  double value = 0;
};

// One search: the data, the kept results and the files.
class SubsetSearch {
 public:
  // Signed statistics start at -DBL_MAX so that even a negative correlation can be the best of its
  // size; partial ones compare by magnitude and start at 0. The list gets one entry more than
  // nKeepTrack because entry 0 is the slot that newcomers overwrite. An open structures file
  // forces a serial team, since Score writes to it. Members initialize in declaration order, so
  // partial_ must stay declared before best_, and str_ before team_.
  SubsetSearch(int statistic, RankingData& d, RankingFiles& files)
      : stat_(statistic), partial_(StatisticIsPartial(statistic)), d_(d),
        rep_(files.Report()), str_(files.Structures()),
        best_(d.p, partial_ ? 0.0 : -DBL_MAX), top_(analysis.nKeepTrack + 1, d.p),
        team_(d, str_ != nullptr, false) {}

  void Run(long long total);
  void Finish();

 private:
  void Score(RankingWork& w, int k, SubsetOutcome& out);
  void Take(int k, const int* subset, const SubsetOutcome& out);
  bool Evaluate(RankingWork& w, double* v);
  int ResemblanceCode();
  // Passes each side both as a matrix with its column count and as a resemblance matrix. The
  // scratch space is the work record's own, so threads can call this at the same time.
  double Corr(RankingWork& w, double** A, int pa, double** DA, double** B, int pb, double** DB) {
    return RankingCorr(w.corr, d_.n, A, pa, DA, B, pb, DB);
  }

  int stat_;
  bool partial_;
  // Shared by the scoring threads. RunSize changes its subset and select on the calling thread
  // while it fills a block, not while a block is being scored.
  RankingData& d_;
  FILE* rep_;
  FILE* str_;  // only with a serial team
  SizeBestTable best_;
  RankingTopList top_;
  RankingTeam<SubsetOutcome> team_;
  // The resemblance code of DX, found on the calling thread before the
  // first block of a team of threads; -1 while each subset finds it.
  int reseCode_ = -1;
};

// The code of ResemblanceLib for rese_opt; an undefined option ends the
// search (with its message) at the first subset that needs DX.
int SubsetSearch::ResemblanceCode() {
  // In a team of threads Run has stored the code before scoring begins, so the workers return here
  // and do not reach the message and the fatal exit below.
  if (reseCode_ >= 0) return reseCode_;
  if (saved.rese_opt < 1) {
    std::fputs("Undefined resemblance option!\n", stderr);
    Fatal(kFatalOutOfMemory);
  }
  return TranslateReseOpt_ZELCOR_VARNEX(saved.rese_opt);
}

// Runs on a worker thread in a team, so results go to w and out, and the writes to str_ rely on
// the team being serial whenever that file is open. The matrices must be built before Evaluate,
// which just correlates what it finds in w and d_.
void SubsetSearch::Score(RankingWork& w, int k, SubsetOutcome& out) {
  const bool mantelRd = analysis.opt_ro == 1;
  if (StatisticUsesT(stat_)) {
    RankingCommunityTraits(d_, w, mantelRd);
    if (str_ != nullptr) StructRankingTraits(str_, d_, w, k);
    if (str_ != nullptr && mantelRd) {
      std::fputs("Resemblance matrix between communities based on selected traits (matrix T):\n",
                 str_);
      StructResemblance(str_, d_.n, w.DT);
    }
  }
  if (analysis.reseCSTopt == 1) {
    RankingOTUSimilarity(d_, w);
    if (str_ != nullptr) StructRankingOTUSimilarity(str_, d_, w, k);
  }
  // Leaves out.scored false, so Take drops the subset. The trait and similarity matrices above
  // have by then been written to the structures file.
  if (d_.g < 2) return;

  RankingTypes(d_, w, true);
  if (str_ != nullptr) StructRankingTypes(str_, d_, w);
  if (stat_ == kRankRE || stat_ == kRankXE_TR) RankingRao(d_, w);
  if (stat_ == kRankSE) RankingDarkDiversity(d_, w);
  if (mantelRd) {
    // DR is needed by the same two statistics that had R computed above; R is a single column,
    // hence the 1.
    if (stat_ == kRankRE || stat_ == kRankXE_TR) {
      AbsValFunctionMV(d_.n, 1, w.R, w.DR);
      UpperToLowerMatrix(d_.n, w.DR);
      if (str_ != nullptr) {
        std::fputs("\nResemblance matrix DR comparing communities based on their Rao entropy "
                   "expressed as equivalent numbers of OTUs (Jost 2007): \n",
                   str_);
        StructResemblance(str_, d_.n, w.DR);
        std::fputs("\n", str_);
      }
    }
    // Together with the d_.g test above, this condition must match needsCode in Run; otherwise
    // workers would reach ResemblanceCode without a stored code.
    if (StatisticUsesX(stat_)) {
      ResemblanceLib(d_.n, d_.g, w.X, w.DX, 1, ResemblanceCode(), nullptr, 0, 0, 0, false);
      if (str_ != nullptr) {
        std::fputs("Resemblance matrix between communities based on composition of types "
                   "(matrix X):\n",
                   str_);
        StructResemblance(str_, d_.n, w.DX);
      }
    }
  }
  out.scored = Evaluate(w, &out.value);
}

// Updates best_ and top_ and writes the report without locking, which works because RunSize calls
// it on the calling thread, one subset at a time.
void SubsetSearch::Take(int k, const int* subset, const SubsetOutcome& out) {
  // Without this test the default value 0 of an unscored subset would beat the -DBL_MAX start of a
  // signed size table and be reported as a result.
  if (!out.scored) return;
  if (analysis.printRankIntermedResults == 'y') {
    std::fprintf(rep_, kTexts[stat_].prefix, out.value);
    PrintTraitLabels(rep_, k, subset);
    std::fputs("\n", rep_);
  }
  // The two results are kept independently. A signed value of -0.2 can become the best of its
  // size, yet it stays out of the top list, whose entries start at 0.
  best_.Offer(k, out.value, d_.g, subset, partial_);
  top_.Offer(out.value, d_.g, k, subset, partial_);
}

// Returns true with the value in *v for the twelve statistic codes. With opt_ro 2 the partial
// statistics go through PartialMatrixCorrelation on the matrices themselves; otherwise they are
// combined from pairwise correlations.
bool SubsetSearch::Evaluate(RankingWork& w, double* v) {
  RankingData& d = d_;
  double** E = d.site.Ep;
  double** DE = d.site.DE;
  const bool procrustes = analysis.opt_ro == 2;
  const double factor = prefs.overfitFactorPCARegr;
  // T is passed at its full d.p columns together with w.select, which marks the subset's traits;
  // R, a single column, needs no selection and gets a null pointer.
  CovariateBlock traits{d.p, w.select, w.T};
  switch (stat_) {
    case kRankRE:
      *v = Corr(w, w.R, 1, w.DR, E, d.q, DE);
      return true;
    case kRankXE_TR:
      if (procrustes) {
        const CovariateBlock blocks[] = {traits, CovariateBlock{1, nullptr, w.R}};
        *v = PartialMatrixCorrelation(d.n, d.g, d.q, w.X, E, 2, factor, blocks, w.partialCorr);
      } else {
        // Two variables are removed in turn: R from the pairs XE, XT and TE, then T from the three
        // results. If R correlates with nothing, the inner steps return rXE, rXT and rTE
        // unchanged; with 0.5, 0.6 and 0.5 the standard formula then gives (0.5 - 0.3) / (0.8 *
        // 0.866), about 0.29.
        const double rXE = Corr(w, w.X, d.g, w.DX, E, d.q, DE);
        const double rXR = Corr(w, w.X, d.g, w.DX, w.R, 1, w.DR);
        const double rRE = Corr(w, w.R, 1, w.DR, E, d.q, DE);
        const double rXT = Corr(w, w.X, d.g, w.DX, w.T, d.p, w.DT);
        const double rTR = Corr(w, w.T, d.p, w.DT, w.R, 1, w.DR);
        const double rTE = Corr(w, w.T, d.p, w.DT, E, d.q, DE);
        *v = PartialCorrelation(PartialCorrelation(rXE, rXR, rRE),
                                PartialCorrelation(rXT, rXR, rTR),
                                PartialCorrelation(rTE, rTR, rRE));
      }
      return true;
    case kRankSE:
      *v = Corr(w, w.S, 1, w.DS, E, d.q, DE);
      return true;
    case kRankPX:
      *v = Corr(w, d.P, d.t, d.DP, w.X, d.g, w.DX);
      return true;
    case kRankPT:
      *v = Corr(w, d.P, d.t, d.DP, w.T, d.p, w.DT);
      return true;
    case kRankPX_T:
      // T is the controlled variable here and in the two .T cases below: the first correlation is
      // the pair of interest, the other two tie each member of the pair to T.
      if (procrustes) {
        const CovariateBlock blocks[] = {traits};
        *v = PartialMatrixCorrelation(d.n, d.t, d.g, d.P, w.X, 2, factor, blocks, w.partialCorr);
      } else {
        *v = PartialCorrelation(Corr(w, d.P, d.t, d.DP, w.X, d.g, w.DX),
                                Corr(w, w.X, d.g, w.DX, w.T, d.p, w.DT),
                                Corr(w, d.P, d.t, d.DP, w.T, d.p, w.DT));
      }
      return true;
    case kRankXY:
      *v = Corr(w, w.X, d.g, w.DX, d.Y, d.N, d.DY);
      return true;
    case kRankTY:
      *v = Corr(w, w.T, d.p, w.DT, d.Y, d.N, d.DY);
      return true;
    case kRankXY_T:
      if (procrustes) {
        const CovariateBlock blocks[] = {traits};
        *v = PartialMatrixCorrelation(d.n, d.g, d.N, w.X, d.Y, 2, factor, blocks, w.partialCorr);
      } else {
        *v = PartialCorrelation(Corr(w, w.X, d.g, w.DX, d.Y, d.N, d.DY),
                                Corr(w, w.X, d.g, w.DX, w.T, d.p, w.DT),
                                Corr(w, w.T, d.p, w.DT, d.Y, d.N, d.DY));
      }
      return true;
    case kRankXE:
      *v = Corr(w, w.X, d.g, w.DX, E, d.q, DE);
      return true;
    case kRankTE:
      *v = Corr(w, w.T, d.p, w.DT, E, d.q, DE);
      return true;
    case kRankXE_T:
      if (procrustes) {
        const CovariateBlock blocks[] = {traits};
        *v = PartialMatrixCorrelation(d.n, d.g, d.q, w.X, E, 2, factor, blocks, w.partialCorr);
      } else {
        *v = PartialCorrelation(Corr(w, w.X, d.g, w.DX, E, d.q, DE),
                                Corr(w, w.X, d.g, w.DX, w.T, d.p, w.DT),
                                Corr(w, w.T, d.p, w.DT, E, d.q, DE));
      }
      return true;
    // ChRankLib rejects codes outside 1 to 12, so a code added to the enum without a case here
    // would end up as unscored subsets.
    default:
      return false;
  }
}

// The count in visited runs on across the sizes, so the progress line covers the whole search.
// nMaxTraitsChRank must not exceed d.p, the largest size that best_ has room for.
void SubsetSearch::Run(long long total) {
  long long visited = 0;
  const int width = PrintColumnWidth(), digits = PrintPrecision();
  const bool needsCode = analysis.opt_ro == 1 && StatisticUsesX(stat_) && d_.g >= 2;
  for (int k = 1; k <= analysis.nMaxTraitsChRank; ++k) {
    if (k < analysis.nMinTraitsChRank) continue;
    team_.RunSize(
        d_, k, total, visited,
        [&] {
          // Finding the code here puts an undefined option's message and fatal exit on the calling
          // thread, outside the parallel region. RunSize calls this only ahead of a block that
          // holds a subset, so an option that no subset needs ends nothing.
          if (!team_.Serial() && needsCode && reseCode_ < 0) reseCode_ = ResemblanceCode();
        },
        [&](RankingWork& w, int size, SubsetOutcome& out) { Score(w, size, out); },
        [&](int size, const int* subset, const SubsetOutcome& out) { Take(size, subset, out); });
    std::fprintf(rep_, "Ranking criterion value, and optimal subset with %d traits: \t%-*.*g\t", k,
                 width, digits, best_[k].value);
    PrintKept(rep_, k, best_[k], partial_);
    // Makes the line of a finished size readable in the file while larger sizes, which can take
    // long, are still running.
    std::fflush(rep_);
  }
}

void SubsetSearch::Finish() {
  const int width = PrintColumnWidth(), digits = PrintPrecision();
  std::fputs(kTexts[stat_].heading, rep_);
  // The list ascends by absolute value, so walking down prints the strongest first. Entry 0 is the
  // replacement slot and is left out.
  for (int i = top_.entries() - 1; i >= 1; --i) {
    // Size 0 marks an entry that was never filled. With 101 entries and 7 kept subsets, entries
    // 100 down to 94 are printed and the others skipped.
    if (top_.size(i) <= 0) continue;
    std::fprintf(rep_, "%-*.*g\t", width, digits, top_.value(i));
    PrintTraitLabels(rep_, top_.size(i), top_.traits(i));
    std::fputs("\n", rep_);
  }
  std::fprintf(rep_, "\n\nTrait subsets with maximum rank for each number of traits:\n%-*s\tSubset "
               "of traits\n", width, "TRC");
  for (int k = analysis.nMinTraitsChRank; k <= analysis.nMaxTraitsChRank; ++k) {
    std::fprintf(rep_, "%-13.*g\t", digits, best_[k].value);
    PrintKept(rep_, k, best_[k], partial_);
  }
  std::fputs("\n", rep_);
  // This is wall-clock time, so the work of several threads is not added up.
  std::fprintf(rep_, "Elapsed time: %g seconds\n", std::difftime(std::time(nullptr), analysis.time0));
}

}  // namespace

// Being partial selects comparison by absolute value and a start of 0 for the size table, so
// strong negative values rank as high as positive ones.
bool StatisticIsPartial(int s) { return In(s, {kRankXE_TR, kRankPX_T, kRankXY_T, kRankXE_T}); }
// Decides whether Score builds T; a new statistic that reads w.T or w.DT must be listed here.
bool StatisticUsesT(int s) {
  return In(s, {kRankXE_TR, kRankPT, kRankPX_T, kRankTY, kRankXY_T, kRankTE, kRankXE_T});
}
bool StatisticUsesX(int s) {
  return In(s, {kRankXE_TR, kRankPX, kRankPX_T, kRankXY, kRankXY_T, kRankXE, kRankXE_T});
}
// This and StatisticUsesP control what ChRankLib allocates and prepares, so a statistic missing
// from its list would be evaluated on matrices that were not set up.
bool StatisticUsesY(int s) { return In(s, {kRankXY, kRankTY, kRankXY_T}); }
bool StatisticUsesP(int s) { return In(s, {kRankPX, kRankPT, kRankPX_T}); }

// The order of the steps matters: the files are opened before anything is written to them, and the
// search is built last because its constructor reads d, the files and nKeepTrack.
void ChRankLib(int statistic) {
  // Also protects kTexts, which is indexed with this code unchecked.
  if (statistic < kRankRE || statistic > kRankXE_T) Fatal(kFatalOutOfMemory);
  // Declared before the search, which keeps a reference to d and the raw file pointers, so both
  // outlive it.
  RankingFiles files;
  RankingData d;
  AllocateRanking(d, StatisticUsesY(statistic), StatisticUsesP(statistic));
  OpenRankingFiles(files);

  RankingEnvironment(d);
  if (files.Structures() != nullptr) {
    std::fprintf(files.Structures(),
                 "Resemblance matrix between %d communities based on %d environmental "
                 "variables:\n",
                 d.n, d.q);
    StructResemblance(files.Structures(), d.n, d.site.DE);
  }
  SetRankingCorrelationKind();
  RankingCompositions(d);
  if (StatisticUsesY(statistic)) RankingSmoothing(d);
  RankingTraits(d);
  const long long total = RankingSubsetTotal(d.p);
  OpenRankingReport(files);
  ReportHeader(files.Report(), statistic);

  if (StatisticUsesP(statistic)) {
    RankingPhylogeny(d);
    if (files.Structures() != nullptr) StructPhylogeny(files.Structures(), d);
  }
  if (files.Structures() != nullptr) {
    std::fprintf(files.Structures(), "\nTrait matrix with %d OTUs by %d traits: \n", d.N, d.p);
    StructMatrix(files.Structures(), d.N, d.p, d.Bp);
  }
  // Done once for the whole search, under the same condition that makes Score call
  // RankingOTUSimilarity for a subset.
  if (analysis.reseCSTopt == 1) RankingPartialSimilarities(d);

  SubsetSearch search(statistic, d, files);
  search.Run(total);
  search.Finish();
  files.Close();
}

bool test_k(int i) { return analysis.opt_struct >= 4 && analysis.opt_struct <= 7 ? i > 0 : i < dataset.nch; }
bool test_m(int i) { return analysis.opt_struct >= 4 && analysis.opt_struct <= 7 ? i >= 0 : i < dataset.nch; }
int incr_k(int i) { return analysis.opt_struct >= 4 && analysis.opt_struct <= 7 ? i - 1 : i + 1; }
int incr_i(int i) { return analysis.opt_struct >= 4 && analysis.opt_struct <= 7 ? i + 1 : i - 1; }
int incr_m(int i) { return incr_k(i); }
