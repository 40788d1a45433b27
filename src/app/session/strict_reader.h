// Strict reading of the session files (formatted-data and track files): every
// item must be there and of its kind, or the program ends with fatal code 2
// after "\nfile %s " with the file's name.  The reader owns the open file: it
// closes it on Close(), on a failed item (the item readers close it
// themselves) and when it goes out of scope on any other fatal code.
#pragma once

#include <cstdio>
#include <string>

class StrictReader {
 public:
  StrictReader(FILE* file, const std::string& name) : file_(file), name_(name) {}
  ~StrictReader();
  StrictReader(const StrictReader&) = delete;
  StrictReader& operator=(const StrictReader&) = delete;

  void Int(int& value);
  // A real that must be finite ("nan", "inf" or "1e309" is a malformed item).
  void Real(double& value);
  // A data cell: a finite real of magnitude at most kLargestDataValue.
  void Value(double& value);
  // A count or size: an integer from 0 to highest, else the file is malformed.
  // Every count is followed by at least as many items, each of at least two
  // bytes: a count beyond what the rest of the file can hold is malformed too.
  void Count(int& value, int highest = 2147483647);
  // An integer from lowest to highest, else the file is malformed.
  void Ranged(int& value, int lowest, int highest);
  // The counts read call for `items` more items of at least `bytes` bytes
  // each: beyond what the rest of the file can hold the file is malformed.
  void Fits(long double items, int bytes = 2);
  // One word of any length.
  void Word(std::string& word);
  // One word into a buffer of `room` characters: the whole word is consumed
  // and its first room - 1 characters are kept.
  void Label(char* destination, int room);
  // A line field: leading blanks, tabs and line ends skipped, then at most n
  // characters up to a tab, line end or carriage return.  When the text stopped
  // at a tab or after n characters, the rest of its line is consumed too, so
  // that the next item starts on the next line.
  void Line(std::string& destination, int n);
  // A name line: as Line, but a tab inside the text becomes a blank; at most n
  // characters are kept in destination (room n + 1), the rest of the line is
  // consumed.
  void NameLine(char* destination, int n);
  // One map entry '0' or '1': blanks and control characters are skipped, any
  // other character is refused with the console reader's complaint and skipped.
  char MapEntry();
  // A lenient number: characters that cannot start a number are dropped
  // silently; the end of the file is fatal code 2 after "\nEnd of file %s\n".
  // A value that is not a data value (IsDataValue) makes the file malformed.
  double LenientNumber();
  // A plain read of an integer that may fail: false (nothing stored) at the
  // end of the file or when no integer stands there.
  bool TryInt(int& value);
  // The next word, or false at the end of the file; no message.
  bool TryWord(std::string& word);
  // Reports the file as malformed: closes it, "\nfile %s ", bell, fatal code 2.
  [[noreturn]] void Malformed();
  // The same after "\nfile %s line %ld: " and the text (the line of the
  // file's position), as a malformed file.
  [[noreturn]] void Malformed(const std::string& what);
  // Closes the file.
  void Close();

  FILE* file() const { return file_; }
  const std::string& name() const { return name_; }

 private:
  template <class Read>
  void Guard(Read read);
  void DrainLine(int stop);

  FILE* file_;
  std::string name_;
};
