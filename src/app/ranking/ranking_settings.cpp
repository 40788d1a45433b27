/*
 * Asks for the ranking criterion, the analysis options and the range of subset sizes, and stores
 * the answers in the shared analysis and saved state that the search reads. The loaded data set is
 * first reduced to three yes-or-no facts, and two rules based on them decide which criteria are
 * shown and which typed codes are turned down. The criterion is settled before the general dialog,
 * and the subset sizes come last because their upper limit depends on the traits selected in that
 * dialog.
 */
#include "app/ranking/ranking_settings.h"

#include <cstdio>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/functional/scaling_up_state.h"
#include "app/functional/settings.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/stats/labels.h"


namespace {

// Has a row for each code in kAcceptedCodes. The statistic codes follow a different order from the
// menu codes, so they have to be looked up, never computed. Codes 14 and 15 carry 0.
constexpr RankingCriterion kCriteria[] = {
    {1, "ChRank_TDAP_TCAP.txt", 10},
    {9, "ChRank_TDAP.txt", 12},
    {10, "ChRank_TCAP.txt", 11},
    {11, "ChRank_PSAP_X.txt", 4},
    {12, "ChRank_PSAP_X_T.txt", 6},
    {13, "ChRank_PSAP_T.txt", 5},
    {14, "ChRank_BetaNicheConserv.txt", 0},
    {15, "ChRank_AlphaBetaNicheConserv.txt", 0},
    {16, "ChRank_AlphaDivergence.txt", 1},
    {17, "ChRank_BetaDivergence.txt", 2},
    {21, "ChRank_roXY.txt", 7},
    {22, "ChRank_roTY.txt", 8},
    {23, "ChRank_roXY_T.txt", 9},
    {24, "ChRank_DarkDiversity.txt", 3},
};

// The listed codes with their menu line and explanation, in menu order.
struct MenuEntry {
  int code;
  const char* line;
  const char* explanation;
};

// Holds the codes that CriterionListed can show. A new listed criterion needs an entry here, a row
// in kCriteria, a place in kAcceptedCodes and a case in both rule functions; without the last it
// would be refused each time.
constexpr MenuEntry kMenu[] = {
    {1, "   1 r(XE): TCAP and TDAP\n",
     "1. Correlation r(XE) between fuzzy weighted community composition based on OTU's trait "
     "similarities (X) and ecological variables (E) may reflect both trait convergence assembly "
     "patterns (TCAP) and trait divergence assembly patterns (TDAP).\n"},
    {9, "   9 r(XE.T): TDAP only\n",
     "9. Partial correlation r(XE.T) between X and E, removing T, reflects TDAP only.\n"},
    {10, "   10 r(TE): TCAP only\n",
     "10. Correlation r(TE) between community weighted mean traits (T) and E reflects TCAP "
     "only.\n"},
    {11,
     "   11  correlation of phylogenetically structured assembly patterns (PSAP) to both TCAP and "
     "TDAP = r(PX)\n",
     "11. Correlation r(PX) between P (fuzzy weighted community composition based on OTU's "
     "phylogenetic similarities) and X reflects phylogenetic signal at the metacommunity "
     "level.\n"},
    {12, "   12  correlation of PSAP to TDAP = r(PX.T)\n",
     "12. Partial correlation r(PX.T) between P and X, removing T reflects phylogenetic signal at "
     "the metacommunity level.\n"},
    {13, "   13  correlation of PSAP to TCAP = r(PT)\n",
     "13. Correlation r(PT) reflects phylogenetic signal at the metacommunity level.\n"},
    {16, "   16  alpha divergence: r(RE) \n",
     "16. ro(RE) is a congruence between Rao entropy and E.\n"},
    {21, "   21  r(XY)\n",
     "21. r(XY): correlation of fuzzy-weighted composition (X) and community composition "
     "predicted by Beals smoothing according to DeCaceres&Legendre (Y)\n"},
    {22, "   22  r(TY)\n",
     "22. r(TY): correlation of community-weighted means (T) and community composition "
     "predicted by Beals smoothing according to DeCaceres&Legendre (Y)\n"},
    {23, "   23  r(XY.T)\n",
     "23. r(XY.T): Partial correlation between X and Y, removing T, reflects TDAP only.\n"},
};

// Wider than the menu: 14, 15, 17 and 24 can be typed although no line offers them.
constexpr const char* kAcceptedCodes = "1 9 10 11 12 13 14 15 16 17 21 22 23 24";

void Say(const char* text) { std::fputs(text, out); }

// Asks the criterion until the data set can serve it.
void AskCriterion(const RankingDataKind& kind) {
  // The loop can always be left, since code 21 is listed and accepted for every data set.
  while (true) {
    Menu("CHARACTER RANKING SETTINGS");
    Say("Trait ranking criterion maximized: \n");
    for (const MenuEntry& e : kMenu)
      if (CriterionListed(e.code, kind)) Say(e.line);
    Say("\n");
    for (const MenuEntry& e : kMenu)
      if (CriterionListed(e.code, kind)) Say(e.explanation);
    Say("\nType option no.: ");
    // A refused code is stored as well, but the next round overwrites it.
    analysis.opt_struct = static_cast<int>(ReadNumberIn("%d", kAcceptedCodes));
    if (!CriterionRefused(analysis.opt_struct, kind)) return;
  }
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Callers have to test for null before using it.
const RankingCriterion* FindRankingCriterion(int code) {
  for (const RankingCriterion& c : kCriteria)
    if (c.code == code) return &c;
  return nullptr;
}

RankingDataKind CurrentRankingDataKind() {
  RankingDataKind kind;
  kind.hasE = dataset.nenv > 0;
  kind.hasPhylogeny = dataset.hasPhylogeny;
  kind.nominalTrait = HasQualitTrait(dataset.nch, dataset.chtype);
  return kind;
}

// Decides display only. For a data set with environmental variables, no phylogeny and a nominal
// trait, just 1, 16 and 21 are shown.
bool CriterionListed(int code, const RankingDataKind& k) {
  switch (code) {
    case 1:
    case 16:
      return k.hasE;
    case 9:
    case 10:
      return k.hasE && !k.nominalTrait;
    case 11:
      return k.hasPhylogeny;
    case 12:
    case 13:
      return k.hasPhylogeny && !k.nominalTrait;
    case 21:
      return true;
    case 22:
    case 23:
      return !k.nominalTrait;
    default:  // 14, 15, 17, 24 are accepted but never listed
      return false;
  }
}

// Checked separately from the listing because unlisted codes can be typed. It is also less strict
// in places: with a nominal trait 12, 13 and 22 are hidden, yet this function lets them pass.
bool CriterionRefused(int code, const RankingDataKind& k) {
  switch (code) {
    case 1:
    case 16:
      return !k.hasE;
    case 9:
    case 10:
    case 24:
      return !k.hasE || k.nominalTrait;
    case 11:
    case 12:
    case 13:
      return !k.hasPhylogeny;
    case 14:
    case 15:
      // Both parts are required, so a phylogeny without environmental variables is not enough.
      return !k.hasE || !k.hasPhylogeny;
    case 17:  // r(XE.TR) correlates with E
      return !k.hasE || k.nominalTrait;
    case 23:
      return k.nominalTrait;
    case 21:
    case 22:
      return false;
    default:
      return true;
  }
}

// Uses the same test, weight above 0, as RankingSelect, so the size limits asked in the dialog
// match the traits that can be flagged.
int WeightedTraitCount() {
  int m = 0;
  for (int t = 0; t < dataset.nch; ++t)
    if (dataset.weight[t] > 0) ++m;
  return m;
}

void SettingsChRank() {
  AskCriterion(CurrentRankingDataKind());
  analysis.rankingAlgorithm = 2;
  // Codes 11 to 15 are the ones CriterionRefused ties to a phylogeny.
  analysis.includePhylogeny = analysis.opt_struct >= 11 && analysis.opt_struct <= 15;

  // With no trait selected the size questions would have no admissible
  // answer: the trait selection is asked again.
  while (true) {
    SettingsHierarchy();
    if (WeightedTraitCount() > 0) break;
    Say("\nSelect at least one trait for the ranking.\n");
  }

  // Comes after the dialog so that it overrides any resemblance chosen there; 6 is the code used
  // for Euclidean distance in the ranking matrices.
  if (analysis.opt_struct == 10 || analysis.opt_struct == 16) saved.rese_opt = 6;
  analysis.optUnitTotalAdjust1 = true;
  // Stores the number of types found in the partition, which AllocateRanking later takes as g.
  // Minimum and maximum are equal because the partition is fixed during the ranking.
  CountGroupsNew(dataset.tcst, dataset.partition_OTUs, &analysis.nMinCSTGroupsChRank, nullptr);
  analysis.nMaxCSTGroupsChRank = analysis.nMinCSTGroupsChRank;

  // Counted again after the loop, so m is at least 1 and the range offered below is never empty.
  const int m = WeightedTraitCount();
  std::fprintf(out, "Minimum number of traits in the trait subset (minimum: 1, maximum: %d): ", m);
  analysis.nMinTraitsChRank = static_cast<int>(ScanNumber(in, "keyboard", "-", 1.0, m));
  std::fprintf(out, "Maximum number of traits in the trait subset (minimum: %d, maximum: %d): ",
               analysis.nMinTraitsChRank, m);
  // The minimum just read is the lower limit: with m = 5 and a minimum of 3, the range is 3 to 5.
  // This keeps the sizes in order for the sum in RankingSubsetTotal.
  analysis.nMaxTraitsChRank = static_cast<int>(ScanNumber(in, "keyboard", "-", analysis.nMinTraitsChRank, m));

  Say("\nPrint intermediate results of the ranking process?  y/n ");
  analysis.printRankIntermedResults = ReadCharIn("y n");
}
