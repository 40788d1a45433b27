/*
 * Turns the next item of a session file into a checked value or ends with fatal code 2. Most
 * readers run a library item reader inside Guard, and some then test the range or the size and end
 * in Malformed. They share file_, which is non-null only while this object still has to close the
 * stream; TryInt and TryWord report a failure as false and leave it open.
 */
#include "app/session/strict_reader.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/streams.h"

StrictReader::~StrictReader() { Close(); }

void StrictReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

// Runs one item reader; the item readers close the file themselves before a
// fatal code, so the reader forgets it then.
template <class Read>
void StrictReader::Guard(Read read) {
  try {
    read();
  } catch (const FatalError&) {
    // Without this the destructor would close the same stream a second time while the exception
    // unwinds.
    file_ = nullptr;
    throw;
  }
}

void StrictReader::Malformed() {
  Close();
  std::fprintf(stderr, "\nfile %s ", name_.c_str());
  CoreBell();
  Fatal(kFatalEndOfFile);
}

void StrictReader::Malformed(const std::string& what) {
  // The line is worked out before Close, which ends the access to the file's position.
  const long line = file_ != nullptr ? FileLineOf(file_, std::ftell(file_)) : 0;
  std::fprintf(stderr, "\nfile %s line %ld: %s\n", name_.c_str(), line, what.c_str());
  Close();
  CoreBell();
  FatalMalformed();
}

void StrictReader::Fits(long double items, int bytes) {
  const long long left = FileBytesLeft(file_);
  // A negative number of bytes left skips the test. The product is taken in long double because
  // counts multiplied together can pass the integer range: 50000 x 50000 items of 2 bytes are 5e9
  // bytes.
  if (left < 0 || items * bytes <= static_cast<long double>(left)) return;
  char text[96];
  std::snprintf(text, sizeof text, "the counts call for %.0Lf more items", items);
  Malformed(std::string(text) + ", more than the rest of the file can hold");
}

void StrictReader::Int(int& value) {
  Guard([&] { freadck(file_, "%d", &value, name_.c_str()); });
}

void StrictReader::Real(double& value) {
  Guard([&] { freadckFinite(file_, &value, name_.c_str(), std::numeric_limits<double>::max()); });
}

void StrictReader::Value(double& value) {
  Guard([&] { freadckFinite(file_, &value, name_.c_str(), kLargestDataValue); });
}

void StrictReader::Count(int& value, int highest) {
  Ranged(value, 0, highest);
  const long long left = FileBytesLeft(file_);
  // With 11 bytes left the highest count accepted is 5; a count of 6 would need 12.
  if (left >= 0 && value > left / 2)
    Malformed("count " + std::to_string(value) + " is more than the rest of the file can hold");
}

void StrictReader::Ranged(int& value, int lowest, int highest) {
  // Read into a local first, so that value is unchanged when the number is out of range.
  int v = 0;
  Int(v);
  if (v < lowest || v > highest) {
    Malformed("found \"" + std::to_string(v) + "\", expected a whole number from " +
              std::to_string(lowest) + " to " + std::to_string(highest));
  }
  value = v;
}

void StrictReader::Word(std::string& word) {
  Guard([&] { freadck(file_, "%s", &word, name_.c_str()); });
}

void StrictReader::Label(char* destination, int room) {
  Guard([&] {
    freadck(file_, "%s", destination, static_cast<std::size_t>(room), name_.c_str());
  });
}

void StrictReader::DrainLine(int stop) {
  // At a line end there is nothing to drain, and reading on would swallow the next line.
  if (stop == '\n' || stop == '\r' || stop == 0) return;
  int c = ConsoleGetc(file_);
  while (c != EOF && c != '\n' && c != '\r') c = ConsoleGetc(file_);
}

void StrictReader::Line(std::string& destination, int n) {
  int stop = 0;
  Guard([&] { stop = freadlineck(file_, n, destination, name_.c_str()); });
  DrainLine(stop);
}

void StrictReader::NameLine(char* destination, int n) {
  std::string text;
  int stop = 0;
  Guard([&] { stop = freadlineckTEMP(file_, n, text, name_.c_str()); });
  DrainLine(stop);
  std::memcpy(destination, text.c_str(), text.size() + 1);
}

char StrictReader::MapEntry() {
  int c = 0;
  Guard([&] { c = ScanChar(file_, "0 1", name_.c_str()); });
  return static_cast<char>(c);
}

double StrictReader::LenientNumber() {
  double v = 0;
  Guard([&] { v = ScanNumber(file_, name_.c_str(), nullptr); });
  if (!IsDataValue(v, kLargestDataValue)) {
    char shown[40];
    std::snprintf(shown, sizeof shown, "%g", v);
    Malformed(std::string("found ") + shown + ", expected " + DataValueExpected(kLargestDataValue));
  }
  return v;
}

bool StrictReader::TryInt(int& value) {
  int v = 0;
  // White space before the item is consumed even on failure, but a word such as "abc" stays for
  // the next read.
  if (std::fscanf(file_, "%d", &v) != 1) return false;
  value = v;
  return true;
}

bool StrictReader::TryWord(std::string& word) { return ConsoleReadWord(file_, word); }
