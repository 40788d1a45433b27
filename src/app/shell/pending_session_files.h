// The session's data-set and session-file routines that the session driver
// calls.  Their real declarations live with the data set and the session
// files; until those headers exist, the declarations below stand in for them
// (the matching temporary definitions are in pending_session_files.cpp).
#pragma once

#include <string>

#if __has_include("app/state/dataset.h")
#include "app/state/dataset.h"
#else
#define ZELCOR_PENDING_DATASET 1
void FreeGlobals1();
void FreeGlobals2();
extern int dirtyOrig;
extern std::string whichFormda;
#endif

#if __has_include("app/session/formda.h")
#include "app/session/formda.h"
#else
#define ZELCOR_PENDING_FORMDA 1
void OpenFormda(int mode);
#endif

#if __has_include("app/session/track.h")
#include "app/session/track.h"
#else
#define ZELCOR_PENDING_TRACK 1
void ReadTrack();
extern const char* const trackExt;
#endif
