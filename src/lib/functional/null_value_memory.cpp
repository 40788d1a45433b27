/*
 * Works out how much memory the stored null values would take and whether a given memory size can
 * hold them. NullValueRefusal brings this together, returning an empty string to accept a count of
 * iterations or a message to refuse it. Byte counts that overflow saturate at the largest 64-bit
 * value.
 */
#include "lib/functional/null_value_memory.h"

#include <unistd.h>

#include <cstdio>
#include <limits>

#include "lib/functional/test_record.h"

int StoredNullStatistics(int opt_ro) {
  return opt_ro >= 1 && opt_ro <= 3 ? kNumReportedStatistics : 0;
}

std::uint64_t NullValueBytes(long long iterations, int statistics, int copies) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (iterations < 2 || statistics <= 0 || copies <= 0) return 0;
  // The first iteration is the observed data and stores nothing: 1000 iterations, 23 statistics
  // and 2 copies need 999 x 23 x 2 x 8 = 367632 bytes.
  std::uint64_t bytes = static_cast<std::uint64_t>(iterations - 1);
  for (const std::uint64_t factor : {static_cast<std::uint64_t>(statistics),
                                     static_cast<std::uint64_t>(copies),
                                     static_cast<std::uint64_t>(sizeof(double))}) {
    // Dividing tests the product before it is formed; unsigned multiplication would wrap to a
    // small size that seems to fit.
    if (bytes > kMax / factor) return kMax;
    bytes *= factor;
  }
  return bytes;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  // An unknown size becomes the maximum, so NullValuesFit accepts every count.
  if (pages <= 0 || size <= 0) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t p = static_cast<std::uint64_t>(pages);
  const std::uint64_t s = static_cast<std::uint64_t>(size);
  if (p > std::numeric_limits<std::uint64_t>::max() / s) return std::numeric_limits<std::uint64_t>::max();
  return p * s;
}

std::string NullValueRefusal(long long iterations, int statistics, int copies,
                             std::uint64_t memory) {
  const std::uint64_t bytes = NullValueBytes(iterations, statistics, copies);
  if (NullValuesFit(bytes, memory)) return "";
  constexpr double kGB = 1024.0 * 1024.0 * 1024.0;
  char text[400];
  std::snprintf(text, sizeof text,
                "\nIncorrect input = %lld. The test would keep %.1f GB of null values (%d "
                "statistics x %lld iterations x 8 bytes%s), more than the %.1f GB of memory of "
                "this machine. Reenter.\n",
                iterations, static_cast<double>(bytes) / kGB, statistics, iterations - 1,
                copies == 2 ? " x 2 for the bootstrap" : "", static_cast<double>(memory) / kGB);
  return text;
}
