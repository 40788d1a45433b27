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
#include "app/simulation/result_files.h"
#include "app/simulation/study_state.h"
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
#include "lib/random/correlated_data.h"
#include "lib/random/logistic.h"
#include "lib/random/random_generator.h"
#include "lib/resemblance/distances.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"
#include "lib/stats/descriptive.h"
#include "lib/stats/standardize.h"

namespace {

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

FILE* AskFile(std::string& name) { return ReadDataFileName(name); }

// The two centres (each 0..1) and the two slopes of a random logistic range.
void AskRanges(LogisticSource& src, const char* centrePrompt, const char* slopePrompt) {
  Say(centrePrompt);
  src.centreLow = AskReal(0, 1);
  src.centreHigh = AskReal(0, 1);
  Say(slopePrompt);
  src.slopeLow = AskReal(kLowestSlope, -0.01);
  src.slopeHigh = AskReal(src.slopeLow, -0.01);
}

const char kOTUParamFilePrompt[] =
    "Name of the file with a matrix of %d OTU with the two parameters of the logistic function for "
    "each OTU: \nThe parameters are: (1) center: the position of the center of antisymmetry (0 = "
    "xmin, 1 = xmax) and (2) slope of the tangent in the center of antisymmetry of the function "
    "(<0) )\n";

void AskOTUParameters(LogisticSource& src, int nOTUs, const char* question, const char* centrePrompt,
                      const char* slopePrompt) {
  Say(question);
  src.fromFile = AskLetter("d r") == 'd';
  if (src.fromFile) {
    std::fprintf(out, kOTUParamFilePrompt, nOTUs);
    src.file = AskFile(src.fileName);
  } else {
    AskRanges(src, centrePrompt, slopePrompt);
  }
}

void RunDialog(SimulationStudy& st) {
  st.nSites = AskCount("Specify the number of communities (sites): ", 1, kIntMax);
  st.nOTUs = AskCount("Specify the number of OTUs: ", 1, kIntMax);
  st.nTraits = AskCount("Specify the number of traits: ", 1, kIntMax);
  st.nBase = st.nTraits;

  std::fprintf(out,
               "Input is a %d OTUs x %d traits matrix (t) or a trait x traits correlation matrix "
               "(c)? t/c ",
               st.nOTUs, st.nTraits);
  st.traitSource = AskLetter("t c b");
  if (st.traitSource == 't') {
    std::fprintf(out, "Name of the file with trait data matrix (%d OTUs x %d traits):\n", st.nOTUs,
                 st.nTraits);
    st.traitFile = AskFile(st.traitFileName);
  } else if (st.traitSource == 'c') {
    std::fprintf(out,
                 "Among the %d traits, are some of these to be generated as the product of other "
                 "two traits? y/n ",
                 st.nTraits);
    if (AskLetter("y n") == 'y') {
      // At least one trait must come from the correlation matrix.
      st.nComb = AskCount("Specify the number of trait combinations: ", 0, st.nTraits - 1);
    }
    st.nBase = st.nTraits - st.nComb;
    std::fprintf(out, "Name of the file with full trait correlation matrix (%d traits x %d traits):\n",
                 st.nBase, st.nBase);
    if (st.nComb > 0)
      std::fprintf(out,
                   "The additional %d trait combinations to be generated should be indicated after "
                   "the correlation matrix in the same file.\n",
                   st.nComb);
    st.traitFile = AskFile(st.traitFileName);
    Say("Generate OTUs x traits matrix with uniform (u) or normal (n) distribution of values in each "
        "trait? u/n ");
    st.traitDistribution = AskLetter("u n");
  }

  Say("Specify for each OTU the parameters for local seed dispersal kernel (d), or generate the "
      "parameters (center and slope) of the logistic function at random (r)? d/r ");
  st.dispersal.fromFile = AskLetter("d r") == 'd';
  if (st.dispersal.fromFile) {
    std::fprintf(out,
                 "Name of the file with a matrix of %d OTU with the two parameters of the logistic "
                 "function for each OTU: \nThe parameters are: (1) center: the position of the "
                 "center of antisymmetry of the function (0 = xmin, 1 = xmax) and (2) slope of the "
                 "tangent in the center of antisymmetry (<0) )\n",
                 st.nOTUs);
    st.dispersal.file = AskFile(st.dispersal.fileName);
  } else {
    AskRanges(st.dispersal,
              "Specify the minimum and maximum center of antisymmetry of the logistic function for "
              "the dispersal kernel (0-1, values approaching one result in farther high dispersal "
              "probabilities): ",
              "Specify the range for the slope (negative) in the center of antisymmetry of the "
              "logistic function for the dispersal kernel (<0, more negative values result in "
              "steeper descending): ");
  }

  Say("Specify community site coordinates (c), or generate coordinates at random (r)? c/r ");
  st.coordinatesFromFile = AskLetter("c r") == 'c';
  if (st.coordinatesFromFile) {
    std::fprintf(out, "Name of the file with X and Y coordinates for %d sites (2 rows):\n", st.nSites);
    st.coordinatesFile = AskFile(st.coordinatesFileName);
  }

  st.nFactors = AskCount("Specify the number of factors: ", 1, kIntMax);
  std::fprintf(out,
               "Specify the environmental data as a %d factors x %d sites matrix (e) or generate the "
               "data based on a factor x factor correlation matrix (c)? e/c ",
               st.nFactors, st.nSites);
  st.envSource = AskLetter("e c");
  if (st.envSource == 'e') {
    std::fprintf(out,
                 "Name of the file with matrix of %d sites x %d factors with initial ecosystem "
                 "conditions:\n",
                 st.nSites, st.nFactors);
    st.envFile = AskFile(st.envFileName);
  } else {
    std::fprintf(out,
                 "Name of the file with full factor correlation matrix (%d factors x %d factors):\n",
                 st.nFactors, st.nFactors);
    st.envFile = AskFile(st.envFileName);
    Say("Generate factors x sites matrix with uniform (u) or normal (n) distribution of values in "
        "each factor? u/n ");
    st.envDistribution = AskLetter("u n");
  }

  st.interactions = AskYesNo("Consider double interactions between factors? y/n ");
  st.nPredictors = st.nFactors;
  if (st.interactions) {
    st.nPredictors = st.nFactors + st.nFactors * (st.nFactors - 1) / 2;
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community "
                 "responses to ecosystem conditions (%d traits by %d ecosystem predictor variables "
                 "and their double interactions):\n",
                 st.nTraits, st.nPredictors);
  } else {
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community "
                 "responses to ecosystem conditions (%d traits by %d ecosystem predictor "
                 "variables): ",
                 st.nTraits, st.nFactors);
  }
  st.responseFile = AskFile(st.responseFileName);
  std::fprintf(out,
               "Name of the file with matrix of parameters for linear models of community effects "
               "on ecosystem conditions (%d ecosystem variables by %d predictor traits):\n",
               st.nFactors, st.nTraits);
  st.effectFile = AskFile(st.effectFileName);

  Say("Specify for each site the parameters for the inertia to community effects on ecosystem "
      "conditions, or generate the parameters (center and slope) of the logistic function at random "
      "(r)? d/r ");
  st.inertia.fromFile = AskLetter("d r") == 'd';
  if (st.inertia.fromFile) {
    std::fprintf(out,
                 "Name of the file with a matrix of %d sites with the two parameters of the logistic "
                 "function for each site: \nThe parameters are: (1) center: the position of the "
                 "center of antisymmetry of the function (0 = xmin, 1 = xmax) and (2) slope of the "
                 "tangent in the center of antisymmetry (<0) )\n",
                 st.nSites);
    st.inertia.file = AskFile(st.inertia.fileName);
  } else {
    AskRanges(st.inertia,
              "Specify the minimum and maximum center of antisymmetry of the logistic function for "
              "site inertia (0-1, values approaching one result in sustained high inertia of "
              "environmental variables even under increased community changes): ",
              "Specify the range for the slope (negative) in the center of antisymmetry of the "
              "logistic function for site inertia (<0, more negative values result in steeper "
              "decrease in inertia of environmental variables affected by community changes): ");
  }

  st.ageWeighting = AskYesNo("Weight abundances of OTUs by their age in each community? y/n ");

  AskOTUParameters(
      st.survival, st.nOTUs,
      "Specify for each OTU the parameters (center and slope) of the logistic function relating "
      "probability of survival to distance between OTU traits and expected community traits (d), or "
      "generate the parameters at random (r)? d/r ",
      "Specify the minimum and maximum center of antisymmetry of the logistic function for the "
      "survival probability (0-1, values approaching one result in same survival probabilities for "
      "traits farther from optimal): ",
      "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
      "function for the survival probability (<0, more negative values result in steeper "
      "descending): ");
  AskOTUParameters(
      st.density, st.nOTUs,
      "Specify for each OTU the parameters for the density dependence function (d), or generate the "
      "parameters (center and slope) of the logistic function at random (r)? d/r ",
      "Specify the minimum and maximum center of antisymmetry of the logistic function for density "
      "dependence (0-1, values approaching one result in high survival probabilities at high "
      "population densities : ",
      "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
      "function for density dependence (<0, more negative values result in steeper descending): ");

  Say("Specify for each OTU the maximum lifespan in years (d), or generate maximum lifespan at random "
      "(r)? d/r ");
  st.lifespanFromFile = AskLetter("d r") == 'd';
  if (st.lifespanFromFile) {
    std::fprintf(out, "Name of the file with a vector of maximum lifespan values (years) for %d OTUs: )\n",
                 st.nOTUs);
    st.lifespanFile = AskFile(st.lifespanFileName);
  } else {
    Say("Specify the minimum and maximum random lifespan values (years): ");
    st.lifespanLow = static_cast<int>(AskReal(0, kIntMax));
    st.lifespanHigh = static_cast<int>(AskReal(st.lifespanLow, kIntMax));
  }

  AskOTUParameters(
      st.age, st.nOTUs,
      "Specify for each OTU the parameters for the age-related survivorship function (d), or "
      "generate the parameters (center and slope) of the logistic function at random (r)? d/r ",
      "Specify the minimum and maximum center of antisymmetry of the logistic function for "
      "age-related survivorship (0-1, values approaching one result in high survival probabilities "
      "at old ages: ",
      "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
      "function for age-related survivorship (<0, more negative values result in steeper descending "
      "with age): ");

  // capacity = nSites x K and nSteps = years x stepsPerYear must fit an int.
  st.K = AskCount("Specify the maximum average number of individuals per community: ", 1,
                  static_cast<double>(INT_MAX / st.nSites));
  st.capacity = st.nSites * st.K;
  st.years = AskCount("Specify the duration of the simulation (in years): ", 1, kIntMax);
  st.stepsPerYear =
      AskCount("Specify the number of iterations (cycles of colonization and extinction) per year: ",
               1, static_cast<double>(INT_MAX / st.years));
  st.nSteps = st.years * st.stepsPerYear;
  Say("Specify the threshold (proportion) of the maximum average number of individuals per community "
      "after which OTU richness and number of OTU colonizations and extinctions are recorded: ");
  st.threshold = AskReal(0, 1);

  st.powerMode = AskYesNo("Evaluate type I error or power? y/n ");
  if (st.powerMode) {
    st.nDataSets = AskCount("Specify the number of simulated data sets: ", 1, kIntMax);
    Say("Specify the alpha threshold for Ho rejection: ");
    st.alpha = AskReal(0, 1);
    st.printDataSet = AskYesNo("Save intermediate results of power analysis? y/n ");
    st.saveSteps = false;
  } else {
    st.nDataSets = 1;
    st.printDataSet = true;
    st.alpha = 0;
    st.saveSteps =
        AskYesNo("Save step-by-step simulated community development? y/n (may generate huge files) ");
  }

  Say("\nInitialization of the random number generator: \n");
  Say("   1  automatic (taken from the clock)\n");
  Say("   2  specified by the user\n");
  Say("Type option no.: ");
  seedOpt = static_cast<int>(ScanNumber(in, "keyboard", "1 2"));
  if (seedOpt == 1) {
    rseed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
  } else {
    std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
    rseed = static_cast<std::uint32_t>(ScanNumber(in, "keyboard", "-", 0.0, 4294967295.0));
  }
  InitRndNumberGenerator(rseed);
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
  ReadMatrix(src.file, src.fileName, n, 2, pairs);
  std::fclose(src.file);
  src.file = nullptr;
}

void AllocateStudy(SimulationStudy& st) {
  const int nS = st.nSites, nO = st.nOTUs, nT = st.nTraits, nF = st.nFactors, nP = st.nPredictors;
  st.B.reset(nO, nT);
  st.scaledTraits.reset(nO, nT);
  st.traitCorrelation.reset(st.nBase, st.nBase);
  st.generatedCorrelation.reset(nT, nT);
  st.traitMean.reset(nT);
  st.traitSd.reset(nT);
  st.traitMin.reset(nT);
  st.traitMax.reset(nT);
  st.coordinates.reset(2, nS);
  st.siteDistance.reset(nS, nS);
  st.factorCorrelation.reset(nF, nF);
  st.E.reset(nP, nS);
  st.initialE.reset(nP, nS);
  st.responseParam.reset(nT, nP);
  st.effectParam.reset(nF, nT);
  st.survivalParam.reset(nT, nO, 2);
  st.dispersalParam.reset(nO, 2);
  st.densityParam.reset(nO, 2);
  st.ageParam.reset(nO, 2);
  st.inertiaParam.reset(nS, 2);
  st.lifespan.reset(nO);
  st.respondingTrait.reset(nT);
  st.actingFactor.reset(nF);
  st.combPairs.reset(st.nComb > 0 ? st.nComb : 1, 2);

  st.abundance.reset(nS);
  st.richnessAtThreshold.reset(nS);
  st.finalRichness.reset(nS);
  st.extinctions.reset(nS);
  st.colonizations.reset(nS);
  st.W.reset(nS + 1, nO);
  st.Wcwm.reset(nS, nO);
  st.meanAge.reset(nS + 1, nO + 1);
  st.expectedCWM.reset(nT, nS);
}

// Means, standard deviations and extreme z-scores of the columns of B.
void DescribeTraits(SimulationStudy& st) {
  Dim1<double> column(st.nOTUs);
  for (int t = 0; t < st.nTraits; ++t) {
    for (int o = 0; o < st.nOTUs; ++o) column[o] = st.B[o][t];
    MeanStDev(st.nOTUs, column, st.traitMean[t], st.traitSd[t]);
    st.traitMin[t] = minVector(st.nOTUs, column);
    st.traitMax[t] = maxVector(st.nOTUs, column);
  }
}

void AppendTraitZScores(SimulationStudy& st) {
  FileOwner fFile = OpenResultFile("TraitData.txt", "a");
  FILE* f = fFile.get();
  std::fprintf(f,
               "\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n",
               st.nOTUs, st.nTraits);
  PrintMatrixTab(f, st.nOTUs, st.nTraits, st.B, sDigits);
  std::fprintf(f, "\nTrait means (%d traits):\n", st.nTraits);
  PrintVectorTab(f, st.nTraits, st.traitMean, sDigits);
  std::fprintf(f, "\nTrait standard deviations (%d traits):\n", st.nTraits);
  PrintVectorTab(f, st.nTraits, st.traitSd, sDigits);
  fFile.Close();
  std::fprintf(out, "\n\nTrait data (standardized to Z scores) saved on file %s\n", "TraitData.txt");
}

void ReadInputFiles(SimulationStudy& st) {
  if (st.traitSource == 't') {
    ReadMatrix(st.traitFile, st.traitFileName, st.nOTUs, st.nTraits, st.B);
    std::fclose(st.traitFile);
  } else if (st.traitSource == 'c') {
    ReadMatrix(st.traitFile, st.traitFileName, st.nBase, st.nBase, st.traitCorrelation);
    for (int k = 0; k < st.nComb; ++k)
      for (int m = 0; m < 2; ++m) {
        const double v = ReadValue(st.traitFile, st.traitFileName);
        // A product may use the base traits and the products before it only.
        if (!(v >= 1 && v <= st.nBase + k)) {
          std::fclose(st.traitFile);
          std::fprintf(stderr, "\nfile %s ", st.traitFileName.c_str());
          Fatal(kFatalEndOfFile);
        }
        st.combPairs[k][m] = static_cast<int>(v) - 1;
      }
    std::fclose(st.traitFile);
  }
  st.traitFile = nullptr;

  if (st.saveSteps && st.traitSource != 'b') {
    FileOwner fFile = OpenResultFile("TraitData.txt", "w");
    FILE* f = fFile.get();
    if (st.traitSource == 't') {
      std::fprintf(f, "Trait data (not standardized, %d OTUs in rows and %d traits in columns):\n",
                   st.nOTUs, st.nTraits);
      PrintMatrixTab(f, st.nOTUs, st.nTraits, st.B, sDigits);
    } else {
      std::fprintf(f, "\nTrait correlation matrix (%d traits):\n", st.nBase);
      PrintMatrixTab(f, st.nBase, st.nBase, st.traitCorrelation, sDigits);
      if (st.nComb > 0) {
        std::fprintf(f, "\nTraits generated as the product of other traits: \n");
        for (int k = 0; k < st.nComb; ++k)
          std::fprintf(f, "Trait\t%d\t=\ttraits\t%d\tx\t%d\n", st.nBase + k + 1,
                       st.combPairs[k][0] + 1, st.combPairs[k][1] + 1);
      }
    }
    fFile.Close();
  }
  if (st.traitSource == 't') {
    Dim1<double> column(st.nOTUs);
    for (int t = 0; t < st.nTraits; ++t) {
      for (int o = 0; o < st.nOTUs; ++o) column[o] = st.B[o][t];
      MeanStDev(st.nOTUs, column, st.traitMean[t], st.traitSd[t]);
    }
    ZStandardizationColsMV(st.nOTUs, st.nTraits, st.B, st.B);
    for (int t = 0; t < st.nTraits; ++t) {
      for (int o = 0; o < st.nOTUs; ++o) column[o] = st.B[o][t];
      st.traitMin[t] = minVector(st.nOTUs, column);
      st.traitMax[t] = maxVector(st.nOTUs, column);
    }
    if (st.saveSteps) AppendTraitZScores(st);
  }

  if (st.dispersal.fromFile) ReadPairs(st.dispersal, st.nOTUs, st.dispersalParam);
  if (st.survival.fromFile) {
    for (int t = 0; t < st.nTraits; ++t) ReadMatrix(st.survival.file, st.survival.fileName, st.nOTUs, 2, st.survivalParam[t]);
    std::fclose(st.survival.file);
    st.survival.file = nullptr;
  }
  if (st.density.fromFile) ReadPairs(st.density, st.nOTUs, st.densityParam);
  if (st.lifespanFromFile) {
    for (int o = 0; o < st.nOTUs; ++o)
      st.lifespan[o] = static_cast<int>(ReadValue(st.lifespanFile, st.lifespanFileName));
    std::fclose(st.lifespanFile);
    st.lifespanFile = nullptr;
  }
  if (st.age.fromFile) ReadPairs(st.age, st.nOTUs, st.ageParam);
  if (st.coordinatesFromFile) {
    ReadMatrix(st.coordinatesFile, st.coordinatesFileName, 2, st.nSites, st.coordinates);
    std::fclose(st.coordinatesFile);
    st.coordinatesFile = nullptr;
  }
  if (st.inertia.fromFile) ReadPairs(st.inertia, st.nSites, st.inertiaParam);
  if (st.envSource == 'e') {
    for (int s = 0; s < st.nSites; ++s)
      for (int f = 0; f < st.nFactors; ++f) st.E[f][s] = ReadValue(st.envFile, st.envFileName);
  } else {
    ReadMatrix(st.envFile, st.envFileName, st.nFactors, st.nFactors, st.factorCorrelation);
  }
  std::fclose(st.envFile);
  st.envFile = nullptr;
  ReadMatrix(st.responseFile, st.responseFileName, st.nTraits, st.nPredictors, st.responseParam);
  std::fclose(st.responseFile);
  st.responseFile = nullptr;
  ReadMatrix(st.effectFile, st.effectFileName, st.nFactors, st.nTraits, st.effectParam);
  std::fclose(st.effectFile);
  st.effectFile = nullptr;

  for (int t = 0; t < st.nTraits; ++t)
    for (int p = 0; p < st.nPredictors; ++p)
      if (st.responseParam[t][p] != 0) st.respondingTrait[t] = 1;
  for (int f = 0; f < st.nFactors; ++f)
    for (int t = 0; t < st.nTraits; ++t)
      if (st.effectParam[f][t] != 0) st.actingFactor[f] = 1;
}

void PrepareEnvironment(SimulationStudy& st) {
  if (st.envSource != 'e') return;
  ZStandardizationRowsMV(st.nFactors, st.nSites, st.E, st.E);
  if (st.interactions) BuildInteractionRows(st.nFactors, st.nPredictors, st.nSites, st.E);
  CopyMatrix(st.nPredictors, st.nSites, st.E, st.initialE);
}

// Random (centre, slope) pairs: all centres first, then all slopes.
void DrawPairs(const LogisticSource& src, int n, double** pairs) {
  for (int i = 0; i < n; ++i) pairs[i][0] = RndLogisticCentre(src.centreLow, src.centreHigh);
  for (int i = 0; i < n; ++i)
    pairs[i][1] = RndLogisticSlopeAdjusted(src.slopeLow, src.slopeHigh, pairs[i][0]);
}

void GenerateDataSet(SimulationStudy& st) {
  const int nS = st.nSites, nO = st.nOTUs, nT = st.nTraits;
  if (st.traitSource == 'c') {
    Dim2<double> base(nO, st.nBase);
    CorrToData_New(nO, st.nBase, st.traitCorrelation, base, st.traitDistribution == 'u' ? 1 : 2);
    RangeColsAdjMV(nO, st.nBase, base, base);
    for (int o = 0; o < nO; ++o)
      for (int t = 0; t < st.nBase; ++t) st.scaledTraits[o][t] = base[o][t];
    for (int k = 0; k < st.nComb; ++k)
      for (int o = 0; o < nO; ++o)
        st.scaledTraits[o][st.nBase + k] =
            st.scaledTraits[o][st.combPairs[k][0]] * st.scaledTraits[o][st.combPairs[k][1]];
    ZStandardizationColsMV(nO, nT, st.scaledTraits, st.B);
    DescribeTraits(st);
    // CorrelationMV correlates rows: the traits are the rows of the transpose.
    Dim2<double> traitRows(nT, nO);
    TransposeMatrix(nO, nT, st.B, traitRows);
    CorrelationMV(nT, nO, traitRows, st.generatedCorrelation);
    if (st.saveSteps) AppendTraitZScores(st);
  }
  if (!st.dispersal.fromFile) DrawPairs(st.dispersal, nO, st.dispersalParam);
  if (!st.coordinatesFromFile) {
    for (int s = 0; s < nS; ++s) st.coordinates[0][s] = 100 * gsl_rng_uniform(r);
    for (int s = 0; s < nS; ++s) st.coordinates[1][s] = 100 * gsl_rng_uniform(r);
  }
  {
    Dim2<double> xy(nS, 2);
    for (int s = 0; s < nS; ++s) {
      xy[s][0] = st.coordinates[0][s];
      xy[s][1] = st.coordinates[1][s];
    }
    EucliDistMV(nS, 2, xy, st.siteDistance);
    UpperToLowerMatrix(nS, st.siteDistance);
    MatrixUnitMaxTransf(nS, nS, st.siteDistance, st.siteDistance);
  }
  if (st.envSource == 'c') {
    Dim2<double> data(nS, st.nFactors);
    CorrToData_New(nS, st.nFactors, st.factorCorrelation, data, st.envDistribution == 'u' ? 1 : 2);
    for (int f = 0; f < st.nFactors; ++f)
      for (int s = 0; s < nS; ++s) st.E[f][s] = data[s][f];
    ZStandardizationRowsMV(st.nFactors, nS, st.E, st.E);
    CopyMatrix(st.nFactors, nS, st.E, st.initialE);
    if (st.interactions) BuildInteractionRows(st.nFactors, st.nPredictors, nS, st.E);
  } else {
    CopyMatrix(st.nPredictors, nS, st.initialE, st.E);
  }
  if (!st.inertia.fromFile) DrawPairs(st.inertia, nS, st.inertiaParam);
  if (!st.survival.fromFile)
    for (int o = 0; o < nO; ++o)
      for (int t = 0; t < nT; ++t) {
        st.survivalParam[t][o][0] = RndLogisticCentre(st.survival.centreLow, st.survival.centreHigh);
        st.survivalParam[t][o][1] = RndLogisticSlopeAdjusted(st.survival.slopeLow, st.survival.slopeHigh,
                                                             st.survivalParam[t][o][0]);
      }
  if (!st.density.fromFile) DrawPairs(st.density, nO, st.densityParam);
  if (!st.lifespanFromFile)
    for (int o = 0; o < nO; ++o)
      st.lifespan[o] = st.lifespanHigh == st.lifespanLow
                           ? st.lifespanLow
                           : st.lifespanLow + static_cast<int>(gsl_rng_uniform_int(
                                                  r, static_cast<unsigned long>(st.lifespanHigh) -
                                                         static_cast<unsigned long>(st.lifespanLow)));
  if (!st.age.fromFile) DrawPairs(st.age, nO, st.ageParam);
}

void FillRecord(SimulationStudy& st) {
  MetacommunitySimulation_Input& m = st.sim;
  m.nDataSets = st.nDataSets;
  m.dataSet = st.dataSet;
  m.abundance = st.abundance;
  m.nSites = st.nSites;
  m.nTraits = st.nTraits;
  m.nOTUs = st.nOTUs;
  m.nFactors = st.nFactors;
  m.nPredictors = st.nPredictors;
  m.capacity = st.capacity;
  m.nSteps = st.nSteps;
  m.stepsPerYear = st.stepsPerYear;
  m.maxLifespan = st.lifespan;
  m.threshold = st.threshold;
  m.responseParam = st.responseParam;
  m.effectParam = st.effectParam;
  m.siteDistance = st.siteDistance;
  m.Wcwm = st.Wcwm;
  m.W = st.W;
  m.meanAge = st.meanAge;
  m.E = st.E;
  m.B = st.B;
  m.expectedCWM = st.expectedCWM;
  m.survivalParam = st.survivalParam;
  m.dispersalParam = st.dispersalParam;
  m.densityParam = st.densityParam;
  m.ageParam = st.ageParam;
  m.inertiaParam = st.inertiaParam;
  m.richnessAtThreshold = st.richnessAtThreshold;
  m.finalRichness = st.finalRichness;
  m.extinctions = st.extinctions;
  m.colonizations = st.colonizations;
  m.printDataSet = st.printDataSet;
  m.saveSteps = st.saveSteps;
  m.interactions = st.interactions;
  m.ageWeighting = st.ageWeighting;
  m.precision = sDigits;
  for (int s = 0; s <= st.nSites; ++s)
    for (int o = 0; o < st.nOTUs; ++o) st.W[s][o] = 0;
  for (int s = 0; s < st.nSites; ++s) st.abundance[s] = 0;
}

// The session variables the study fills for the settings dialog and the
// test; the previous community count and labels come back at the end.
struct SessionVariables {
  explicit SessionVariables(const SimulationStudy& st) : savedNcsm(ncsm), savedReLabel(std::move(reLabel)) {
    relSelect = Dim1<int>(st.nSites);
    chtype = Dim1<int>(st.nTraits);
    chLabel = Dim2<char>(st.nTraits, kLabelRoom);
    envLabel = Dim2<char>(st.nPredictors, kLabelRoom);
    weight = Dim1<double>(st.nTraits);
    nchor = Dim1<int>(st.nTraits);
    partition_OTUs = Dim1<int>(st.nOTUs);
    nGrPoly = Dim1<int>(st.nTraits);
    weight_OTUs = Dim1<int>(st.nOTUs);
    // The settings dialog lists and selects communities through ncsm and
    // reLabel: the simulated sites, named by their number.
    ncsm = st.nSites;
    reLabel = Dim2<char>(st.nSites, kLabelRoom);
    for (int s = 0; s < st.nSites; ++s) std::snprintf(reLabel[s], kLabelRoom, "%d", s + 1);
  }
  ~SessionVariables() {
    relSelect = Dim1<int>();
    chtype = Dim1<int>();
    chLabel = Dim2<char>();
    envLabel = Dim2<char>();
    weight = Dim1<double>();
    nchor = Dim1<int>();
    partition_OTUs = Dim1<int>();
    nGrPoly = Dim1<int>();
    weight_OTUs = Dim1<int>();
    ncsm = savedNcsm;
    reLabel = std::move(savedReLabel);
  }
  SessionVariables(const SessionVariables&) = delete;
  SessionVariables& operator=(const SessionVariables&) = delete;
  int savedNcsm;
  Dim2<char> savedReLabel;
};

void SetSessionVariables(const SimulationStudy& st) {
  nenv = st.nFactors;
  optmain = 'A';
  nSpp = 0;
  tcst = st.nOTUs;
  nch = st.nTraits;
  for (int t = 0; t < st.nTraits; ++t) std::snprintf(chLabel[t], kLabelRoom, "%d", t + 1);
  for (int f = 0; f < st.nFactors; ++f) std::snprintf(envLabel[f], kLabelRoom, "%d", f + 1);
}

void CloseOpenInputs(SimulationStudy& st) {
  FILE** files[] = {&st.traitFile,      &st.coordinatesFile, &st.envFile,       &st.responseFile,
                    &st.effectFile,     &st.lifespanFile,    &st.dispersal.file, &st.inertia.file,
                    &st.survival.file,  &st.density.file,    &st.age.file};
  for (FILE** f : files)
    if (*f != nullptr) {
      std::fclose(*f);
      *f = nullptr;
    }
}

}  // namespace

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error() {
  SimulationStudy st;
  RunDialog(st);
  AllocateStudy(st);
  ReadInputFiles(st);
  CloseOpenInputs(st);
  SessionVariables session(st);
  CreateStudyFiles(st);
  PrepareEnvironment(st);
  st.startTime = omp_get_wtime();
  SetSessionVariables(st);
  AllocateEvaluation(st);

  bool goOn = true;
  for (st.dataSet = 1; goOn && st.dataSet <= st.nDataSets; ++st.dataSet) {
    GenerateDataSet(st);
    FillRecord(st);
    MetacommunitySimulation(&st.sim);
    ClearLine();
    goOn = EvaluateDataSet(st);
  }
  FinishStudy(st);
}
