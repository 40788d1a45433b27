// Logistic response kernels and the random drawing of their parameters.
#include "lib/random/logistic.h"

#include <gsl/gsl_rng.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/core/fatal.h"
#include "lib/core/streams.h"
#include "lib/random/random_generator.h"

namespace {

// ln 999 bounds of the steepest slope; the negative constant differs from the
// exact negation of the positive one in its last digit, and both are kept.
constexpr double kLn999 = 6.906754778648553;
constexpr double kMinusLn999 = -6.906754778648552;

// The smaller of a bound and B: B when B is smaller, else the bound.
double SmallerOf(double bound, double b) { return b < bound ? b : bound; }

}  // namespace

double Logistic(double x, double xmin, double xmax, double ymin, double ymax, double s, double c) {
  const double L = ymax - ymin;
  const double k = 4.0 * s / L;
  const double d = (x - xmin) - (xmax - xmin) * c;
  const double e = std::exp(d * (-k));
  const double value = L / (1.0 + e) + ymin;
  if (std::isnan(value)) {
    FILE* console = CoreConsoleOutput();
    std::fputs("Logistic function returned a NaN value!", console);
    std::fflush(console);
    ExitProgram(1);
  }
  return value;
}

double RndLogisticCentre(double lowest, double highest) {
  return lowest + (highest - lowest) * gsl_rng_uniform(r);
}

double RndLogisticSlopeAdjusted(double lowest, double highest, double centre) {
  const double b1 = kMinusLn999 / (4.0 * centre);
  const double b2 = kLn999 / (4.0 * (centre - 1.0));
  const double B = b1 < b2 ? b1 : b2;
  const double lo = SmallerOf(lowest, B);
  const double hi = SmallerOf(highest, B);
  return lo + (hi - lo) * gsl_rng_uniform(r);
}

bool RndLogisticPara(double centreLow, double centreHigh, double slopeLow, double slopeHigh, double* centre,
                     double* slope) {
  *centre = RndLogisticCentre(centreLow, centreHigh);
  *slope = RndLogisticSlopeAdjusted(slopeLow, slopeHigh, *centre);
  return true;
}
