/*
 * Holds the console stream pair and the character reads and push-back that the answer readers
 * share. BindConsole gives the same pair to the core library, so both sides talk to one console.
 * Reads go through ConsoleGetc, and closing goes through CloseAtEnd, which spares console input.
 */
#include "app/console/console.h"

#include <cctype>

#include "lib/core/streams.h"

FILE* in = stdin;
FILE* out = stdout;

void BindConsole(FILE* input, FILE* output) {
  in = input;
  out = output;
  SetCoreConsoleInput(input);
  SetCoreConsoleOutput(output);
}

int ConsoleGetc(FILE* stream) {
  // Without the feof test, getc on a terminal could wait for more typing after the end was
  // reported.
  if (stream == nullptr || std::feof(stream)) return EOF;
  return std::getc(stream);
}

void ConsoleUngetc(int c, FILE* stream) {
  if (c != EOF && stream != nullptr) std::ungetc(c, stream);
}

bool ConsoleAtEnd(FILE* stream) { return stream == nullptr || std::feof(stream) != 0; }

bool IsConsoleInput(FILE* stream) { return stream == in || IsCoreConsoleInput(stream); }

void CloseAtEnd(FILE* stream) {
  if (stream != nullptr && !IsConsoleInput(stream)) std::fclose(stream);
}

void ConsoleBell() { CoreBell(); }

bool ConsoleReadWord(FILE* stream, std::string& word) {
  word.clear();
  int c = ConsoleGetc(stream);
  while (c != EOF && std::isspace(static_cast<unsigned char>(c))) c = ConsoleGetc(stream);
  while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
    word.push_back(static_cast<char>(c));
    c = ConsoleGetc(stream);
  }
  ConsoleUngetc(c, stream);
  return !word.empty();
}
