/*
 * Writes new content beside the old file and swaps it in by a rename, so that a failed write
 * leaves the target untouched. The constructor opens the temporary file, the caller prints into
 * it, and Commit closes and renames it; without a successful Commit the destructor deletes it.
 */
#include "app/session/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "lib/core/file_errors.h"
#include "lib/core/streams.h"

namespace {

std::atomic<unsigned long> temporaryCounter{0};

// Creates a file that did not exist under a name unique to this process;
// returns the open stream (nullptr and errno set when it cannot be created).
FILE* CreateUniqueTemporary(const std::string& target, std::string& name) {
  const std::string base = target + ".tmp." + std::to_string(static_cast<long>(getpid())) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = base + std::to_string(temporaryCounter.fetch_add(1));
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // O_EXCL refuses an existing name, and the counter has already moved on, so the next attempt
      // tries a fresh one.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
      // close and unlink may change errno, which the constructor reads for its report.
      const int error = errno;
      close(fd);
      unlink(name.c_str());
      errno = error;
    }
    return file;
  }
  errno = EEXIST;
  return nullptr;
}

}  // namespace

SafeOutputFile::SafeOutputFile(const std::string& name, const std::string& prefix)
    : target_(prefix + name) {
  file_.reset(CreateUniqueTemporary(target_, temporary_));
  if (!file_) {
    error_ = errno;
    temporary_.clear();
    ReportOpenFailure(target_, error_);
    CoreBell();
  }
}

SafeOutputFile::~SafeOutputFile() {
  file_.reset();
  if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

bool SafeOutputFile::Commit() {
  if (!file_) return false;
  // The close comes before the rename, because buffered data may fail to reach the disk only then.
  error_ = file_.CloseChecked();
  if (error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0)
    error_ = errno != 0 ? errno : EIO;
  if (error_ != 0) {
    std::remove(temporary_.c_str());
    return false;
  }
  committed_ = true;
  return true;
}

void SafeOutputFile::CommitOrFail() {
  if (!Commit()) FatalWriteFailure(target_, error_);
}
