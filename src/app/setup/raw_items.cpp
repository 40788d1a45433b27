// Item readers of the raw data files: lenient for B, F and W, strict for E and
// the species names.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// "82 rows of 8" for a table of rows of columns numbers.
std::string Table(long long rows, long long columns) {
  return std::to_string(rows) + " rows of " + std::to_string(columns);
}

// The likely cause of a count of numbers that does not fit the typed table:
// the count divided by one typed size gives the other.
void TellLikelyCause(const RawLayout& layout, long long total) {
  const long long rows = layout.rows;
  const long long columns = layout.columns;
  if (rows <= 0 || columns <= 0 || total <= 0 || total == rows * columns) return;
  std::string fits;
  if (total % columns == 0)
    fits = Table(total / columns, columns);
  else if (total % rows == 0)
    fits = Table(rows, total / rows);
  else
    return;
  std::fprintf(stderr, "the file holds %lld numbers: %s, not %s\n", total, fits.c_str(),
               Table(rows, columns).c_str());
}

// Every number of the file from its start (the file is left at its start).
long long CountNumbers(FILE* f) {
  std::rewind(f);
  RawTokens tokens(f);
  std::string text;
  long line = 0;
  long long n = 0;
  while (tokens.Item(text, line)) {
    if (IsRawNumber(text)) ++n;
  }
  std::rewind(f);
  return n;
}

// Numbers on each line that holds some, in line order.
class LineLengths {
 public:
  void Add(long line) {
    if (counts_.empty() || line != last_) counts_.push_back(0);
    last_ = line;
    ++counts_.back();
  }
  // All lines hold `length` numbers and there are `lines` of them.
  bool AllOf(long long length, long long lines) const {
    if (static_cast<long long>(counts_.size()) != lines) return false;
    for (long long c : counts_) {
      if (c != length) return false;
    }
    return true;
  }

 private:
  std::vector<long long> counts_;
  long last_ = 0;
};

}  // namespace

RawCheck CheckRawFile(RawFile& file, const RawLayout& layout) {
  FILE* f = file.get();
  const char* name = file.name().c_str();
  std::rewind(f);
  RawTokens tokens(f);
  LineLengths lines;
  std::string text;
  long line = 0;
  long long found = 0;
  for (; found < layout.numbers; ++found) {
    if (!tokens.Item(text, line)) {
      std::fprintf(stderr, "\nEnd of file %s: expected %lld numbers (%s), found %lld\n", name,
                   layout.numbers, layout.shape.c_str(), found);
      TellLikelyCause(layout, found);
      return Refused(file, RawCheck::kEnded);
    }
    if (!IsRawNumber(text)) {
      if (layout.labels == -2) break;
      std::fprintf(stderr, "\nfile %s line %ld: \"%s\" is not a number; expected %s\n", name, line,
                   Shown(text).c_str(), layout.shape.c_str());
      // The labels met where numbers were expected: the numbers part is short.
      if (layout.labels > 0 && CountNumbers(f) == found) TellLikelyCause(layout, found);
      return Refused(file, RawCheck::kRefused);
    }
    if (!IsDataValue(std::strtod(text.c_str(), nullptr), kLargestDataValue)) {
      if (layout.labels == -2) break;
      std::fprintf(stderr, "\nfile %s line %ld: found \"%s\", expected %s\n", name, line,
                   Shown(text).c_str(), DataValueExpected(kLargestDataValue).c_str());
      return Refused(file, RawCheck::kRefused);
    }
    lines.Add(line);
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
      TellLikelyCause(layout, CountNumbers(f));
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
      TellLikelyCause(layout, layout.numbers + more);
      return Refused(file, RawCheck::kRefused);
    }
  }
  // A table read in the other orientation: the order of the numbers alone
  // cannot show it, the lines can when each holds one whole column.
  const long long rows = layout.rows;
  const long long columns = layout.columns;
  if (layout.labels != -2 && rows > 1 && columns > 1 && rows != columns &&
      found == layout.numbers && lines.AllOf(rows, columns)) {
    std::fprintf(stderr,
                 "\nfile %s holds %lld lines of %lld numbers, the transpose of the %s expected: "
                 "choose the other orientation\n",
                 name, columns, rows, layout.shape.c_str());
    return Refused(file, RawCheck::kRefused);
  }
  std::rewind(f);
  return RawCheck::kFits;
}

namespace {

// A strict E item: the next run of characters other than blanks, with the
// line it stands on; false at the end of the file.
bool EnvironmentItem(FILE* f, std::string& word, long& line) {
  int c = std::getc(f);
  while (c != EOF && std::isspace(c) != 0) c = std::getc(f);
  if (c == EOF) return false;
  std::ungetc(c, f);
  line = FileLineOf(f, std::ftell(f));
  word.clear();
  for (c = std::getc(f); c != EOF && std::isspace(c) == 0; c = std::getc(f))
    word.push_back(static_cast<char>(c));
  if (c != EOF) std::ungetc(c, f);
  return true;
}

[[noreturn]] void EnvironmentEnded(RawFile& file, const char* what, long long found,
                                   long long expected) {
  std::fprintf(stderr, "\nfile %s ended: expected %lld %s, found %lld\n", file.name().c_str(),
               expected, what, found);
  file.Close();
  CoreBell();
  Fatal(kFatalEndOfFile);
}

}  // namespace

double LenientNumber(RawFile& file) {
  double value = 0.0;
  if (freadck1(file.get(), "%lf", &value, file.name().c_str()) == 0) Fatal(kFatalEndOfFile);
  return value;
}

bool LenientLabel(RawFile& file, char* label) {
  return freadck1(file.get(), "%s", label, kLabelRoom, file.name().c_str()) == 1;
}

double StrictNumber(RawFile& file, long long found, long long expected) {
  std::string word;
  long line = 0;
  if (!EnvironmentItem(file.get(), word, line)) EnvironmentEnded(file, "numbers", found, expected);
  const bool number = IsRawNumber(word);
  const double value = number ? std::strtod(word.c_str(), nullptr) : 0.0;
  if (number && IsDataValue(value, kLargestDataValue)) return value;
  std::fprintf(stderr, "\nfile %s line %ld: found %s, expected %s\n", file.name().c_str(), line,
               Shown(word).c_str(),
               number ? DataValueExpected(kLargestDataValue).c_str() : "a number");
  if (!number) {
    std::fputs("Write E with numbers only: no header line, no quotes, no row names, factors as "
               "integer codes.\n",
               stderr);
  }
  file.Close();
  CoreBell();
  FatalMalformed();
}

void StrictLabel(RawFile& file, char* label, int found, int expected) {
  FILE* f = file.get();
  int c = std::getc(f);
  while (c != EOF && std::isspace(c) != 0) c = std::getc(f);
  if (c == EOF) EnvironmentEnded(file, "labels after the numbers", found, expected);
  std::ungetc(c, f);
  Strict(file, [&] { freadck(f, "%s", label, kLabelRoom, file.name().c_str()); });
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
