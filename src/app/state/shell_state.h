// Names the shell keeps for the running session and the last menu choices.
#pragma once

#include <string>

extern const char* const version;  // 70 characters: title, 20 blanks, program and version
extern const char* const lineL;    // 70 dashes

extern std::string sessionName;       // session name, at most 90 characters
extern std::string sessionShortName;  // the same, as shown in screen headers
extern std::string tempName;          // scratch: the word typed at "Enter session name: "
extern std::string volumeName;        // folder prefix of every session file; always empty
extern std::string whichTrack;        // sessionName + trackExt
extern std::string whichStructures;   // sessionName + structExt

extern int optmain1;  // last session-menu choice, upper case ('V', 'S', 'C')
extern int optmain;   // last analysis-menu choice, upper case ('H', 'K', 'C'; 'A' from the simulation)

#include <cstdio>

extern const char* const structExt;  // "Str.txt"
extern FILE* trackFp;                 // the track file while it is created, tested or read
