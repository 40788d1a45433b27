// Letter readers, line readers and the pause.
#include <cctype>
#include <cstring>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "lib/core/fatal.h"

namespace {

// The cast is needed because tolower is defined only for EOF and unsigned char values, and a plain
// char above 127 may be negative.
int Lower(int c) { return std::tolower(static_cast<unsigned char>(c)); }

bool IsBlankOrControl(int c) {
  return c == ' ' || std::iscntrl(static_cast<unsigned char>(c)) != 0;
}

// True when c (lower case) equals a non-blank character of the list.
bool InLetterList(int c, const char* accepted) {
  for (const char* p = accepted; *p != '\0'; ++p) {
    if (*p != ' ' && Lower(*p) == c) return true;
  }
  return false;
}

// Does not return. The stream is closed before the fatal exit unless it is a console stream, so a
// caller needs no cleanup of its own.
[[noreturn]] void EndOfStream(FILE* stream, const char* name, bool bell) {
  CloseAtEnd(stream);
  std::fprintf(stderr, "\nfile %s ", name != nullptr ? name : "");
  if (bell) ConsoleBell();
  Fatal(kFatalEndOfFile);
}

// Which characters end a line for the three forms of the line reader.
enum class LineForm { kPlain, kCarriageReturnKept, kTabsAsBlanks };

// Blanks are skipped only ahead of the text; blanks inside the line are stored. The destination is
// emptied first, so it never keeps an older answer.
int ReadLine(FILE* stream, int n, std::string& destination, const char* name, LineForm form) {
  destination.clear();
  int c = ConsoleGetc(stream);
  while (c == '\t' || c == '\n' || c == '\r' || c == ' ') c = ConsoleGetc(stream);
  if (c == EOF) EndOfStream(stream, name, true);
  while (true) {
    // A last line without a line end still counts: its text is kept and 0 returned. The next call
    // then meets the end at once and is fatal.
    if (c == EOF) return 0;
    bool ends = c == '\n';
    if (c == '\t') ends = form != LineForm::kTabsAsBlanks;
    if (c == '\r') ends = form != LineForm::kCarriageReturnKept;
    if (ends) return c;
    // Tested after the line end, so a text of exactly n characters still has its line end
    // consumed. With n = 3, "abc\n" returns '\n', while "abcd\n" stores "abc", puts 'd' back and
    // returns 'c'.
    if (static_cast<int>(destination.size()) >= n) {
      ConsoleUngetc(c, stream);
      return destination.empty() ? 0 : static_cast<unsigned char>(destination.back());
    }
    destination.push_back(c == '\t' ? ' ' : static_cast<char>(c));
    c = ConsoleGetc(stream);
  }
}

// Copies the terminator too, so the caller's buffer must hold n + 1 characters for a line read
// with limit n.
int CopyOut(int result, const std::string& text, char* destination) {
  std::memcpy(destination, text.c_str(), text.size() + 1);
  return result;
}

}  // namespace

int ScanChar(FILE* stream, const char* accepted, const char* name) {
  const bool anyChar = accepted == nullptr || *accepted == '\0';
  while (true) {
    int c = ConsoleGetc(stream);
    if (c == EOF) EndOfStream(stream, name, false);
    // Skipped without a complaint, so the line end left by the previous answer does not count as a
    // wrong letter.
    if (IsBlankOrControl(c)) continue;
    c = Lower(c);
    if (anyChar || InLetterList(c, accepted)) return c;
    // Reached only with a non-empty list, so accepted can be printed below. Each refused character
    // gets its own complaint: "xy" against "f k" gives two.
    ConsoleBell();
    std::fprintf(stderr, "\nIncorrect input = %c. Reenter.\n", c);
    std::fprintf(stderr, "Accepted input: %s\n", accepted);
  }
}

int ReadCharIn(const char* accepted) { return ScanChar(in, accepted, "input"); }

int ScanCharDef(const char* accepted) {
  // What was typed ahead is the line end of the previous answer, if still
  // unread: drop it, so that a bare Enter now picks the default.
  int c = ConsoleGetc(in);
  if (c == '\r') c = ConsoleGetc(in);
  if (c == '\n') c = ConsoleGetc(in);
  // Must come before the control test, where the cast would turn EOF into an ordinary character
  // code.
  if (c == EOF) EndOfStream(in, "input", false);
  if (std::iscntrl(static_cast<unsigned char>(c))) {
    int def = -1;
    if (accepted != nullptr) {
      // The last letter wins: "y n" gives 'n'.
      for (const char* p = accepted; *p != '\0'; ++p) {
        if (*p != ' ') def = Lower(*p);
      }
    }
    if (def != -1) std::fprintf(out, "\b%c\n", def);
    return def;
  }
  // The character begins a real answer, so it goes back for ScanChar to check against the list.
  ConsoleUngetc(c, in);
  return ScanChar(in, accepted, "");
}

int freadlineck(FILE* stream, int n, std::string& destination, const char* name) {
  return ReadLine(stream, n, destination, name, LineForm::kPlain);
}

int freadlineck(FILE* stream, int n, char* destination, const char* name) {
  std::string text;
  return CopyOut(freadlineck(stream, n, text, name), text, destination);
}

int freadlineck(FILE* stream, int n, std::string& destination, const char* name, bool flag) {
  return ReadLine(stream, n, destination, name,
                  flag ? LineForm::kPlain : LineForm::kCarriageReturnKept);
}

int freadlineck(FILE* stream, int n, char* destination, const char* name, bool flag) {
  std::string text;
  return CopyOut(freadlineck(stream, n, text, name, flag), text, destination);
}

int freadlineckTEMP(FILE* stream, int n, std::string& destination, const char* name) {
  return ReadLine(stream, n, destination, name, LineForm::kTabsAsBlanks);
}

int freadlineckTEMP(FILE* stream, int n, char* destination, const char* name) {
  std::string text;
  return CopyOut(freadlineckTEMP(stream, n, text, name), text, destination);
}

int ReadLineIn(std::string& destination, int n) { return freadlineck(in, n, destination, "input"); }

int ReadLineIn(char* destination, int n) { return freadlineck(in, n, destination, "input"); }

void Wait() {
  int c = ConsoleGetc(in);
  while (c != EOF && !std::iscntrl(static_cast<unsigned char>(c))) c = ConsoleGetc(in);
  // Leaves the line end for the next reader: ScanChar skips it and ScanCharDef drops it.
  ConsoleUngetc(c, in);
}
