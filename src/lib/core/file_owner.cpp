/*
 * Closes a held stream with its result checked; Close turns a failure into a fatal error.
 */
#include "lib/core/file_owner.h"

#include "lib/core/file_errors.h"

int FileOwner::CloseChecked() {
  if (file_ == nullptr) return 0;
  return CloseWrittenStream(release());
}

void FileOwner::Close() {
  if (file_ == nullptr) return;
  // Looked up first, because CloseChecked gives the stream up and file_ is null afterwards.
  const std::string name = name_.empty() ? StreamFileName(file_) : name_;
  if (const int error = CloseChecked(); error != 0) FatalWriteFailure(name, error);
}
