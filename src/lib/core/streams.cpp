/*
 * Holds the console bindings and resolves the output on each call, so a new binding takes effect
 * at the next write.
 */
#include "lib/core/streams.h"

namespace {
FILE* consoleOutput = nullptr;
FILE* consoleInput = nullptr;
}  // namespace

FILE* CoreConsoleOutput() { return consoleOutput != nullptr ? consoleOutput : stdout; }

void SetCoreConsoleOutput(FILE* stream) { consoleOutput = stream; }

void SetCoreConsoleInput(FILE* stream) { consoleInput = stream; }

bool IsCoreConsoleInput(FILE* stream) {
  // The null check keeps a null stream from matching an unbound input.
  return stream == stdin || (consoleInput != nullptr && stream == consoleInput);
}

void CoreBell() {
  FILE* out = CoreConsoleOutput();
  std::fputs("\a", out);
  std::fflush(out);
}
