/*
 * Runs one session, from its track file to the return to the main menu. The first word of the
 * track file names the data set; the session then loads it and loops over the session menu, from
 * which the analysis menu is reached. Both menus keep the typed option in the shell state and work
 * on the one global data set, whose arrays are released when the session is left.
 */
#include <cctype>
#include <cstdio>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/functional/functional_driver.h"
#include "app/ranking/ranking_driver.h"
#include "app/session/formda.h"
#include "app/session/track.h"
#include "app/setup/data_for_session.h"
#include "app/shell/shell.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

namespace {

void LoadSession() {
  OpenFormda(1);
  ReadTrack();
}

void AnalysisMenu() {
  while (true) {
    // Tested before each showing of the menu, so a data set marked dirty by an analysis is
    // released and read again before the next analysis starts.
    if (dataset.dirtyOrig == 1) {
      dataset.ReleaseArrays();
      LoadSession();
    }
    Menu("ANALYSIS OF COMMUNITY STRUCTURES");
    std::fputs("Options:\n", out);
    std::fputs("   H  functional analysis \n", out);
    std::fputs("   K  ranking traits (find optimal trait subset) \n", out);
    std::fputs("   C  return to session menu \n", out);
    std::fputs("Type option: ", out);
    shell.optmain = std::toupper(ReadCharIn("H K C"));
    std::fputs("\n", out);
    if (shell.optmain == 'H') IFHierarchicalAccum();
    if (shell.optmain == 'K') IFChOrderSearch();
    if (shell.optmain == 'C') return;
  }
}

}  // namespace

void IFSession() {
  SetStructuresFileName();
  shell.trackFp = fopenck(shell.whichTrack.c_str(), shell.volumeName.c_str(), "r");
  if (shell.trackFp == nullptr) Fatal(kFatalOpenFile);
  std::string formda;
  // An empty track file means a new session, whose data set must first be chosen.
  const bool isNew = !ConsoleReadWord(shell.trackFp, formda);
  std::fclose(shell.trackFp);
  shell.trackFp = nullptr;
  if (isNew) {
    // A non-zero result returns to the main menu before anything is loaded.
    if (SetFormda() != 0) return;
  } else {
    dataset.whichFormda = formda;
  }
  LoadSession();
  while (true) {
    Menu("SESSION MENU");
    std::fputs("Options:\n", out);
    std::fputs("   V  analysis of community structures\n", out);
    std::fputs("   S  set preferences\n", out);
    std::fputs("   C  return to main menu \n", out);
    std::fputs("Type option: ", out);
    shell.optmain1 = std::toupper(ReadCharIn("V S C"));
    std::fputs("\n\n", out);
    if (shell.optmain1 == 'V') AnalysisMenu();
    if (shell.optmain1 == 'S') SetPreferences();
    SetStructuresFileName();
    if (shell.optmain1 == 'C') {
      ClearSessionResults();
      dataset.ReleaseArrays();
      return;
    }
  }
}
