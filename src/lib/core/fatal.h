// The program's fatal-error mechanism.
//
// A fatal condition carries one of four codes:
//   1 out of memory (also an undefined option code met by a computation)
//   2 end of file (or a malformed item in a strictly read file)
//   3 failure to print on a file
//   4 failure to open a file
// Fatal() throws a FatalError that the hub of the program shell catches once;
// the hub prints the code's message, waits and ends the program with status 1.
// Nothing after the raising point runs.  Never raise inside an OpenMP region:
// allocate before the parallel loop, check after it.
#pragma once

#include <exception>

enum FatalCode : int {
  kFatalOutOfMemory = 1,
  kFatalEndOfFile = 2,
  kFatalPrintOnFile = 3,
  kFatalOpenFile = 4,
};

class FatalError : public std::exception {
 public:
  explicit FatalError(int code, bool malformed = false) noexcept
      : code_(code), malformed_(malformed) {}
  int code() const noexcept { return code_; }
  // Code 2 raised for a file that has not ended but holds an item that is not
  // of its kind (the hub then names that cause instead of the end of a file).
  bool malformed() const noexcept { return malformed_; }
  // The hub's message: FatalMessage(code), or "\nMALFORMED FILE !!!\n".
  const char* what() const noexcept override;

 private:
  int code_;
  bool malformed_;
};

// The message the hub writes for a code ("\nOUT OF MEMORY !!!\n", ...).
const char* FatalMessage(int code) noexcept;

[[noreturn]] void Fatal(int code);
// Fatal code 2 for a malformed file (its reader has named the file, the line
// and the item already).
[[noreturn]] void FatalMalformed();
