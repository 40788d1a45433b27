// The "DATA FOR SESSION" dialog.
#include "app/setup/data_for_session.h"

#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/session/formda.h"
#include "app/session/track.h"
#include "app/setup/derived_data.h"
#include "app/setup/raw_setup.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/progress.h"


namespace {

void Say(const char* text) { std::fputs(text, out); }

// One typed session name; its formatted-data file name.
std::string AskSessionFormda() {
  ReadStringIn("%s\n", shell.tempName);
  shell.tempSession = shell.tempName.substr(0, kTempSessionLength);
  return shell.tempSession + formdaExt;
}

// True when the formatted-data file can be opened (the complaint of fopenck
// has been shown when it cannot).
bool Opens(const std::string& name) {
  FILE* file = fopenck(name.c_str(), shell.volumeName.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Formatting raw data writes the session's own file: a file of that name may
// be another session's data, so replacing it is confirmed first.
bool MayWrite(const std::string& name) {
  const std::string path = shell.volumeName + name;
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return true;
  std::fclose(file);
  std::fprintf(out, "\nFile %s already exists and will be replaced. Continue? y/n ", name.c_str());
  return ReadCharIn("y n") == 'y';
}

void Release() {
  ClearSessionResults();
  dataset.ReleaseArrays();
}

// Option 2; true when the session has its data.
bool FromAnotherSession() {
  Say("\nEnter name of the session from which data is to be extracted: ");
  dataset.whichFormda = AskSessionFormda();
  if (!Opens(dataset.whichFormda)) return false;
  std::fprintf(out, "\nUse file %s:\n", dataset.whichFormda.c_str());
  Say("   1  as it is \n");
  Say("   2  modified \n");
  Say("   3  return to main menu \n");
  Say("Type option no.: ");
  const int answer = ReadIntIn("%d\n", "1 2 3");
  Say("\n\n");
  if (answer == 3) return false;
  if (answer == 1) {
    OpenFormda(1);
    ClearLine();
    WriteTrack(0);
    Release();
    return true;
  }
  if (PickSomeFormda() == 0) {
    dataset.ReleaseArrays();
    return false;
  }
  WriteTrack(0);
  Release();
  return true;
}

// Option 3; true when the session has its data.
bool MergeSessions() {
  Say("\nEnter names of the sessions from which data is to be merged:");
  Say("\nFirst session name: ");
  dataset.whichFormda = AskSessionFormda();
  if (!Opens(dataset.whichFormda)) return false;
  OpenFormda(1);
  ClearLine();
  Say("Second session name: ");
  std::string second;
  ReadStringIn("%s\n", second);
  second = second.substr(0, kTempSessionLength) + formdaExt;
  if (!Opens(second)) {
    dataset.ReleaseArrays();
    return false;
  }
  dataset.dataName = dataset.whichFormda;
  if (MergeFormda(second.c_str()) != 1) {
    dataset.ReleaseArrays();
    return false;
  }
  WriteTrack(0);
  Release();
  return true;
}

}  // namespace

int SetFormda() {
  Menu("DATA FOR SESSION");
  while (true) {
    Say("Options:\n");
    Say("   1  format raw data \n");
    Say("   2  use formatted data from another session\n");
    Say("   3  merge formatted data from two sessions\n");
    Say("   4  return to main menu \n");
    Say("Type option no.: ");
    const int option = ReadIntIn("%d\n", "1 2 3 4");
    if (option == 1) {
      const std::string own = shell.sessionName + formdaExt;
      if (!MayWrite(own)) continue;
      dataset.whichFormda = own;
      IFFormat();
      WriteTrack(0);
      return 0;
    }
    if (option == 2 && FromAnotherSession()) return 0;
    if (option == 3 && MergeSessions()) return 0;
    if (option == 4) return 1;
  }
}
