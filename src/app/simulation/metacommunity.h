// One individual-based simulation of community assembly over a set of sites:
// colonisation filtered by seed dispersal from the nearest occupied site and
// by an environmental survival probability, mortality driven by density, age
// and the same survival probability, and the feedback of the
// community-weighted trait means on the environment, damped by each site's
// inertia.  After a threshold the run counts colonisations and extinctions.
//
// Every probability is a logistic curve (lib/random/logistic.h) given by a
// (centre, slope) pair; every random number comes from the program-wide
// generator r, in the order documented in metacommunity.cpp, so that a seed
// reproduces a run.
#pragma once

#include <cstdio>

#include "lib/core/file_owner.h"

// The record through which the simulation study hands one data set to the
// simulation and receives its results.  Matrices are row-pointer matrices
// allocated by the caller; sizes in brackets.  "in" fields are read only,
// "out" fields are written by the run, "work" fields are used while it runs.
struct MetacommunitySimulation_Input {
  int nDataSets = 1;              // in: data sets of the study
  int dataSet = 1;                // in: data set now simulated, from 1
  int* abundance = nullptr;       // out [nSites]: individuals at each site
  int totalAbundance = 0;         // out: individuals in the metacommunity
  int nSites = 0;                 // in
  int nTraits = 0;                // in
  int nOTUs = 0;                  // in
  int nFactors = 0;               // in: factor rows 0 .. nFactors - 1 of E
  int nPredictors = 0;            // in: rows of E, columns of responseParam
  int capacity = 0;               // in: nSites x the maximum average individuals per site
  int nSteps = 0;                 // in: simulated years x stepsPerYear
  int stepsPerYear = 1;           // in
  int* maxLifespan = nullptr;     // in [nOTUs]: years
  double threshold = 0;           // in: proportion 0..1
  double** responseParam = nullptr;  // in [nTraits][nPredictors]
  double** effectParam = nullptr;    // in [nFactors][nTraits]
  double** siteDistance = nullptr;   // in [nSites][nSites], largest 1
  double** Wcwm = nullptr;           // out [nSites][nOTUs]: unit-sum composition of the means
  double** W = nullptr;              // out [nSites + 1][nOTUs]: row nSites the OTU totals
  double** meanAge = nullptr;        // out [nSites + 1][nOTUs + 1]: mean ages in years
  double** E = nullptr;              // in/out [nPredictors][nSites]
  double** B = nullptr;              // in [nOTUs][nTraits]: z-scores
  double** expectedCWM = nullptr;    // out [nTraits][nSites]
  double*** survivalParam = nullptr;  // in [nTraits][nOTUs][2]
  double** dispersalParam = nullptr;  // in [nOTUs][2]
  double** densityParam = nullptr;    // in [nOTUs][2]
  double** ageParam = nullptr;        // in [nOTUs][2]
  double** inertiaParam = nullptr;    // in [nSites][2]
  int thresholdStep = 0;              // out: step the threshold was reached (0: never)
  int* richnessAtThreshold = nullptr;  // out [nSites]
  int* finalRichness = nullptr;        // out [nSites]: set to 0, counted by the evaluation
  int* extinctions = nullptr;          // out [nSites]
  int* colonizations = nullptr;        // out [nSites]
  bool printDataSet = false;  // in: the data set goes to the result files (read by the study)
  bool saveSteps = false;     // in: write the step-by-step trace files
  bool interactions = false;  // in: E holds interaction rows, rebuilt after every step
  bool ageWeighting = false;  // in: abundances weighted by mean age in the means
  int precision = 6;          // in: significant digits of the traced matrices
  FileOwner trace;            // work: the trace file currently open
};

// Runs steps 1 .. nSteps on the record and returns true.  Clears W (all
// nSites + 1 rows), abundance, totalAbundance, thresholdStep and the four
// tallies itself.  The caller guarantees nSites, nOTUs, nTraits, nFactors,
// capacity / nSites and stepsPerYear of at least 1.  A trace file that cannot
// be opened raises fatal code 4.
bool MetacommunitySimulation(MetacommunitySimulation_Input* in);

// The interaction rows of E: for every pair of factors (i, j), i < j, i
// ascending and then j ascending, row p = nFactors, nFactors + 1, ... holds
// E[i][s] * E[j][s].  Rows up to nPredictors - 1 are written.
void BuildInteractionRows(int nFactors, int nPredictors, int nSites, double** E);

// The names of the step-by-step trace files, in the working folder.
constexpr const char* kEnvDataFile = "EnvData.txt";
constexpr const char* kEnvDataOutliersFile = "EnvDataOutliers.txt";
constexpr const char* kCWMExpectedFile = "CWM_Expected.txt";
constexpr const char* kDistancesFile = "Distances.txt";
constexpr const char* kProbFile = "Prob.txt";
constexpr const char* kDensityAgeProbFile = "DensityDependence_AgeRelatedProb.txt";
constexpr const char* kDispersalProbFile = "DispersalProb.txt";
constexpr const char* kCommunityDataFile = "CommunityData.txt";
constexpr const char* kCommunityDataByAgeFile = "CommunityDataWeightedByAge.txt";
constexpr const char* kAverageAgeFile = "AverageAge.txt";
constexpr const char* kCWMFile = "CWM.txt";
