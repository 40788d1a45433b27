#include "app/simulation/metacommunity.h"

#include <gtest/gtest.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <vector>

#include "lib/core/dim.h"
#include "lib/random/random_generator.h"

namespace {

// With three factors, rows 3, 4 and 5 hold the products of factors (1, 2),
// (1, 3) and (2, 3).
TEST(SimulationInteractions, ThreeFactorsGiveThreeProductRows) {
  Dim2<double> E(6, 2);
  const double factors[3][2] = {{1, 2}, {3, -1}, {0.5, 4}};
  for (int f = 0; f < 3; ++f)
    for (int s = 0; s < 2; ++s) E[f][s] = factors[f][s];
  BuildInteractionRows(3, 6, 2, E);
  const double expected[3][2] = {{3, -2}, {0.5, 8}, {1.5, -4}};
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 2; ++s) EXPECT_DOUBLE_EQ(E[3 + p][s], expected[p][s]) << p << " " << s;
}

TEST(SimulationInteractions, NoRowsBeyondThePredictors) {
  Dim2<double> E(2, 1);
  E[0][0] = 2;
  E[1][0] = 5;
  BuildInteractionRows(2, 2, 1, E);
  EXPECT_EQ(E[1][0], 5);
}

// Logistic parameters that make a unit curve a step: a slope this steep gives
// exactly 1 below the centre and exactly 0 above it.  A centre of 2 gives 1
// over the whole unit range, a centre of -1 gives 0.
constexpr double kStep = -1e6;
constexpr double kAlways = 2;
constexpr double kNever = -1;

// One simulation record with every array it needs.  By default every
// probability is 1 (dispersal, establishment, survival at any density and
// age), so no individual ever dies, and nothing feeds back on E.
struct SimRun {
  SimRun(int sites, int otus, int traits, int factors, int K, int steps, int perYear = 1,
      bool interactions = false)
      : nPredictors(interactions ? factors + factors * (factors - 1) / 2 : factors),
        abundance(sites), maxLifespan(otus), responseParam(traits, nPredictors),
        effectParam(factors, traits), siteDistance(sites, sites), Wcwm(sites, otus),
        W(sites + 1, otus), meanAge(sites + 1, otus + 1), E(nPredictors, sites), B(otus, traits),
        expectedCWM(traits, sites), survivalParam(traits, otus, 2), dispersalParam(otus, 2),
        densityParam(otus, 2), ageParam(otus, 2), inertiaParam(sites, 2), richness(sites),
        finalRichness(sites), extinctions(sites), colonizations(sites) {
    in.nSites = sites;
    in.nOTUs = otus;
    in.nTraits = traits;
    in.nFactors = factors;
    in.nPredictors = nPredictors;
    in.capacity = sites * K;
    in.nSteps = steps;
    in.stepsPerYear = perYear;
    in.threshold = 0.5;
    in.interactions = interactions;
    in.abundance = abundance;
    in.maxLifespan = maxLifespan;
    in.responseParam = responseParam;
    in.effectParam = effectParam;
    in.siteDistance = siteDistance;
    in.Wcwm = Wcwm;
    in.W = W;
    in.meanAge = meanAge;
    in.E = E;
    in.B = B;
    in.expectedCWM = expectedCWM;
    in.survivalParam = survivalParam;
    in.dispersalParam = dispersalParam;
    in.densityParam = densityParam;
    in.ageParam = ageParam;
    in.inertiaParam = inertiaParam;
    in.richnessAtThreshold = richness;
    in.finalRichness = finalRichness;
    in.extinctions = extinctions;
    in.colonizations = colonizations;
    for (int o = 0; o < otus; ++o) {
      maxLifespan[o] = 10;
      for (double** pairs : {dispersalParam.get(), densityParam.get(), ageParam.get()}) {
        pairs[o][0] = kAlways;
        pairs[o][1] = kStep;
      }
      for (int t = 0; t < traits; ++t) {
        survivalParam[t][o][0] = kAlways;
        survivalParam[t][o][1] = kStep;
      }
    }
    for (int s = 0; s < sites; ++s) {
      inertiaParam[s][0] = 0.5;
      inertiaParam[s][1] = -1;
      for (int k = 0; k < sites; ++k) siteDistance[s][k] = s == k ? 0 : 1;
    }
  }
  bool Simulate() { return MetacommunitySimulation(&in); }
  // A density curve falling from 1 to 0 at density 0.5: a site is safe below
  // K individuals and certainly loses one at K.
  void DieAtK() {
    for (int o = 0; o < in.nOTUs; ++o) densityParam[o][0] = 0.5;
  }
  // Seeds the generator and runs.
  void SimulateWithSeed(unsigned long seed) {
    InitRndNumberGenerator(seed);
    Simulate();
  }
  // The one-step feedback design worked by hand below: one OTU with trait
  // -1, factor row e0 with response 1, effect 0.5, a survival curve stepping
  // at 0.25 and every inertia curve centred on 1; seed 12.
  void OneFeedbackStep(const double* e0) {
    B[0][0] = -1;
    for (int s = 0; s < in.nSites; ++s) {
      E[0][s] = e0[s];
      inertiaParam[s][0] = 1;
    }
    responseParam[0][0] = 1;
    effectParam[0][0] = 0.5;
    survivalParam[0][0][0] = 0.25;
    SimulateWithSeed(12);
  }
  int Individuals(int s) const {
    int n = 0;
    for (int o = 0; o < in.nOTUs; ++o) n += static_cast<int>(W[s][o]);
    return n;
  }

  int nPredictors;
  MetacommunitySimulation_Input in;
  Dim1<int> abundance, maxLifespan;
  Dim2<double> responseParam, effectParam, siteDistance, Wcwm, W, meanAge, E, B, expectedCWM;
  Dim3<double> survivalParam;
  Dim2<double> dispersalParam, densityParam, ageParam, inertiaParam;
  Dim1<int> richness, finalRichness, extinctions, colonizations;
};

// A second generator with the same seed, to count and replay the draws.
struct Replay {
  explicit Replay(unsigned long seed) : g(gsl_rng_alloc(gsl_rng_mt19937)) { gsl_rng_set(g, seed); }
  ~Replay() { gsl_rng_free(g); }
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;
  void Skip(int n) {
    for (int i = 0; i < n; ++i) gsl_rng_get(g);
  }
  gsl_rng* g;
};

// The program generator has made exactly as many draws as the replay.
void ExpectSameStream(Replay& replay) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gsl_rng_get(r), gsl_rng_get(replay.g)) << "draw " << i;
}

// Nothing dies: every step adds one individual to every site, and the whole
// metacommunity starts empty.
TEST(MetacommunitySimulation, EveryArrivalEstablishesWhenNothingDies) {
  SimRun run(3, 4, 1, 1, 100, 5);
  InitRndNumberGenerator(11);
  ASSERT_TRUE(run.Simulate());
  EXPECT_EQ(run.in.totalAbundance, 15);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(run.abundance[s], 5);
    EXPECT_EQ(run.Individuals(s), 5);
    int present = 0;
    double sum = 0;
    for (int o = 0; o < 4; ++o) {
      present += run.W[s][o] > 0;
      sum += run.Wcwm[s][o];
    }
    EXPECT_DOUBLE_EQ(sum, 1.0);  // unit-sum rows
    EXPECT_EQ(run.colonizations[s] + run.richness[s], present);
    EXPECT_EQ(run.extinctions[s], 0);
    EXPECT_EQ(run.finalRichness[s], 0);  // counted by the evaluation, not here
  }
  for (int o = 0; o < 4; ++o)
    EXPECT_EQ(run.W[3][o], run.W[0][o] + run.W[1][o] + run.W[2][o]) << "OTU total " << o;
}

// The draws of a step, replayed with a second generator: per site uniform(nOTUs),
// one uniform() unless the OTU is already at the site, one uniform() to
// establish; then per occupied site uniform(abundance), uniform(W) and one
// uniform() for the death test.
TEST(MetacommunitySimulation, DrawOrderReplaysWithTheSameSeed) {
  const int nSites = 3, nOTUs = 4, nSteps = 6;
  SimRun run(nSites, nOTUs, 1, 1, 100, nSteps);
  InitRndNumberGenerator(2024);
  run.Simulate();

  Replay replay(2024);
  std::vector<std::vector<int>> W(nSites, std::vector<int>(nOTUs, 0));
  std::vector<int> abundance(nSites, 0);
  for (int step = 1; step <= nSteps; ++step) {
    for (int s = 0; s < nSites; ++s) {
      const int o = static_cast<int>(gsl_rng_uniform_int(replay.g, nOTUs));
      if (W[s][o] == 0) gsl_rng_uniform(replay.g);
      gsl_rng_uniform(replay.g);
      ++W[s][o];
      ++abundance[s];
    }
    for (int s = 0; s < nSites; ++s) {
      if (abundance[s] == 0) continue;
      const int i = static_cast<int>(gsl_rng_uniform_int(replay.g, abundance[s]));
      int o = 0;
      for (int running = 0; o < nOTUs; ++o)
        if ((running += W[s][o]) > i) break;
      gsl_rng_uniform_int(replay.g, W[s][o]);
      gsl_rng_uniform(replay.g);
    }
  }
  for (int s = 0; s < nSites; ++s)
    for (int o = 0; o < nOTUs; ++o) EXPECT_EQ(run.W[s][o], W[s][o]) << s << " " << o;
  ExpectSameStream(replay);
}

// Probabilities strictly between 0 and 1, replayed with a second generator
// and the unit logistic 1 / (1 + exp(-4 slope (x - centre))) worked out here.
// Two OTUs with traits 0 and 2, two sites with expected means 0 and 1: the
// trait distances 0, 2, 1, 1 scaled by their largest, 2, to 0, 1, 0.5, 0.5.
// Every curve has centre 0.5; the slopes differ per curve.
TEST(MetacommunitySimulation, UncertainDispersalDensityAndSurvivalReplay) {
  const int nSites = 2, nOTUs = 2, K = 3, nSteps = 60, perYear = 2, lifespan = 4;
  SimRun run(nSites, nOTUs, 1, 1, K, nSteps, perYear);
  run.in.threshold = 0.25;
  run.B[0][0] = 0;
  run.B[1][0] = 2;
  run.E[0][0] = 0;
  run.E[0][1] = 1;
  run.responseParam[0][0] = 1;
  run.siteDistance[0][1] = run.siteDistance[1][0] = 0.6;
  const double slopes[4] = {-1.0, -2.0, -1.5, -0.8};  // survival, dispersal, density, age
  for (int o = 0; o < nOTUs; ++o) {
    run.maxLifespan[o] = lifespan;
    run.survivalParam[0][o][0] = 0.5;
    run.survivalParam[0][o][1] = slopes[0];
    int k = 1;
    for (double** pairs : {run.dispersalParam.get(), run.densityParam.get(), run.ageParam.get()}) {
      pairs[o][0] = 0.5;
      pairs[o][1] = slopes[k++];
    }
  }
  InitRndNumberGenerator(31);
  ASSERT_TRUE(run.Simulate());

  auto unit = [](double x, double slope) { return 1 / (1 + std::exp(-4 * slope * (x - 0.5))); };
  const double distance[nSites][nOTUs] = {{0, 1}, {0.5, 0.5}};
  double survival[nSites][nOTUs];
  for (int s = 0; s < nSites; ++s)
    for (int o = 0; o < nOTUs; ++o) {
      survival[s][o] = unit(distance[s][o], slopes[0]);
      ASSERT_GT(survival[s][o], 0.1);
      ASSERT_LT(survival[s][o], 0.9);
    }

  Replay replay(31);
  std::vector<std::vector<std::vector<int>>> births(nSites, std::vector<std::vector<int>>(nOTUs));
  auto count = [&](int s, int o) { return static_cast<int>(births[s][o].size()); };
  auto total = [&](int o) { return count(0, o) + count(1, o); };
  std::vector<int> colonizations(nSites, 0), extinctions(nSites, 0);
  int all = 0, deaths = 0, refusals = 0, dispersals = 0, blocked = 0;
  bool reached = false;
  for (int step = 1; step <= nSteps; ++step) {
    reached = reached || all > nSites * K * 0.25 || step > nSteps * 0.25;
    for (int s = 0; s < nSites; ++s) {
      const int o = static_cast<int>(gsl_rng_uniform_int(replay.g, nOTUs));
      bool passed = true;
      if (total(o) == 0) {
        gsl_rng_uniform(replay.g);
      } else if (count(s, o) == 0) {
        // The other site holds the OTU: dispersal over the distance 0.6.
        passed = gsl_rng_uniform(replay.g) < unit(0.6, slopes[1]);
        ++dispersals;
        blocked += !passed;
      }
      if (!passed || !(gsl_rng_uniform(replay.g) < survival[s][o])) {
        ++refusals;
        continue;
      }
      births[s][o].push_back(step);
      ++all;
      if (reached && count(s, o) == 1) ++colonizations[s];
    }
    int abundance[nSites];
    for (int s = 0; s < nSites; ++s) abundance[s] = count(s, 0) + count(s, 1);
    for (int s = 0; s < nSites; ++s) {
      if (abundance[s] == 0) continue;
      const int i = static_cast<int>(gsl_rng_uniform_int(replay.g, abundance[s]));
      const int o = i < count(s, 0) ? 0 : 1;
      const int j = static_cast<int>(gsl_rng_uniform_int(replay.g, count(s, o)));
      const double density = abundance[s] / K;
      const double age = (step - births[s][o][j]) / static_cast<double>(perYear);
      const double keep =
          unit(density, slopes[2]) * unit(age / lifespan, slopes[3]) * survival[s][o];
      if (!(gsl_rng_uniform(replay.g) < 1 - keep)) continue;
      births[s][o].erase(births[s][o].begin() + j);
      --all;
      ++deaths;
      if (reached && count(s, o) == 0) ++extinctions[s];
    }
  }
  // The run went through blocked dispersals, refused arrivals and deaths, not
  // only certainties.
  EXPECT_GT(blocked, 5);
  EXPECT_GT(dispersals, blocked);
  EXPECT_GT(refusals, 5);
  EXPECT_GT(deaths, 5);
  EXPECT_EQ(run.in.totalAbundance, all);
  for (int s = 0; s < nSites; ++s) {
    EXPECT_EQ(run.abundance[s], count(s, 0) + count(s, 1)) << s;
    EXPECT_EQ(run.colonizations[s], colonizations[s]) << s;
    EXPECT_EQ(run.extinctions[s], extinctions[s]) << s;
    for (int o = 0; o < nOTUs; ++o) {
      EXPECT_EQ(run.W[s][o], count(s, o)) << s << " " << o;
      double mean = 0;
      for (int b : births[s][o]) mean += (nSteps - b) / static_cast<double>(perYear);
      if (count(s, o) > 0) {
        EXPECT_NEAR(run.meanAge[s][o], mean / count(s, o), 1e-9) << s << " " << o;
      }
    }
  }
  ExpectSameStream(replay);
}

// A single OTU: from step 2 on it is present at every site and needs no
// dispersal draw: 3 + 3 draws per site at step 1, 2 + 3 at step 2.
TEST(MetacommunitySimulation, PresentOTUConsumesNoDispersalDraw) {
  SimRun run(2, 1, 1, 1, 100, 2);
  InitRndNumberGenerator(5);
  run.Simulate();
  Replay replay(5);
  replay.Skip(2 * (3 + 3 + 2 + 3));
  ExpectSameStream(replay);
}

TEST(MetacommunitySimulation, SameSeedGivesTheSameRun) {
  auto simulate = [](SimRun& run) {
    for (int o = 0; o < 5; ++o) {
      run.B[o][0] = o - 2.0;
      run.B[o][1] = (o % 2) - 0.5;
      run.maxLifespan[o] = 3;
      for (double** pairs : {run.dispersalParam.get(), run.densityParam.get(), run.ageParam.get()}) {
        pairs[o][0] = 0.5;
        pairs[o][1] = -2;
      }
      for (int t = 0; t < 2; ++t) {
        run.survivalParam[t][o][0] = 0.6;
        run.survivalParam[t][o][1] = -3;
      }
    }
    for (int s = 0; s < 4; ++s) {
      run.E[0][s] = s - 1.5;
      for (int k = 0; k < 4; ++k) run.siteDistance[s][k] = std::fabs(s - k) / 3.0;
    }
    run.responseParam[0][0] = 1;
    run.responseParam[1][0] = -0.5;
    run.effectParam[0][0] = 0.3;
    InitRndNumberGenerator(77);
    run.Simulate();
  };
  SimRun a(4, 5, 2, 1, 3, 40, 2), b(4, 5, 2, 1, 3, 40, 2);
  simulate(a);
  simulate(b);
  EXPECT_GT(a.in.totalAbundance, 0);
  EXPECT_EQ(a.in.totalAbundance, b.in.totalAbundance);
  EXPECT_EQ(a.in.thresholdStep, b.in.thresholdStep);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(a.E[0][s], b.E[0][s]);
    EXPECT_EQ(a.extinctions[s], b.extinctions[s]);
    EXPECT_EQ(a.colonizations[s], b.colonizations[s]);
    for (int o = 0; o <= 5; ++o) EXPECT_EQ(a.meanAge[s][o], b.meanAge[s][o]);
    for (int o = 0; o < 5; ++o) EXPECT_EQ(a.W[s][o], b.W[s][o]);
  }
}

// Density is abundance / K as an integer: with a density curve falling from 1
// to 0 at 0.5, a site is safe below K individuals and loses one at K, so it
// settles at K - 1.
TEST(MetacommunitySimulation, DensityStepsAtMultiplesOfK) {
  struct Case {
    int K, steps, settled;
  } cases[] = {{1, 4, 0}, {3, 2, 2}, {3, 10, 2}, {5, 12, 4}};
  for (const Case& c : cases) {
    SimRun run(2, 3, 1, 1, c.K, c.steps);
    run.DieAtK();
    run.SimulateWithSeed(3);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(run.abundance[s], c.settled) << "K " << c.K << " steps " << c.steps;
  }
}

// With threshold 0 the count of steps passes it at step 1 (1 > 0), before any
// arrival.  With K = 1 every arrival colonises and dies in the same step.
TEST(MetacommunitySimulation, ThresholdZeroCountsFromStepOne) {
  SimRun run(3, 4, 1, 1, 1, 6);
  run.in.threshold = 0;
  run.DieAtK();
  run.SimulateWithSeed(9);
  EXPECT_EQ(run.in.thresholdStep, 1);
  EXPECT_EQ(run.in.totalAbundance, 0);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(run.richness[s], 0);
    EXPECT_EQ(run.colonizations[s], 6);
    EXPECT_EQ(run.extinctions[s], 6);
    EXPECT_EQ(run.meanAge[s][4], 0);  // an empty site has mean age 0
    for (int o = 0; o < 4; ++o) EXPECT_EQ(run.Wcwm[s][o], 0);  // and a zero row
  }
}

// With threshold 1 only an abundance above the capacity passes it; a site
// capped at K - 1 never does, so nothing is counted.
TEST(MetacommunitySimulation, ThresholdOneNeverReachedBelowCapacity) {
  SimRun run(2, 3, 1, 1, 2, 8);
  run.in.threshold = 1;
  run.DieAtK();
  run.SimulateWithSeed(4);
  EXPECT_EQ(run.in.thresholdStep, 0);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(run.colonizations[s], 0);
    EXPECT_EQ(run.extinctions[s], 0);
    EXPECT_EQ(run.richness[s], 0);
  }
}

// Threshold 0.5 on the count of steps: 5 > 10 * 0.5 first at step 6, before
// that step's arrival, when each site holds 5 individuals (nothing dies and
// the capacity, 100 per site, is far).
TEST(MetacommunitySimulation, ThresholdOnTheCountOfSteps) {
  SimRun run(2, 1, 1, 1, 100, 10);
  InitRndNumberGenerator(8);
  run.Simulate();
  EXPECT_EQ(run.in.thresholdStep, 6);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(run.richness[s], 1);
    EXPECT_EQ(run.colonizations[s], 0);  // the OTU was already there
  }
}

// One OTU arriving at one site in every step: births at steps 1..n, so at step
// n the mean birth step is (n + 1) / 2 and the mean age (n - 1) / 2 steps,
// in years divided by the steps per year.
TEST(MetacommunitySimulation, MeanAgesInYears) {
  SimRun run(1, 1, 1, 1, 100, 7, 2);
  InitRndNumberGenerator(1);
  run.Simulate();
  EXPECT_EQ(run.W[0][0], 7);
  EXPECT_DOUBLE_EQ(run.meanAge[0][0], 1.5);
  EXPECT_DOUBLE_EQ(run.meanAge[0][1], 1.5);
  EXPECT_DOUBLE_EQ(run.meanAge[1][0], 1.5);
}

// Without effect parameters E never changes; the interaction rows are rebuilt
// from the same factor rows, and the expected means are responseParam * E.
TEST(MetacommunitySimulation, NoFeedbackKeepsTheEnvironment) {
  SimRun run(3, 2, 1, 2, 100, 4, 1, true);
  const double factors[2][3] = {{-1, 0.5, 2}, {3, -2, 1}};
  for (int f = 0; f < 2; ++f)
    for (int s = 0; s < 3; ++s) run.E[f][s] = factors[f][s];
  BuildInteractionRows(2, 3, 3, run.E);  // the caller hands in complete rows
  run.responseParam[0][0] = 1;
  run.responseParam[0][1] = 2;
  run.responseParam[0][2] = 0.5;
  InitRndNumberGenerator(6);
  run.Simulate();
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(run.E[0][s], factors[0][s]);
    EXPECT_EQ(run.E[1][s], factors[1][s]);
    EXPECT_DOUBLE_EQ(run.E[2][s], factors[0][s] * factors[1][s]);
    EXPECT_DOUBLE_EQ(run.expectedCWM[0][s],
                     factors[0][s] + 2 * factors[1][s] + 0.5 * factors[0][s] * factors[1][s]);
  }
}

// One step with feedback, worked by hand.  One OTU with trait -1; E = (-1, 0,
// 1) and response 1, so the scaled trait distances are (0, 0.5, 1) and a
// survival curve stepping at 0.25 lets the OTU live at the first site only.  The
// change of the means is the whole cwm (-1, 0, 0); with effect 0.5 the
// feedback is (-0.5, 0, 0), its scale 0.5, and the inertia there is the
// curve's centre value 0.5 (centre 1 of the range 0..0.5).  E becomes
// (-1.25, 0, 1), then its z-scores with the population standard deviation.
TEST(MetacommunitySimulation, FeedbackOfTheFirstStepWorkedByHand) {
  SimRun run(3, 1, 1, 1, 100, 1);
  const double e0[3] = {-1, 0, 1};
  run.OneFeedbackStep(e0);
  EXPECT_EQ(run.abundance[0], 1);
  EXPECT_EQ(run.abundance[1], 0);
  EXPECT_EQ(run.abundance[2], 0);
  for (int s = 0; s < 3; ++s) EXPECT_DOUBLE_EQ(run.expectedCWM[0][s], e0[s]);
  const double changed[3] = {-1.25, 0, 1};
  const double mean = -0.25 / 3;
  double ss = 0;
  for (double v : changed) ss += (v - mean) * (v - mean);
  const double sd = std::sqrt(ss / 3);
  const double z[3] = {-1.2675004446, 0.0905357460, 1.1769646986};
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR((changed[s] - mean) / sd, z[s], 1e-9);
    EXPECT_NEAR(run.E[0][s], z[s], 1e-9) << s;
  }
}

// The feedback step resets a site whose z-score lies beyond 3 to 0.  With the
// population standard deviation a lone value among n equal ones has |z| =
// sqrt(n - 1), so 12 and 20 sites both push it beyond 3.  The design of the
// hand-worked step above, with E = (-1, 0, ..., 0): the OTU lives at the first
// site only, whose value becomes -1.25 while every other stays 0.  The
// z-scores are recomputed here by plain loops; the first site's is reset, the
// others keep theirs (the row is not standardized again after the reset).
TEST(MetacommunitySimulation, FeedbackResetsAnOutlierToZero) {
  for (int sites : {12, 20}) {
    SimRun run(sites, 1, 1, 1, 100, 1);
    std::vector<double> e0(sites, 0.0);
    e0[0] = -1;
    run.OneFeedbackStep(e0.data());
    ASSERT_EQ(run.abundance[0], 1) << sites;
    for (int s = 1; s < sites; ++s) ASSERT_EQ(run.abundance[s], 0) << sites << " " << s;

    std::vector<double> changed(sites, 0.0);
    changed[0] = -1.25;
    double mean = 0;
    for (double v : changed) mean += v;
    mean /= sites;
    double ss = 0;
    for (double v : changed) ss += (v - mean) * (v - mean);
    const double sd = std::sqrt(ss / sites);
    const double zFirst = (changed[0] - mean) / sd;
    const double zOther = (0 - mean) / sd;
    ASSERT_NEAR(zFirst, -std::sqrt(sites - 1.0), 1e-12) << sites;
    ASSERT_NEAR(zOther, 1 / std::sqrt(sites - 1.0), 1e-12) << sites;
    ASSERT_LT(zFirst, -3) << sites;
    EXPECT_EQ(run.E[0][0], 0) << sites;
    for (int s = 1; s < sites; ++s) EXPECT_NEAR(run.E[0][s], zOther, 1e-12) << sites << " " << s;
  }
}

}  // namespace
