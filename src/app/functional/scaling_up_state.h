// Program-wide values of one run of the functional analysis that the trait
// ranking reads as well: the file-name suffixes of the result, track-entry
// and random-data files, the forced settings of the ranking machinery the
// analysis is laid out on, the random-data file name and the clock base of
// the test's elapsed time.
#pragma once

#include <ctime>
#include <string>

constexpr const char* tolvakExt = "Tolvak.txt";  // the result file
constexpr const char* hierExt = "Hie.txt";      // recorded in the track file only
constexpr const char* rndDataExt = "RDa.txt";   // the random-data file

// The values of the run that the trait ranking reads as well are members of
// the analysis settings (app/state/analysis_options.h).
