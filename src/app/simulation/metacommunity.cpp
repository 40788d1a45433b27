// The assembly simulation.  Random draws of one step, in this order and
// nothing else: for each site in ascending order uniform(nOTUs), then one
// uniform() unless the chosen OTU is already present at the site, then one
// uniform() for establishment when the dispersal test passed; then for each
// site in ascending order holding individuals uniform(abundance), uniform(W of
// the chosen OTU) and one uniform() for the death test.
#include "app/simulation/metacommunity.h"

#include <gsl/gsl_rng.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/simulation/result_files.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/random/logistic.h"
#include "lib/random/random_generator.h"
#include "lib/stats/conversions.h"
#include "lib/stats/descriptive.h"
#include "lib/stats/standardize.h"

// Fills rows nFactors to nPredictors - 1 of E with products of factor pairs and leaves the factor
// rows alone. With 3 factors and 6 predictors, row 3 is 0 x 1, row 4 is 0 x 2 and row 5 is 1 x 2;
// a smaller nPredictors keeps just the first pairs. It must run again after a factor row changes,
// or the products go stale.
void BuildInteractionRows(int nFactors, int nPredictors, int nSites, double** E) {
  int p = nFactors;
  for (int i = 0; i < nFactors && p < nPredictors; ++i)
    for (int j = i + 1; j < nFactors && p < nPredictors; ++j, ++p)
      for (int s = 0; s < nSites; ++s) E[p][s] = E[i][s] * E[j][s];
}

namespace {

// The working arrays of one run, zero-filled.
struct RunWork {
  RunWork(const MetacommunitySimulation_Input& in)
      : distance(in.nTraits, in.nSites, in.nOTUs),
        traitSurvival(in.nTraits, in.nSites, in.nOTUs),
        survival(in.nSites, in.nOTUs),
        birthSteps(static_cast<std::size_t>(in.nSites) * static_cast<std::size_t>(in.nOTUs)),
        meanBirth(in.nSites + 1, in.nOTUs + 1),
        density(in.nSites),
        cwm(in.nTraits, in.nSites),
        cwmT(in.nSites, in.nTraits),
        previousCwm(in.nTraits, in.nSites),
        change(in.nTraits, in.nSites),
        feedback(in.nPredictors, in.nSites),
        outliers(in.nPredictors, in.nSites),
        feedbackFactor(in.nFactors),
        feedbackScale(in.nFactors),
        feedbackMin(in.nFactors) {}
  Dim3<double> distance, traitSurvival;
  Dim2<double> survival;
  // Birth steps of the individuals present, per site and OTU in order of
  // arrival (cell s * nOTUs + o).  They grow with the abundance only, so a
  // long run does not reserve nSteps entries per cell.
  std::vector<std::vector<int>> birthSteps;
  // The extra column holds the mean over all individuals of a site, the extra row the mean of an
  // OTU over all sites.
  Dim2<double> meanBirth;
  Dim1<double> density;
  // previousCwm starts at zero, so in step 1 Feedback takes the whole first CWM as the change.
  Dim2<double> cwm, cwmT, previousCwm, change, feedback;
  Dim2<int> outliers;
  // 1 for a factor with at least one non-zero effect parameter, set once per run.
  Dim1<int> feedbackFactor;
  Dim1<double> feedbackScale, feedbackMin;
};

// Draws lie in [0, 1), so Uniform() < p cannot succeed at p = 0 and cannot fail at p = 1. The
// generator r is shared, so one added or dropped draw shifts the rest of the run.
double Uniform() { return gsl_rng_uniform(r); }
// Gives 0 to m - 1. m must be at least 1, because GSL treats an empty range as an error.
unsigned long UniformInt(double m) { return gsl_rng_uniform_int(r, static_cast<unsigned long>(m)); }

// Logistic on the unit input and output ranges with a (centre, slope) pair.
double UnitLogistic(double x, const double* pair) { return Logistic(x, 0, 1, 0, 1, pair[1], pair[0]); }

// Turns the gap between an OTU's traits and the traits expected at a site into a survival
// probability. The result depends on E, so it has to be recomputed whenever Feedback changes E.
void ComputeSurvival(MetacommunitySimulation_Input& in, RunWork& w) {
  MatrixProdMV(in.nTraits, in.nPredictors, in.nPredictors, in.nSites, in.responseParam, in.E,
               in.expectedCWM);
  for (int o = 0; o < in.nOTUs; ++o)
    for (int s = 0; s < in.nSites; ++s)
      for (int t = 0; t < in.nTraits; ++t)
        w.distance[t][s][o] = std::fabs(in.B[o][t] - in.expectedCWM[t][s]);
  // Rescaled in place, because UnitLogistic works on an input range of 0 to 1.
  MatrixUnitMaxTransf3D(in.nTraits, in.nSites, in.nOTUs, w.distance, w.distance);
  for (int t = 0; t < in.nTraits; ++t)
    for (int s = 0; s < in.nSites; ++s)
      for (int o = 0; o < in.nOTUs; ++o)
        w.traitSurvival[t][s][o] = UnitLogistic(w.distance[t][s][o], in.survivalParam[t][o]);
  for (int s = 0; s < in.nSites; ++s)
    for (int o = 0; o < in.nOTUs; ++o) {
      // Traits combine as a product, so one badly matched trait is enough to rule an OTU out: 0.9
      // and 0.5 give 0.45. Starting from trait 0 requires nTraits to be at least 1.
      double p = w.traitSurvival[0][s][o];
      for (int t = 1; t < in.nTraits; ++t) p *= w.traitSurvival[t][s][o];
      w.survival[s][o] = p;
    }
}

// meanAge from the mean birth steps of the current state.
void ComputeMeanAges(MetacommunitySimulation_Input& in, RunWork& w, int step) {
  // The mean age is the step minus the mean birth step, so no list of individuals is walked.
  // Births at steps 3 and 7 have mean 5; at step 15 with 10 steps per year that is 1 year. The
  // double keeps fractions of a year, and empty cells get 0.
  const double perYear = in.stepsPerYear;
  for (int s = 0; s < in.nSites; ++s) {
    for (int o = 0; o < in.nOTUs; ++o)
      in.meanAge[s][o] = in.W[s][o] > 0 ? (step - w.meanBirth[s][o]) / perYear : 0;
    in.meanAge[s][in.nOTUs] = in.abundance[s] > 0 ? (step - w.meanBirth[s][in.nOTUs]) / perYear : 0;
  }
  for (int o = 0; o < in.nOTUs; ++o)
    in.meanAge[in.nSites][o] =
        in.W[in.nSites][o] > 0 ? (step - w.meanBirth[in.nSites][o]) / perYear : 0;
}

// --- trace blocks ------------------------------------------------------------------

void TraceCommunityData(MetacommunitySimulation_Input& in, int step, const char* when) {
  // in.trace is one handle shared by all trace writers, so each block closes it before the next
  // one opens its file.
  in.trace = OpenResultFile(kCommunityDataFile, "a");
  std::fprintf(in.trace.get(),
               "\nCommunity data matrix at step %d, %s mortality, for %d community sites in rows "
               "and %d OTUs in columns:\n",
               step, when, in.nSites, in.nOTUs);
  PrintMatrixTab(in.trace.get(), in.nSites, in.nOTUs, in.W, in.precision);
  std::fprintf(in.trace.get(), "\nAbundance in each community:\n");
  PrintVectorTab(in.trace.get(), in.nSites, in.abundance);
  std::fprintf(in.trace.get(), "\nAbundance of each OTU across communities:\n");
  PrintVectorTab(in.trace.get(), in.nOTUs, in.W[in.nSites], in.precision);
  std::fprintf(in.trace.get(), "Total abundance:\t%d\n", in.totalAbundance);
  in.trace.Close();
}

// Prints meanAge as it stands, so ComputeMeanAges must have run for the current state.
void TraceAverageAge(MetacommunitySimulation_Input& in, int step, const char* when) {
  in.trace = OpenResultFile(kAverageAgeFile, "a");
  std::fprintf(in.trace.get(),
               "\nAverage age data matrix at step %d, %s mortality, for %d community sites in rows "
               "and %d OTUs in columns:\n",
               step, when, in.nSites, in.nOTUs);
  PrintMatrixTab(in.trace.get(), in.nSites, in.nOTUs, in.meanAge, in.precision);
  const int digits = PrintDigits(in.precision);
  std::fprintf(in.trace.get(), "\nAverage age of individuals in each community:\n");
  for (int s = 0; s < in.nSites; ++s) std::fprintf(in.trace.get(), "%.*g\t", digits, in.meanAge[s][in.nOTUs]);
  std::fprintf(in.trace.get(), "\n");
  std::fprintf(in.trace.get(), "\nAverage age of individuals of each OTU across communities:\n");
  for (int o = 0; o < in.nOTUs; ++o) std::fprintf(in.trace.get(), "%.*g\t", digits, in.meanAge[in.nSites][o]);
  std::fprintf(in.trace.get(), "\n");
  in.trace.Close();
}

// "step\tsite\t" then one value per column of the rows given, per site.
template <class T>
void TraceSiteRows(MetacommunitySimulation_Input& in, const char* name, int step, int nRows,
                   T** rows, const char* cellFormat) {
  // The rows are variables and the columns sites, so the loops transpose them to one line per
  // site. cellFormat has to match T, %g for double and %d for int.
  in.trace = OpenResultFile(name, "a");
  for (int s = 0; s < in.nSites; ++s) {
    std::fprintf(in.trace.get(), "%d\t%d\t", step, s + 1);
    for (int k = 0; k < nRows; ++k) std::fprintf(in.trace.get(), cellFormat, rows[k][s]);
    std::fprintf(in.trace.get(), "\n");
  }
  in.trace.Close();
}

// Runs before Feedback, so E is the one this step used, and the outlier flags date from the
// previous step's feedback (zero in step 1).
void TraceAfterAges(MetacommunitySimulation_Input& in, RunWork& w, int step) {
  TraceAverageAge(in, step, "AFTER");
  TraceSiteRows(in, kEnvDataFile, step, in.nFactors, in.E, "%g\t");
  TraceSiteRows(in, kEnvDataOutliersFile, step, in.nFactors, w.outliers.get(), "%d\t");
  TraceSiteRows(in, kCWMExpectedFile, step, in.nTraits, in.expectedCWM, "%g\t");

  in.trace = OpenResultFile(kDistancesFile, "a");
  std::fprintf(in.trace.get(),
               "\nDistances (absolute difference) between OTU trait value and expected value at the "
               "community site, at step %d, %d community sites in rows and for %d OTUs in columns "
               "(computed separatey per trait):\n",
               step, in.nSites, in.nOTUs);
  for (int t = 0; t < in.nTraits; ++t) {
    std::fprintf(in.trace.get(), "Trait %d:\n", t + 1);
    PrintMatrixTab(in.trace.get(), in.nSites, in.nOTUs, w.distance[t], in.precision);
  }
  in.trace.Close();

  in.trace = OpenResultFile(kProbFile, "a");
  std::fprintf(in.trace.get(),
               "\nProbabilities of survival of OTUs at the community sites, at step %d, for %d "
               "community sites in rows and %d OTUs in columns, per trait and combined for all "
               "traits:\n",
               step, in.nSites, in.nOTUs);
  for (int t = 0; t < in.nTraits; ++t) {
    std::fprintf(in.trace.get(), "TRAIT %d:\n", t + 1);
    PrintMatrixTab(in.trace.get(), in.nSites, in.nOTUs, w.traitSurvival[t], in.precision);
  }
  std::fprintf(in.trace.get(),
               "\nCOMBINED probabilities of survival considering the %d traits, at step %d, for %d "
               "community sites in rows and %d OTUs in columns:\n",
               in.nTraits, step, in.nSites, in.nOTUs);
  PrintMatrixTab(in.trace.get(), in.nSites, in.nOTUs, w.survival, in.precision);
  in.trace.Close();
}

// --- the parts of one step -----------------------------------------------------------

void Colonise(MetacommunitySimulation_Input& in, RunWork& w, int step, bool thresholdReached) {
  // Each site gets one arrival attempt per step. Counts change at once, so an OTU that settles at
  // site 0 can already act as a source for site 1 in the same step.
  const int nS = in.nSites;
  if (in.saveSteps) {
    in.trace = OpenResultFile(kDispersalProbFile, "a");
    std::fprintf(in.trace.get(), "Iteration:\t%d\tAbundance:\t%d:\n", in.nDataSets, in.totalAbundance);
  }
  for (int s = 0; s < nS; ++s) {
    const int o = static_cast<int>(UniformInt(in.nOTUs));
    bool passed;
    if (in.W[nS][o] == 0) {
      // An OTU absent everywhere has no source site to measure from and passes whatever is drawn;
      // the draw still advances the generator.
      passed = Uniform() < 1;
    } else if (in.W[s][o] == 0) {
      // Distance to the nearest other site that holds the OTU, capped at 1, the upper end of the
      // logistic's input range.
      double d = 1;
      for (int k = 0; k < nS; ++k)
        if (k != s && in.W[k][o] > 0 && in.siteDistance[s][k] < d) d = in.siteDistance[s][k];
      const double p = UnitLogistic(d, in.dispersalParam[o]);
      if (in.saveSteps)
        std::fprintf(in.trace.get(), "Community:\t%d\tOTU:\t%d\tProb dispersal:\t%g\n", s + 1, o + 1, p);
      passed = Uniform() < p;
    } else {
      passed = true;
    }
    // The short circuit matters: a failed dispersal test must not use up an establishment draw.
    if (!passed || !(Uniform() < w.survival[s][o])) continue;

    // The means need the counts from before the arrival, so they are updated first. Two
    // individuals with mean birth step 4 joined by one at step 10 give (10 + 4 * 2) / 3 = 6; an
    // empty cell simply takes the step.
    const double n = in.W[s][o];
    w.birthSteps[static_cast<std::size_t>(s) * in.nOTUs + o].push_back(step);
    w.meanBirth[s][o] = (step + w.meanBirth[s][o] * n) / (n + 1);
    const double nAll = in.W[nS][o];
    w.meanBirth[nS][o] = (step + w.meanBirth[nS][o] * nAll) / (nAll + 1);
    const double nSite = in.abundance[s];
    w.meanBirth[s][in.nOTUs] = (step + w.meanBirth[s][in.nOTUs] * nSite) / (nSite + 1);
    in.W[s][o] += 1;
    in.W[nS][o] += 1;
    in.abundance[s] += 1;
    in.totalAbundance += 1;
    // A count of 1 after the increment means the OTU was absent from the site, so this is a
    // colonization and not mere growth.
    if (thresholdReached && in.W[s][o] == 1) in.colonizations[s] += 1;
  }
  if (in.saveSteps) {
    in.trace.Close();
  }
}

// Mean of n values after one value leaves it; 0 when none is left.
double MeanWithout(double mean, double n, double leaving) {
  // Reverses the running mean built in Colonise: mean 6 of 3 values without 10 is (18 - 10) / 2 =
  // 4.
  return n - 1 > 0 ? (n * mean - leaving) / (n - 1) : 0;
}

// Returns whether an individual died.
bool Mortality(MetacommunitySimulation_Input& in, RunWork& w, int step, bool thresholdReached) {
  // Tests one randomly chosen individual per occupied site. It relies on abundance[s] being the
  // sum of row s of W, and on each birthSteps list having as many entries as its W cell.
  const int nS = in.nSites;
  bool died = false;
  if (in.saveSteps) {
    in.trace = OpenResultFile(kDensityAgeProbFile, "a");
    std::fprintf(in.trace.get(), "Iteration:\t%d\tAbundance:\t%d:\n", in.nDataSets, in.totalAbundance);
  }
  for (int s = 0; s < nS; ++s) {
    if (in.abundance[s] <= 0) continue;
    // Picks an individual by walking the cumulative counts, so an OTU is chosen in proportion to
    // its abundance. With counts 2, 0, 3 and i = 2 the sums run 2, 2, 5 and the third OTU is
    // taken. The strict comparison skips empty OTUs, and since i is below the site's total, the
    // loop breaks before o reaches nOTUs.
    const double i = static_cast<double>(UniformInt(in.abundance[s]));
    int o = 0;
    double running = 0;
    for (; o < in.nOTUs; ++o) {
      running += in.W[s][o];
      if (running > i) break;
    }
    const double pd = UnitLogistic(w.density[s], in.densityParam[o]);
    std::vector<int>& births = w.birthSteps[static_cast<std::size_t>(s) * in.nOTUs + o];
    const std::size_t j = UniformInt(in.W[s][o]);
    // An individual that arrived in this very step has age 0. The cast avoids integer division.
    const double a = (step - births[j]) / static_cast<double>(in.stepsPerYear);
    // Age enters as a fraction of the OTU's maximum lifespan, so half the lifespan is 0.5.
    const double pa = UnitLogistic(a / in.maxLifespan[o], in.ageParam[o]);
    if (in.saveSteps) {
      std::fprintf(in.trace.get(), "Community:\t%d\tDensity dependence survival probability:\t%g\n", s + 1,
                   pd);
      std::fprintf(in.trace.get(),
                   "Community:\t%d\tOTU:\t%d\tIndividual age (years):\t%g\tAge-related survival "
                   "probability:\t%g\n",
                   s + 1, o + 1, a, pa);
    }
    // The three survival probabilities multiply: 0.9, 0.8 and 0.5 give 0.36, so the individual
    // dies with probability 0.64.
    if (!(Uniform() < 1 - pd * pa * w.survival[s][o])) continue;

    // Read the birth step before the erase below, and update the means while the counts still
    // include the dying individual.
    const double birth = births[j];
    w.meanBirth[s][o] = MeanWithout(w.meanBirth[s][o], in.W[s][o], birth);
    w.meanBirth[nS][o] = MeanWithout(w.meanBirth[nS][o], in.W[nS][o], birth);
    const double nSite = in.abundance[s];
    w.meanBirth[s][in.nOTUs] = nSite < 2 ? 0 : (nSite * w.meanBirth[s][in.nOTUs] - birth) / (nSite - 1);
    births.erase(births.begin() + static_cast<std::ptrdiff_t>(j));
    in.W[s][o] -= 1;
    in.W[nS][o] -= 1;
    in.abundance[s] -= 1;
    in.totalAbundance -= 1;
    died = true;
    // Zero after the decrement means the last individual of this OTU has left the site.
    if (thresholdReached && in.W[s][o] == 0) in.extinctions[s] += 1;
  }
  if (in.saveSteps) {
    in.trace.Close();
  }
  return died;
}

// Feeds the change in community traits since the last step back into the environmental factors. It
// uses up previousCwm and renews it at the end, so it must run exactly once per step.
void Feedback(MetacommunitySimulation_Input& in, RunWork& w) {
  const int nS = in.nSites;
  MatrixSum(in.nTraits, nS, in.nTraits, nS, w.cwm, w.previousCwm, w.change, -1);
  for (int f = 0; f < in.nFactors; ++f) {
    for (int s = 0; s < nS; ++s) {
      double sum = 0;
      for (int t = 0; t < in.nTraits; ++t) sum += in.effectParam[f][t] * w.change[t][s];
      w.feedback[f][s] = sum;
    }
    const double largest = maxVector(nS, w.feedback[f]);
    w.feedbackMin[f] = minVector(nS, w.feedback[f]);
    const double smallestAbs = std::fabs(w.feedbackMin[f]);
    // The largest absolute feedback over the sites: values from -4 to 3 give 4. It is the upper
    // end of the input range for the inertia curve below.
    w.feedbackScale[f] = largest > smallestAbs ? largest : smallestAbs;
  }
  for (int f = 0; f < in.nFactors; ++f) {
    // Factors without any effect parameter keep their values and are not standardized again.
    if (w.feedbackFactor[f] != 1) continue;
    for (int s = 0; s < nS; ++s) {
      const double inertia = Logistic(std::fabs(w.feedback[f][s]), 0, w.feedbackScale[f], 0, 1,
                                      in.inertiaParam[s][1], in.inertiaParam[s][0]);
      // Inertia is the share of the change a site resists: with inertia 0.75, a feedback of 0.4
      // moves the factor by 0.1.
      in.E[f][s] += (1 - inertia) * w.feedback[f][s];
    }
    ZStandardizationVectorMV(nS, in.E[f], in.E[f], true, 3, w.outliers[f]);
    // Flagged sites are set to 0, the mean on a standardized scale, so extreme values do not carry
    // into the next step.
    for (int s = 0; s < nS; ++s)
      if (w.outliers[f][s] == 1) in.E[f][s] = 0;
  }
  CopyMatrix(in.nTraits, nS, w.cwm, w.previousCwm);
}

}  // namespace

// Runs one data set from an empty metacommunity and leaves the results in the input structure. W
// needs a row beyond the sites for the OTU totals, and meanAge an extra row and column. Step 1
// reads all predictor rows of E before any are rebuilt here, so interaction rows must already be
// filled.
bool MetacommunitySimulation(MetacommunitySimulation_Input* inPtr) {
  MetacommunitySimulation_Input& in = *inPtr;
  HandleEventInfoWhere("MetacommunitySimulation");
  RunWork w(in);
  const int nS = in.nSites;
  const int K = in.capacity / nS;

  bool hasFeedback = false;
  for (int f = 0; f < in.nFactors; ++f)
    for (int t = 0; t < in.nTraits; ++t)
      if (in.effectParam[f][t] != 0) w.feedbackFactor[f] = 1;
  for (int f = 0; f < in.nFactors; ++f) hasFeedback = hasFeedback || w.feedbackFactor[f] == 1;

  in.thresholdStep = 0;
  // The bound includes row nS, the OTU totals, which Colonise uses to tell whether an OTU exists
  // anywhere.
  for (int s = 0; s <= nS; ++s)
    for (int o = 0; o < in.nOTUs; ++o) in.W[s][o] = 0;
  in.totalAbundance = 0;
  for (int s = 0; s < nS; ++s) {
    in.abundance[s] = 0;
    in.richnessAtThreshold[s] = 0;
    in.finalRichness[s] = 0;
    in.extinctions[s] = 0;
    in.colonizations[s] = 0;
  }
  bool thresholdReached = false;
  char progressText[96];

  for (int step = 1; step <= in.nSteps; ++step) {
    std::snprintf(progressText, sizeof progressText, "Iteration: %d %d Abundance: %d", in.nDataSets,
                  in.dataSet, in.totalAbundance);
    HandleEventInfoWhere2(progressText);

    // Without feedback E stays fixed, so the survival table of step 1 serves the whole run.
    if (step == 1 || hasFeedback) ComputeSurvival(in, w);

    // Fires once, on whichever limit is passed first. With capacity 1000, 100 steps and threshold
    // 0.5, that is an abundance above 500 or step 51. It looks at the community before this step's
    // arrivals, which then already count as colonizations.
    if (!thresholdReached &&
        (static_cast<double>(in.totalAbundance) > static_cast<double>(in.capacity) * in.threshold ||
         static_cast<double>(step) > static_cast<double>(in.nSteps) * in.threshold)) {
      thresholdReached = true;
      for (int s = 0; s < nS; ++s)
        for (int o = 0; o < in.nOTUs; ++o)
          if (in.W[s][o] > 0) in.richnessAtThreshold[s] += 1;
      in.thresholdStep = step;
    }

    Colonise(in, w, step, thresholdReached);
    if (in.saveSteps) {
      TraceCommunityData(in, step, "BEFORE");
      ComputeMeanAges(in, w, step);
      TraceAverageAge(in, step, "BEFORE");
    }

    for (int s = 0; s < nS; ++s) w.density[s] = static_cast<double>(in.abundance[s] / K);
    const bool died = Mortality(in, w, step, thresholdReached);
    if (in.saveSteps && died) TraceCommunityData(in, step, "AFTER");

    // Needed even without traces, since deaths have changed the means and the age weighting below
    // reads meanAge.
    ComputeMeanAges(in, w, step);
    if (in.saveSteps) TraceAfterAges(in, w, step);

    // Count times mean age is the summed age: 4 individuals of mean age 2.5 weigh 10, and
    // newcomers of age 0 add nothing.
    for (int s = 0; s < nS; ++s)
      for (int o = 0; o < in.nOTUs; ++o)
        in.Wcwm[s][o] = in.ageWeighting ? in.W[s][o] * in.meanAge[s][o] : in.W[s][o];
    if (in.saveSteps && in.ageWeighting && died) {
      in.trace = OpenResultFile(kCommunityDataByAgeFile, "a");
      std::fprintf(in.trace.get(),
                   "\nAge-weighted abundances (community data matrix) at step %d, AFTER mortality, "
                   "for %d community sites in rows and %d OTUs in columns:\n",
                   step, nS, in.nOTUs);
      PrintMatrixTab(in.trace.get(), nS, in.nOTUs, in.Wcwm, in.precision);
      in.trace.Close();
    }
    UnitSumRowsAdjMV(nS, in.nOTUs, in.Wcwm, in.Wcwm);

    // With rows scaled to shares, the product is the weighted mean trait per site: equal shares of
    // trait values 2 and 4 give 3. The transpose gives the trait-by-site layout that Feedback
    // expects.
    MatrixProdMV(nS, in.nOTUs, in.nOTUs, in.nTraits, in.Wcwm, in.B, w.cwmT);
    TransposeMatrix(nS, in.nTraits, w.cwmT, w.cwm);
    if (in.saveSteps) TraceSiteRows(in, kCWMFile, step, in.nTraits, w.cwm.get(), "%g\t");

    // Comes last, so the altered environment first acts on survival in the next step; the
    // interaction rows are then rebuilt from the new factor values.
    Feedback(in, w);
    if (in.interactions) BuildInteractionRows(in.nFactors, in.nPredictors, nS, in.E);
  }
  return true;
}
