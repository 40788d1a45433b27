// Option label tables: the texts that result files print for the option codes
// in force.  Each table is indexed by the code, or by the code minus 1 where
// its comment says so; the k*Size constants give the number of entries so that
// a report can check a code before it looks it up.
#pragma once

#include <cstddef>

constexpr std::size_t kYesNotInfoSize = 2;
constexpr std::size_t kPoolCSToptInfoSize = 2;
constexpr std::size_t kReseCSToptInfoSize = 2;
constexpr std::size_t kClusMethInfoSize = 6;
constexpr std::size_t kFuzzyInfoSize = 4;
constexpr std::size_t kOpt_roInfoSize = 3;
constexpr std::size_t kRankingAlgorithmInfoSize = 2;
constexpr std::size_t kRese_optInfoSize = 10;
constexpr std::size_t kOpt_structInfoSize = 24;

extern const char* const YesNotInfo[kYesNotInfoSize];                    // flag 0 / 1
extern const char* const poolCSToptInfo[kPoolCSToptInfoSize];            // code - 1
extern const char* const reseCSToptInfo[kReseCSToptInfoSize];            // code - 1
extern const char* const clusMethInfo[kClusMethInfoSize];                // code
extern const char* const fuzzyInfo[kFuzzyInfoSize];                      // code
extern const char* const opt_roInfo[kOpt_roInfoSize];                    // code - 1 (codes 1-3)
extern const char* const rankingAlgorithmInfo[kRankingAlgorithmInfoSize];  // code - 1
extern const char* const rese_optInfo[kRese_optInfoSize];                // code - 1
extern const char* const opt_structInfo[kOpt_structInfoSize];            // code - 1
