/*
 * Three-way comparators in the form qsort expects, each receiving pointers to two array elements.
 * Integers go through a clamped difference and floating values through Ascending; the decreasing
 * floating versions call the ascending ones with the arguments exchanged.
 */
#include <cstring>

#include "lib/core/sorting.h"

namespace {
// The difference arrives in 64 bits because int subtraction could overflow: 2147483647 - (-1) =
// 2147483648 does not fit, so 1 is returned.
int Difference(long long d) {
  if (d > 2147483647LL) return 1;
  if (d < -2147483648LL) return -1;
  return static_cast<int>(d);
}
// Compares instead of subtracting, since a difference such as 0.5 would become 0 as an int and
// make unequal values tie.
template <class T>
int Ascending(T x, T y) {
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;
}
}  // namespace

int compareInt(const void* a, const void* b) {
  return Difference(static_cast<long long>(*static_cast<const int*>(a)) -
                    *static_cast<const int*>(b));
}
int compareIntDecreasing(const void* a, const void* b) {
  return Difference(static_cast<long long>(*static_cast<const int*>(b)) -
                    *static_cast<const int*>(a));
}
int compareDouble(const void* a, const void* b) {
  return Ascending(*static_cast<const double*>(a), *static_cast<const double*>(b));
}
int compareDoubleDecreasing(const void* a, const void* b) { return compareDouble(b, a); }
int compareFloat(const void* a, const void* b) {
  return Ascending(*static_cast<const float*>(a), *static_cast<const float*>(b));
}
int compareFloatDecreasing(const void* a, const void* b) { return compareFloat(b, a); }
// The elements are row pointers, hence the second dereference; every row needs at least one value.
int compare2Double(const void* a, const void* b) {
  return Ascending((*static_cast<double* const*>(a))[0], (*static_cast<double* const*>(b))[0]);
}
int compare2DoubleDecreasing(const void* a, const void* b) { return compare2Double(b, a); }
int compare2Dfloat(const void* a, const void* b) {
  return Ascending((*static_cast<float* const*>(a))[0], (*static_cast<float* const*>(b))[0]);
}
int compare2DfloatDecreasing(const void* a, const void* b) { return compare2Dfloat(b, a); }
int compareStr(const void* a, const void* b) {
  return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}
