// The memory the permutation test of the functional statistics keeps for its
// null values, and whether the machine can hold it: a count of iterations
// whose stored values exceed the physical memory is refused before the test
// starts.
#pragma once

#include <cstdint>

// The statistics whose null values are kept, one value per iteration after
// the observed one: the 23 reported statistics of the correlation measures
// (opt_ro 1 to 3), none for the regression and the analysis of variance.
int StoredNullStatistics(int opt_ro);

// Bytes of statistics x (iterations - 1) x copies doubles (copies 2 when the
// bootstrap keeps its own values); 0 for fewer than 2 iterations or no
// statistic, and UINT64_MAX when the product does not fit in 64 bits.
std::uint64_t NullValueBytes(long long iterations, int statistics, int copies);

// The physical memory of the machine in bytes (UINT64_MAX when the system
// does not tell).
std::uint64_t PhysicalMemoryBytes();

// True when bytes of stored values fit in memory of the given size.
inline bool NullValuesFit(std::uint64_t bytes, std::uint64_t memory) { return bytes <= memory; }

#include <string>

// The refusal of a count whose stored values do not fit, naming the figures:
// "\nIncorrect input = <iterations>. The test would keep <GB> GB of null
// values (<statistics> statistics x <iterations - 1> iterations x 8 bytes[ x 2
// for the bootstrap]), more than the <GB> GB of memory of this machine.
// Reenter.\n"; empty when the values fit.
std::string NullValueRefusal(long long iterations, int statistics, int copies,
                             std::uint64_t memory);
