// Number and word readers, on the lenient and strict item readers of the
// foundation.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/text.h"

namespace {

// Whatever strtod cannot start a number with is stepped over one character at a time, so
// separators are free: "1/2" gives 1 and 2. A minus sign belongs to the number after it, so "1-3"
// gives 1 and -3, not a range.
std::vector<double> ParseNumberList(const char* accepted) {
  std::vector<double> list;
  const char* p = accepted;
  while (*p != '\0') {
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    list.push_back(v);
    p = end;
  }
  return list;
}

// How a read number is checked.
struct Acceptance {
  enum Kind { kNone, kAny, kList, kRange } kind = kNone;
  std::vector<double> list;
  double lowest = 0.0;
  double highest = 0.0;
  bool wholeInt = false;  // the caller truncates the number to an int

  bool Accepts(double v) const {
    // The limits lie one beyond the int range because the later cast drops the fraction:
    // 2147483647.5 still becomes 2147483647, while 2147483648 is refused. NaN and infinities are
    // refused here as well.
    if (wholeInt && !(std::isfinite(v) && v > static_cast<double>(INT_MIN) - 1.0 &&
                      v < static_cast<double>(INT_MAX) + 1.0)) {
      return false;
    }
    switch (kind) {
      case kNone:
      case kAny:
        return true;
      case kList:
        for (double x : list) {
          // Compared exactly and before any truncation, so 1.5 is refused by the list "1 2" even
          // when the caller wants an int.
          if (x == v) return true;
        }
        return false;
      case kRange:
        return lowest <= v && v <= highest;
    }
    return false;
  }
};

// The first character picks the kind, so a list must not begin with a negative number: "-1 2" is
// taken as a range and its numbers are ignored. lowest and highest matter only for a range.
Acceptance MakeAcceptance(const char* accepted, double lowest, double highest, bool wholeInt) {
  Acceptance a;
  a.wholeInt = wholeInt;
  if (accepted == nullptr) {
    a.kind = Acceptance::kNone;
  } else if (accepted[0] == '-') {
    a.kind = Acceptance::kRange;
    a.lowest = lowest;
    a.highest = highest;
  } else if (accepted[0] == '\0') {
    a.kind = Acceptance::kAny;
  } else {
    a.kind = Acceptance::kList;
    a.list = ParseNumberList(accepted);
  }
  return a;
}

// Repeats until a number passes. On a file there is nobody to retype, so a refused number is
// reported and the next one in the file is tried.
double ScanChecked(FILE* stream, const char* name, const char* accepted,
                   const Acceptance& acceptance) {
  while (true) {
    double v = 0.0;
    if (freadck1(stream, "%lf", &v, name) == 0) {
      CloseAtEnd(stream);
      Fatal(kFatalEndOfFile);
    }
    if (acceptance.Accepts(v)) return v;
    ConsoleBell();
    std::fprintf(stderr, "\nIncorrect input = %g. Reenter.\n", v);
    switch (acceptance.kind) {
      case Acceptance::kRange:
        std::fprintf(stderr, "Accepted input: %g to %g\n", acceptance.lowest, acceptance.highest);
        break;
      case Acceptance::kList:
        std::fprintf(stderr, "Accepted input: %s\n", accepted);
        break;
      // Without a list or range, only the int check can refuse a number, hence the int limits in
      // the message.
      default:
        std::fprintf(stderr, "Accepted input: %g to %g\n", static_cast<double>(INT_MIN),
                     static_cast<double>(INT_MAX));
        break;
    }
  }
}

// True when word equals one of the '/'-separated alternatives.
bool MatchesAlternative(const std::string& word, const char* accepted, bool caseSensitive) {
  std::string alternatives = accepted;
  std::size_t start = 0;
  while (true) {
    std::size_t end = alternatives.find('/', start);
    // For "yes/no" the first pass takes "yes" and moves start to 4; the second finds no further
    // slash and takes the rest, "no".
    std::string alt = alternatives.substr(start, end == std::string::npos ? end : end - start);
    if (caseSensitive ? alt == word : StrCmp(alt.c_str(), word.c_str()) == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

double ScanNumber(FILE* stream, const char* name, const char* accepted, double lowest,
                  double highest) {
  return ScanChecked(stream, name, accepted, MakeAcceptance(accepted, lowest, highest, false));
}

double ReadNumberIn(const char* /*format*/, const char* accepted, double lowest, double highest) {
  return ScanNumber(in, "input", accepted, lowest, highest);
}

int ScanInt(FILE* stream, const char* name, const char* accepted, double lowest, double highest) {
  double v = ScanChecked(stream, name, accepted, MakeAcceptance(accepted, lowest, highest, true));
  // The cast is defined because ScanChecked returns only values that passed the int check. It
  // truncates toward zero, so a range of 1 to 3 accepts 2.7 and yields 2.
  return static_cast<int>(v);
}

int ReadIntIn(const char* /*format*/, const char* accepted, double lowest, double highest) {
  return ScanInt(in, "input", accepted, lowest, highest);
}

void ReadStringIn(const char* format, std::string& destination) {
  // Only "%s" items are read through this reader; the format's tail (a blank
  // or line end) does not affect reading.
  (void)format;
  freadck(in, "%s", &destination, "input");
}

bool ScanString(FILE* stream, int n, std::string& destination, const char* accepted,
                bool caseSensitive, const char* name) {
  std::string word;
  if (freadck1(stream, "%s", &word, name) == 0) {
    CloseAtEnd(stream);
    destination.clear();
    return false;
  }
  // The cut comes before the comparison, so with n = 3 the word "yesterday" matches the
  // alternative "yes". A negative n stores an empty word.
  destination = word.substr(0, n < 0 ? 0 : static_cast<std::size_t>(n));
  if (accepted == nullptr || *accepted == '\0') return true;
  if (MatchesAlternative(destination, accepted, caseSensitive)) return true;
  ConsoleBell();
  std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", destination.c_str());
  std::fprintf(stderr, "Accepted input: %s\n", accepted);
  // Unlike the number readers, this makes one attempt only; asking again after false is up to the
  // caller.
  destination.clear();
  return false;
}

char* ScanString(FILE* stream, int n, char* destination, const char* accepted, bool caseSensitive,
                 const char* name) {
  std::string word;
  bool ok = ScanString(stream, n, word, accepted, caseSensitive, name);
  // Done on failure too, so the buffer then holds an empty string. It needs room for n + 1
  // characters.
  std::memcpy(destination, word.c_str(), word.size() + 1);
  return ok ? destination : nullptr;
}
