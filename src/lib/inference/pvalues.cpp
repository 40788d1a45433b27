/*
 * Turns the null distribution of a test into effect sizes and P-values, keeping no state between
 * calls. SES works from sums alone and SES_median from quantiles, while Pvalue scans the null
 * values with a tolerant comparison, so near ties count as hits.
 */
#include "lib/inference/pvalues.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "lib/core/fatal.h"
#include "lib/core/numeric.h"

double SES(double observed, double sumOfSquares, double sum, int n) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (n < 2) return nan;
  const double dn = n;
  const double centred = sumOfSquares - sum * sum / dn;
  // Forming Q and S^2/n from n terms each costs up to about n units of
  // rounding of Q; a difference inside that band is no spread at all.
  const double roundingBand = 4.0 * dn * DBL_EPSILON * std::fabs(sumOfSquares);
  // Written as a negation so that a NaN spread also returns NaN. Null values 1, 2, 3 give centred
  // = 14 - 36 / 3 = 2, and observed 4 gives (4 - 2) / 1 = 2.
  if (!(centred > roundingBand)) return nan;
  return (observed - sum / dn) / std::sqrt(centred / (dn - 1.0));
}

double SES_median(double observed, double median, double lowerQuantile, double upperQuantile) {
  if (observed >= median) return (observed - median) / (upperQuantile - median);
  return (observed - median) / (median - lowerQuantile);
}

namespace {
int CountUpper(int count, const double* nullValues, double observed) {
  int hits = 0;
  for (int i = 0; i < count; ++i)
    if (IsLargerThanOrEqual(nullValues[i], observed, 1, false)) ++hits;
  return hits;
}
int CountLower(int count, const double* nullValues, double observed) {
  int hits = 0;
  for (int i = 0; i < count; ++i)
    if (IsLargerThanOrEqual(observed, nullValues[i], 1, false)) ++hits;
  return hits;
}
}  // namespace

double Pvalue(int count, double* nullValues, double observed, double expected, int side) {
  if (count < 0) count = 0;
  // Starts at 1 for the observed value: 4 hits among 99 null values give 0.05 one-sided and 0.1
  // two-sided.
  long long hits = 1;
  switch (side) {
    case kPvalueUpper:
      hits += CountUpper(count, nullValues, observed);
      break;
    case kPvalueLower:
      hits += CountLower(count, nullValues, observed);
      break;
    case kPvalueTwoSided:
      hits += observed >= expected ? CountUpper(count, nullValues, observed)
                                   : CountLower(count, nullValues, observed);
      hits *= 2;
      break;
    default:
      std::fputs("Undefined one- or two-sided option in function P-value!\n", stderr);
      Fatal(kFatalOutOfMemory);
  }
  return static_cast<double>(hits) / (static_cast<double>(count) + 1.0);
}
