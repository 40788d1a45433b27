/*
 * Reports a fatal condition on the error stream, waits for the user's key and hands back exit
 * status 1.
 */
#include <cctype>
#include <cstdio>

#include "app/console/console.h"
#include "app/shell/shell.h"
#include "lib/core/fatal.h"

void HubWait(int code) {
  const bool forLetter = code == kFatalOutOfMemory || code == kFatalPrintOnFile;
  while (true) {
    int c = ConsoleGetc(in);
    if (c == EOF) return;
    if (forLetter ? std::isalpha(c) != 0 : (c == '\n' || c == '\r')) return;
  }
}

int FatalHub(int code, const char* message) {
  // Pending normal output is flushed first so that it appears before the message.
  std::fflush(out);
  std::fputs(message != nullptr ? message : FatalMessage(code), stderr);
  std::fputs("\nQuit and restart ZELCOR.\n", stderr);
  std::fputs("\a", stderr);
  std::fflush(stderr);
  HubWait(code);
  return 1;
}
