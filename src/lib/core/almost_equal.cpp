#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/core/numeric.h"

namespace {

void CheckUlps(int maxUlps) {
  if (!(maxUlps > 0 && maxUlps < 4 * 1024 * 1024)) {
    std::fprintf(stderr, "Assertion failed: maxUlps > 0 && maxUlps < 4 * 1024 * 1024\n");
    std::abort();
  }
}

// Bit pattern of a float as an integer ordered like the floats themselves.
std::int64_t OrderedBits(float f) {
  std::int32_t i;
  std::memcpy(&i, &f, sizeof i);
  if (i < 0) return -static_cast<std::int64_t>(i & 0x7fffffff);
  return i;
}

}  // namespace

bool AlmostEqual2sComplement(float a, float b, int maxUlps) {
  CheckUlps(maxUlps);
  if (std::isnan(a) || std::isnan(b)) return false;
  std::int64_t d = OrderedBits(a) - OrderedBits(b);
  if (d < 0) d = -d;
  return d <= maxUlps;
}

bool AlmostEqual2sComplement(float a, float b, int maxUlps, bool absolute) {
  if (absolute) return AlmostEqual2sComplement(std::fabs(a), std::fabs(b), maxUlps);
  return AlmostEqual2sComplement(a, b, maxUlps);
}

bool AlmostEqual2sComplement(double a, double b, int maxUlps) {
  return AlmostEqual2sComplement(static_cast<float>(a), static_cast<float>(b), maxUlps);
}

bool AlmostEqual2sComplement(double a, double b, int maxUlps, bool absolute) {
  if (absolute) return AlmostEqual2sComplement(std::fabs(a), std::fabs(b), maxUlps);
  return AlmostEqual2sComplement(a, b, maxUlps);
}

bool IsLargerThanOrEqual(double a, double b, int maxUlps, bool absolute) {
  if (absolute) {
    a = std::fabs(a);
    b = std::fabs(b);
  }
  return AlmostEqual2sComplement(a, b, maxUlps) || a > b;
}
