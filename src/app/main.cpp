// Entry point of ZELCOR: the start-up sequence, and the hub that every fatal
// condition of the program ends in.
#include <new>

#include "app/shell/shell.h"
#include "lib/core/fatal.h"

int main() {
  try {
    mainInit();
  } catch (const FatalError& e) {
    FatalHub(e.code(), e.what());
  } catch (const std::bad_alloc&) {
    FatalHub(kFatalOutOfMemory);
  }
}
