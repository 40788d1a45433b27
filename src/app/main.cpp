// Entry point of ZELCOR: the start-up sequence, the hub that every fatal
// condition of the program ends in, and the program's one way out.
#include <new>

#include "app/shell/shell.h"
#include "lib/core/fatal.h"
#include "lib/core/passive_waiting.h"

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
