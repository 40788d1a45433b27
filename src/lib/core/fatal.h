// The program's fatal-error mechanism and its one way out.
//
// A fatal condition carries one of four codes:
//   1 out of memory (also an undefined option code met by a computation)
//   2 end of file (or a malformed item in a strictly read file)
//   3 failure to print on a file
//   4 failure to open a file
// Fatal() throws a FatalError that the hub of the program shell catches once;
// the hub prints the code's message, waits and ends the program with status 1.
// A routine that stops the program after printing its own message (or the
// main menu's exit) calls ExitProgram(status): the ProgramExit it throws
// reaches main, which returns that status.  Nothing after the raising point
// runs, but every destructor on the way does (files are closed, temporary
// files removed).  No exception leaves a thread team: the team runs each unit
// of work under a TeamFailure (lib/core/team_failure.h), which keeps the first
// failure in unit order, whole, and raises it again once the team has ended.
// The small parallel loops inside a computation (products, belongings,
// distances) raise nothing: they allocate before the loop and check after it.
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

// The end of the program with a status, once the raising point has printed
// what it prints.  It is not a std::exception, so that only main (and a
// thread team, which hands it on) catches it.
class ProgramExit {
 public:
  explicit ProgramExit(int status) noexcept : status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// Flushes every output stream and throws ProgramExit(status).
[[noreturn]] void ExitProgram(int status);
