// Ordered enumeration of all k-of-n combinations, one per call.
//
// The enumerator keeps one state for the whole program, so two enumerations
// cannot interleave.  Combinations come in lexicographic order of their chosen
// numbers: {1..k} first, {n-k+1..n} last.
#pragma once

#include <cstdint>

// Exact C(n, k) in 64 bits; 0 when k < 0, k > n or the count exceeds 2^63 - 1.
std::int64_t CombinationCount(int n, int k);

// With restart set, starts a new enumeration of the C(n, k) combinations and
// outputs the first; otherwise outputs the next.  out (n entries) receives the
// k chosen numbers ascending followed by the n - k others ascending.  Returns
// the number of combinations returned since the restart; the state is
// released after the last one.
//
// Refusals (nothing written, result 0): n < 0, k < 0 or k > n; C(n, k) above
// the int range (more than 2147483647 combinations, also said on the error
// stream); a call without restart
// when no enumeration is running (never started, or already finished).
int PermuteArray(int n, int k, int* out, bool restart);
