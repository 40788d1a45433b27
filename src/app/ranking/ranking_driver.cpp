/*
 * Runs the trait ranking from its settings dialog to the closing message, choosing the search by
 * the criterion set there.
 */
#include "app/ranking/ranking_driver.h"

#include <cstdio>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/ranking/niche_conservatism.h"
#include "app/ranking/ranking_settings.h"
#include "app/ranking/subset_search.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/progress.h"

void IFChOrderSearch() {
  SettingsChRank();
  const RankingCriterion* criterion = FindRankingCriterion(analysis.opt_struct);
  if (criterion != nullptr) {
    analysis.whichChorder = shell.sessionName + criterion->fileName;
    // A positive statistic is passed to the general search; otherwise the niche search runs and
    // reads the criterion from opt_struct itself.
    if (criterion->statistic > 0)
      ChRankLib(criterion->statistic);
    else
      ChRank_Phylogeny_x_Trait_Assembly();
  }
  dataset.dirtyOrig = 1;
  ClearLine();
  std::fprintf(out, "\n\nResults on file %s%s\n", shell.volumeName.c_str(), analysis.whichChorder.c_str());
  Wait();
}
