// The simulation study: its dialog, the reading of its input files and the
// generation of every data set, then the assembly simulation and the
// evaluation of each.
#include "app/simulation/simulation_study.h"

#include <gsl/gsl_rng.h>
#include <omp.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <string>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/simulation/logistic_sources.h"
#include "app/simulation/result_files.h"
#include "app/simulation/study_state.h"
#include "app/simulation/test_batch.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/shell_state.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/numeric.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/core/work_pool.h"
#include "lib/random/correlated_data.h"
#include "lib/random/logistic.h"
#include "lib/random/random_generator.h"
#include "lib/resemblance/distances.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"
#include "lib/stats/descriptive.h"
#include "lib/stats/standardize.h"

namespace {

// Upper bound for typed whole numbers, equal to the largest 32-bit int, so the casts to int after
// ScanNumber stay in range.
constexpr double kIntMax = 2147483647.0;
constexpr double kLowestSlope = -3.4028234663852886e38;

void Say(const char* text) { std::fputs(text, out); }

int AskLetter(const char* accepted) { return ScanChar(in, accepted, "input"); }
bool AskYesNo(const char* prompt) {
  Say(prompt);
  return AskLetter("y n") == 'y';
}
int AskCount(const char* prompt, double lowest, double highest) {
  Say(prompt);
  return static_cast<int>(ScanNumber(in, "keyboard", "-", lowest, highest));
}
double AskReal(double lowest, double highest) { return ScanNumber(in, "keyboard", "-", lowest, highest); }

FileOwner AskFile(std::string& name) { return FileOwner(ReadDataFileName(name)); }

// The two centres (each 0..1) and the two slopes of a random logistic range.
void AskRanges(LogisticSource& src, const char* centrePrompt, const char* slopePrompt) {
  Say(centrePrompt);
  src.centreLow = AskReal(0, 1);
  src.centreHigh = AskReal(0, 1);
  Say(slopePrompt);
  // Both slope limits are at most -0.01, so the range excludes zero and positive slopes. The low
  // end just entered becomes the lower limit of the second question: after -5, the high end must
  // lie between -5 and -0.01.
  src.slopeLow = AskReal(kLowestSlope, -0.01);
  src.slopeHigh = AskReal(src.slopeLow, -0.01);
}

// One set of logistic parameters: from a file, or random ranges.
void AskLogisticSource(LogisticSource& src, LogisticSourceKind kind, const StudyAnswers& a) {
  // The kind indexes the table of texts, so the order of LogisticSourceKind and of the table must
  // agree. perSite picks the count named in the prompt, which has to match what ReadInputFiles
  // reads: nSites pairs for inertia, nOTUs for the others.
  const LogisticSourceTexts& t = kLogisticSourceTexts[kind];
  Say(t.question);
  src.fromFile = AskLetter("d r") == 'd';
  if (src.fromFile) {
    std::fprintf(out, t.filePrompt, t.perSite ? a.nSites : a.nOTUs);
    src.file = AskFile(src.fileName);
  } else {
    AskRanges(src, t.centrePrompt, t.slopePrompt);
  }
}

// The questions are asked in a fixed order because later ones use earlier answers as limits, sizes
// or prompt text. Files are opened as soon as they are named but read only in ReadInputFiles,
// after AllocateStudy has sized the matrices.
void RunDialog(StudyAnswers& a) {
  a.nSites = AskCount("Specify the number of communities (sites): ", 1, kIntMax);
  a.nOTUs = AskCount("Specify the number of OTUs: ", 1, kIntMax);
  a.nTraits = AskCount("Specify the number of traits: ", 1, kIntMax);
  a.nBase = a.nTraits;

  std::fprintf(out,
               "Input is a %d OTUs x %d traits matrix (t) or a trait x traits correlation matrix "
               "(c)? t/c ",
               a.nOTUs, a.nTraits);
  a.traitSource = AskLetter("t c b");
  if (a.traitSource == 't') {
    std::fprintf(out, "Name of the file with trait data matrix (%d OTUs x %d traits):\n", a.nOTUs,
                 a.nTraits);
    a.traitFile = AskFile(a.traitFileName);
  } else if (a.traitSource == 'c') {
    std::fprintf(out,
                 "Among the %d traits, are some of these to be generated as the product of other "
                 "two traits? y/n ",
                 a.nTraits);
    if (AskLetter("y n") == 'y') {
      // At least one trait must come from the correlation matrix.
      a.nComb = AskCount("Specify the number of trait combinations: ", 0, a.nTraits - 1);
    }
    // Products are counted among nTraits, so the matrix covers only the rest: 5 traits with 2
    // products give nBase 3, a 3 x 3 matrix followed by 2 pairs of trait numbers.
    a.nBase = a.nTraits - a.nComb;
    std::fprintf(out, "Name of the file with full trait correlation matrix (%d traits x %d traits):\n",
                 a.nBase, a.nBase);
    if (a.nComb > 0)
      std::fprintf(out,
                   "The additional %d trait combinations to be generated should be indicated after "
                   "the correlation matrix in the same file.\n",
                   a.nComb);
    a.traitFile = AskFile(a.traitFileName);
    Say("Generate OTUs x traits matrix with uniform (u) or normal (n) distribution of values in each "
        "trait? u/n ");
    a.traitDistribution = AskLetter("u n");
  }

  AskLogisticSource(a.dispersal, kDispersalSource, a);

  Say("Specify community site coordinates (c), or generate coordinates at random (r)? c/r ");
  a.coordinatesFromFile = AskLetter("c r") == 'c';
  if (a.coordinatesFromFile) {
    std::fprintf(out, "Name of the file with X and Y coordinates for %d sites (2 rows):\n", a.nSites);
    a.coordinatesFile = AskFile(a.coordinatesFileName);
  }

  a.nFactors = AskCount("Specify the number of factors: ", 1, kIntMax);
  std::fprintf(out,
               "Specify the environmental data as a %d factors x %d sites matrix (e) or generate the "
               "data based on a factor x factor correlation matrix (c)? e/c ",
               a.nFactors, a.nSites);
  a.envSource = AskLetter("e c");
  if (a.envSource == 'e') {
    std::fprintf(out,
                 "Name of the file with matrix of %d sites x %d factors with initial ecosystem "
                 "conditions:\n",
                 a.nSites, a.nFactors);
    a.envFile = AskFile(a.envFileName);
  } else {
    std::fprintf(out,
                 "Name of the file with full factor correlation matrix (%d factors x %d factors):\n",
                 a.nFactors, a.nFactors);
    a.envFile = AskFile(a.envFileName);
    Say("Generate factors x sites matrix with uniform (u) or normal (n) distribution of values in "
        "each factor? u/n ");
    a.envDistribution = AskLetter("u n");
  }

  a.interactions = AskYesNo("Consider double interactions between factors? y/n ");
  a.nPredictors = a.nFactors;
  if (a.interactions) {
    // One extra row per unordered pair of factors: 4 factors give 4 + 4 * 3 / 2 = 10 predictors.
    // The factors keep the first nFactors places, and the file of response parameters then needs
    // 10 values per trait.
    a.nPredictors = a.nFactors + a.nFactors * (a.nFactors - 1) / 2;
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community "
                 "responses to ecosystem conditions (%d traits by %d ecosystem predictor variables "
                 "and their double interactions):\n",
                 a.nTraits, a.nPredictors);
  } else {
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community "
                 "responses to ecosystem conditions (%d traits by %d ecosystem predictor "
                 "variables): ",
                 a.nTraits, a.nFactors);
  }
  a.responseFile = AskFile(a.responseFileName);
  std::fprintf(out,
               "Name of the file with matrix of parameters for linear models of community effects "
               "on ecosystem conditions (%d ecosystem variables by %d predictor traits):\n",
               a.nFactors, a.nTraits);
  a.effectFile = AskFile(a.effectFileName);

  AskLogisticSource(a.inertia, kInertiaSource, a);

  a.ageWeighting = AskYesNo("Weight abundances of OTUs by their age in each community? y/n ");

  AskLogisticSource(a.survival, kSurvivalSource, a);
  AskLogisticSource(a.density, kDensitySource, a);

  Say("Specify for each OTU the maximum lifespan in years (d), or generate maximum lifespan at random "
      "(r)? d/r ");
  a.lifespanFromFile = AskLetter("d r") == 'd';
  if (a.lifespanFromFile) {
    std::fprintf(out, "Name of the file with a vector of maximum lifespan values (years) for %d OTUs: )\n",
                 a.nOTUs);
    a.lifespanFile = AskFile(a.lifespanFileName);
  } else {
    Say("Specify the minimum and maximum random lifespan values (years): ");
    a.lifespanLow = static_cast<int>(AskReal(0, kIntMax));
    a.lifespanHigh = static_cast<int>(AskReal(a.lifespanLow, kIntMax));
  }

  AskLogisticSource(a.age, kAgeSource, a);

  // capacity = nSites x K and nSteps = years x stepsPerYear must fit an int.
  a.K = AskCount("Specify the maximum average number of individuals per community: ", 1,
                  static_cast<double>(INT_MAX / a.nSites));
  // The limit on K is a whole-number division: with 1000 sites K may be at most 2147483, and the
  // product 2147483000 still fits.
  a.capacity = a.nSites * a.K;
  a.years = AskCount("Specify the duration of the simulation (in years): ", 1, kIntMax);
  a.stepsPerYear =
      AskCount("Specify the number of iterations (cycles of colonization and extinction) per year: ",
               1, static_cast<double>(INT_MAX / a.years));
  a.nSteps = a.years * a.stepsPerYear;
  Say("Specify the threshold (proportion) of the maximum average number of individuals per community "
      "after which OTU richness and number of OTU colonizations and extinctions are recorded: ");
  a.threshold = AskReal(0, 1);

  a.powerMode = AskYesNo("Evaluate type I error or power? y/n ");
  // Without power mode there is one data set, and only then can step-by-step output be asked for.
  // GenerateDataSet relies on this: its append to TraitData.txt under saveSteps happens at most
  // once per study.
  if (a.powerMode) {
    a.nDataSets = AskCount("Specify the number of simulated data sets: ", 1, kIntMax);
    Say("Specify the alpha threshold for Ho rejection: ");
    a.alpha = AskReal(0, 1);
    a.printDataSet = AskYesNo("Save intermediate results of power analysis? y/n ");
    a.saveSteps = false;
  } else {
    a.nDataSets = 1;
    a.printDataSet = true;
    a.alpha = 0;
    a.saveSteps =
        AskYesNo("Save step-by-step simulated community development? y/n (may generate huge files) ");
  }

  Say("\nInitialization of the random number generator: \n");
  Say("   1  automatic (taken from the clock)\n");
  Say("   2  specified by the user\n");
  Say("Type option no.: ");
  analysis.seedOpt = static_cast<int>(ScanNumber(in, "keyboard", "1 2"));
  if (analysis.seedOpt == 1) {
    // Only the low 32 bits of the clock value are kept. It counts whole seconds, so two runs that
    // get here within the same second use the same seed.
    analysis.rseed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
  } else {
    std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
    analysis.rseed = static_cast<std::uint32_t>(ScanNumber(in, "keyboard", "-", 0.0, 4294967295.0));
  }
  // Has to come before the first draw. With a given seed the data sets also depend on the order of
  // the draws in GenerateDataSet, so moving one draw changes the values drawn after it.
  InitRndNumberGenerator(analysis.rseed);
}

// --- input files -------------------------------------------------------------------

double ReadValue(FILE* file, const std::string& name) {
  return ScanNumber(file, name.c_str(), nullptr);
}

void ReadMatrix(FILE* file, const std::string& name, int rows, int cols, double** M) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) M[i][j] = ReadValue(file, name);
}

void ReadPairs(LogisticSource& src, int n, double** pairs) {
  ReadMatrix(src.file.get(), src.fileName, n, 2, pairs);
  src.file.reset();
}

// Needs the finished dialog, because the sizes come from nBase, nComb and nPredictors as well as
// from the counts typed. It runs once per study; later data sets overwrite the same storage.
void AllocateStudy(SimulationStudy& st) {
  const int nS = st.answers.nSites, nO = st.answers.nOTUs, nT = st.answers.nTraits, nF = st.answers.nFactors, nP = st.answers.nPredictors;
  StudyMatrices& m = st.data;
  m.B.reset(nO, nT);
  m.scaledTraits.reset(nO, nT);
  m.traitCorrelation.reset(st.answers.nBase, st.answers.nBase);
  m.generatedCorrelation.reset(nT, nT);
  m.traitMean.reset(nT);
  m.traitSd.reset(nT);
  m.traitMin.reset(nT);
  m.traitMax.reset(nT);
  m.coordinates.reset(2, nS);
  m.siteDistance.reset(nS, nS);
  m.factorCorrelation.reset(nF, nF);
  m.E.reset(nP, nS);
  m.initialE.reset(nP, nS);
  m.responseParam.reset(nT, nP);
  m.effectParam.reset(nF, nT);
  m.survivalParam.reset(nT, nO, 2);
  m.dispersalParam.reset(nO, 2);
  m.densityParam.reset(nO, 2);
  m.ageParam.reset(nO, 2);
  m.inertiaParam.reset(nS, 2);
  m.lifespan.reset(nO);
  m.respondingTrait.reset(nT);
  m.actingFactor.reset(nF);
  // At least one row is kept, so the matrix is never sized zero when no trait is a product.
  m.combPairs.reset(st.answers.nComb > 0 ? st.answers.nComb : 1, 2);

  m.abundance.reset(nS);
  m.richnessAtThreshold.reset(nS);
  m.finalRichness.reset(nS);
  m.extinctions.reset(nS);
  m.colonizations.reset(nS);
  m.W.reset(nS + 1, nO);
  m.Wcwm.reset(nS, nO);
  m.meanAge.reset(nS + 1, nO + 1);
  m.expectedCWM.reset(nT, nS);
}

// Means, standard deviations and extreme z-scores of the columns of B.
void DescribeTraits(SimulationStudy& st) {
  // B holds OTUs in rows, so each trait column is first copied into one vector for the statistics.
  // For generated traits B is already standardized here, so mean and deviation are those of the
  // z-scores.
  Dim1<double> column(st.answers.nOTUs);
  for (int t = 0; t < st.answers.nTraits; ++t) {
    for (int o = 0; o < st.answers.nOTUs; ++o) column[o] = st.data.B[o][t];
    MeanStDev(st.answers.nOTUs, column, st.data.traitMean[t], st.data.traitSd[t]);
    st.data.traitMin[t] = minVector(st.answers.nOTUs, column);
    st.data.traitMax[t] = maxVector(st.answers.nOTUs, column);
  }
}

void AppendTraitZScores(SimulationStudy& st) {
  FileOwner fFile = OpenResultFile("TraitData.txt", "a");
  FILE* f = fFile.get();
  std::fprintf(f,
               "\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n",
               st.answers.nOTUs, st.answers.nTraits);
  PrintMatrixTab(f, st.answers.nOTUs, st.answers.nTraits, st.data.B, prefs.sDigits);
  std::fprintf(f, "\nTrait means (%d traits):\n", st.answers.nTraits);
  PrintVectorTab(f, st.answers.nTraits, st.data.traitMean, prefs.sDigits);
  std::fprintf(f, "\nTrait standard deviations (%d traits):\n", st.answers.nTraits);
  PrintVectorTab(f, st.answers.nTraits, st.data.traitSd, prefs.sDigits);
  // Closed explicitly so that a write error is raised before the message below says the data were
  // saved.
  fFile.Close();
  std::fprintf(out, "\n\nTrait data (standardized to Z scores) saved on file %s\n", "TraitData.txt");
}

void ReadInputFiles(SimulationStudy& st) {
  if (st.answers.traitSource == 't') {
    ReadMatrix(st.answers.traitFile.get(), st.answers.traitFileName, st.answers.nOTUs, st.answers.nTraits, st.data.B);
    st.answers.traitFile.reset();
  } else if (st.answers.traitSource == 'c') {
    ReadMatrix(st.answers.traitFile.get(), st.answers.traitFileName, st.answers.nBase, st.answers.nBase, st.data.traitCorrelation);
    for (int k = 0; k < st.answers.nComb; ++k)
      for (int m = 0; m < 2; ++m) {
        // Pairs follow the matrix directly in the same file. Trait numbers are counted from 1:
        // with nBase 3, the first product may name 1 to 3 and the second 1 to 4, the 4 being the
        // first product.
        const double v = ReadValue(st.answers.traitFile.get(), st.answers.traitFileName);
        // A product may use the base traits and the products before it only.
        if (!(v >= 1 && v <= st.answers.nBase + k)) {
          st.answers.traitFile.reset();
          std::fprintf(stderr, "\nfile %s ", st.answers.traitFileName.c_str());
          Fatal(kFatalEndOfFile);
        }
        st.data.combPairs[k][m] = static_cast<int>(v) - 1;
      }
    st.answers.traitFile.reset();
  }

  // Must run before the standardization below, which overwrites B in place, as this block prints
  // the raw trait values.
  if (st.answers.saveSteps && st.answers.traitSource != 'b') {
    FileOwner fFile = OpenResultFile("TraitData.txt", "w");
    FILE* f = fFile.get();
    if (st.answers.traitSource == 't') {
      std::fprintf(f, "Trait data (not standardized, %d OTUs in rows and %d traits in columns):\n",
                   st.answers.nOTUs, st.answers.nTraits);
      PrintMatrixTab(f, st.answers.nOTUs, st.answers.nTraits, st.data.B, prefs.sDigits);
    } else {
      std::fprintf(f, "\nTrait correlation matrix (%d traits):\n", st.answers.nBase);
      PrintMatrixTab(f, st.answers.nBase, st.answers.nBase, st.data.traitCorrelation, prefs.sDigits);
      if (st.answers.nComb > 0) {
        std::fprintf(f, "\nTraits generated as the product of other traits: \n");
        for (int k = 0; k < st.answers.nComb; ++k)
          std::fprintf(f, "Trait\t%d\t=\ttraits\t%d\tx\t%d\n", st.answers.nBase + k + 1,
                       st.data.combPairs[k][0] + 1, st.data.combPairs[k][1] + 1);
      }
    }
    fFile.Close();
  }
  // Means and deviations are taken from the raw values and must be computed before B is replaced
  // by its z-scores; minima and maxima are taken afterwards, on the z-score scale. Traits read
  // from a file are standardized once here, and GenerateDataSet leaves them alone.
  if (st.answers.traitSource == 't') {
    Dim1<double> column(st.answers.nOTUs);
    for (int t = 0; t < st.answers.nTraits; ++t) {
      for (int o = 0; o < st.answers.nOTUs; ++o) column[o] = st.data.B[o][t];
      MeanStDev(st.answers.nOTUs, column, st.data.traitMean[t], st.data.traitSd[t]);
    }
    ZStandardizationColsMV(st.answers.nOTUs, st.answers.nTraits, st.data.B, st.data.B);
    for (int t = 0; t < st.answers.nTraits; ++t) {
      for (int o = 0; o < st.answers.nOTUs; ++o) column[o] = st.data.B[o][t];
      st.data.traitMin[t] = minVector(st.answers.nOTUs, column);
      st.data.traitMax[t] = maxVector(st.answers.nOTUs, column);
    }
    if (st.answers.saveSteps) AppendTraitZScores(st);
  }

  if (st.answers.dispersal.fromFile) ReadPairs(st.answers.dispersal, st.answers.nOTUs, st.data.dispersalParam);
  if (st.answers.survival.fromFile) {
    for (int t = 0; t < st.answers.nTraits; ++t) ReadMatrix(st.answers.survival.file.get(), st.answers.survival.fileName, st.answers.nOTUs, 2, st.data.survivalParam[t]);
    st.answers.survival.file.reset();
  }
  if (st.answers.density.fromFile) ReadPairs(st.answers.density, st.answers.nOTUs, st.data.densityParam);
  if (st.answers.lifespanFromFile) {
    for (int o = 0; o < st.answers.nOTUs; ++o)
      st.data.lifespan[o] = static_cast<int>(ReadValue(st.answers.lifespanFile.get(), st.answers.lifespanFileName));
    st.answers.lifespanFile.reset();
  }
  if (st.answers.age.fromFile) ReadPairs(st.answers.age, st.answers.nOTUs, st.data.ageParam);
  if (st.answers.coordinatesFromFile) {
    ReadMatrix(st.answers.coordinatesFile.get(), st.answers.coordinatesFileName, 2, st.answers.nSites, st.data.coordinates);
    st.answers.coordinatesFile.reset();
  }
  if (st.answers.inertia.fromFile) ReadPairs(st.answers.inertia, st.answers.nSites, st.data.inertiaParam);
  // The file lists sites in rows while E keeps factors in rows, so the indices are swapped as the
  // values arrive. Only the first nFactors rows are filled; PrepareEnvironment adds the
  // interactions.
  if (st.answers.envSource == 'e') {
    for (int s = 0; s < st.answers.nSites; ++s)
      for (int f = 0; f < st.answers.nFactors; ++f) st.data.E[f][s] = ReadValue(st.answers.envFile.get(), st.answers.envFileName);
  } else {
    ReadMatrix(st.answers.envFile.get(), st.answers.envFileName, st.answers.nFactors, st.answers.nFactors, st.data.factorCorrelation);
  }
  st.answers.envFile.reset();
  ReadMatrix(st.answers.responseFile.get(), st.answers.responseFileName, st.answers.nTraits, st.answers.nPredictors, st.data.responseParam);
  st.answers.responseFile.reset();
  ReadMatrix(st.answers.effectFile.get(), st.answers.effectFileName, st.answers.nFactors, st.answers.nTraits, st.data.effectParam);
  st.answers.effectFile.reset();

  // A flag is raised by a single nonzero parameter in its row and never lowered here, so both
  // vectors must start at zero. A row 0 0 0.3 gives 1; a row of zeros leaves the flag as it was.
  for (int t = 0; t < st.answers.nTraits; ++t)
    for (int p = 0; p < st.answers.nPredictors; ++p)
      if (st.data.responseParam[t][p] != 0) st.data.respondingTrait[t] = 1;
  for (int f = 0; f < st.answers.nFactors; ++f)
    for (int t = 0; t < st.answers.nTraits; ++t)
      if (st.data.effectParam[f][t] != 0) st.data.actingFactor[f] = 1;
}

void PrepareEnvironment(SimulationStudy& st) {
  if (st.answers.envSource != 'e') return;
  // The order matters: interaction rows are built from the standardized factors, and the copy then
  // keeps the complete starting state. GenerateDataSet copies it back to E before each simulation,
  // so changes made to E in one data set do not reach the next.
  ZStandardizationRowsMV(st.answers.nFactors, st.answers.nSites, st.data.E, st.data.E);
  if (st.answers.interactions) BuildInteractionRows(st.answers.nFactors, st.answers.nPredictors, st.answers.nSites, st.data.E);
  CopyMatrix(st.answers.nPredictors, st.answers.nSites, st.data.E, st.data.initialE);
}

// Random (centre, slope) pairs: all centres first, then all slopes.
void DrawPairs(const LogisticSource& src, int n, double** pairs) {
  for (int i = 0; i < n; ++i) pairs[i][0] = RndLogisticCentre(src.centreLow, src.centreHigh);
  for (int i = 0; i < n; ++i)
    pairs[i][1] = RndLogisticSlopeAdjusted(src.slopeLow, src.slopeHigh, pairs[i][0]);
}

// Renews only what is drawn at random. Whatever came from a file stays as ReadInputFiles and
// PrepareEnvironment left it, except that E is restored from initialE and the site distances are
// worked out again from the coordinates.
void GenerateDataSet(SimulationStudy& st) {
  const int nS = st.answers.nSites, nO = st.answers.nOTUs, nT = st.answers.nTraits;
  if (st.answers.traitSource == 'c') {
    Dim2<double> base(nO, st.answers.nBase);
    CorrToData_New(nO, st.answers.nBase, st.data.traitCorrelation, base, st.answers.traitDistribution == 'u' ? 1 : 2);
    RangeColsAdjMV(nO, st.answers.nBase, base, base);
    for (int o = 0; o < nO; ++o)
      for (int t = 0; t < st.answers.nBase; ++t) st.data.scaledTraits[o][t] = base[o][t];
    // Products are filled in rising k because one may use an earlier one. With nBase 3 and the
    // pairs 1 2 and 4 3, column 3 becomes column 0 times column 1, and column 4 becomes column 3
    // times column 2.
    for (int k = 0; k < st.answers.nComb; ++k)
      for (int o = 0; o < nO; ++o)
        st.data.scaledTraits[o][st.answers.nBase + k] =
            st.data.scaledTraits[o][st.data.combPairs[k][0]] * st.data.scaledTraits[o][st.data.combPairs[k][1]];
    // B receives the z-scores, while scaledTraits keeps the rescaled base traits and their
    // products.
    ZStandardizationColsMV(nO, nT, st.data.scaledTraits, st.data.B);
    DescribeTraits(st);
    // CorrelationMV correlates rows: the traits are the rows of the transpose.
    Dim2<double> traitRows(nT, nO);
    TransposeMatrix(nO, nT, st.data.B, traitRows);
    CorrelationMV(nT, nO, traitRows, st.data.generatedCorrelation);
    if (st.answers.saveSteps) AppendTraitZScores(st);
  }
  if (!st.answers.dispersal.fromFile) DrawPairs(st.answers.dispersal, nO, st.data.dispersalParam);
  if (!st.answers.coordinatesFromFile) {
    // gsl_rng_uniform gives values from 0 up to but not including 1, so each coordinate is at
    // least 0 and below 100. All X values are drawn before the Y values.
    for (int s = 0; s < nS; ++s) st.data.coordinates[0][s] = 100 * gsl_rng_uniform(r);
    for (int s = 0; s < nS; ++s) st.data.coordinates[1][s] = 100 * gsl_rng_uniform(r);
  }
  {
    Dim2<double> xy(nS, 2);
    for (int s = 0; s < nS; ++s) {
      xy[s][0] = st.data.coordinates[0][s];
      xy[s][1] = st.data.coordinates[1][s];
    }
    EucliDistMV(nS, 2, xy, st.data.siteDistance);
    // The lower half is filled from the upper one first, so that the transformation after it gets
    // a full symmetric matrix.
    UpperToLowerMatrix(nS, st.data.siteDistance);
    MatrixUnitMaxTransf(nS, nS, st.data.siteDistance, st.data.siteDistance);
  }
  if (st.answers.envSource == 'c') {
    // Generated values come with sites in rows and are turned to factors in rows for E. The copy
    // to initialE precedes the interactions and so takes the factor rows only; this branch never
    // reads initialE back, since E is drawn again each time.
    Dim2<double> data(nS, st.answers.nFactors);
    CorrToData_New(nS, st.answers.nFactors, st.data.factorCorrelation, data, st.answers.envDistribution == 'u' ? 1 : 2);
    for (int f = 0; f < st.answers.nFactors; ++f)
      for (int s = 0; s < nS; ++s) st.data.E[f][s] = data[s][f];
    ZStandardizationRowsMV(st.answers.nFactors, nS, st.data.E, st.data.E);
    CopyMatrix(st.answers.nFactors, nS, st.data.E, st.data.initialE);
    if (st.answers.interactions) BuildInteractionRows(st.answers.nFactors, st.answers.nPredictors, nS, st.data.E);
  } else {
    // Undoes what the previous simulation may have done to E, interaction rows included.
    CopyMatrix(st.answers.nPredictors, nS, st.data.initialE, st.data.E);
  }
  if (!st.answers.inertia.fromFile) DrawPairs(st.answers.inertia, nS, st.data.inertiaParam);
  // Unlike in DrawPairs, centre and slope are drawn in turn here, and traits run inside OTUs
  // although the array is indexed by trait first. Swapping the loops or calling DrawPairs would
  // give other values for the same seed.
  if (!st.answers.survival.fromFile)
    for (int o = 0; o < nO; ++o)
      for (int t = 0; t < nT; ++t) {
        st.data.survivalParam[t][o][0] = RndLogisticCentre(st.answers.survival.centreLow, st.answers.survival.centreHigh);
        st.data.survivalParam[t][o][1] = RndLogisticSlopeAdjusted(st.answers.survival.slopeLow, st.answers.survival.slopeHigh,
                                                             st.data.survivalParam[t][o][0]);
      }
  if (!st.answers.density.fromFile) DrawPairs(st.answers.density, nO, st.data.densityParam);
  // gsl_rng_uniform_int returns 0 to n - 1 and does not accept n = 0, so equal limits are handled
  // apart. The high limit itself is not drawn: limits 2 and 5 give 2, 3 or 4.
  if (!st.answers.lifespanFromFile)
    for (int o = 0; o < nO; ++o)
      st.data.lifespan[o] = st.answers.lifespanHigh == st.answers.lifespanLow
                           ? st.answers.lifespanLow
                           : st.answers.lifespanLow + static_cast<int>(gsl_rng_uniform_int(
                                                  r, static_cast<unsigned long>(st.answers.lifespanHigh) -
                                                         static_cast<unsigned long>(st.answers.lifespanLow)));
  if (!st.answers.age.fromFile) DrawPairs(st.answers.age, nO, st.data.ageParam);
}

void FillRecord(SimulationStudy& st) {
  MetacommunitySimulation_Input& m = st.data.sim;
  m.nDataSets = st.answers.nDataSets;
  m.dataSet = st.eval.dataSet;
  m.abundance = st.data.abundance;
  m.nSites = st.answers.nSites;
  m.nTraits = st.answers.nTraits;
  m.nOTUs = st.answers.nOTUs;
  m.nFactors = st.answers.nFactors;
  m.nPredictors = st.answers.nPredictors;
  m.capacity = st.answers.capacity;
  m.nSteps = st.answers.nSteps;
  m.stepsPerYear = st.answers.stepsPerYear;
  m.maxLifespan = st.data.lifespan;
  m.threshold = st.answers.threshold;
  m.responseParam = st.data.responseParam;
  m.effectParam = st.data.effectParam;
  m.siteDistance = st.data.siteDistance;
  m.Wcwm = st.data.Wcwm;
  m.W = st.data.W;
  m.meanAge = st.data.meanAge;
  m.E = st.data.E;
  m.B = st.data.B;
  m.expectedCWM = st.data.expectedCWM;
  m.survivalParam = st.data.survivalParam;
  m.dispersalParam = st.data.dispersalParam;
  m.densityParam = st.data.densityParam;
  m.ageParam = st.data.ageParam;
  m.inertiaParam = st.data.inertiaParam;
  m.richnessAtThreshold = st.data.richnessAtThreshold;
  m.finalRichness = st.data.finalRichness;
  m.extinctions = st.data.extinctions;
  m.colonizations = st.data.colonizations;
  m.printDataSet = st.answers.printDataSet;
  m.saveSteps = st.answers.saveSteps;
  m.interactions = st.answers.interactions;
  m.ageWeighting = st.answers.ageWeighting;
  m.precision = prefs.sDigits;
  // W has nSites + 1 rows, hence the <= here, while abundance has one entry per site. Without this
  // clearing, values of the previous data set would still be there when the next simulation
  // starts.
  for (int s = 0; s <= st.answers.nSites; ++s)
    for (int o = 0; o < st.answers.nOTUs; ++o) st.data.W[s][o] = 0;
  for (int s = 0; s < st.answers.nSites; ++s) st.data.abundance[s] = 0;
}

// The session variables the study fills for the settings dialog and the
// test; the previous community count and labels come back at the end.
struct SessionVariables {
  // The initializers save the old count and labels before the body replaces them. The labels are
  // moved, not copied, so dataset.reLabel must be given new storage below. Sizes come from the
  // answers, so the dialog has to be finished.
  explicit SessionVariables(const SimulationStudy& st) : savedNcsm(dataset.ncsm), savedReLabel(std::move(dataset.reLabel)) {
    dataset.relSelect = Dim1<int>(st.answers.nSites);
    dataset.chtype = Dim1<int>(st.answers.nTraits);
    dataset.chLabel = Dim2<char>(st.answers.nTraits, kLabelRoom);
    dataset.envLabel = Dim2<char>(st.answers.nPredictors, kLabelRoom);
    dataset.weight = Dim1<double>(st.answers.nTraits);
    dataset.nchor = Dim1<int>(st.answers.nTraits);
    dataset.partition_OTUs = Dim1<int>(st.answers.nOTUs);
    dataset.nGrPoly = Dim1<int>(st.answers.nTraits);
    dataset.weight_OTUs = Dim1<int>(st.answers.nOTUs);
    // The settings dialog lists and selects communities through ncsm and
    // reLabel: the simulated sites, named by their number.
    dataset.ncsm = st.answers.nSites;
    dataset.reLabel = Dim2<char>(st.answers.nSites, kLabelRoom);
    for (int s = 0; s < st.answers.nSites; ++s) std::snprintf(dataset.reLabel[s], kLabelRoom, "%d", s + 1);
  }
  // Runs when the study function returns or an exception unwinds through it. Only ncsm and reLabel
  // get their former contents back; the other arrays are left empty.
  ~SessionVariables() {
    dataset.relSelect = Dim1<int>();
    dataset.chtype = Dim1<int>();
    dataset.chLabel = Dim2<char>();
    dataset.envLabel = Dim2<char>();
    dataset.weight = Dim1<double>();
    dataset.nchor = Dim1<int>();
    dataset.partition_OTUs = Dim1<int>();
    dataset.nGrPoly = Dim1<int>();
    dataset.weight_OTUs = Dim1<int>();
    dataset.ncsm = savedNcsm;
    dataset.reLabel = std::move(savedReLabel);
  }
  SessionVariables(const SessionVariables&) = delete;
  SessionVariables& operator=(const SessionVariables&) = delete;
  int savedNcsm;
  Dim2<char> savedReLabel;
};

// Needs a live SessionVariables, which allocates the label arrays written here. Labels are numbers
// from 1, and envLabel gets them for the factors only, although it has room for each predictor.
void SetSessionVariables(const SimulationStudy& st) {
  dataset.nenv = st.answers.nFactors;
  shell.optmain = 'A';
  dataset.nSpp = 0;
  dataset.tcst = st.answers.nOTUs;
  dataset.nch = st.answers.nTraits;
  for (int t = 0; t < st.answers.nTraits; ++t) std::snprintf(dataset.chLabel[t], kLabelRoom, "%d", t + 1);
  for (int f = 0; f < st.answers.nFactors; ++f) std::snprintf(dataset.envLabel[f], kLabelRoom, "%d", f + 1);
}

// Goes through the whole list whichever sources were chosen, so that no input stays open during
// the simulations. An input file added to StudyAnswers belongs in this list too.
void CloseOpenInputs(StudyAnswers& a) {
  for (FileOwner* f : {&a.traitFile, &a.coordinatesFile, &a.envFile, &a.responseFile, &a.effectFile,
                       &a.lifespanFile, &a.dispersal.file, &a.inertia.file, &a.survival.file,
                       &a.density.file, &a.age.file})
    f->reset();
}

}  // namespace

// The steps depend on each other: the answers size the matrices, the files fill them, and the
// session arrays must exist before SetSessionVariables labels them. The first data set then
// decides whether the remaining tests run in batches, singly or on one lasting team.
void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error() {
  SimulationStudy st;
  RunDialog(st.answers);
  AllocateStudy(st);
  ReadInputFiles(st);
  CloseOpenInputs(st.answers);
  SessionVariables session(st);
  CreateStudyFiles(st);
  PrepareEnvironment(st);
  st.eval.startTime = omp_get_wtime();
  SetSessionVariables(st);
  AllocateEvaluation(st);

  bool goOn = true;
  // The number is raised last, because the calls before it work with the number of the current
  // data set. A false result in goOn ends each loop below through more.
  auto nextDataSet = [&] {
    GenerateDataSet(st);
    FillRecord(st);
    MetacommunitySimulation(&st.data.sim);
    ClearLine();
    goOn = EvaluateDataSet(st);
    ++st.eval.dataSet;
  };
  // Data sets are numbered from 1, so the last one equals nDataSets. With a single data set the
  // number is 2 after the first call, no loop below does anything, and FinishStudy follows.
  auto more = [&] { return goOn && st.eval.dataSet <= st.answers.nDataSets; };
  st.eval.dataSet = 1;
  // The first data set asks the settings; its test, timed, tells whether
  // one test gives a team enough work.
  if (more()) nextDataSet();
  if (more() && TestBatch::Pays(st)) {
    // Tests too short for the team: the rest of the study in batches of
    // tests, each batch's iterations on the one team of the study.
    TestBatch batch(st);
    WorkPool::Run(omp_get_max_threads(), [&] {
      // A failure leaves the pool only once the team has left the tests.
      struct Dropping {
        // Its destructor runs on the normal end and during an exception, in both cases before
        // control leaves the lambda and returns to the pool.
        TestBatch& b;
        ~Dropping() { b.Drop(); }
      } dropping{batch};
      // Each batch is prepared while the team evaluates the one before.
      while (more()) {
        batch.Begin(st.answers.nDataSets - st.eval.dataSet + 1);
        // The pointer is set only while data sets are collected, and is cleared on both ways out
        // before the batch is launched.
        st.eval.batch = &batch;
        try {
          while (more() && !batch.Full()) nextDataSet();
        } catch (...) {
          // The tests held before the failure come first, as one at a time.
          st.eval.batch = nullptr;
          // The first Land waits for the batch launched before, Launch then starts the partly
          // filled one, and the second Land finishes it. Only then is the exception passed on, so
          // tests already held are not lost.
          batch.Land();
          batch.Launch();
          batch.Land();
          throw;
        }
        st.eval.batch = nullptr;
        // The earlier batch is finished before this one starts, so at most one is running. Three
        // batches go: launch 1, collect 2, land 1, launch 2, collect 3, land 2, launch 3. In the
        // first round no batch has been launched yet.
        batch.Land();
        batch.Launch();
      }
      // The loop ends with a launch, so the last batch still has to be waited for.
      batch.Land();
    });
  } else {
    // The data sets whose tests are too short for a team run on this thread
    // alone, with no team to wake and join.  From the first test that takes
    // a team on, one team serves the rest of the study: their tests hand
    // their iterations to it, so the study waits for a team's end once, not
    // once per data set.
    while (more() && st.eval.testThreads <= 1) nextDataSet();
    if (more())
      WorkPool::Run(omp_get_max_threads(), [&] {
        while (more()) nextDataSet();
      });
  }
  // Reached after the last batch has landed and while session still holds the study's labels.
  FinishStudy(st);
}
