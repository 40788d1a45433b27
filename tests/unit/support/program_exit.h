// The status of the way out that a routine takes after printing its message.
#pragma once

#include "lib/core/fatal.h"

// The status of the ProgramExit that f() raises; -1 when f() returns.
template <class F>
int ProgramExitStatus(F&& f) {
  try {
    f();
  } catch (const ProgramExit& e) {
    return e.status();
  }
  return -1;
}
