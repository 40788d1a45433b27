// TEMPORARY definitions, each compiled only while the real one's header is
// missing: they do nothing but let the program link.
#include "app/shell/pending_session_files.h"

#ifdef ZELCOR_PENDING_DATASET
int dirtyOrig = 0;
std::string whichFormda;
void FreeGlobals1() {}
void FreeGlobals2() {}
#endif

#ifdef ZELCOR_PENDING_FORMDA
void OpenFormda(int /*mode*/) {}
#endif

#ifdef ZELCOR_PENDING_TRACK
const char* const trackExt = "Trk.txt";
void ReadTrack() {}
#endif
