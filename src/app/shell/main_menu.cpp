/*
 * Starts the program and runs the main menu until the user leaves. Start-up binds the console to
 * standard input and output and sets the defaults before it prints the banner and enters the menu
 * loop. Options N and O ask for a session name, open its track file once as a test and pass
 * control to the session driver, which returns here when the session ends. The session name,
 * folder prefix and file names travel in the shared shell state, and the preferences in prefs.
 */
#include <omp.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <gsl/gsl_errno.h>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/session/formda.h"
#include "app/session/preferences_file.h"
#include "app/session/track.h"
#include "app/shell/shell.h"
#include "app/simulation/simulation_study.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/progress.h"

namespace {

// Five lines about the program between the version line and the closing dashes.
const char* const kBannerLines[5] = {
    "Trait-based and phylogenetic analysis of ecological communities.\n",
    "Fuzzy weighting, matrix correlations and permutation tests of\n",
    "trait-convergence, trait-divergence and phylogenetic assembly patterns.\n",
    "Menus are answered with the letter or number shown; files are read\n",
    "from and written to the working folder.\n",
};

void SetThreads() {
  omp_set_num_threads(ThreadCount(prefs.nProcessors, omp_get_num_procs(),
                                  EnvironmentThreadCount(std::getenv("OMP_NUM_THREADS"))));
}

// N or O: the session name, its track file, and the session itself.
void StartSession(int option) {
  std::fputs("Enter session name: ", out);
  ReadSessionName();
  GetVolumeNameIn(shell.volumeName);
  shell.whichTrack = shell.sessionName + trackExt;
  // Mode "w" creates or empties the track file, so IFSession finds no word in it and takes the
  // session as new; "r+" needs an existing file. The handle is closed again because IFSession
  // opens the file itself.
  FILE* track = fopenck(shell.whichTrack.c_str(), shell.volumeName.c_str(), option == 'N' ? "w" : "r+");
  if (track == nullptr) {
    Wait();
    return;
  }
  std::fclose(track);
  IFSession();
}

}  // namespace

void GetVolumeNameIn(std::string& buffer) { buffer.clear(); }

void SetStructuresFileName() {
  if (prefs.saveStruct == 'y') shell.whichStructures = shell.sessionName + structExt;
}

bool IsAcceptableSessionName(const std::string& name) {
  return name.find('/') == std::string::npos;
}

void ReadSessionName() {
  while (true) {
    ReadStringIn("%s\n", shell.tempName);
    // The name is cut before it is tested, so of a 95-character word only the first 90 are checked
    // and used.
    std::string name = shell.tempName.substr(0, kSessionNameLength);
    if (IsAcceptableSessionName(name)) {
      shell.sessionName = name;
      shell.sessionShortName = name;
      return;
    }
    ConsoleBell();
    std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", name.c_str());
    std::fprintf(stderr, "Accepted input: %s\n", "a name without '/'");
  }
}

void mainInit() {
  // With the handler off, GSL errors come back as status codes instead of aborting the program.
  gsl_set_error_handler_off();
  BindConsole(stdin, stdout);
  InitGlobals();
  InitIFLibG();
  std::fprintf(out, "%s\n", lineL);
  std::fprintf(out, "%s\n\n", version);
  for (const char* line : kBannerLines) std::fputs(line, out);
  std::fprintf(out, "%s\n", lineL);
  MainMenu();
}

void MainMenu() {
  ReadPreferences();
  ClearLine();
  while (true) {
    std::fprintf(out, "\n\n\n\n%s\n%s\n", version, lineL);
    std::fputs("Main menu:\n", out);
    std::fputs("   N  start new session\n", out);
    std::fputs("   O  attach to old session\n", out);
    std::fputs("   S  set preferences\n", out);
    std::fputs("   X  exit \n", out);
    std::fprintf(out, "%s\n", lineL);
    std::fputs("Type option: ", out);
    int option = std::toupper(ReadCharIn("N O S A X"));
    std::fputs("\n\n", out);
    // Set on every pass, so a processor number changed under S applies to the option typed next.
    SetThreads();
    switch (option) {
      case 'N':
      case 'O':
        StartSession(option);
        break;
      case 'S':
        SetPreferences();
        break;
      case 'A':
        IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error();
        break;
      default:
        break;
    }
    SetStructuresFileName();
    if (option == 'X') ExitProgram(0);
  }
}
