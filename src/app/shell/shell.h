// The spine of the program: start-up, the main menu, the session driver with
// its session and analysis menus, the preferences dialog, and the
// hub through which every fatal condition ends the program.
#pragma once

#include <string>

// The start-up sequence: library error handler off, defaults, clocks, banner,
// then the main menu.  Never returns.
[[noreturn]] void mainInit();
// The main-menu loop; ends the program with status 0 on X (ExitProgram).
// Never returns.
[[noreturn]] void MainMenu();
// One session, from its start to the user's return to the main menu.
void IFSession();
// The PREFERENCES dialog; writes the preferences file when the user leaves it
// with C.
void SetPreferences();
// Makes the folder prefix of the session files empty.
void GetVolumeNameIn(std::string& buffer);

// The fatal-error hub: writes the code's message, "\nQuit and restart ZELCOR.\n"
// and a bell to the error stream, waits (HubWait) and returns the program's
// status, 1.
int FatalHub(int code, const char* message = nullptr);
// The hub's wait: reads `in` until a letter (codes 1 and 3) or a line end
// (codes 2 and 4) arrives, or until the input ends.
void HubWait(int code);

// A session name is used as the prefix of files in the working folder: it must
// not name another folder.  True when the name holds no '/'.
bool IsAcceptableSessionName(const std::string& name);
// "Enter session name: " and one word; a name with '/' is refused and asked
// again.  Leaves the typed word in tempName and its first 90 characters in
// sessionName and sessionShortName.
void ReadSessionName();

// When the preference saveStruct is 'y': whichStructures = sessionName + "Str.txt".
void SetStructuresFileName();

// Most characters of a session name that are used.
constexpr std::size_t kSessionNameLength = 90;
