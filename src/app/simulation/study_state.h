// The state of one simulation study in four parts: the answers of its dialog,
// the study matrices (with the record handed to the assembly simulation), the
// evaluation and the rejection tallies.  One instance lives for one call of
// IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error; every array is an
// owner, so a fatal code releases them all.
#pragma once

#include <cstdio>
#include <string>

#include "app/functional/test_setup.h"
#include "app/simulation/metacommunity.h"
#include "lib/core/dim.h"
#include "lib/core/file_owner.h"
#include "lib/functional/test_record.h"

// Where a set of response parameters comes from: a file, or random ranges.
struct LogisticSource {
  bool fromFile = false;
  std::string fileName;
  FileOwner file;  // open from the dialog until it is read
  double centreLow = 0, centreHigh = 0, slopeLow = 0, slopeHigh = 0;
};

// The answers of the study's dialog, with the input files it opened.
struct StudyAnswers {
  // --- sizes -----------------------------------------------------------------------
  int nSites = 0, nOTUs = 0, nTraits = 0, nFactors = 0;
  int nComb = 0, nBase = 0, nPredictors = 0;

  // --- sources -----------------------------------------------------------------------
  int traitSource = 't';     // 't' trait file, 'c' correlation matrix, 'b' none (all 0)
  int traitDistribution = 'u';
  std::string traitFileName;
  FileOwner traitFile;
  LogisticSource dispersal, inertia, survival, density, age;
  bool coordinatesFromFile = false;
  std::string coordinatesFileName;
  FileOwner coordinatesFile;
  int envSource = 'e';       // 'e' environment file, 'c' factor correlation matrix
  int envDistribution = 'u';
  std::string envFileName;
  FileOwner envFile;
  bool interactions = false;
  std::string responseFileName, effectFileName;
  FileOwner responseFile;
  FileOwner effectFile;
  bool lifespanFromFile = false;
  std::string lifespanFileName;
  FileOwner lifespanFile;
  int lifespanLow = 0, lifespanHigh = 0;

  // --- simulation ------------------------------------------------------------------
  bool ageWeighting = false;
  int K = 1, capacity = 1, years = 1, stepsPerYear = 1, nSteps = 1;
  double threshold = 0;
  bool powerMode = false;
  int nDataSets = 1;
  double alpha = 0;
  bool printDataSet = true;
  bool saveSteps = false;
};

// The study matrices read or generated for every data set, the record of the
// assembly simulation and the arrays it fills.
struct StudyMatrices {
  Dim2<int> combPairs;       // [nComb][2] 0-based trait numbers
  Dim2<double> B, scaledTraits, traitCorrelation, generatedCorrelation;
  Dim1<double> traitMean, traitSd, traitMin, traitMax;
  Dim2<double> coordinates, siteDistance, factorCorrelation;
  Dim2<double> E, initialE, responseParam, effectParam;
  Dim3<double> survivalParam;
  Dim2<double> dispersalParam, densityParam, ageParam, inertiaParam;
  Dim1<int> lifespan, respondingTrait, actingFactor;

  MetacommunitySimulation_Input sim;
  Dim1<int> abundance, richnessAtThreshold, finalRichness, extinctions, colonizations;
  Dim2<double> W, Wcwm, meanAge, expectedCWM;
};

// The evaluation of the current data set: what the report blocks print
// besides the matrices, the analysis selection and the last test's results.
class TestBatch;

struct StudyEvaluation {
  int dataSet = 0;
  int testThreads = 0;  // the threads the last data set's test ran on
  double iterationSeconds = 0;  // seconds per iteration of the last test run alone (its first ones)
  // While set, the data sets' tests wait in this batch (test_batch.h)
  // instead of running one at a time.
  TestBatch* batch = nullptr;
  double startTime = 0;
  Dim2<double> extrapolation;     // [nTraits][nSites]
  Dim1<double> siteMeanAge;       // [nSites]
  Dim1<int> keep;                 // [nSites]
  int nKept = 0;
  Dim2<double> Y, Yt, DY, pcoaVectors, pcoaScores;
  Dim1<double> pcoaEigen;
  int pcoaAxes = 0;
  Dim2<double> Sb, U, Etest, DE, Et;
  Dim2<double> cwmNormalised;     // normalised CWM of the printed data set, nSites x nTraits
  bool hasCwmNormalised = false;
  TestResultArrays results;       // T, X, R, V and the statistics of the last test

  // --- analysis selection --------------------------------------------------------
  Dim1<int> traitSel, factorSel;
  int nSelected = 0;
  Dim2<int> traitCombos, factorCombos;
  int nTraitCombos = 0;
  int comboIdx = 0, factorIdx = 0;
  bool allCombos = false, askSettings = true, firstPass = true;
  int niter = 1;
  int removed = 0;  // empty communities moved out of the analyses
};

// The rejection tallies over the data sets.
struct StudyTallies {
  double tally[12] = {};          // TE, XE, XE.T, RE, XE.TR, VE, TY, XY, XY.T, XY.TR, RY, VY
  Dim1<double> tallyR2;           // [nTraits + 1]
  Dim2<double> tallyCoef;         // [nPredictors][nTraits + 1]
  Dim1<double> tallyFT, tallyFX, tallyFR;  // [nPredictors]
  Dim2<double> tallyFTtrait;      // [nPredictors][nTraits]
};

struct SimulationStudy {
  StudyAnswers answers;
  StudyMatrices data;
  StudyEvaluation eval;
  StudyTallies tallies;
};

// The 12 statistics the study tallies, as order-A positions of the test
// record: TE, XE, XE.T, RE, XE.TR, VE, TY, XY, XY.T, XY.TR, RY, VY.
inline constexpr int kTalliedOrderA[12] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// True when a P-value counts as a rejection at alpha: p <= alpha within one
// unit in the last place.
bool IsRejection(double p, double alpha);
// Adds 1 to tally[k] for every one of the 12 tallied statistics k whose
// P-value (pValue in order A) is a rejection at alpha.
void TallyRejections(const double* pValue, double alpha, double* tally);

// --- evaluation (evaluation.cpp) ---------------------------------------------------
// The extents of the test's result arrays.
TestResultSizes EvaluationResultSizes(const SimulationStudy& st);
// Allocates the evaluation arrays of the study once.
void AllocateEvaluation(SimulationStudy& st);
// The test record of the current analysis: the sizes, the selection, the
// study's matrices of the current data set, its result arrays and the
// analysis settings.
void FillTestRecord(const SimulationStudy& st, PermTest_FunctionalPhyl_Correl_Input& t);
// After the test of the current analysis: its threads, the rejection
// tallies and, with details (or out of power mode), its results block.
void FinishAnalysis(SimulationStudy& st, const PermTest_FunctionalPhyl_Correl_Input& t);
// Everything after the simulation of data set st.dataSet: the files, the
// ordinations, the empty communities and every analysis.  Returns false when
// the study ends after it (a single-data-set study answered n to repeating,
// or made its one analysis).
bool EvaluateDataSet(SimulationStudy& st);
// Divides the tallies by nDataSets and appends the final block, when the
// study evaluates type I error or power and did not analyse every combination.
void FinishStudy(SimulationStudy& st);

// --- result files (report_blocks.cpp) --------------------------------------------
// Creates every result file of the study (the trace files with saveSteps)
// and writes the header of "FinalSimulatedData.txt".
void CreateStudyFiles(const SimulationStudy& st);
void WriteDataSetBlock(const SimulationStudy& st);
void WriteDataFiles(const SimulationStudy& st);
void WriteMeansAndCABlock(const SimulationStudy& st, int nAxes, double* eigen, double** otuScores,
                          double** communityScores);
void WritePCoABlock(const SimulationStudy& st);
// The same block written on f.
void WritePCoABlock(const SimulationStudy& st, FILE* f);
// Appends text, as it is, to "FinalSimulatedData.txt".
void AppendToFinalFile(const std::string& text);
void WriteAnalysisResults(const SimulationStudy& st, const PermTest_FunctionalPhyl_Correl_Input& test);
void WriteFinalBlock(const SimulationStudy& st);
void WriteTraceNotices(const SimulationStudy& st);
