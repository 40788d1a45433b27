#include "app/state/shell_state.h"

const char* const version = "CHARACTER-BASED COMMUNITY ANALYSIS                    ZELCOR v.2.11.67";
const char* const lineL = "----------------------------------------------------------------------";

std::string sessionName;
std::string sessionShortName;
std::string tempName;
std::string volumeName;
std::string whichTrack;
std::string whichStructures;

int optmain1 = 0;
int optmain = 0;

const char* const structExt = "Str.txt";
FILE* trackFp = nullptr;
