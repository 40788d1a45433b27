// The "DATA FOR SESSION" dialog of a new session.
#pragma once

// Returns non-zero when the user chose to go back to the main menu (nothing is
// loaded), zero when whichFormda names the session's formatted-data file and
// the track file has been written.
int SetFormda();
