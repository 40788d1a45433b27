/*
 * Reads one item at a time from text streams by scanf-like formats. ParseFormat splits the format,
 * a character scanner collects the item's text, and the Read functions convert it and then match
 * what follows the conversion in the format. An attempt ends as an item, no item or the end of
 * input; Strict raises a fatal error for the last two, while Lenient tries again after no item and
 * returns 0 at the end. A destination is written only once an item has been accepted. The stream's
 * own end flag is the state that the steps share.
 */
#include "lib/core/file_input.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/streams.h"

namespace {

enum class Kind { kInteger, kReal, kWord, kChar };

struct ItemFormat {
  // Only a single-character read consults this; numbers and words skip leading white space
  // whatever the format says.
  bool skipBefore = false;
  Kind kind = Kind::kWord;
  long width = 0;  // 0: no width
  // Text after the conversion letter, such as the comma in "%d,", matched by ApplyAfter once an
  // item has been read.
  std::string after;
};

// Parses "<white space>%<width><length><conversion><rest>".  Anything else is
// an undefined option.
ItemFormat ParseFormat(const char* format) {
  if (format == nullptr) Fatal(kFatalOutOfMemory);
  ItemFormat f;
  const char* p = format;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) {
    f.skipBefore = true;
    ++p;
  }
  if (*p != '%') Fatal(kFatalOutOfMemory);
  ++p;
  while (*p >= '0' && *p <= '9') {
    // The test before multiplying keeps the width below 1000000000, so a long run of digits cannot
    // overflow; further digits are passed over.
    if (f.width < 100000000) f.width = f.width * 10 + (*p - '0');
    ++p;
  }
  // Length letters are dropped because the destination's type comes from the overload called: "%d"
  // and "%ld" act alike here.
  while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't')
    ++p;
  switch (*p) {
    case 'd': case 'i': case 'u':
      f.kind = Kind::kInteger;
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      f.kind = Kind::kReal;
      break;
    case 's':
      f.kind = Kind::kWord;
      break;
    case 'c':
      f.kind = Kind::kChar;
      break;
    default:
      Fatal(kFatalOutOfMemory);
  }
  f.after = p + 1;
  return f;
}

// Reading with a sticky end: once the stream has reported its end nothing more
// is read from it.
int Get(FILE* file) {
  if (std::feof(file)) return EOF;
  return std::getc(file);
}

bool IsSpace(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }

void SkipSpace(FILE* file) {
  for (;;) {
    int c = Get(file);
    if (c == EOF) return;
    if (!IsSpace(c)) {
      std::ungetc(c, file);
      return;
    }
  }
}

// A mismatch is not an error: the character is put back and the rest of the format is ignored.
// White space in the format matches any amount, none included, so "%d ," takes the comma of both
// "7," and "7 ,".
void ApplyAfter(FILE* file, const std::string& after) {
  for (char ch : after) {
    if (std::isspace(static_cast<unsigned char>(ch))) {
      SkipSpace(file);
    } else {
      int c = Get(file);
      if (c != static_cast<unsigned char>(ch)) {
        if (c != EOF) std::ungetc(c, file);
        return;
      }
    }
  }
}

// kNoItem means that input was consumed without giving an item, which lets Lenient try again
// without standing still.
enum class Scan { kItem, kNoItem, kEnd };

// States of the number scanner.
enum State { kStart, kSign, kDigits, kPoint, kFraction, kExpMark, kExpSign, kExpDigits, kWordChars,
             kStop };

// Tells whether the text so far is a number in itself: "5." and ".5" are, while "-", "." and "2e"
// are not. Among words, "infi" is not complete, so "infinite" yields just "inf".
bool Complete(State s, const char* word, std::size_t matched) {
  switch (s) {
    case kDigits: case kFraction: case kExpDigits:
      return true;
    case kWordChars:
      // "inf", "infinity", "nan"
      return matched == 3 || (word[0] == 'i' && matched == 8);
    default:
      return false;
  }
}

// Longest prefix of the input that is a decimal number (a real when `real`).
// Exactly one character is consumed when no number starts here; the characters
// after the number are put back, except when the end of input was met.
Scan ScanNumberText(FILE* file, bool real, long width, std::string& text) {
  SkipSpace(file);
  static const char kInf[] = "infinity";
  static const char kNan[] = "nan";
  std::string buf;
  // Length of the longest complete number seen so far. buf may run past it while an exponent or a
  // longer word is being tried.
  std::size_t valid = 0;
  State state = kStart;
  const char* word = nullptr;
  std::size_t matched = 0;
  int c = EOF;
  bool metEnd = false;
  bool haveBreak = false;
  for (;;) {
    // The width counts the sign but not the leading white space: "%3d" on "-1234" takes "-12".
    if (width > 0 && static_cast<long>(buf.size()) >= width) break;
    c = Get(file);
    if (c == EOF) {
      metEnd = true;
      break;
    }
    int lower = std::tolower(static_cast<unsigned char>(c));
    bool digit = c >= '0' && c <= '9';
    State next = kStop;
    switch (state) {
      case kStart:
      case kSign:
        if (digit) next = kDigits;
        else if (state == kStart && (c == '+' || c == '-')) next = kSign;
        else if (real && c == '.') next = kPoint;
        else if (real && (lower == 'i' || lower == 'n')) {
          word = lower == 'i' ? kInf : kNan;
          matched = 1;
          next = kWordChars;
        }
        break;
      case kDigits:
        if (digit) next = kDigits;
        else if (real && c == '.') next = kFraction;
        else if (real && lower == 'e') next = kExpMark;
        break;
      case kPoint:
        if (digit) next = kFraction;
        break;
      case kFraction:
        if (digit) next = kFraction;
        else if (lower == 'e') next = kExpMark;
        break;
      case kExpMark:
        if (digit) next = kExpDigits;
        else if (c == '+' || c == '-') next = kExpSign;
        break;
      case kExpSign:
      case kExpDigits:
        if (digit) next = kExpDigits;
        break;
      case kWordChars:
        if (word[matched] != '\0' && lower == word[matched]) {
          ++matched;
          next = kWordChars;
        }
        break;
      case kStop:
        break;
    }
    if (next == kStop) {
      haveBreak = true;
      break;
    }
    buf.push_back(static_cast<char>(c));
    state = next;
    // With "2e+x", valid becomes 1 at the "2" and stays there, since "2e" and "2e+" are
    // incomplete; the item is "2".
    if (Complete(state, word, matched)) valid = buf.size();
  }
  if (buf.empty()) return metEnd ? Scan::kEnd : Scan::kNoItem;  // the breaking character is dropped
  // Put back what follows the number (or all but the first character when
  // there is no number), unless the end of input was met.
  std::size_t keepFrom = valid > 0 ? valid : 1;
  // ungetc clears the stream's end flag, which Get relies on to stop, so nothing is put back after
  // the end.
  if (!metEnd) {
    // When the width ended the scan, c is already in buf; only a character that broke the number
    // goes back here.
    if (haveBreak) std::ungetc(c, file);
    for (std::size_t k = buf.size(); k > keepFrom; --k)
      std::ungetc(static_cast<unsigned char>(buf[k - 1]), file);
  }
  if (valid == 0) return Scan::kNoItem;
  text.assign(buf, 0, valid);
  return Scan::kItem;
}

// Characters beyond the width stay for the next read: width 4 on "abcdef" gives "abcd". If the
// input ends after at least one character, the word still counts as an item.
Scan ScanWord(FILE* file, long width, std::string& text) {
  SkipSpace(file);
  int c = Get(file);
  if (c == EOF) return Scan::kEnd;
  text.clear();
  while (c != EOF && !IsSpace(c)) {
    text.push_back(static_cast<char>(c));
    if (width > 0 && static_cast<long>(text.size()) >= width) return Scan::kItem;
    c = Get(file);
  }
  if (c != EOF) std::ungetc(c, file);
  return Scan::kItem;
}

// Without white space before the % in the format, a space or a newline is itself the item read.
Scan ScanChar(FILE* file, bool skipBefore, char& out) {
  if (skipBefore) SkipSpace(file);
  int c = Get(file);
  if (c == EOF) return Scan::kEnd;
  out = static_cast<char>(c);
  return Scan::kItem;
}

// Expects text accepted by ScanNumberText with real false: an optional sign, then at least one
// digit. Hence text[0] exists and no character needs a check.
long long ParseInteger(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  long long v = 0;
  const long long limit = std::numeric_limits<long long>::max();
  for (; i < text.size(); ++i) {
    int d = text[i] - '0';
    // Comparing with (limit - d) / 10 before multiplying keeps v * 10 + d in range. A larger
    // number stops at the limit, whose negation also fits in a long long.
    if (v > (limit - d) / 10) {
      v = limit;
      break;
    }
    v = v * 10 + d;
  }
  return negative ? -v : v;
}

// A value outside T takes the nearest bound instead of wrapping: 3000000000 read into a 32-bit int
// is stored as 2147483647.
template <class T>
T Clamp(long long v) {
  if (v < static_cast<long long>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<long long>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// A format that does not suit the destination raises code 1 before any input is read.
void RequireNumber(const ItemFormat& f, Kind kind) {
  if (f.kind != kind) Fatal(kFatalOutOfMemory);
}

void RequireText(const ItemFormat& f) {
  if (f.kind != Kind::kWord && f.kind != Kind::kChar) Fatal(kFatalOutOfMemory);
}

// One attempt at reading an item into T.
template <class T>
Scan ReadInteger(FILE* file, const ItemFormat& f, T* destination) {
  std::string text;
  Scan s = ScanNumberText(file, false, f.width, text);
  if (s == Scan::kItem) {
    *destination = Clamp<T>(ParseInteger(text));
    ApplyAfter(file, f.after);
  }
  return s;
}

template <class T>
Scan ReadReal(FILE* file, const ItemFormat& f, T* destination) {
  std::string text;
  Scan s = ScanNumberText(file, true, f.width, text);
  if (s == Scan::kItem) {
    // strtof rounds the text once; going through double would round twice and could differ in the
    // last bit.
    if constexpr (std::is_same_v<T, float>)
      *destination = std::strtof(text.c_str(), nullptr);
    else
      *destination = std::strtod(text.c_str(), nullptr);
    ApplyAfter(file, f.after);
  }
  return s;
}

Scan ReadText(FILE* file, const ItemFormat& f, std::string& text) {
  Scan s;
  // The width reaches only the word scan, so "%5c" still reads one character.
  if (f.kind == Kind::kChar) {
    char c = 0;
    s = ScanChar(file, f.skipBefore, c);
    if (s == Scan::kItem) text.assign(1, c);
  } else {
    s = ScanWord(file, f.width, text);
  }
  if (s == Scan::kItem) ApplyAfter(file, f.after);
  return s;
}

const char* Named(const char* name) { return name != nullptr ? name : ""; }

// Accepts a null file, because StrictExpecting reports a stream that is not open through here as
// well. Console input is left open.
[[noreturn]] void StrictFailure(FILE* file, const char* name) {
  if (file != nullptr && !IsCoreConsoleInput(file)) std::fclose(file);
  std::fprintf(stderr, "\nfile %s ", Named(name));
  CoreBell();
  Fatal(kFatalEndOfFile);
}

// The word that stands at `start` (after white space), at most 40
// characters, with bytes that cannot be shown as '?'; its position in *at.
std::string WordAt(FILE* file, long start, long* at) {
  std::string word;
  *at = -1;
  // start is -1 when the stream has no position to return to, as with a pipe; the word is then
  // empty and *at stays -1. A successful fseek also clears the end flag, without which Get would
  // return nothing.
  if (start < 0 || std::fseek(file, start, SEEK_SET) != 0) return word;
  SkipSpace(file);
  *at = std::ftell(file);
  for (int c = Get(file); c != EOF && !IsSpace(c); c = Get(file)) {
    if (word.size() == 40) {
      word += "...";
      break;
    }
    word.push_back(std::isprint(c) != 0 ? static_cast<char>(c) : '?');
  }
  return word;
}

// A strict item that is not of its kind in a file that has not ended: names
// the file, the line, the item found and what was expected, closes the file
// and raises fatal code 2 as a malformed file.
[[noreturn]] void MalformedItem(FILE* file, const char* name, long start, const char* expected) {
  long at = -1;
  const std::string word = WordAt(file, start, &at);
  const long line = at >= 0 ? FileLineOf(file, at) : 0;
  if (line > 0)
    std::fprintf(stderr, "\nfile %s line %ld: found \"%s\", expected %s\n", Named(name), line,
                 word.c_str(), expected);
  else
    std::fprintf(stderr, "\nfile %s: expected %s\n", Named(name), expected);
  if (!IsCoreConsoleInput(file)) std::fclose(file);
  CoreBell();
  FatalMalformed();
}

const char* Expected(Kind kind) {
  switch (kind) {
    case Kind::kInteger: return "a whole number";
    case Kind::kReal: return "a number";
    default: return "a word";
  }
}

// Returns 1 or does not return. An item of the wrong kind and the end of the file both raise code
// 2, but with different messages.
template <class Attempt>
int StrictExpecting(FILE* file, const char* name, const char* expected, Attempt attempt) {
  if (file == nullptr) StrictFailure(file, name);
  // Taken before the attempt, which consumes the bad item, so that MalformedItem can seek back and
  // quote it.
  const long start = std::ftell(file);
  const Scan s = attempt();
  if (s == Scan::kNoItem) MalformedItem(file, name, start, expected);
  if (s != Scan::kItem) StrictFailure(file, name);
  return 1;
}

template <class Attempt>
int Strict(FILE* file, const char* name, Kind kind, Attempt attempt) {
  return StrictExpecting(file, name, Expected(kind), attempt);
}

// Input that is not of the wanted kind is skipped: an integer read on "abc 12" drops "a", "b" and
// "c" in three attempts and returns 12 on the fourth.
template <class Attempt>
int Lenient(FILE* file, const char* name, Attempt attempt) {
  if (file != nullptr) {
    for (;;) {
      Scan s = attempt();
      if (s == Scan::kItem) return 1;
      if (s == Scan::kEnd) break;
    }
  }
  // A null file is reported just like one that has ended.
  std::fprintf(stderr, "\nEnd of file %s\n", Named(name));
  CoreBell();
  return 0;
}

// Needs a capacity of at least 1. A longer word is cut to fit: "abcdef" with capacity 4 is stored
// as "abc" and a NUL. A single character is stored alone, with no NUL after it.
void StoreBuffer(const std::string& text, char* destination, std::size_t capacity, Kind kind) {
  if (kind == Kind::kChar) {
    destination[0] = text[0];
    return;
  }
  std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  text.copy(destination, n);
  destination[n] = '\0';
}

}  // namespace

long FileLineOf(FILE* file, long position) {
  if (file == nullptr || position < 0) return 0;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_SET) != 0) return 0;
  long line = 1;
  for (long k = 0; k < position; ++k) {
    const int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::clearerr(file);
  std::fseek(file, here, SEEK_SET);
  return line;
}

// -1 means that the size cannot be told, which differs from 0, nothing left. A position beyond the
// end also gives 0.
long long FileBytesLeft(FILE* file) {
  if (file == nullptr) return -1;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return end < here ? 0 : static_cast<long long>(end - here);
}

// Prefix and name are joined with no separator, so a directory prefix has to bring its own slash.
// A failure is reported here but not raised: the caller gets null and has to test for it.
FILE* fopenck(const char* name, const char* prefix, const char* mode) {
  std::string joined = prefix != nullptr ? prefix : "";
  if (name != nullptr) joined += name;
  // Cleared so that the report cannot show a reason left over from an earlier call.
  errno = 0;
  FILE* f = mode != nullptr ? std::fopen(joined.c_str(), mode) : nullptr;
  if (f == nullptr) {
    ReportOpenFailure(joined, mode != nullptr ? errno : EINVAL);
    CoreBell();
  }
  return f;
}

FILE* fopenck(const std::string& name, const std::string& prefix, const char* mode) {
  return fopenck(name.c_str(), prefix.c_str(), mode);
}

std::string DataValueExpected(double largest) {
  // The negated comparison also sends NaN here, along with infinity and the largest double, none
  // of which gives a useful range to print.
  if (!(largest < std::numeric_limits<double>::max())) return "a finite number (-999 marks a missing value)";
  char text[96];
  std::snprintf(text, sizeof text, "a number from %g to %g (-999 marks a missing value)", -largest,
                largest);
  return text;
}

bool IsDataValue(double value, double largest) {
  // The finite test matters when largest is infinite, since infinity would pass the comparison.
  // The value -999 has no exemption: it passes only if largest is at least 999.
  return std::isfinite(value) && std::fabs(value) <= largest;
}

int freadckFinite(FILE* file, double* destination, const char* name, double largest) {
  const ItemFormat f = ParseFormat("%lf");
  const std::string expected = DataValueExpected(largest);
  return StrictExpecting(file, name, expected.c_str(), [&] {
    double value = 0.0;
    const Scan s = ReadReal(file, f, &value);
    if (s != Scan::kItem) return s;
    // Calling an out-of-range number no item makes the strict path quote it and print the range:
    // with largest 100, "250" is reported this way. "1e400" fails too, as strtod turns it into
    // infinity.
    if (!IsDataValue(value, largest)) return Scan::kNoItem;
    *destination = value;
    return s;
  });
}

// Defines the strict freadck and the lenient freadck1 for one type. The format is checked before
// the stream is used, so an unsuitable one raises code 1 even when the file is null.
#define ZELCOR_NUMBER_READERS(T, Reader, KIND)                                          \
  int freadck(FILE* file, const char* format, T* destination, const char* name) {       \
    ItemFormat f = ParseFormat(format);                                                  \
    RequireNumber(f, KIND);                                                              \
    return Strict(file, name, KIND, [&] { return Reader(file, f, destination); });             \
  }                                                                                      \
  int freadck1(FILE* file, const char* format, T* destination, const char* name) {      \
    ItemFormat f = ParseFormat(format);                                                  \
    RequireNumber(f, KIND);                                                              \
    return Lenient(file, name, [&] { return Reader(file, f, destination); });            \
  }

// The reader's template argument has to match the destination type: it sets the clamping bounds,
// or the choice between strtof and strtod.
ZELCOR_NUMBER_READERS(int, ReadInteger<int>, Kind::kInteger)
ZELCOR_NUMBER_READERS(long, ReadInteger<long>, Kind::kInteger)
ZELCOR_NUMBER_READERS(float, ReadReal<float>, Kind::kReal)
ZELCOR_NUMBER_READERS(double, ReadReal<double>, Kind::kReal)
#undef ZELCOR_NUMBER_READERS

namespace {
// One text item, strictly or leniently; returns 1 with the text, or 0.
int ReadTextItem(bool strict, FILE* file, const char* format, std::string& text, Kind& kind,
                 const char* name) {
  ItemFormat f = ParseFormat(format);
  RequireText(f);
  kind = f.kind;
  // A word holding a NUL byte is not text: as a C string it would be cut at
  // that byte (an empty label, say) and written so into the session files.
  auto attempt = [&] {
    const Scan s = ReadText(file, f, text);
    // Strict reports such a word as malformed, while Lenient goes on to the next one. A single
    // character is exempt, so "%c" can deliver a NUL.
    if (s == Scan::kItem && f.kind != Kind::kChar && text.find('\0') != std::string::npos)
      return Scan::kNoItem;
    return s;
  };
  return strict ? Strict(file, name, f.kind, attempt) : Lenient(file, name, attempt);
}

int ReadIntoBuffer(bool strict, FILE* file, const char* format, char* destination,
                   std::size_t capacity, const char* name) {
  // Tested before reading, because StoreBuffer computes capacity - 1, which would wrap round for
  // 0.
  if (destination == nullptr || capacity == 0) Fatal(kFatalOutOfMemory);
  std::string text;
  Kind kind;
  int r = ReadTextItem(strict, file, format, text, kind, name);
  if (r == 1) StoreBuffer(text, destination, capacity, kind);
  return r;
}

int ReadIntoString(bool strict, FILE* file, const char* format, std::string* destination,
                   const char* name) {
  std::string text;
  Kind kind;
  int r = ReadTextItem(strict, file, format, text, kind, name);
  // Moved only on success, so a lenient read that meets the end leaves the string as it was.
  if (r == 1) *destination = std::move(text);
  return r;
}
}  // namespace

int freadck(FILE* file, const char* format, char* destination, std::size_t capacity,
            const char* name) {
  return ReadIntoBuffer(true, file, format, destination, capacity, name);
}

int freadck1(FILE* file, const char* format, char* destination, std::size_t capacity,
             const char* name) {
  return ReadIntoBuffer(false, file, format, destination, capacity, name);
}

int freadck(FILE* file, const char* format, std::string* destination, const char* name) {
  return ReadIntoString(true, file, format, destination, name);
}

// The string takes the whole word, up to any width in the format, with no cut to a capacity; "%c"
// makes it one character long.
int freadck1(FILE* file, const char* format, std::string* destination, const char* name) {
  return ReadIntoString(false, file, format, destination, name);
}
