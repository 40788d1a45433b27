// Threads of a team that have finished their share block instead of spinning:
// on a busy machine a spinning thread takes the processor from the threads
// that still have work, and from other programs.  The OpenMP runtime reads
// its wait policy once, when it is loaded, before main; a function of the
// executable's pre-initialisation array runs before the constructors of the
// shared libraries, so the setting is in place when the runtime reads it.  A
// policy the user has set is kept.  Included by the one file of an executable
// that holds its main.
#pragma once

#include <cstdlib>

namespace passive_waiting {

inline void PreferPassiveWaiting(int, char**, char**) { setenv("OMP_WAIT_POLICY", "PASSIVE", 0); }

__attribute__((section(".preinit_array"), used)) inline void (*const kPreferPassiveWaiting)(
    int, char**, char**) = &PreferPassiveWaiting;

}  // namespace passive_waiting
