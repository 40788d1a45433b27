// Program-wide values of one run of the functional analysis that the trait
// ranking reads as well: the file-name suffixes of the result, track-entry
// and random-data files, the forced settings of the ranking machinery the
// analysis is laid out on, the random-data file name and the clock base of
// the test's elapsed time.
#pragma once

#include <ctime>
#include <string>

extern const char* const tolvakExt;   // "Tolvak.txt": the result file
extern const char* const hierExt;     // "Hie.txt": recorded in the track file only
extern const char* const rndDataExt;  // "RDa.txt": the random-data file

// W is scaled to unit community totals before community-weighted means and
// Rao entropy (always true after the functional analysis has run).
extern bool optUnitTotalAdjust1;
// Length of the ranking machinery's top list (100 after an analysis).
extern int nKeepTrack;
// Subset sizes and numbers of types scanned by the ranking machinery; the
// functional analysis sets each pair to one value.
extern int nMinTraitsChRank, nMaxTraitsChRank;
extern int nMinCSTGroupsChRank, nMaxCSTGroupsChRank;
// Random-data file of the last test: sessionName + rndDataExt.
extern std::string whichRndData;
// Calendar time at which the test of the running analysis started.
extern std::time_t time0;
