/*
 * Small numeric helpers that keep no state between calls: comparison, decimal rounding,
 * factorials, state counting and a memory probe. Overloads differ mainly in type and lean on
 * shared helpers: significant-digit rounding goes through text and back, factorials share one
 * template, and both state counts take the size of one sorted list without duplicates.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/core/missing.h"
#include "lib/core/numeric.h"
#include "lib/core/string_format.h"

bool AlmostEqual_Tolerance(double a, double b, double tolerance) {
  return std::fabs(a - b) < tolerance;
}

bool AlmostEqual_Tolerance(float a, float b, float tolerance) {
  return std::fabs(a - b) < tolerance;
}

// Halves go upward, not away from zero: Round(2.5, 0) is 3 but Round(-2.5, 0) is floor(-2.0) = -2.
// A negative power rounds left of the point.
double Round(double x, int power) {
  double scale = std::pow(10.0, power);
  return std::floor(0.5 + x * scale) / scale;
}

namespace {
// "%.*g" rendering of x; the precision is capped, beyond it nothing changes.
std::string FormatG(double x, int digits) {
  if (digits > 1000) digits = 1000;
  return StringPrintf("%.*g", digits, x);
}
}  // namespace

double RoundDigit(double x, int digits) { return std::strtod(FormatG(x, digits).c_str(), nullptr); }

// Parsed with strtof, so the decimal text is rounded once, straight to float.
float RoundDigit(float x, int digits) { return std::strtof(FormatG(x, digits).c_str(), nullptr); }

// A comparison with NaN is false, so b is returned: Fmax(NaN, 1) is 1, while Fmax(1, NaN) is NaN.
double Fmax(double a, double b) { return a > b ? a : b; }
float Fmax(float a, float b) { return a > b ? a : b; }
int Fmax(int a, int b) { return a > b ? a : b; }
double Fmin(double a, double b) { return a < b ? a : b; }
float Fmin(float a, float b) { return a < b ? a : b; }
int Fmin(int a, int b) { return a < b ? a : b; }

namespace {
// A fraction stays in the first factor only: 4.5 gives 4.5 * 3 * 2 = 27. Negative values and NaN
// skip the loop and come back unchanged.
template <class R>
R FactorialOf(R x) {
  if (x == 0) return 1;
  R product = x;
  // Every factor is at least 2, so the product overflows after a bounded number
  // of steps even when x is too large for k - 1 to differ from k.
  for (R k = std::trunc(x) - 1; k >= 2; k -= 1) {
    product *= k;
    if (std::isinf(product)) break;
  }
  return product;
}
}  // namespace

double Factorial(double x) { return FactorialOf<double>(x); }
long double Factorial(float x) { return FactorialOf<long double>(x); }
long double Factorial(long double x) { return FactorialOf<long double>(x); }
long double Factorial(int x) { return FactorialOf<long double>(x); }

namespace {
std::vector<int> DistinctStates(int n, const double* values) {
  std::vector<int> states;
  if (n > 0) states.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double v = values[i];
    if (IsMissing(v) || !std::isfinite(v)) continue;
    double state = std::trunc(v);
    // Tested before the cast, since converting an out-of-range double to int is undefined. A value
    // such as -0.5 truncates to -0.0, passes the test and counts as state 0.
    if (state < 0 || state > static_cast<double>(INT_MAX)) continue;
    states.push_back(static_cast<int>(state));
  }
  std::sort(states.begin(), states.end());
  states.erase(std::unique(states.begin(), states.end()), states.end());
  return states;
}
}  // namespace

int CountStates(int n, const double* values) {
  return static_cast<int>(DistinctStates(n, values).size());
}

// The return value can exceed the number of entries written by one: values 0, 3, 1, 3 return 3 but
// store only 1 and 3.
int CountStates(int n, const double* values, int* states) {
  std::vector<int> found = DistinctStates(n, values);
  int k = 0;
  for (int s : found)
    if (s >= 1) states[k++] = s;
  return static_cast<int>(found.size());
}

long MemoryCheck() {
  const long kLimitKb = 1024L * 1024L;  // 1 GB: the probe goes no further
  auto obtainable = [](long kb) {
    void* p = std::malloc(static_cast<std::size_t>(kb) * 1024u);
    std::free(p);
    return p != nullptr;
  };
  // Each block is freed before the next is tried, so the probe holds one at a time. With no
  // failure, doubling passes 1024000 to 2048000, which is cut to 1048576, and 1048574 is returned.
  long kb = 1000;
  while (kb > 1 && !obtainable(kb)) kb /= 2;
  while (kb < kLimitKb && obtainable(kb)) kb *= 2;
  if (kb > kLimitKb) kb = kLimitKb;
  return kb - 2;
}
