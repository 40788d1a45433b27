// Whole-file reads and writes for the unit tests, and the fatal code a call
// raises.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/core/fatal.h"

namespace test_support {

// The bytes of the file at path ("" when it cannot be opened).
inline std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the file at path with the text.
inline void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Everything written to the stream so far, read back from its start.
inline std::string StreamText(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
  return text;
}

// The fatal code the call raises, 0 when it returns.
template <class F>
int FatalCodeOf(F f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.code();
  }
  return 0;
}

// The fatal code the call raises while files may grow to at most `bytes`
// bytes: a write past the limit fails (SIGXFSZ is ignored from then on)
// instead of ending the process.  The previous limit is restored.
template <class F>
int FatalCodeUnderFileSizeLimit(rlim_t bytes, F f) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  const int code = FatalCodeOf(f);
  setrlimit(RLIMIT_FSIZE, &saved);
  return code;
}

// False in the sanitizer builds, whose type checks need free file descriptors
// of their own while an error is raised: there the cases that run out of
// descriptors are left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
inline constexpr bool kNoFileLimitWorks = false;
#else
inline constexpr bool kNoFileLimitWorks = true;
#endif

// The fatal code the call raises while the process may open no further file
// (every open fails with "Too many open files", whoever runs the test).  The
// previous limit is restored.
template <class F>
int FatalCodeWhenNoFileOpens(F f) {
  const int lowest = dup(0);
  if (lowest >= 0) close(lowest);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit none = saved;
  none.rlim_cur = lowest >= 0 ? static_cast<rlim_t>(lowest) : 0;
  setrlimit(RLIMIT_NOFILE, &none);
  std::exception_ptr raised;
  try {
    f();
  } catch (...) {
    raised = std::current_exception();
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  return raised ? FatalCodeOf([&] { std::rethrow_exception(raised); }) : 0;
}

// The names in the folder that begin with prefix.
inline std::vector<std::string> NamesStartingWith(const std::string& folder,
                                                  const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace test_support
