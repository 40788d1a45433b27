// Entry point of ZELCOR: the start-up sequence, the hub that every fatal
// condition of the program ends in, and the program's one way out.
#include <cstdlib>
#include <new>

#include "app/shell/shell.h"
#include "lib/core/fatal.h"

namespace {

// Threads of a team that have finished their share block instead of spinning:
// on a busy machine a spinning thread takes the processor from the work of
// the threads that still have some, and from other programs.  The OpenMP
// runtime reads its wait policy once, when it is loaded, before main; a
// function of the executable's pre-initialisation array runs before the
// constructors of the shared libraries, so the setting is in place when the
// runtime reads it.  A policy the user has set is kept.
void PreferPassiveWaiting(int, char**, char**) { setenv("OMP_WAIT_POLICY", "PASSIVE", 0); }

__attribute__((section(".preinit_array"), used)) void (*const kPreferPassiveWaiting)(
    int, char**, char**) = &PreferPassiveWaiting;

}  // namespace

int main() {
  try {
    mainInit();
  } catch (const FatalError& e) {
    return FatalHub(e.code(), e.what());
  } catch (const std::bad_alloc&) {
    return FatalHub(kFatalOutOfMemory);
  } catch (const ProgramExit& e) {
    return e.status();
  }
}
