#include "app/functional/scaling_up_state.h"

const char* const tolvakExt = "Tolvak.txt";
const char* const hierExt = "Hie.txt";
const char* const rndDataExt = "RDa.txt";

bool optUnitTotalAdjust1 = true;
int nKeepTrack = 100;
int nMinTraitsChRank = 1, nMaxTraitsChRank = 1;
int nMinCSTGroupsChRank = 2, nMaxCSTGroupsChRank = 2;
std::string whichRndData;
std::time_t time0 = 0;
