// Names the shell keeps for the running session and the last menu choices.
#pragma once

#include <cstdio>
#include <string>

// 70 characters: title, 20 blanks, program and version.
constexpr const char* version =
    "CHARACTER-BASED COMMUNITY ANALYSIS                    ZELCOR v.2.11.67";
constexpr const char* lineL =  // 70 dashes
    "----------------------------------------------------------------------";
constexpr const char* structExt = "Str.txt";

struct ShellState {
  std::string sessionName;       // session name, at most 90 characters
  std::string sessionShortName;  // the same, as shown in screen headers
  std::string tempName;          // scratch: the word typed at "Enter session name: "
  std::string tempSession;       // its first 100 characters, in the data-for-session dialog
  std::string volumeName;        // folder prefix of every session file; always empty
  std::string whichTrack;        // sessionName + trackExt
  std::string whichStructures;   // sessionName + structExt

  int optmain1 = 0;  // last session-menu choice, upper case ('V', 'S', 'C')
  int optmain =
      0;  // last analysis-menu choice, upper case ('H', 'K', 'C'; 'A' from the simulation)

  FILE* trackFp = nullptr;  // the track file while it is created, tested or read
};

extern ShellState shell;
