// Item readers of the raw data files: lenient for B, F and W, strict for E and
// the species names.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/setup/raw_setup.h"
#include "app/state/dataset.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/streams.h"

namespace {

// Runs a strict read; when it raises, the reader has closed the file already.
template <class F>
void Strict(RawFile& file, F read) {
  try {
    read();
  } catch (const FatalError&) {
    file.Forget();
    throw;
  }
}

// Tokens of a raw file with the line they start on.
class RawTokens {
 public:
  explicit RawTokens(FILE* file) : file_(file) {}
  // The next run of number characters that holds a letter or a digit; runs of
  // signs and points only, and every other character, separate the items.
  bool Item(std::string& text, long& line) {
    for (;;) {
      int c = Get();
      while (c != EOF && !NumberChar(c)) c = Get();
      if (c == EOF) return false;
      text.clear();
      line = line_;
      bool word = false;
      for (; c != EOF && NumberChar(c); c = Get()) {
        text.push_back(static_cast<char>(c));
        word = word || std::isalnum(c) != 0;
      }
      Unget(c);
      if (word) return true;
    }
  }
  // The next run of characters other than blanks (a label).
  bool Word(std::string& text, long& line) {
    int c = Get();
    while (c != EOF && std::isspace(c) != 0) c = Get();
    if (c == EOF) return false;
    text.clear();
    line = line_;
    for (; c != EOF && std::isspace(c) == 0; c = Get()) text.push_back(static_cast<char>(c));
    Unget(c);
    return true;
  }

 private:
  static bool NumberChar(int c) { return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.'; }
  int Get() {
    const int c = std::getc(file_);
    if (c == '\n') ++line_;
    return c;
  }
  void Unget(int c) {
    if (c == EOF) return;
    if (c == '\n') --line_;
    std::ungetc(c, file_);
  }

  FILE* file_;
  long line_ = 1;
};

// A decimal number as a whole, as the lenient reader reads it (no
// hexadecimal form).
bool IsRawNumber(const std::string& text) {
  if (text.find_first_of("xX") != std::string::npos) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// The word as shown in a message: at most 40 characters, bytes that cannot be
// shown as '?'.
std::string Shown(const std::string& word) {
  std::string s;
  for (char ch : word) {
    if (s.size() == 40) return s + "...";
    s.push_back(std::isprint(static_cast<unsigned char>(ch)) != 0 ? ch : '?');
  }
  return s;
}

RawCheck Refused(RawFile& file, RawCheck result) {
  CoreBell();
  std::rewind(file.get());
  return result;
}

}  // namespace

RawCheck CheckRawFile(RawFile& file, const RawLayout& layout) {
  FILE* f = file.get();
  const char* name = file.name().c_str();
  std::rewind(f);
  RawTokens tokens(f);
  std::string text;
  long line = 0;
  long long found = 0;
  for (; found < layout.numbers; ++found) {
    if (!tokens.Item(text, line)) {
      std::fprintf(stderr, "\nEnd of file %s: expected %lld numbers (%s), found %lld\n", name,
                   layout.numbers, layout.shape.c_str(), found);
      return Refused(file, RawCheck::kEnded);
    }
    if (!IsRawNumber(text)) {
      if (layout.labels == -2) break;
      std::fprintf(stderr, "\nfile %s line %ld: \"%s\" is not a number; expected %s\n", name, line,
                   Shown(text).c_str(), layout.shape.c_str());
      return Refused(file, RawCheck::kRefused);
    }
  }
  if (layout.labels > 0) {
    int labels = 0;
    while (labels < layout.labels && tokens.Word(text, line)) ++labels;
    if (labels < layout.labels) {
      std::fprintf(stderr, "\nfile %s holds %d labels after its numbers; expected %d labels\n",
                   name, labels, layout.labels);
      return Refused(file, RawCheck::kRefused);
    }
    long long more = 0;
    long first = 0;
    while (tokens.Word(text, line)) {
      if (more++ == 0) first = line;
    }
    if (more > 0) {
      std::fprintf(stderr,
                   "\nfile %s line %ld: %lld more items after the %d labels; expected the end "
                   "of the file (%s and %d labels)\n",
                   name, first, more, layout.labels, layout.shape.c_str(), layout.labels);
      return Refused(file, RawCheck::kRefused);
    }
  } else if (layout.labels == 0) {
    long long more = 0;
    while (tokens.Item(text, line)) {
      if (IsRawNumber(text)) ++more;
    }
    if (more > 0) {
      std::fprintf(stderr, "\nfile %s holds more numbers than expected: expected %lld (%s), found %lld\n",
                   name, layout.numbers, layout.shape.c_str(), layout.numbers + more);
      return Refused(file, RawCheck::kRefused);
    }
  }
  std::rewind(f);
  return RawCheck::kFits;
}

double LenientNumber(RawFile& file) {
  double value = 0.0;
  if (freadck1(file.get(), "%lf", &value, file.name().c_str()) == 0) Fatal(kFatalEndOfFile);
  return value;
}

bool LenientLabel(RawFile& file, char* label) {
  return freadck1(file.get(), "%s", label, kLabelRoom, file.name().c_str()) == 1;
}

double StrictNumber(RawFile& file) {
  double value = 0.0;
  Strict(file, [&] { freadck(file.get(), "%lf", &value, file.name().c_str()); });
  return value;
}

void StrictLabel(RawFile& file, char* label) {
  Strict(file, [&] { freadck(file.get(), "%s", label, kLabelRoom, file.name().c_str()); });
}

void StrictSpeciesName(RawFile& file, char* name) {
  int ended = 0;
  const long start = std::ftell(file.get());
  std::string text;
  Strict(file, [&] { ended = freadlineckTEMP(file.get(), kLabelLength, text, file.name().c_str()); });
  if (text.find('\0') != std::string::npos) {
    // As a C string the name would be cut at the NUL byte.
    std::fprintf(stderr, "\nfile %s line %ld: found a byte that is not text, expected a species name\n",
                 file.name().c_str(), FileLineOf(file.get(), start));
    file.Close();
    CoreBell();
    FatalMalformed();
  }
  std::snprintf(name, static_cast<std::size_t>(kLabelLength) + 1, "%s", text.c_str());
  if (ended == '\n' || ended == '\r' || ended == 0) return;
  // 70 characters were stored: the rest of the line belongs to no name.
  int c = ConsoleGetc(file.get());
  while (c != EOF && c != '\n' && c != '\r') c = ConsoleGetc(file.get());
}
