#include "app/console/console.h"

FILE* in = stdin;
FILE* out = stdout;

int ConsoleGetc(FILE* stream) {
  if (stream == nullptr || std::feof(stream)) return EOF;
  return std::getc(stream);
}

void ConsoleUngetc(int c, FILE* stream) {
  if (c != EOF && stream != nullptr) std::ungetc(c, stream);
}

bool ConsoleAtEnd(FILE* stream) { return stream == nullptr || std::feof(stream) != 0; }

bool IsConsoleInput(FILE* stream) { return stream == stdin || stream == in; }

void CloseAtEnd(FILE* stream) {
  if (stream != nullptr && !IsConsoleInput(stream)) std::fclose(stream);
}

void ConsoleBell() {
  std::fputs("\a", out);
  std::fflush(out);
}
