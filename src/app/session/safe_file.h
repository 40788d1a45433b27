// Safe rewriting of a session file: the new content goes to a temporary file
// in the same folder (the target's name followed by ".tmp"), which replaces
// the target only once everything was written, flushed and closed without an
// error.  A failure half-way leaves the previous file intact.
#pragma once

#include <cstdio>
#include <string>

class SafeOutputFile {
 public:
  // Opens the temporary file for writing.  When it cannot be created, writes
  // "\ncan't open %s \n" with prefix + name on the error stream and rings the
  // bell; then is_open() is false.
  SafeOutputFile(const std::string& name, const std::string& prefix);
  // Removes the temporary file unless Commit succeeded.
  ~SafeOutputFile();
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  FILE* get() const { return file_; }
  operator FILE*() const { return file_; }

  // Flushes, checks the stream's error flag, closes and renames the temporary
  // file over the target.  Returns false (and removes the temporary file) when
  // any of these failed or the file never opened.
  bool Commit();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }

 private:
  std::string target_;
  std::string temporary_;
  FILE* file_ = nullptr;
  bool committed_ = false;
};
