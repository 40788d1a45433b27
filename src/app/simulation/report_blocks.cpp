// The simulation study's result files: the header, data-set, ordination,
// analysis and final blocks of "FinalSimulatedData.txt", the lines of
// "Summary.txt" and the simulated data files.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/functional/label_tables.h"
#include "app/simulation/logistic_sources.h"
#include "app/simulation/result_files.h"
#include "app/simulation/study_state.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/shell_state.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"

namespace {

// CreateStudyFiles truncates this file and writes the header. The data-set, ordination, analysis
// and final writers below reopen it with "a" and close it before they return, so the blocks stand
// in the order of the calls and a block once written survives if the study stops later.
const char kFinal[] = "FinalSimulatedData.txt";
const char kSummary[] = "Summary.txt";

// Matrix and Vector bind the user's digit setting for floating-point tables. Integer vectors such
// as abundances, lifespans and richness go straight to PrintVectorTab, which takes no digits for
// them.
void Matrix(FILE* f, int rows, int cols, double** M) { PrintMatrixTab(f, rows, cols, M, prefs.sDigits); }
void Vector(FILE* f, int n, double* x) { PrintVectorTab(f, n, x, prefs.sDigits); }

// Both texts are themselves printf formats taken from the source table, so each must hold exactly
// two conversions, the low bound first and the high bound second.
void Range(FILE* f, const char* centreText, const char* slopeText, const LogisticSource& s) {
  std::fprintf(f, centreText, s.centreLow, s.centreHigh);
  std::fprintf(f, slopeText, s.slopeLow, s.slopeHigh);
}

// The array is indexed by the kind itself, so its order has to stay that of the LogisticSourceKind
// values. A new kind needs an entry here and a larger array, or the index runs past the end. The
// reference points into a and is valid as long as a is.
const LogisticSource& Source(const StudyAnswers& a, LogisticSourceKind kind) {
  const LogisticSource* sources[5] = {&a.dispersal, &a.inertia, &a.survival, &a.density, &a.age};
  return *sources[kind];
}

// The parameter pairs of a source, one row per OTU or site; survival's per
// trait, each after traitHeading.
void SourcePairs(FILE* f, const SimulationStudy& st, LogisticSourceKind kind, const char* traitHeading) {
  const int nO = st.answers.nOTUs;
  // The switch has no default, so a kind without a case prints nothing at all. Inertia is the one
  // source with a row per site; the others have a row per OTU.
  switch (kind) {
    case kDispersalSource:
      Matrix(f, nO, 2, st.data.dispersalParam);
      break;
    case kInertiaSource:
      Matrix(f, st.answers.nSites, 2, st.data.inertiaParam);
      break;
    case kSurvivalSource:
      // traitHeading is a printf format with one integer conversion and is used in this case
      // alone. With 2 traits the output is the heading for trait 1, its nOTUs x 2 table, the
      // heading for trait 2 and its table.
      for (int t = 0; t < st.answers.nTraits; ++t) {
        std::fprintf(f, traitHeading, t + 1);
        Matrix(f, nO, 2, st.data.survivalParam[t]);
      }
      break;
    case kDensitySource:
      Matrix(f, nO, 2, st.data.densityParam);
      break;
    case kAgeSource:
      Matrix(f, nO, 2, st.data.ageParam);
      break;
  }
}

// The header's lines on a source: the parameters read from its file, or
// the ranges they are drawn from.
void SourceHeading(FILE* f, const SimulationStudy& st, LogisticSourceKind kind) {
  const LogisticSource& src = Source(st.answers, kind);
  const LogisticSourceTexts& t = kLogisticSourceTexts[kind];
  // For a source drawn at random the header can give no more than the ranges, since the pairs
  // belong to a data set; GeneratedSource prints those in the data-set block. For a source read
  // from file the pairs must already be in st.data when the header is written.
  if (!src.fromFile) {
    Range(f, t.centreRange, t.slopeRange, src);
    return;
  }
  std::fprintf(f, t.fileHeading, t.perSite ? st.answers.nSites : st.answers.nOTUs, src.fileName.c_str());
  // This branch prints with %g, at most six significant digits whatever prefs.sDigits says, while
  // the other sources go through Matrix and follow the setting.
  if (kind == kDispersalSource) {
    // The dispersal pairs as read, in the shortest form.
    for (int o = 0; o < st.answers.nOTUs; ++o)
      std::fprintf(f, "%g\t%g\n", st.data.dispersalParam[o][0], st.data.dispersalParam[o][1]);
  } else {
    SourcePairs(f, st, kind, "Trait %d:\n");
  }
}

// The data-set block's lines on a source drawn at random.
void GeneratedSource(FILE* f, const SimulationStudy& st, LogisticSourceKind kind) {
  const LogisticSourceTexts& t = kLogisticSourceTexts[kind];
  // Pairs read from a file are the same for the whole study and were printed by SourceHeading in
  // the header, so they are not repeated for each data set.
  if (Source(st.answers, kind).fromFile) return;
  std::fprintf(f, t.generatedHeading, t.perSite ? st.answers.nSites : st.answers.nOTUs);
  SourcePairs(f, st, kind, "\nTrait %d:\n");
}

// Both wordings take the same three arguments in the same order, so the format can be chosen by
// finalBlock. The number given is nFactors, not the width of the matrix that follows: with 3
// factors and their 3 pairs the title says 3 while the table has nPredictors = 6 columns.
void ResponseTitle(FILE* f, const SimulationStudy& st, bool finalBlock) {
  if (st.answers.interactions)
    std::fprintf(f,
                 finalBlock ? "\nParameters for linear models of community responses to ecosystem "
                              "conditions (%d traits by %d ecosystem predictor variables (and their "
                              "double interactions), file %s): \n"
                            : "\nParameters for linear models of community responses to ecosystem "
                              "conditions (%d traits by %d ecosystem predictor variables (and their "
                              "interactions), file %s): \n",
                 st.answers.nTraits, st.answers.nFactors, st.answers.responseFileName.c_str());
  else
    std::fprintf(f,
                 "\nParameters for linear models of community responses to ecosystem conditions (%d "
                 "traits by %d ecosystem predictor variables, file %s): \n",
                 st.answers.nTraits, st.answers.nFactors, st.answers.responseFileName.c_str());
}

// This matrix lies the other way round from the response matrix: factors in rows and traits in
// columns, against traits in rows and predictors in columns. The header and the final block both
// print it through here, so their wording stays the same.
void EffectBlock(FILE* f, const SimulationStudy& st) {
  std::fprintf(f,
               "\nParameters for linear models of community effects on ecosystem conditions (%d "
               "ecosystem variables by %d predictor traits, %s): \n",
               st.answers.nFactors, st.answers.nTraits, st.answers.effectFileName.c_str());
  Matrix(f, st.answers.nFactors, st.answers.nTraits, st.data.effectParam);
}

// The standardized trait matrix B, then the trait means and standard
// deviations.
void StandardizedTraits(FILE* f, const SimulationStudy& st) {
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits;
  // Called from the header when the traits come from a file and from the data-set block when they
  // are generated, so B appears once per study in the first case and once per data set in the
  // second.
  Matrix(f, nO, nT, st.data.B);
  std::fprintf(f, "\nTrait means (%d traits):\n", nT);
  Vector(f, nT, st.data.traitMean);
  std::fprintf(f, "\nTrait standard deviations (%d traits):\n", nT);
  Vector(f, nT, st.data.traitSd);
}

// Prints what is fixed for the whole study: settings, matrices read from files, and the ranges for
// whatever is drawn at random. The drawn values follow in WriteDataSetBlock, whose conditions
// mirror the ones here, so moving an item from one to the other means changing both. Input files
// must have been read into st.data first.
void WriteHeader(FILE* f, const SimulationStudy& st) {
  std::fprintf(f, "%s\n", lineL);
  std::fprintf(f, "%s\n", "SIMULATION OF COMMUNITY ASSEMBLY");
  std::fprintf(f, "%s\n", version);
  TimeStamp(f);
  std::fprintf(f, "%s\n", lineL);
  std::fprintf(f, "\nRandom generator seed: %u\n", static_cast<unsigned>(analysis.rseed));
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits, nS = st.answers.nSites, nF = st.answers.nFactors;
  // Source 'c' means traits generated from a correlation matrix, so the header shows just that
  // matrix, which covers the nBase generated traits and not the product traits. Source 't' means
  // trait data given directly, which can be printed here in full.
  if (st.answers.traitSource == 'c') {
    std::fprintf(f, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n", st.answers.nBase,
                 st.answers.nBase, st.answers.traitFileName.c_str());
    std::fputs(st.answers.traitDistribution == 'u' ? "Trait data generated with UNIFORM distribution\n"
                                           : "Trait data generated with NORMAL distribution\n",
               f);
    Matrix(f, st.answers.nBase, st.answers.nBase, st.data.traitCorrelation);
    if (st.answers.nComb > 0) {
      std::fprintf(f, "\nTraits generated as the product of other traits: \n");
      // Product traits are numbered after the base traits, and the stored pairs count from 0 while
      // the report counts from 1. With nBase = 3 and a first pair of {0, 2} the line reads: trait
      // 4 = traits 1 x 3.
      for (int k = 0; k < st.answers.nComb; ++k)
        std::fprintf(f, "Trait\t%d\t=\ttraits\t%d\tx\t%d\n", st.answers.nBase + k + 1, st.data.combPairs[k][0] + 1,
                     st.data.combPairs[k][1] + 1);
    }
  } else if (st.answers.traitSource == 't') {
    std::fprintf(f,
                 "\nSpecified trait data (standardized to Z scores, %d OTUs in rows and %d traits in "
                 "columns):\n",
                 nO, nT);
    StandardizedTraits(f, st);
  }
  SourceHeading(f, st, kDispersalSource);
  if (st.answers.coordinatesFromFile) {
    std::fprintf(f, "\nSpecified site coordinates (2 x %d community sites, file %s):\n", nS,
                 st.answers.coordinatesFileName.c_str());
    Matrix(f, 2, nS, st.data.coordinates);
  }
  // With source 'c' the header holds just the target correlations; the factor values appear as
  // initialE in each data-set block.
  if (st.answers.envSource == 'c') {
    std::fprintf(f,
                 "\nSpecified correlation matrix between environmental factors (%d factors x %d "
                 "factors, file %s): \n",
                 nF, nF, st.answers.envFileName.c_str());
    std::fputs(st.answers.envDistribution == 'u' ? "Environmental data generated with UNIFORM distribution\n"
                                         : "Environmental data generated with NORMAL distribution\n",
               f);
    Matrix(f, nF, nF, st.data.factorCorrelation);
  } else {
    std::fprintf(f, "\nInitial ecosystem conditions (%d factors x %d sites, file %s):\n", nF, nS,
                 st.answers.envFileName.c_str());
    // E is changed in place by a simulation run, so these are the initial conditions just as long
    // as the header is written before the first run.
    Matrix(f, nF, nS, st.data.E);
  }
  ResponseTitle(f, st, false);
  Matrix(f, nT, st.answers.nPredictors, st.data.responseParam);
  EffectBlock(f, st);
  SourceHeading(f, st, kInertiaSource);
  std::fprintf(f,
               "\nTraits with non-zero parameters for community responses to ecosystem conditions "
               "(0/1 for the %d traits): \n",
               nT);
  PrintVectorTab(f, nT, st.data.respondingTrait.get());
  std::fprintf(f,
               "\nEnvironmental variables with non-zero parameters for community effects on "
               "ecosystem conditions (0/1 for %d environmental variables): \n",
               nF);
  PrintVectorTab(f, nF, st.data.actingFactor.get());
  SourceHeading(f, st, kSurvivalSource);
  SourceHeading(f, st, kDensitySource);
  // Either the lifespans themselves or the bounds they are drawn from. In the second case the
  // drawn values are printed by WriteDataSetBlock under the opposite condition.
  if (st.answers.lifespanFromFile) {
    std::fprintf(f, "\nSpecified maximum lifespan for %d OTUs:\n", nO);
    PrintVectorTab(f, nO, st.data.lifespan.get());
  } else {
    std::fprintf(f, "\nSpecified minimum and maximum lifespan to be generated at random:\t%d\t%d\n",
                 st.answers.lifespanLow, st.answers.lifespanHigh);
  }
  SourceHeading(f, st, kAgeSource);
  std::fprintf(f, "\nSpecified maximum average number of individuals per community:\t%d\n", st.answers.K);
  std::fprintf(f, "Specified duration of the simulation (in years):\t%d\n", st.answers.years);
  std::fprintf(f, "Specified number of iterations (cycles of colonization and extinction) per year:\t%d\n",
               st.answers.stepsPerYear);
  std::fprintf(f,
               "Specified threshold (proportion) of maximum average number of individuals per "
               "community after which OTU richness is recorded and colonization/extinction events "
               "are recorded:\t%g\n",
               st.answers.threshold);
}

// Opening with "w" discards what an earlier study left under this name. The line is written with
// fputs, not as a format, so the caller must have filled in its numbers already.
void TraceFileWithLine(const char* name, const char* line) {
  FileOwner fFile = OpenResultFile(name, "w");
  FILE* f = fFile.get();
  std::fputs(line, f);
  fFile.Close();
}

// A heading that names the threshold step: start (with its "%d"), then the
// sentence on the two threshold proportions.
void ThresholdHeading(FILE* f, const char* start, const SimulationStudy& st) {
  // The joined text is used as a format: start must contain exactly one integer conversion, for
  // the step, and the tail adds two %g. A literal percent sign in start would have to be doubled.
  const std::string text =
      std::string(start) +
      "when either %g of the average maximum number of individuals per community or %g of the "
      "specified maximum number of individual colonization/extinction iterations were reached):\n";
  // The threshold is passed twice because the same proportion applies to the number of individuals
  // and to the number of steps. A threshold of 0.8 reached at step 412 gives "at step 412, when
  // either 0.8 of ... or 0.8 of ...". If the threshold was never reached, thresholdStep is 0 and
  // the heading says step 0.
  std::fprintf(f, text.c_str(), st.data.sim.thresholdStep, st.answers.threshold, st.answers.threshold);
}

void MinMaxRichness(FILE* f, int n, int* x) {
  std::fprintf(f, "\nMinimum richness:\t%d\tMaximum richness:\t%d\n", minVector(n, x), maxVector(n, x));
}

// The selection lines of a results block.
void SelectionLines(FILE* f, const SimulationStudy& st) {
  // Each part begins with a newline and none ends with one, so the block finishes in the middle of
  // a line. Both callers go on with a text that starts with a newline and then print the predictor
  // weights, which line up under the labels written here.
  std::fputs("\nTraits:       ", f);
  for (int t = 0; t < st.answers.nTraits; ++t) std::fprintf(f, "\t%d", t + 1);
  std::fputs("\nTrait weights:", f);
  for (int t = 0; t < st.answers.nTraits; ++t) std::fprintf(f, "\t%d", st.eval.traitSel[t]);
  std::fputs("\nEcosystem variables (and their interactions if included): ", f);
  for (int k = 0; k < st.answers.nFactors; ++k) std::fprintf(f, "\t%d", k + 1);
  // The pairs run in the order of BuildInteractionRows, which is also the order of factorSel. For
  // 3 factors the labels are 1, 2, 3, 1x2, 1x3, 2x3, matching the six weights the caller prints
  // below them.
  if (st.answers.interactions)
    for (int i = 0; i < st.answers.nFactors; ++i)
      for (int j = i + 1; j < st.answers.nFactors; ++j) std::fprintf(f, "\t%dx%d ", i + 1, j + 1);
}

// The label of predictor row p: its factor label, or "ixj" for an interaction.
std::string PredictorLabel(const SimulationStudy& st, int p) {
  // Plain factors carry their label from the data set, while interactions are named by factor
  // numbers counted from 1.
  if (p < st.answers.nFactors) return dataset.envLabel[p];
  // k walks along the interaction rows in the order in which BuildInteractionRows fills them,
  // starting at row nFactors. With 3 factors, p = 3 gives "1x2", p = 4 gives "1x3" and p = 5 gives
  // "2x3". The two loops must change together with that function, or coefficients get the wrong
  // names. A p beyond the last pair gives an empty label.
  int k = st.answers.nFactors;
  for (int i = 0; i < st.answers.nFactors; ++i)
    for (int j = i + 1; j < st.answers.nFactors; ++j, ++k)
      if (k == p) return std::to_string(i + 1) + "x" + std::to_string(j + 1);
  return "";
}

}  // namespace

// Must run once, before the other writers: it empties the files that they append to, so a second
// call would erase the results gathered so far. The two label files of WriteDataFiles are absent
// here because that function opens them with "w" itself.
void CreateStudyFiles(const SimulationStudy& st) {
  if (st.answers.saveSteps) {
    // One buffer serves the headings in turn, each written out before the next overwrites it.
    // snprintf cuts a text longer than the buffer instead of running over its end, so a longer
    // heading needs a larger buffer to appear whole.
    char line[512];
    std::snprintf(line, sizeof line,
                  "Ecosystem data matrix (simulation steps and community sites in rows, %d "
                  "environmental variables in columns):\n",
                  st.answers.nFactors);
    TraceFileWithLine(kEnvDataFile, line);
    // The outlier threshold in this heading is a literal 3, not a value read from the study, so it
    // has to be kept equal by hand to the limit the simulation applies.
    std::snprintf(line, sizeof line,
                  "Incidence of outliers with absolute z-scores larger than the threshold (%g) found "
                  "in ecosystem data matrix (simulation steps and community sites in rows, %d "
                  "environmental variables in columns):\n",
                  3.0, st.answers.nFactors);
    TraceFileWithLine(kEnvDataOutliersFile, line);
    std::snprintf(line, sizeof line,
                  "Expected community weighted means (CWM), standardized to Z scores according to "
                  "mean and standard deviations in the trait matrix matrix (simulation steps and "
                  "community sites in rows, %d traits in columns):\n",
                  st.answers.nTraits);
    TraceFileWithLine(kCWMExpectedFile, line);
    // These traces get no heading line and are merely emptied, so that rows of an earlier study do
    // not stay in front of the new ones.
    for (const char* name : {kDistancesFile, kProbFile, kDensityAgeProbFile, kDispersalProbFile,
                             kCommunityDataFile})
      CreateEmptyResultFile(name);
    // The age-weighted trace exists just when ageWeighting is on; WriteTraceNotices tests the same
    // answer before naming the file.
    if (st.answers.ageWeighting) CreateEmptyResultFile(kCommunityDataByAgeFile);
    CreateEmptyResultFile(kAverageAgeFile);
    std::snprintf(line, sizeof line,
                  "Community weighted means (CWM), (simulation steps and community sites in rows, %d "
                  "traits in columns):\n",
                  st.answers.nTraits);
    TraceFileWithLine(kCWMFile, line);
  }
  CreateEmptyResultFile("B_Simulated.txt");
  CreateEmptyResultFile("W_Simulated.txt");
  if (st.answers.ageWeighting) CreateEmptyResultFile("W_Age-weighted_Simulated.txt");
  CreateEmptyResultFile("E_Simulated.txt");
  CreateEmptyResultFile(kSummary);
  // The header goes in last, with "w", which makes it the start of the results file; later
  // openings use "a" and add below it.
  FileOwner fFile = OpenResultFile(kFinal, "w");
  FILE* f = fFile.get();
  WriteHeader(f, st);
  fFile.Close();
}

// Writes to the console, not to a result file. It does not test saveSteps itself, while
// CreateStudyFiles prepares the trace files under that condition, so the caller has to make the
// same test before calling.
void WriteTraceNotices(const SimulationStudy& st) {
  std::fprintf(out, "\n\nEcosystem data at every step saved on file %s\n", kEnvDataFile);
  std::fprintf(out, "Dispersal probabilities at every step saved on file %s\n", kDispersalProbFile);
  std::fprintf(out, "Expected CWM at every step saved on file %s\n", kCWMExpectedFile);
  std::fprintf(out,
               "Distances between OTU trait and expected community mean traits at each site, at "
               "every step saved on file %s\n",
               kDistancesFile);
  std::fprintf(out,
               "Probabilities of survival of each OTU based on the environmental conditions at each "
               "site, at every step saved on file %s\n",
               kProbFile);
  std::fprintf(out,
               "Density dependence and age-related survival probabilities for each community at "
               "every extinction step saved on file %s\n",
               kDensityAgeProbFile);
  std::fprintf(out, "Community data at every step saved on file %s\n", kCommunityDataFile);
  if (st.answers.ageWeighting)
    std::fprintf(out, "Age-weighted OTU abundances (community data) at every step saved on file %s\n",
                 kCommunityDataByAgeFile);
  std::fprintf(out, "Average ages at every step saved on file %s\n", kAverageAgeFile);
  std::fprintf(out, "Actual community weighted means (CWM) at every step saved on file %s\n", kCWMFile);
}

// Reports one data set after its run and evaluation: the matrices come from the run, while
// finalRichness and the extrapolation are filled in afterwards. It prints nSites communities,
// empty ones included, since no community is dropped at this stage.
void WriteDataSetBlock(const SimulationStudy& st) {
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits, nS = st.answers.nSites, nF = st.answers.nFactors;
  FileOwner fFile = OpenResultFile(kFinal, "a");
  FILE* f = fFile.get();
  std::fprintf(f, "\n\nSIMULATED DATA %d", st.eval.dataSet);
  // Traits given as data were printed in the header, so this part is for generated traits. The
  // correlation matrix shown at its end is nT x nT and thus includes the product traits, unlike
  // the nBase x nBase matrix specified in the header.
  if (st.answers.traitSource == 'c') {
    std::fprintf(f, "\n\nTrait data (scaled by the range 0-1, %d OTUs in rows and %d traits in columns):\n",
                 nO, nT);
    Matrix(f, nO, nT, st.data.scaledTraits);
    std::fprintf(f,
                 "\n\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in "
                 "columns):\n",
                 nO, nT);
    StandardizedTraits(f, st);
    std::fprintf(f, "\nCorrelation matrix between traits in generated trait data:\n");
    Matrix(f, nT, nT, st.data.generatedCorrelation);
  }
  GeneratedSource(f, st, kDispersalSource);
  if (!st.answers.coordinatesFromFile) {
    std::fprintf(f, "\nRandomly generated site coordinates (2 x %d community sites):\n", nS);
    Matrix(f, 2, nS, st.data.coordinates);
  }
  GeneratedSource(f, st, kInertiaSource);
  GeneratedSource(f, st, kSurvivalSource);
  GeneratedSource(f, st, kDensitySource);
  if (!st.answers.lifespanFromFile) {
    std::fprintf(f, "\nRandomly generated maximum lifespan for %d OTUs:\n", nO);
    PrintVectorTab(f, nO, st.data.lifespan.get());
  }
  GeneratedSource(f, st, kAgeSource);
  std::fprintf(f, "\nCommunity data matrix at step %d, for %d community sites in rows and %d OTUs in columns:\n",
               st.answers.nSteps, nS, nO);
  // W has nSites + 1 rows. The first nSites are the communities printed here; row nSites holds the
  // OTU totals and is printed separately below as W[nS].
  Matrix(f, nS, nO, st.data.W);
  std::fprintf(f, "\nAbundance in each community:\n");
  PrintVectorTab(f, nS, st.data.abundance.get());
  std::fprintf(f, "Total abundance:\t%d\n", st.data.sim.totalAbundance);
  ThresholdHeading(f, "\nOTU richness in each community (at step %d, ", st);
  PrintVectorTab(f, nS, st.data.richnessAtThreshold.get());
  MinMaxRichness(f, nS, st.data.richnessAtThreshold);
  ThresholdHeading(f, "\nAbundance of each OTU in the metacommunity (at step %d, ", st);
  Vector(f, nO, st.data.W[nS]);
  std::fprintf(f, "\nAverage age matrix at step %d, for %d community sites in rows and %d OTUs in columns:\n",
               st.answers.nSteps, nS, nO);
  Matrix(f, nS, nO, st.data.meanAge);
  // PrintDigits turns the digit setting into a number that can serve as the * precision of %g in
  // the two age loops below.
  const int digits = PrintDigits(prefs.sDigits);
  std::fprintf(f, "\nAverage age of individuals in each community:\n");
  // meanAge has one more row and one more column than the table above. Column nO holds the mean
  // per community, which runs down the rows and cannot be passed as one vector; row nS holds the
  // mean per OTU. With 3 sites and 5 OTUs these are meanAge[s][5] and meanAge[3][o].
  for (int s = 0; s < nS; ++s) std::fprintf(f, "%.*g\t", digits, st.data.meanAge[s][nO]);
  std::fprintf(f, "\n");
  std::fprintf(f, "\nAverage age of individuals of each OTU across communities:\n");
  for (int o = 0; o < nO; ++o) std::fprintf(f, "%.*g\t", digits, st.data.meanAge[nS][o]);
  std::fprintf(f, "\n");
  // Extinctions and colonisations are counted from the threshold step on, not from step 1, which
  // is why their headings name that step. If it was never reached, the heading shows step 0.
  ThresholdHeading(f, "\nTotal number of OTU extinctions in each community (after step %d, ", st);
  PrintVectorTab(f, nS, st.data.extinctions.get());
  ThresholdHeading(f, "\nTotal number of OTU colonizations in each community (after step %d, ", st);
  PrintVectorTab(f, nS, st.data.colonizations.get());
  std::fprintf(f, "\nOTU richness in each community (at final step %d):\n", st.answers.nSteps);
  PrintVectorTab(f, nS, st.data.finalRichness.get());
  MinMaxRichness(f, nS, st.data.finalRichness);
  std::fprintf(f,
               "\nEcosystem data matrix at step 1 (%d ecosystem variables in rows and %d community "
               "sites in columns):\n",
               nF, nS);
  // initialE is kept apart from E because the run overwrites E in place; the two tables therefore
  // show the environment before and after the simulation.
  Matrix(f, nF, nS, st.data.initialE);
  std::fprintf(f,
               "\nEcosystem data matrix at step %d (%d ecosystem variables in rows and %d community "
               "sites in columns):\n",
               st.answers.nSteps, nF, nS);
  Matrix(f, nF, nS, st.data.E);
  std::fprintf(f,
               "\nExpected community weighted means (CWM) at step %d, standardized to Z scores "
               "according to mean and standard deviations in the trait matrix, for %d traits in rows "
               "and %d community sites in columns:\n",
               st.answers.nSteps, nT, nS);
  Matrix(f, nT, nS, st.data.expectedCWM);
  std::fprintf(f,
               "\nAmount of extrapolation (if any, when positive was larger than the maximum, when "
               "negative was smaller than the minimum trait value) at step %d, based on standardized "
               "to Z scores according to mean and standard deviations in the trait matrix, for %d "
               "traits in rows and %d community sites in columns:\n",
               st.answers.nSteps, nT, nS);
  Matrix(f, nT, nS, st.eval.extrapolation);
  fFile.Close();
}

// Adds one section per data set to each matrix file. The matrix comes first and its caption after
// it, hence the wording "Matrix above", so the two calls must stay in this order.
void WriteDataFiles(const SimulationStudy& st) {
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits, nS = st.answers.nSites, nF = st.answers.nFactors;
  FileOwner fFile = OpenResultFile("B_Simulated.txt", "a");
  FILE* f = fFile.get();
  Matrix(f, nO, nT, st.data.B);
  std::fprintf(f,
               "\nSIMULATION DATA:\t%d\nMatrix above contains trait data (z-scores standardized, %d "
               "OTUs in rows and %d traits in columns).\n\n",
               st.eval.dataSet, nO, nT);
  fFile.Close();

  // The same owner and pointer are reused for the next file. f is invalid once the previous file
  // is closed and has to be fetched again after each opening.
  fFile = OpenResultFile("W_Simulated.txt", "a");
  f = fFile.get();
  Matrix(f, nS, nO, st.data.W);
  std::fprintf(f,
               "\nSIMULATION DATA:\t%d\nMatrix above contains community composition at final "
               "simulation step %d, for %d community sites in rows and %d OTUs in columns.\n",
               st.eval.dataSet, st.answers.nSteps, nS, nO);
  std::fprintf(f, "\nAbundance in each community:\n");
  PrintVectorTab(f, nS, st.data.abundance.get());
  std::fprintf(f, "Total abundance:\t%d\n\n", st.data.sim.totalAbundance);
  fFile.Close();

  // Same condition as in CreateStudyFiles, which empties this file at the start of the study. Wcwm
  // is the composition used for the weighted means, scaled to a sum of 1 per community, so it
  // holds proportions and not counts.
  if (st.answers.ageWeighting) {
    fFile = OpenResultFile("W_Age-weighted_Simulated.txt", "a");
    f = fFile.get();
    Matrix(f, nS, nO, st.data.Wcwm);
    std::fprintf(f,
                 "\nSIMULATION DATA:\t%d\nMatrix above contains age-weighted OTU relative abundances "
                 "at final simulation step %d, for %d community sites in rows and %d OTUs in "
                 "columns.\n\n",
                 st.eval.dataSet, st.answers.nSteps, nS, nO);
    fFile.Close();
  }

  fFile = OpenResultFile("E_Simulated.txt", "a");
  f = fFile.get();
  // E is stored with factors in rows, but the file has communities in rows like the composition
  // file, so the transposing printer is used with the stored dimensions, nF first.
  PrintMatrixTab_T(f, nF, nS, st.data.E, prefs.sDigits);
  std::fprintf(f,
               "\nSIMULATION DATA:\t%d\nMatrix above contains ecosystem data at final step %d (%d "
               "community sites in rows, %d ecosystem variables in columns).\n\n",
               st.eval.dataSet, st.answers.nSteps, nS, nF);
  fFile.Close();

  // This file and the next depend on nothing but the numbers of traits and OTUs, so they are
  // rewritten with "w" for each data set instead of growing with repeated content.
  fFile = OpenResultFile("TraitTypes_Simulated.txt", "w");
  f = fFile.get();
  for (int t = 0; t < nT; ++t) std::fputs("3\t", f);
  fFile.Close();
  fFile = OpenResultFile("OTUs_Simulated.txt", "w");
  f = fFile.get();
  // OTU labels are simply their numbers from 1, one per line, in the order of the columns of W and
  // the rows of B.
  for (int o = 1; o <= nO; ++o) std::fprintf(f, "%d\n", o);
  fFile.Close();
}

namespace {

// Correlation over the first n communities of an axis with a per-site vector;
// an axis that does not exist gives NaN.
template <class V>
double AxisCorrelation(int axis, int nAxes, double** scores, int n, V* x) {
  // The callers loop over a number of axes derived from the factors, not from the ordination, so
  // axis can exceed what was found. With 4 factors and 2 axes the lines for axes 3 and 4 print
  // NaN. The test must come before scores[axis] is read, as that row need not exist.
  if (axis >= nAxes) return std::nan("");
  return Correlation2VecMV(n, x, scores[axis]);
}

// nAxes is the number of axes printed, nPositive the number of eigenvalues that form the total for
// the percentages. The array must hold at least as many values as the larger of the two.
void EigenLines(FILE* f, int nAxes, double* eigen, int nPositive) {
  const int digits = PrintDigits(prefs.sDigits);
  std::fprintf(f, "\nNumber of eigenvalues >0.0001: \t%d", nAxes);
  std::fprintf(f, "\nEigenvalues:\t");
  for (int a = 0; a < nAxes; ++a) std::fprintf(f, "%8.*g\t", digits, eigen[a]);
  // The total takes in positive eigenvalues beyond the printed axes, so the percentages need not
  // add up to 100. With eigenvalues 0.6, 0.3, 0.1, nAxes = 2 and nPositive = 3, the line shows 60
  // and 30. Negative eigenvalues are left out, as they would shrink the total and inflate the
  // shares.
  double sum = 0;
  for (int a = 0; a < nPositive; ++a)
    if (eigen[a] > 0) sum += eigen[a];
  std::fprintf(f, "\nPercentage:\t");
  for (int a = 0; a < nAxes; ++a) std::fprintf(f, "%8.*g\t", digits, 100 * eigen[a] / sum);
  std::fprintf(f, "\n");
}

// The first six axes of scores (rows = axes), missing axes as zero rows.
void SixAxes(FILE* f, int nAxes, double** scores, int cols) {
  // The table has six rows whatever the ordination yields, so blocks of different data sets have
  // the same shape. With 2 axes, rows 3 to 6 stay zero; with 9 axes, the last three are not shown.
  Dim2<double> six(6, cols);
  for (int a = 0; a < 6 && a < nAxes; ++a)
    for (int j = 0; j < cols; ++j) six[a][j] = scores[a][j];
  Matrix(f, 6, cols, six);
}

}  // namespace

// The scores are indexed [axis][OTU] and [axis][community], and the community scores must cover
// the nSites communities, since the correlations below run over that number.
void WriteMeansAndCABlock(const SimulationStudy& st, int nAxes, double* eigen, double** otuScores,
                          double** communityScores) {
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits, nS = st.answers.nSites;
  FileOwner fFile = OpenResultFile(kFinal, "a");
  FILE* f = fFile.get();
  std::fprintf(f,
               "\nCommunity weighted means at final step %d, for %d traits in rows and %d community "
               "sites in columns (possible empty communities NOT removed).",
               st.answers.nSteps, nT, nS);
  std::fputs(st.answers.ageWeighting ? "\nAbundances of OTUs were weighted by their age in the communities:\n"
                             : "\nAbundances of OTUs were NOT weighted by their age in the communities:\n",
             f);
  // cwmNormalised is stored with communities in rows, while the heading announces traits in rows,
  // so it is printed transposed.
  PrintMatrixTab_T(f, nS, nT, st.eval.cwmNormalised, prefs.sDigits);

  std::fputs("\nOrdination (Correspondende Analysis, CA) of OTU composition matrix W:", f);
  // Passing nO makes the percentages relative to the positive values among the first nO
  // eigenvalues, not just to the axes shown, so eigen needs nO entries.
  EigenLines(f, nAxes, eigen, nO);
  std::fputs("\nCA scores of OTUs on the first ordination components:\n", f);
  SixAxes(f, nAxes, otuScores, nO);
  std::fputs("\nCA scores of communities on the first ordination components:\n", f);
  SixAxes(f, nAxes, communityScores, nS);
  std::fputs("\nCorrelation coefficients between CA ordination community scores and other community "
             "or ecosystem descriptors:\n",
             f);
  // AxisCorrelation wants one contiguous value per community. The means are stored by community,
  // so each trait is first gathered into this buffer; E is stored by factor and its rows can be
  // passed directly.
  Dim1<double> column(nS);
  // As many axes are reported as there are factors, whatever the ordination found; missing ones
  // show NaN.
  for (int a = 0; a < st.answers.nFactors; ++a) {
    std::fprintf(f, "Axis:\t%d\n", a + 1);
    std::fprintf(f, "Total abundance in each community:\t%g\n",
                 AxisCorrelation(a, nAxes, communityScores, nS, st.data.abundance.get()));
    std::fprintf(f, "Average age of individuals in each community:\t%g\n",
                 AxisCorrelation(a, nAxes, communityScores, nS, st.eval.siteMeanAge.get()));
    std::fprintf(f, "OTU richness in each community (at final step %d):\t%g\n", st.answers.nSteps,
                 AxisCorrelation(a, nAxes, communityScores, nS, st.data.finalRichness.get()));
    std::fprintf(f, "Total number of OTU extinctions in each community (after step %d):\t%g\n",
                 st.data.sim.thresholdStep, AxisCorrelation(a, nAxes, communityScores, nS, st.data.extinctions.get()));
    std::fprintf(f, "Total number of OTU colonizations in each community (after step %d):\t%g\n",
                 st.data.sim.thresholdStep,
                 AxisCorrelation(a, nAxes, communityScores, nS, st.data.colonizations.get()));
    for (int t = 0; t < nT; ++t) {
      for (int s = 0; s < nS; ++s) column[s] = st.eval.cwmNormalised[s][t];
      std::fprintf(f, "CWM trait %d at final step %d:\t%g\n", t + 1, st.answers.nSteps,
                   AxisCorrelation(a, nAxes, communityScores, nS, column.get()));
    }
    for (int k = 0; k < st.answers.nFactors; ++k)
      std::fprintf(f, "Ecosystem variable %d at final step %d:\t%g\n", k + 1, st.answers.nSteps,
                   AxisCorrelation(a, nAxes, communityScores, nS, st.data.E[k]));
  }
  fFile.Close();
}

// This form opens the results file and hands it to the overload below, which writes to whatever
// stream it is given and neither opens nor closes anything.
void WritePCoABlock(const SimulationStudy& st) {
  FileOwner fFile = OpenResultFile(kFinal, "a");
  WritePCoABlock(st, fFile.get());
  fFile.Close();
}

// The text is written by length and not as a format, so percent signs in it come out unchanged. It
// belongs where the call stands in the sequence of blocks, because the file is opened for
// appending.
void AppendToFinalFile(const std::string& text) {
  FileOwner fFile = OpenResultFile(kFinal, "a");
  std::fwrite(text.data(), 1, text.size(), fFile.get());
  fFile.Close();
}

void WritePCoABlock(const SimulationStudy& st, FILE* f) {
  const int nO = st.answers.nOTUs, nT = st.answers.nTraits, nK = st.eval.nKept;
  std::fputs("\nOrdination (Principal Coordinates Analysis, PCOA) of Beals smoothed composition matrix Y:", f);
  // Both counts are the number of axes, so unlike in the correspondence analysis the percentages
  // refer to the printed axes alone and add up to 100 when their eigenvalues are positive.
  EigenLines(f, st.eval.pcoaAxes, st.eval.pcoaEigen, st.eval.pcoaAxes);
  std::fputs("\nPCOA scores of communities on the first ordination components:\n", f);
  // The scores exist for the nKept communities that entered the analysis, not for nSites, so the
  // table and the correlations below use nK.
  SixAxes(f, st.eval.pcoaAxes, st.eval.pcoaScores, nK);
  std::fprintf(f, "\nCorrelation coefficients between PCOA ordination community scores and %d OTUs:\n", nO);
  // The loop includes a = nFactors, so 2 factors give axes 1, 2 and 3. An axis beyond pcoaAxes
  // prints NaN for each OTU.
  for (int a = 0; a <= st.answers.nFactors; ++a) {
    std::fprintf(f, "Axis:\t%d\t", a + 1);
    for (int o = 0; o < nO; ++o)
      std::fprintf(f, "%g\t", AxisCorrelation(a, st.eval.pcoaAxes, st.eval.pcoaScores, nK, st.eval.Yt[o]));
    std::fputs("\n", f);
  }
  std::fputs("\nCorrelation coefficients between PCOA ordination community scores and other community "
             "or ecosystem descriptors:\n",
             f);
  // Sized for nSites because the loop below copies that many means, although the correlation reads
  // just the first nK of them.
  Dim1<double> column(st.answers.nSites);
  for (int a = 0; a <= st.answers.nFactors; ++a) {
    std::fprintf(f, "Axis:\t%d\n", a + 1);
    for (int t = 0; t < nT; ++t) {
      // The means are those of the printed data set, in the community order
      // before the empty communities moved to the end; without them, NaN.
      double c = std::nan("");
      if (st.eval.hasCwmNormalised) {
        for (int s = 0; s < st.answers.nSites; ++s) column[s] = st.eval.cwmNormalised[s][t];
        c = AxisCorrelation(a, st.eval.pcoaAxes, st.eval.pcoaScores, nK, column.get());
      }
      std::fprintf(f, "CWM trait %d at final step %d:\t%g\n", t + 1, st.answers.nSteps, c);
    }
    for (int k = 0; k < st.answers.nFactors; ++k)
      std::fprintf(f, "Ecosystem variable %d at final step %d:\t%g\n", k + 1, st.answers.nSteps,
                   AxisCorrelation(a, st.eval.pcoaAxes, st.eval.pcoaScores, nK, st.data.E[k]));
  }
}

namespace {

// The result arrays are laid out in two different orders, and a line has to pick from both. For
// XE.TR the statistic is ro[4] but its effect size is SES[5]; for VE it is ro[5] and SES[4]; for
// TY it is ro[6] and SES[17]. Using one index for both would pair a statistic with another one's
// limits.
struct StatLine {
  int orderA;      // position of ro and pValue
  int orderB;      // position of SES, expected, LL, UL, pValueAsym
  const char* finalText;  // label in the results block
  const char* name;       // r(...) in the summary
};

// TE, XE, XE.T, RE, VE, XE.TR, then TY, XY, XY.T, XY.TR, RY, VY.
const StatLine kStatLines[12] = {
    {1, 0, "Convergence (TCAP): r(TE)=", "TE"},
    {0, 1, "Both TCAP and Divergence (TDAP): r(XE)=", "XE"},
    {2, 2, "TDAP: r(XE.T)=", "XE.T"},
    {3, 3, "Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)=", "RE"},
    {5, 4,
     "Beta divergence (correlation between ecosystem variables and community contribution to beta "
     "diversity (NNCRD)): r(VE)=",
     "VE"},
    {4, 5, "Beta divergence (as indicated by partial correlation): r(XE.TR)=", "XE.TR"},
    {6, 17, "r(TY)=", "TY"},
    {7, 18, "r(XY)=", "XY"},
    {8, 19, "r(XY.T)=", "XY.T"},
    {9, 20, "r(XY.TR)=", "XY.TR"},
    {10, 21, "r(RY)=", "RY"},
    {11, 22, "r(VY)=", "VY"},
};

// Completes a line whose label the caller has just written, and ends it. P comes from pValue
// through orderA, while the last column comes from pValueAsym through orderB. The results block
// and the summary share this format, so their columns agree.
void StatValues(FILE* f, const SimulationStudy& st, const StatLine& s) {
  std::fprintf(f, "\t%g\tP=\t%g\tSES=\t%g\tE=\t%g\tLL=\t%g\tUL=\t%g\tP-value=\t%g\n", st.eval.results.ro[s.orderA],
               st.eval.results.pValue[s.orderA], st.eval.results.SES[s.orderB], st.eval.results.expected[s.orderB], st.eval.results.LL[s.orderB],
               st.eval.results.UL[s.orderB], st.eval.results.pValueAsym[s.orderB]);
}

// Starts a summary line and leaves it open for the statistic. It names the data set and the
// selected traits and predictors, so that a line can be understood apart from its neighbours. Just
// a weight of exactly 1 counts as selected.
void SummaryPrefix(FILE* f, const SimulationStudy& st) {
  std::fprintf(f, "Simulated data\t%d\tTraits:\t", st.eval.dataSet);
  for (int t = 0; t < st.answers.nTraits; ++t)
    if (st.eval.traitSel[t] == 1) std::fprintf(f, "%s ", dataset.chLabel[t]);
  std::fputs("\tEnvFactors:\t", f);
  for (int p = 0; p < st.answers.nPredictors; ++p)
    if (st.eval.factorSel[p] == 1) std::fprintf(f, "%s ", PredictorLabel(st, p).c_str());
}

// One format for both files: the results block passes an empty prefix, while the summary passes
// the data-set number so that its line can stand alone. what names the statistic, "coeff" or
// "Pseudo-F".
void FactorLine(FILE* f, const char* prefix, const std::string& label, const char* what, double v,
                double p, double ses, double e) {
  std::fprintf(f, "%sFactor:\t%s\t%s=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", prefix, label.c_str(),
               what, v, p, ses, e);
}

// The pseudo-F line of every selected predictor, in the results block and,
// after prefix, in the summary.
void PseudoFLines(FILE* f, FILE* sum, const char* prefix, const SimulationStudy& st,
                  const double* v, const double* p, const double* ses, const double* e) {
  // The value arrays are packed: they have an entry per selected predictor, not per predictor.
  // With factorSel = {1, 0, 1}, predictor 2 reads entry 1. l must therefore advance just for
  // selected predictors, after both lines are written.
  int l = 0;
  for (int q = 0; q < st.answers.nPredictors; ++q) {
    if (st.eval.factorSel[q] != 1) continue;
    const std::string label = PredictorLabel(st, q);
    FactorLine(f, "", label, "Pseudo-F", v[l], p[l], ses[l], e[l]);
    FactorLine(sum, prefix, label, "Pseudo-F", v[l], p[l], ses[l], e[l]);
    ++l;
  }
}

}  // namespace

void WriteAnalysisResults(const SimulationStudy& st, const PermTest_FunctionalPhyl_Correl_Input& test) {
  (void)test;
  const int nK = st.eval.nKept, nT = st.answers.nTraits;
  // Both files stay open through the function, as the branches below write to them by turns; they
  // are closed together at the end.
  FileOwner fFile = OpenResultFile(kFinal, "a");
  FILE* f = fFile.get();
  FileOwner sumFile = OpenResultFile(kSummary, "a");
  FILE* sum = sumFile.get();
  std::fprintf(f, "\n\nRESULTS WITH SIMULATED DATA %d", st.eval.dataSet);
  SelectionLines(f, st);
  std::fputs("\nEcosystem variable weights:                              ", f);
  // Covers nPredictors, interactions included, and so continues the label line that SelectionLines
  // has just written.
  for (int p = 0; p < st.answers.nPredictors; ++p) std::fprintf(f, "\t%d", st.eval.factorSel[p]);
  // opt_ro picks the analysis: 1 to 3 are correlations that share one layout and differ in this
  // introduction, 4 is regression and 5 analysis of variance. The latter two have no introduction
  // here and print their own title further down.
  if (analysis.opt_ro == 1) {
    std::fputs(analysis.opt_MatrixCorr == 'r' ? "\n\nThe statistics shown below are Rd matrix correlations "
                                       "(Omelka & Hudecovaa 2013). "
                                     : "\n\nThe statistics shown below are Mantel type matrix "
                                       "correlations. ",
               f);
    std::fputs(analysis.squareDistMatrixOpt ? "Squared distances were used.\n" : "Unsquared distances were used.\n", f);
  } else if (analysis.opt_ro == 2) {
    std::fputs("\n\nThe statistics shown below are Procrustes correlations (traceW).\n", f);
  } else if (analysis.opt_ro == 3) {
    std::fputs("\n\nThe statistics shown below are RV coefficients (Escoufier 1973).\n", f);
  }
  std::fputs(prefs.oneMatrixPermPartialCorr
                 ? "The tests for partial correlation involved the permutation of only the first "
                   "matrix (according to Tamsel et al. 2009 and Tamsel & Ferrow 2010).\n"
                 : "The tests for partial correlation involved the permutation of both matrices based "
                   "on the same traits matrix B, so that based on the null model the same "
                   "permutations affected simultaneously T, X and R matrices.\n",
             f);
  std::fputs(prefs.nonParametricSES_opt ? "Standardized effect sizes (SES) shown below are non-parametric.\n"
                                  : "Standardized effect sizes (SES) shown below are parametric.\n",
             f);
  // Empty communities are left out of the analyses, so the tables below have nK columns where the
  // data-set block had nSites.
  if (st.eval.removed > 0)
    std::fprintf(f, "\nA total of %d empty communities were removed from the data for the analyses shown below.\n",
                 st.eval.removed);

  if (analysis.opt_ro >= 1 && analysis.opt_ro <= 3) {
    std::fprintf(f,
                 "\nStatistics and corresponding probabilities, standardized effect size (SES), "
                 "expected (E) statistic and 95'%c' confidence limits under H0, and asymmetric-based "
                 "P-value:\n",
                 '%');
    // The first six entries of kStatLines are the statistics on T, X, R and V against E; the six
    // on Y follow later under a heading of their own, so the order of the table decides where a
    // line appears.
    for (int k = 0; k < 6; ++k) {
      std::fputs(kStatLines[k].finalText, f);
      StatValues(f, st, kStatLines[k]);
    }
    std::fprintf(f, "\nRao entropy for %d community sites:\n", nK);
    Vector(f, nK, st.eval.results.R);
    std::fprintf(f,
                 "\nCommunity contribution to beta diversity (NNCRD: Nearest-Neighbour "
                 "Cross-Referenced Distance based on X (target) referenced on E) (%d community "
                 "sites):\n",
                 nK);
    // V has two rows: V[0] is the contribution as computed, V[1] its residuals after controlling
    // for richness. The axis correlations below use V[1], while the closing correlation with
    // richness uses V[0].
    Vector(f, nK, st.eval.results.V[0]);
    std::fprintf(f,
                 "\nResiduals of community contribution to beta diversity (NNCRD: Nearest-Neighbour "
                 "Cross-Referenced Distance based on X (target) referenced on E) after controlling "
                 "for OTU richness (%d community sites):\n",
                 nK);
    Vector(f, nK, st.eval.results.V[1]);
    std::fputs("\n", f);
    // One group of three lines for each of the first nFactors axes, over the nK kept communities.
    // Axes that the ordination did not yield show NaN.
    for (int m = 0; m < st.answers.nFactors; ++m) {
      std::fprintf(f,
                   "Correlation between final OTU richness in communities and PCOA ordination "
                   "axis\t%d of composition matrix Y:\t%g\n",
                   m + 1, AxisCorrelation(m, st.eval.pcoaAxes, st.eval.pcoaScores, nK, st.data.finalRichness.get()));
      std::fprintf(f, "Correlation between Rao entropy and PCOA ordination axis\t%d of composition matrix Y:\t%g\n",
                   m + 1, AxisCorrelation(m, st.eval.pcoaAxes, st.eval.pcoaScores, nK, st.eval.results.R.get()));
      std::fprintf(f,
                   "Correlation between contribution to beta diversity (NNCRD after controlling for "
                   "OTU richness), and PCOA ordination axis\t%d of composition matrix Y:\t%g\n",
                   m + 1, AxisCorrelation(m, st.eval.pcoaAxes, st.eval.pcoaScores, nK, st.eval.results.V[1]));
    }
    // Stands outside the axis loop because it compares two community vectors and involves no axis.
    std::fprintf(f,
                 "Correlation between contribution to beta diversity (NNCRD before controlling for "
                 "OTU richness) and final OTU richness in %d communities:\t%g\n",
                 nK, Correlation2VecMV(nK, st.data.finalRichness.get(), st.eval.results.V[0]));
    std::fputs("\nCorrelations with Beals smoothed community matrix (Y) considering OTU's co-occurences "
               "weighted by their abundances. R is alpha diversity given by Rao entropy and V is beta "
               "diversity given by NNCRD after controlling for OTU richness:\n",
               f);
    for (int k = 6; k < 12; ++k) {
      std::fputs(kStatLines[k].finalText, f);
      StatValues(f, st, kStatLines[k]);
    }
    // The summary gets twelve lines per data set, each with the full prefix, in table order and
    // without the split into two groups used in the results block.
    for (const StatLine& s : kStatLines) {
      SummaryPrefix(sum, st);
      std::fprintf(sum, "\tr(%s)=", s.name);
      StatValues(sum, st, s);
    }
  } else if (analysis.opt_ro == 4) {
    std::fputs("\n\nREGRESSION MODELS", f);
    std::fputs("\nFor each response variable, the r square, and regression coefficients for each "
               "environmental factor, and corresponding p-values are shown below (including SES and "
               "expected statistic under H0):\n",
               f);
    // The loop goes one past the traits: response nT is functional diversity, which has no
    // selection weight and is reported in each case. The order of the tests matters, as traitSel
    // and chLabel are read for k < nT alone.
    for (int k = 0; k <= nT; ++k) {
      if (k < nT && st.eval.traitSel[k] != 1) continue;
      if (k < nT) {
        std::fprintf(f, "\nTrait:\t%s\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", dataset.chLabel[k],
                     st.eval.results.regrR2[k], st.eval.results.regrR2P[k], st.eval.results.regrR2SES[k], st.eval.results.regrR2Exp[k]);
        std::fprintf(sum, "\nSimulated data\t%d\tTrait:\t%s\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                     st.eval.dataSet, dataset.chLabel[k], st.eval.results.regrR2[k], st.eval.results.regrR2P[k], st.eval.results.regrR2SES[k], st.eval.results.regrR2Exp[k]);
      } else {
        std::fprintf(f, "\nFunctional diversity:\t\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                     st.eval.results.regrR2[k], st.eval.results.regrR2P[k], st.eval.results.regrR2SES[k], st.eval.results.regrR2Exp[k]);
        std::fprintf(sum,
                     "Simulated data\t%d\t\nFunctional diversity:\t\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                     st.eval.dataSet, st.eval.results.regrR2[k], st.eval.results.regrR2P[k], st.eval.results.regrR2SES[k], st.eval.results.regrR2Exp[k]);
      }
      // l restarts for each response. The coefficient arrays are packed by selected predictor in
      // their first index but use the full response number in the second: with predictors 0 and 2
      // selected, predictor 2 of trait 3 is at [1][3].
      int l = 0;
      for (int p = 0; p < st.answers.nPredictors; ++p) {
        if (st.eval.factorSel[p] != 1) continue;
        const std::string label = PredictorLabel(st, p);
        FactorLine(f, "", label, "coeff", st.eval.results.regrCoef[l][k], st.eval.results.regrCoefP[l][k], st.eval.results.regrCoefSES[l][k],
                   st.eval.results.regrCoefExp[l][k]);
        // The fixed text and the longest int need fewer than 30 characters, so 64 leaves room.
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "Simulated data\t%d\t", st.eval.dataSet);
        FactorLine(sum, prefix, label, "coeff", st.eval.results.regrCoef[l][k], st.eval.results.regrCoefP[l][k],
                   st.eval.results.regrCoefSES[l][k], st.eval.results.regrCoefExp[l][k]);
        ++l;
      }
      // The intercept goes to the results block alone and not to the summary.
      std::fprintf(f, "Intercept=\t%g\n", st.eval.results.regrIntercept[k]);
    }
  } else if (analysis.opt_ro == 5) {
    std::fputs("\n\nANALYSIS OF VARIANCE\n", f);
    std::fputs("Selected communities:\n", f);
    // Flags for the nSites original communities, so this row can be longer than the state rows
    // below, which cover the nK kept ones.
    for (int s = 0; s < st.answers.nSites; ++s) std::fprintf(f, "%d\t", dataset.relSelect[s]);
    std::fputs("\n", f);
    std::fputs("\nSelected traits:\t", f);
    for (int t = 0; t < nT; ++t)
      if (st.eval.traitSel[t] == 1) std::fprintf(f, "%s\t", dataset.chLabel[t]);
    std::fputs("\n", f);
    std::fprintf(f, "\nSelected factors and observation states in %d communities:\n", nK);
    for (int p = 0; p < st.answers.nPredictors; ++p) {
      if (st.eval.factorSel[p] != 1) continue;
      std::fprintf(f, "Factor:\t%s\tStates:\t", PredictorLabel(st, p).c_str());
      // Here the factors act as group codes, so the states are shown as integers; the cast drops
      // any fraction, so 2.7 would appear as 2.
      for (int s = 0; s < nK; ++s) std::fprintf(f, "%d\t", static_cast<int>(st.data.E[p][s]));
      std::fputs("\n", f);
    }
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "Simulated data\t%d\t", st.eval.dataSet);
    std::fputs("\nMANOVA using matrix T (community weighted means) as multivariate response:\n", f);
    // Packed index over the selected predictors, as in PseudoFLines. That helper cannot be used
    // here, because the lines for the single traits have to follow each factor before the next one
    // starts.
    int l = 0;
    for (int p = 0; p < st.answers.nPredictors; ++p) {
      if (st.eval.factorSel[p] != 1) continue;
      const std::string label = PredictorLabel(st, p);
      FactorLine(f, "", label, "Pseudo-F", st.eval.results.anovaFT[l], st.eval.results.anovaFTP[l], st.eval.results.anovaFTSES[l], st.eval.results.anovaFTExp[l]);
      FactorLine(sum, prefix, label, "Pseudo-F", st.eval.results.anovaFT[l], st.eval.results.anovaFTP[l], st.eval.results.anovaFTSES[l],
                 st.eval.results.anovaFTExp[l]);
      std::fputs("ANOVA for each selected individual trait the pseudo-F (between/within groups sum of "
                 "squares) and corresponding p-values are shown below:\n",
                 f);
      for (int t = 0; t < nT; ++t) {
        if (st.eval.traitSel[t] != 1) continue;
        // One format for both files: the results block fills the first field with an empty string,
        // the summary with the data-set prefix. The first index of the trait arrays is packed by
        // selected predictor, the second is the full trait number.
        const char* fmt = "%sTrait:\t%s\tPseudo-F=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n";
        std::fprintf(f, fmt, "", dataset.chLabel[t], st.eval.results.anovaFTtrait[l][t], st.eval.results.anovaFTtraitP[l][t],
                     st.eval.results.anovaFTtraitSES[l][t], st.eval.results.anovaFTtraitExp[l][t]);
        std::fprintf(sum, fmt, prefix, dataset.chLabel[t], st.eval.results.anovaFTtrait[l][t], st.eval.results.anovaFTtraitP[l][t],
                     st.eval.results.anovaFTtraitSES[l][t], st.eval.results.anovaFTtraitExp[l][t]);
      }
      ++l;
    }
    std::fputs("\nMANOVA using matrix X (fuzzy-weighted community composition using all selected traits) "
               "as multivariate response:\n",
               f);
    // For X and R there is a single response and no lines per trait, so the shared helper writes
    // both files and keeps its own packed index.
    PseudoFLines(f, sum, prefix, st, st.eval.results.anovaFX, st.eval.results.anovaFXP, st.eval.results.anovaFXSES, st.eval.results.anovaFXExp);
    std::fputs("\nANOVA using Rao funtional diversity (using all selected traits) as univariate response:\n", f);
    PseudoFLines(f, sum, prefix, st, st.eval.results.anovaFR, st.eval.results.anovaFRP, st.eval.results.anovaFRSES, st.eval.results.anovaFRExp);
  }
  sumFile.Close();
  fFile.Close();
}

// Called once after the last data set. It prints the tallies as they stand, without dividing by
// the number of data sets, so they must already be proportions when it runs.
void WriteFinalBlock(const SimulationStudy& st) {
  FileOwner fFile = OpenResultFile(kFinal, "a");
  FILE* f = fFile.get();
  std::fprintf(f, "\n%s\n", lineL);
  std::fputs("SIMULATION OF COMMUNITY ASSEMBLY\n", f);
  std::fputs("FINAL RESULTS\n", f);
  std::fprintf(f, "%s\n", version);
  TimeStamp(f);
  std::fprintf(f, "%s\n", lineL);
  // Without printDataSet the settings are not repeated here and the block goes straight to the
  // rejection probabilities.
  if (st.answers.printDataSet) {
    if (st.answers.traitSource == 'c') {
      std::fprintf(f, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n", st.answers.nBase,
                   st.answers.nBase, st.answers.traitFileName.c_str());
      Matrix(f, st.answers.nBase, st.answers.nBase, st.data.traitCorrelation);
    }
    // Names the file of the initial conditions without repeating the matrix, which the header has
    // already printed.
    if (st.answers.envSource == 'e')
      std::fprintf(f, "\nInitial ecosystem conditions (%d factors x %d sites, file %s).\n", st.answers.nFactors,
                   st.answers.nSites, st.answers.envFileName.c_str());
    ResponseTitle(f, st, true);
    Matrix(f, st.answers.nTraits, st.answers.nPredictors, st.data.responseParam);
    EffectBlock(f, st);
    std::fputs("\nTraits with non-zero parameters for community responses to ecosystem conditions: \n", f);
    PrintVectorTab(f, st.answers.nTraits, st.data.respondingTrait.get());
    std::fprintf(f, "Specified maximum average number of individuals per community:\t%d\n", st.answers.K);
    std::fprintf(f, "Number of simulated data sets:\t%d\n", st.answers.nDataSets);
    std::fprintf(f, "Number of random permutations in each test:\t%d\n", st.eval.niter);
    std::fprintf(f, "Alpha threshold for Ho rejection:\t%g\n", st.answers.alpha);
    std::fprintf(f, "Elapsed time (seconds): %g\n", difftime_Clock(st.eval.startTime));
    SelectionLines(f, st);
    std::fputs("\nWeights:                                                  ", f);
    for (int p = 0; p < st.answers.nPredictors; ++p) std::fprintf(f, "\t%d", st.eval.factorSel[p]);
  }
  std::fprintf(f,
               "\n\nPROBABILITIES OF Ho REJECTION (type I error or power depending on the specified "
               "model context) based on %d tests using %d permutations each:",
               st.answers.nDataSets, st.eval.niter);
  // The positions used below are fixed by hand rather than taken from kStatLines. r(VE) is printed
  // from p[5] before r(XE.TR) from p[4], so the order of the lines is not the order of the array.
  const double* p = st.tallies.tally;
  if (analysis.opt_ro >= 1 && analysis.opt_ro <= 3) {
    // opt_roInfo is counted from 0 and opt_ro from 1; the surrounding test keeps the index within
    // 0 to 2.
    std::fprintf(f, "Correlation function between matrices: \t%s\n", opt_roInfo[analysis.opt_ro - 1]);
    std::fprintf(f,
                 "\nConvergence (TCAP): r(TE)\tP=\t%g\nBoth TCAP and Divergence (TDAP): "
                 "r(XE)\tP=\t%g\nTDAP: r(XE.T)\tP=\t%g\n",
                 p[0], p[1], p[2]);
    // This factor applies to the Procrustes option alone. Following the printed rule, 30
    // communities with f = 10 allow 3 predictors.
    if (analysis.opt_ro == 2)
      std::fprintf(f,
                   "Factor (f) for limiting the number of predictors in PCA regression in relation to "
                   "sample size n (number of predictors = n/f): %g\n",
                   prefs.overfitFactorPCARegr);
    std::fprintf(f, "Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)\tP=\t%g\n",
                 p[3]);
    std::fprintf(f,
                 "Beta divergence (correlation between ecosystem variables and community contribution "
                 "to beta diversity, i.e. NNCRD): r(VE)\tP=\t%g\n",
                 p[5]);
    std::fprintf(f, "Beta divergence (based on partial correlation): r(XE.TR)\tP=\t%g\n", p[4]);
    std::fputs("\nCorrelations with Beals smoothed community matrix (Y) considering OTU's co-occurences "
               "weighted by their abundances ",
               f);
    std::fputs(prefs.BealsIncludeOpt ? "(abundance of target OTU included in its own estimation):\n"
                               : "(abundance of target OTU NOT included in its own estimation):\n",
               f);
    const char* names[6] = {"TY", "XY", "XY.T", "XY.TR", "RY", "VY"};
    // The six Y statistics occupy tally positions 6 to 11, and names must keep that order, which
    // is also that of the last six entries of kStatLines.
    for (int k = 0; k < 6; ++k) std::fprintf(f, "r(%s)\tP=\t%g\n", names[k], p[6 + k]);
  } else if (analysis.opt_ro == 4) {
    std::fputs("\nFor each CWM trait and functional diversity as response variables, the corresponding "
               "probabilities of H0 rejection of regression adjustment (r-square) and beta "
               "coefficients are shown below:\n",
               f);
    // Same walk as in WriteAnalysisResults: the selected traits by their full number, then
    // functional diversity at index nTraits.
    for (int k = 0; k <= st.answers.nTraits; ++k) {
      if (k < st.answers.nTraits && st.eval.traitSel[k] != 1) continue;
      if (k < st.answers.nTraits)
        std::fprintf(f, "\nTrait:\t%s\tr-square\tP=\t%g\n", dataset.chLabel[k], st.tallies.tallyR2[k]);
      else
        std::fprintf(f, "\nFunctional diversity:\t\tr-square\tP=\t%g\n", st.tallies.tallyR2[k]);
      int l = 0;
      for (int q = 0; q < st.answers.nPredictors; ++q)
        if (st.eval.factorSel[q] == 1)
          std::fprintf(f, "Factor:\t%s\tcoeff\tP=\t%g\n", PredictorLabel(st, q).c_str(), st.tallies.tallyCoef[l++][k]);
    }
  } else if (analysis.opt_ro == 5) {
    std::fputs("\n\nANALYSIS OF VARIANCE\n", f);
    std::fputs("\nSelected traits:\t", f);
    for (int t = 0; t < st.answers.nTraits; ++t)
      if (st.eval.traitSel[t] == 1) std::fprintf(f, "%s\t", dataset.chLabel[t]);
    std::fputs("\n", f);
    std::fputs("\n", f);
    std::fputs("\nSelected factors and observation states in the communities:\n", f);
    for (int q = 0; q < st.answers.nFactors; ++q)
      if (st.eval.factorSel[q] == 1) std::fprintf(f, "Factor:\t%s\t", PredictorLabel(st, q).c_str());
    std::fputs("\n", f);
    std::fputs("\nMANOVA using matrix T (community weighted means) as multivariate response:\n", f);
    int l = 0;
    // tallyFT and the first index of tallyFTtrait are packed by selected predictor, so l moves on
    // at the end of the body, once the factor line and its trait lines have been written.
    for (int q = 0; q < st.answers.nPredictors; ++q) {
      if (st.eval.factorSel[q] != 1) continue;
      std::fprintf(f, "Factor:\t%s\tPseudo-F\tP=\t%g\n", PredictorLabel(st, q).c_str(), st.tallies.tallyFT[l]);
      std::fputs("ANOVA for each selected individual trait using pseudo-F (between/within groups sum of squares):\n", f);
      for (int t = 0; t < st.answers.nTraits; ++t)
        if (st.eval.traitSel[t] == 1) std::fprintf(f, "Trait:\t%s\tPseudo-F\tP=\t%g\n", dataset.chLabel[t], st.tallies.tallyFTtrait[l][t]);
      std::fputs("\n", f);
      ++l;
    }
    std::fputs("MANOVA using matrix X (fuzzy-weighted community composition using all selected traits) as "
               "multivariate response:\n",
               f);
    // The packed index starts again from 0 for each response matrix, as each tally array has its
    // own entry for the first selected predictor; the same holds for the loop on Rao diversity
    // below.
    l = 0;
    for (int q = 0; q < st.answers.nPredictors; ++q)
      if (st.eval.factorSel[q] == 1)
        std::fprintf(f, "Factor:\t%s\tPseudo-F\tP=\t%g\n", PredictorLabel(st, q).c_str(), st.tallies.tallyFX[l++]);
    std::fputs("\nANOVA using Rao funtional diversity (using all selected traits) as univariate response:\n", f);
    l = 0;
    for (int q = 0; q < st.answers.nPredictors; ++q)
      if (st.eval.factorSel[q] == 1)
        std::fprintf(f, "Factor:\t%s\tPseudo-F\tP=\t%g\n", PredictorLabel(st, q).c_str(), st.tallies.tallyFR[l++]);
  }
  fFile.Close();
}
