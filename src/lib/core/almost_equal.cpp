#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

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

// a rounded to single precision to nearest.  A finite double beyond the float
// range (where a plain conversion is undefined) gives FLT_MAX, or an infinity
// from half a unit above FLT_MAX on, as round-to-nearest does.
float ToFloat(double a) {
  const double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
  if (std::isfinite(a) && std::fabs(a) > kFloatMax) {
    const double kHalfwayToInfinity = 0x1.ffffffp+127;  // FLT_MAX + half a unit
    float big = std::fabs(a) >= kHalfwayToInfinity ? std::numeric_limits<float>::infinity()
                                                     : std::numeric_limits<float>::max();
    return a < 0 ? -big : big;
  }
  return static_cast<float>(a);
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
  return AlmostEqual2sComplement(ToFloat(a), ToFloat(b), maxUlps);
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
