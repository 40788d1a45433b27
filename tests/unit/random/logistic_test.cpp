// Logistic response kernels: values worked out by hand, the bound on the
// drawn slopes, the draws replayed from an independent MT19937, and the NaN
// stop.
#include "lib/random/logistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "lib/core/streams.h"
#include "lib/random/random_generator.h"
#include "reference_mt19937.h"
#include "support/program_exit.h"

namespace {

constexpr std::uint32_t kSeed = 777;
// The steepest slope for centre 0.5: ln 999 / (4 (0.5 - 1)).
constexpr double kBHalf = -3.4533773893242765;

double Uniform(ReferenceMt19937& ref) { return ref.Next() / 4294967296.0; }

// Logistic(0.5, 0, 1, 0, 1, s, c) whose value is not a number: its message on
// the console output, then the way out with status 1.
void ExpectNaNEndsTheProgram(double s, double c) {
  FILE* console = CoreConsoleOutput();
  SetCoreConsoleOutput(stderr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ProgramExitStatus([&] { Logistic(0.5, 0, 1, 0, 1, s, c); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Logistic function returned a NaN value!");
  SetCoreConsoleOutput(console);
}

TEST(Logistic, ValuesWorkedOutByHand) {
  struct Case {
    double x, xmin, xmax, ymin, ymax, s, c, expected;
  };
  const Case cases[] = {
      // The centre of antisymmetry gives the middle of the output range.
      {3.0, 1.0, 5.0, 2.0, 6.0, 1.7, 0.5, 4.0},
      {0.3, 0.0, 1.0, -1.0, 1.0, -2.0, 0.3, 0.0},
      // An input range of width 0: the centre plays no part.
      {2.0, 2.0, 2.0, 0.0, 10.0, 3.0, 0.8, 5.0},
      // k = 4 s / L = 4: at one unit past the centre 1 / (1 + e^-4).
      {1.5, 0.0, 1.0, 0.0, 1.0, 1.0, 0.5, 1.0 / (1.0 + std::exp(-4.0))},
      // Output 10..20, s = 5, k = 2, x two units below the centre 5.
      {3.0, 0.0, 10.0, 10.0, 20.0, 5.0, 0.5, 10.0 + 10.0 / (1.0 + std::exp(4.0))},
      // The steepest slope for centre 0.5 spans 0.999 .. 0.001.
      {0.0, 0.0, 1.0, 0.0, 1.0, kBHalf, 0.5, 0.999},
      {1.0, 0.0, 1.0, 0.0, 1.0, kBHalf, 0.5, 0.001},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Logistic(c.x, c.xmin, c.xmax, c.ymin, c.ymax, c.s, c.c), c.expected, 1e-12) << c.x;
}

TEST(Logistic, SlopeAtTheCentreIsTheGivenSlope) {
  const double h = 1e-6, centre = 2.0 + 6.0 * 0.25;
  for (double s : {-3.0, 0.4, 2.5}) {
    const double d = (Logistic(centre + h, 2, 8, 1, 4, s, 0.25) - Logistic(centre - h, 2, 8, 1, 4, s, 0.25)) / (2 * h);
    EXPECT_NEAR(d, s, 1e-6);
  }
}

TEST(Logistic, NotANumberEndsTheProgram) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ExpectNaNEndsTheProgram(nan, 0.5);
}

class LogisticDraws : public testing::Test {
 protected:
  void SetUp() override { InitRndNumberGenerator(kSeed); }
  void ExpectSameDraws() { EXPECT_EQ(gsl_rng_get(r), ref.Next()) << "number of draws differs"; }
  ReferenceMt19937 ref{kSeed};
};

TEST_F(LogisticDraws, CentreIsOneDrawBetweenTheBoundsInEitherOrder) {
  EXPECT_DOUBLE_EQ(RndLogisticCentre(0.2, 0.6), 0.2 + 0.4 * Uniform(ref));
  EXPECT_DOUBLE_EQ(RndLogisticCentre(0.9, 0.1), 0.9 - 0.8 * Uniform(ref));
  ExpectSameDraws();
}

TEST_F(LogisticDraws, SlopeNeverExceedsTheBoundOfItsCentre) {
  // Centre 0.5: B = b2 = -3.4533773893242765 (b1 = -3.453377389324276).
  for (int i = 0; i < 200; ++i) {
    const double s = RndLogisticSlopeAdjusted(-10, -1, 0.5);
    EXPECT_DOUBLE_EQ(s, -10 + (kBHalf + 10) * Uniform(ref));
    EXPECT_GE(s, -10);
    EXPECT_LT(s, kBHalf);
  }
  // Bounds at or above B: every slope is B, the draw still consumed.
  EXPECT_EQ(RndLogisticSlopeAdjusted(kBHalf, kBHalf, 0.5), kBHalf);
  Uniform(ref);
  EXPECT_EQ(RndLogisticSlopeAdjusted(2, 5, 0.5), kBHalf);
  Uniform(ref);
  // Centre 0.2: b1 = -ln 999 / 0.8 is the smaller.
  const double b1 = -6.906754778648552 / 0.8;
  EXPECT_DOUBLE_EQ(RndLogisticSlopeAdjusted(-20, 0, 0.2), -20 + (b1 + 20) * Uniform(ref));
  ExpectSameDraws();
}

TEST_F(LogisticDraws, DrawnCurvesSpanAlmostTheWholeOutputRange) {
  for (int i = 0; i < 100; ++i) {
    const double c = RndLogisticCentre(0.1, 0.9);
    const double s = RndLogisticSlopeAdjusted(-8, -1, c);
    EXPECT_GE(Logistic(0, 0, 1, 0, 1, s, c), 0.999 - 1e-12);
    EXPECT_LE(Logistic(1, 0, 1, 0, 1, s, c), 0.001 + 1e-12);
  }
}

TEST_F(LogisticDraws, ParametersAreTwoDrawsCentreFirst) {
  double centre = 0, slope = 0;
  EXPECT_TRUE(RndLogisticPara(0.5, 0.5, -10, -1, &centre, &slope));
  EXPECT_EQ(centre, 0.5);
  Uniform(ref);
  EXPECT_DOUBLE_EQ(slope, -10 + (kBHalf + 10) * Uniform(ref));
  ExpectSameDraws();
}

TEST_F(LogisticDraws, CentreZeroGivesASlopeThatStopsTheFirstCurve) {
  const double s = RndLogisticSlopeAdjusted(-10, -1, 0.0);
  EXPECT_TRUE(std::isnan(s));
  ExpectNaNEndsTheProgram(s, 0.0);
}

}  // namespace
