// The "DATA FOR SESSION" dialog of a new session: format raw data, use or
// derive the formatted data of another session, or merge two sessions.
#pragma once

#include <string>

// Most characters of a typed session name that are used.
constexpr std::size_t kTempSessionLength = 100;

// Returns 1 when the user chose to go back to the main menu (the track file
// stays empty, nothing is loaded), 0 when whichFormda names the session's
// formatted-data file and the track file has been written with it; the data
// set is empty on return.
int SetFormda();
