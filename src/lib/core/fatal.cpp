/*
 * Turns numeric failure codes into exceptions and message texts. A malformed-file error carries
 * the end-of-file code, so what() tests its flag before looking at the code.
 */
#include "lib/core/fatal.h"

#include <cstdio>

const char* FatalMessage(int code) noexcept {
  switch (code) {
    case kFatalOutOfMemory: return "\nOUT OF MEMORY !!!\n";
    case kFatalEndOfFile: return "\nEND OF FILE !!!\n";
    case kFatalPrintOnFile: return "\nFAIL TO PRINT ON FILE !!!\n";
    case kFatalOpenFile: return "\nFAIL TO OPEN FILE !!!\n";
    // An unlisted code, 0 or 7 for example, gets the out-of-memory text.
    default: return "\nOUT OF MEMORY !!!\n";
  }
}

const char* FatalError::what() const noexcept {
  return malformed_ ? "\nMALFORMED FILE !!!\n" : FatalMessage(code_);
}

void Fatal(int code) { throw FatalError(code); }

void FatalMalformed() { throw FatalError(kFatalEndOfFile, true); }

void ExitProgram(int status) {
  std::fflush(nullptr);
  throw ProgramExit(status);
}
