#include "lib/functional/null_value_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(NullValueMemory, BytesOfTheStoredValues) {
  struct Case {
    long long iterations;
    int statistics, copies;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {1, 23, 1, 0},                         // the observed pass alone keeps nothing
      {0, 23, 1, 0},
      {2, 23, 1, 184},                       // 1 x 23 x 8
      {1000, 23, 1, 183816},                 // 999 x 23 x 8
      {1000, 23, 2, 367632},                 // and the bootstrap's own
      {1000, 0, 1, 0},                       // regression: no value kept
      {1000000000LL, 23, 1, 183999999816ULL},  // 999999999 x 184
      {2147483647LL, 23, 2, 790273981728ULL},  // 2147483646 x 368
      {std::numeric_limits<long long>::max(), 23, 2, kMax},  // past 64 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(NullValueBytes(c.iterations, c.statistics, c.copies), c.bytes) << c.iterations;
}

TEST(NullValueMemory, OnlyTheCorrelationMeasuresKeepValues) {
  const int expected[] = {0, 23, 23, 23, 0, 0};
  for (int opt = 0; opt <= 5; ++opt) EXPECT_EQ(StoredNullStatistics(opt), expected[opt]) << opt;
}

TEST(NullValueMemory, RefusalNamesTheFigures) {
  const std::uint64_t sixteenGB = 16ULL << 30;
  EXPECT_EQ(NullValueRefusal(1000000000LL, 23, 1, sixteenGB),
            "\nIncorrect input = 1000000000. The test would keep 171.4 GB of null values (23 "
            "statistics x 999999999 iterations x 8 bytes), more than the 16.0 GB of memory of "
            "this machine. Reenter.\n");
  // 50 million iterations fit alone in 16 GB (8.6 GB), not with the
  // bootstrap's copy (17.1 GB).
  EXPECT_EQ(NullValueRefusal(50000000LL, 23, 1, sixteenGB), "");
  EXPECT_EQ(NullValueRefusal(50000000LL, 23, 2, sixteenGB),
            "\nIncorrect input = 50000000. The test would keep 17.1 GB of null values (23 "
            "statistics x 49999999 iterations x 8 bytes x 2 for the bootstrap), more than the "
            "16.0 GB of memory of this machine. Reenter.\n");
  // Exactly the memory fits.
  EXPECT_EQ(NullValueRefusal(1001, 23, 1, 184000), "");
  EXPECT_NE(NullValueRefusal(1002, 23, 1, 184000), "");
  EXPECT_EQ(NullValueRefusal(2147483647LL, 0, 2, 1), "");
}

TEST(NullValueMemory, PhysicalMemoryIsKnownHere) {
  const std::uint64_t memory = PhysicalMemoryBytes();
  EXPECT_GT(memory, 1ULL << 26);  // any machine that builds this holds 64 MB
}

}  // namespace
