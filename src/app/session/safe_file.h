// Safe rewriting of a session file: the new content goes to a temporary file
// in the same folder, which replaces the target only once everything was
// written, flushed and closed without an error.  A failure half-way leaves the
// previous file intact.
//
// The temporary file's name is unique to the process and to the writer: the
// target's name followed by ".tmp.<process id>.<counter>", created only when no
// file of that name exists.  Two copies of the program writing the same
// session never share a temporary file, and a temporary file left behind by a
// run that was killed is never opened again (nothing reads these names).
#pragma once

#include <cstdio>
#include <string>

#include "lib/core/file_owner.h"

class SafeOutputFile {
 public:
  // Creates the temporary file.  When it cannot be created, writes
  // "\ncan't open %s \n" with prefix + name and the system's reason on the
  // error stream and rings the bell; then is_open() is false.
  SafeOutputFile(const std::string& name, const std::string& prefix);
  // Removes the temporary file unless Commit succeeded.
  ~SafeOutputFile();
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;

  bool is_open() const { return static_cast<bool>(file_); }
  FILE* get() const { return file_.get(); }
  operator FILE*() const { return file_.get(); }

  // Flushes, checks the stream's error flag, closes and renames the temporary
  // file over the target.  Returns false (and removes the temporary file) when
  // any of these failed or the file never opened; error() then holds the
  // system's error number.
  bool Commit();
  // Commit, raising fatal code 3 with the target's name and the system's
  // reason when it fails.
  void CommitOrFail();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  int error() const { return error_; }

 private:
  std::string target_;
  std::string temporary_;
  FileOwner file_;
  bool committed_ = false;
  int error_ = 0;
};
