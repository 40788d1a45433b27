// Option K of the analysis menu: the trait-ranking settings.
//
// SettingsChRank asks the ranking criterion (opt_struct), runs the K variant
// of the functional-analysis settings dialog and asks the range of subset
// sizes and whether every scored subset is written to the report.  The
// criterion table below says which codes the menu lists, which it refuses
// for the loaded data set, the report file of each and the search that
// serves it.
#pragma once

#include <string>

// One ranking criterion of the menu.
struct RankingCriterion {
  int code;              // opt_struct
  const char* fileName;  // report file name after the session name
  int statistic;         // statistic code of ChRankLib; 0: the niche-conservatism search
};

// The criterion of a menu code, or null for a code outside the list.
const RankingCriterion* FindRankingCriterion(int code);

// What the data set offers the criteria: environmental variables, a
// phylogeny, a nominal trait.
struct RankingDataKind {
  bool hasE = false;
  bool hasPhylogeny = false;
  bool nominalTrait = false;
};
// The data set in the session state.
RankingDataKind CurrentRankingDataKind();
// The menu shows the code (codes outside the list: false).
bool CriterionListed(int code, const RankingDataKind& kind);
// The code cannot serve the data set and the menu is shown again.
bool CriterionRefused(int code, const RankingDataKind& kind);

// Number of traits whose weight is above 0.
int WeightedTraitCount();

// The whole dialog; sets opt_struct, rankingAlgorithm, includePhylogeny,
// rese_opt (criteria 10 and 16), optUnitTotalAdjust1, the numbers of types
// and subset sizes, printRankIntermedResults and the options of the
// functional-analysis dialog.
void SettingsChRank();
