/*
 * Finds out whether opening, writing or closing a file failed, and reports it with the file's name
 * and the system's reason. The write checks lean on errno, so each reads it before another call
 * can change it.
 */
#include "lib/core/file_errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/core/fatal.h"

std::string SystemReason(int error) {
  if (error == 0) return "unknown reason";
  return std::strerror(error);
}

void ReportOpenFailure(const std::string& name, int error) {
  std::fprintf(stderr, "\ncan't open %s \n", name.c_str());
  std::fprintf(stderr, "reason: %s\n", SystemReason(error).c_str());
}

std::string StreamFileName(FILE* file) {
  const int fd = file != nullptr ? fileno(file) : -1;
  if (fd >= 0) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    // readlink adds no terminating NUL, so the length comes from n.
    if (n > 0) return std::string(path, static_cast<size_t>(n));
  }
  return "the output file";
}

int StreamWriteError(FILE* file) {
  const int earlier = errno;
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int now = errno;
  if (flushed && std::ferror(file) == 0) {
    errno = earlier;
    return 0;
  }
  // A failing flush gives the freshest reason; otherwise the errno found on entry may still belong
  // to the earlier write that set the error flag.
  if (!flushed && now != 0) return now;
  return earlier != 0 ? earlier : EIO;
}

int CloseWrittenStream(FILE* file) {
  int error = StreamWriteError(file);
  errno = 0;
  // The close runs whatever came before, but its error counts only if no write failed.
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

void FatalWriteFailure(const std::string& name, int error) {
  std::fprintf(stderr, "\ncan't write %s \n", name.c_str());
  std::fprintf(stderr, "reason: %s\n", SystemReason(error).c_str());
  Fatal(kFatalPrintOnFile);
}

void FatalWriteFailure(FILE* file, int error) { FatalWriteFailure(StreamFileName(file), error); }

void CheckStreamWritten(FILE* file) {
  if (std::ferror(file) == 0) return;
  FatalWriteFailure(file, StreamWriteError(file));
}
