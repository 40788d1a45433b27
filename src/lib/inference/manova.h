// Randomization test of a factorial design on a dissimilarity matrix between
// sampling units: sums of squares of groups computed straight from the
// dissimilarities, for every factor, every pair of factors, the three-factor
// interaction, the combination of all factors and contrasts between groups,
// with probabilities from permutations of the units (optionally within
// nesting groups, of bundles of units, synchronised) and optional balancing
// of unequal groups by random subsampling.  A second constructor tests each
// factor by one alternative statistic (sum of F, likelihood ratio, MRPP,
// ANOSIM).  Construction runs the whole test and fills a ManovaResult; the
// reports (manova_report.h) are free functions over that record.  Progress
// and intermediate output go through callbacks.
#pragma once

#include <cstdio>
#include <functional>
#include <vector>

#include "lib/core/dim.h"

// The input record; the caller owns everything it points to, which must
// outlive the object.
struct manovaInput {
  int nUnits = 0;
  int nVariables = 0;
  int nIterations = 1;
  double** dissimilarity = nullptr;  // n x n, full and symmetric
  double*** contrastCoefficients = nullptr;  // [factor][contrast][group]
  double** rawData = nullptr;  // n x p, -999 missing; may be null
  bool isSquared = false;
  bool hasContrasts = false;
  bool initGenerator = false;
  bool permuteWithinNesting = false;
  bool permuteBundles = false;
  bool bundlesWithinNesting = false;
  bool poolBlockInteractions = false;
  bool synchronizePermutations = false;
  bool computeGroupMeans = false;
  bool usePseudoF = false;
  int nFactors = 0;
  int** factorLabels = nullptr;  // f x n
  int* nContrasts = nullptr;
  int blockFactor = 1;  // 1-based
  int* nestingLabels = nullptr;
  int* bundleLabels = nullptr;
  char** factorNames = nullptr;
  char** unitNames = nullptr;
  unsigned int seed = 0;
  int language = 0;
  int digits = 6;
  bool printEachPermutation = false;
  int dataKind = 0;
  int* removedFactors = nullptr;
  bool printIntermediateTable = false;
  bool balance = false;
  bool alwaysBalance = false;
  int testNumber = 1;
  int nTests = 1;
  bool showProgress = false;
  bool mrppSquared = false;
  FILE* outStream = nullptr;
};

// The results, owned by the object.
struct ManovaResults {
  double** ssMatrix = nullptr;     // (f + 2) x (f + 2)
  double** pMatrix = nullptr;      // (f + 1) x (f + 1)
  double q3 = 0.0;
  double p3 = 0.0;
  double*** contrasts = nullptr;   // [factor][contrast] -> {Q, P, sides' Qw}
  double*** groupMeans = nullptr;  // [partition][group][variable]
  double elapsedSeconds = 0.0;
};

// Alternative statistics of the second constructor.
enum ManovaStatistic : int { kManovaFSum = 1, kManovaLRInd = 2, kManovaMRPP = 3, kManovaANOSIM = 4 };

// One partition of the units: a factor, the all-factor cells or a pair's
// cells.
struct ManovaPartition {
  std::vector<int> labels;    // n
  std::vector<int> distinct;  // ascending
  Dim2<bool> masks;           // groups x n
  std::vector<int> sizes;
  int smallest = 0;  // 0 when all sizes are equal
  int groups() const { return static_cast<int>(distinct.size()); }
};

// A pair of factors i < k with the factor labels of each of its cells.
struct ManovaPair {
  int i = 0, k = 0;
  std::vector<int> cellLabelI, cellLabelK;  // per cell
  bool crossed = false;
};

// The statistics of one data set.
struct ManovaStatistics {
  Dim2<double> ss;
  double q3 = 0.0, qw = 0.0;
  Dim3<double> contrasts;  // [factor][contrast] {Q, P, sides}
};

// What the test computed and what its reports show.  During the test the
// probabilities hold the counts so far and, in intermediate output of the
// parallel run, `observed` and `perm` hold the permutation being reported.
struct ManovaResult {
  manovaInput in{};  // the options as run (a seed of 0 replaced by the one used)
  int n = 0, f = 0, N = 1, maxContrasts = 0;
  int alternative = 0;  // 0 for the sum-of-squares test, else a ManovaStatistic
  bool subsampling = false;
  std::vector<ManovaPartition> parts;  // factors, cells, pairs
  std::vector<ManovaPair> pairs;
  ManovaStatistics observed, spare;
  Dim2<double> pMatrix;  // (f + 1) x (f + 1)
  double p3 = 1.0;
  Dim1<int> perm;  // the current permutation, 1-based
  Dim3<double> groupMeans;
  Dim2<int> groupSizes;
  double elapsed = 0.0;

  int Pairs() const { return f * (f - 1) / 2; }
  int PairIndex(int i, int k) const;  // 0-based index among the pairs
  // False for a pair with the block factor when block interactions are pooled.
  bool ShowPair(int i, int k) const;
};

// A step of the test for its progress display: permutation `count` of
// `permutations` (test `testNumber` of `nTests`), run by `threads` threads
// in the parallel run; `done` once after the last one.
struct ManovaProgress {
  enum Run { kParallel, kSerial, kAlternative };
  Run run = kParallel;
  int testNumber = 1, nTests = 1, permutations = 1, count = 0, threads = 1;
  bool done = false;
};
using ManovaProgressFn = std::function<void(const ManovaProgress&)>;
// Called with the result after the observed data (a = 0) and after each
// permutation a when a print option is on.
using ManovaIntermediateFn = std::function<void(const ManovaResult&, int a)>;

// The callbacks of a run; an empty one stands for the progress line of the
// console (lib/core/progress.h) and the intermediate output on the input's
// stream, both in the input's language.
struct ManovaHooks {
  ManovaProgressFn progress;
  ManovaIntermediateFn intermediate;
};

class RandomizationTestManova {
 public:
  // The sum-of-squares test with permutations in parallel.  The draws of the
  // threads take turns in a fixed round-robin order, so a seed and a thread
  // count reproduce the results.  A print option runs one thread.
  explicit RandomizationTestManova(manovaInput* input, ManovaHooks hooks = {});
  // Each factor tested, serially, by the statistic (ManovaStatistic); another
  // value raises fatal code 1.
  RandomizationTestManova(manovaInput* input, int statistic, ManovaHooks hooks = {});
  ~RandomizationTestManova() = default;
  RandomizationTestManova(const RandomizationTestManova&) = delete;
  RandomizationTestManova& operator=(const RandomizationTestManova&) = delete;

  // Runs the sum-of-squares test again from the input, on the calling thread
  // with the object's own scratch vectors; the results replace the object's.
  // Returns the elapsed processor seconds.
  double RandomizationTestManova_NotThreadSafe(manovaInput* input);

  const ManovaResult& Result() const { return r_; }
  ManovaResults* GetManovaResults();
  // Copies the upper triangle with diagonal of P ((f + 1) x (f + 1)) and the
  // contrast probabilities [factor][contrast] into the object.
  void ReplaceProbabilities(double** P, double** contrastP);
  void SetElapsedTime(float seconds);

  // The reports of manova_report.h over Result(), in the input's language;
  // each keeps the stream it is given as the object's report stream.
  void PrintManovaResults(FILE* stream, char** unitNames, int digits, int dataKind,
                          int* removedFactors, bool restrictedNote, bool intermediate, int a);
  void PrintManovaResults(FILE* stream, char** unitNames, int digits, int dataKind,
                          int* removedFactors, bool restrictedNote);
  void PrintManovaResults(FILE* stream, int digits, int dataKind, int* removedFactors,
                          char** unitNames);
  void PrintManovaResults(FILE* stream, char** unitNames, int digits);
  void PrintManovaResults(FILE* stream, char** unitNames, int digits, bool intermediate, int a);
  void PrintManovaIntermResults(FILE* stream, int digits, int a);

  // Within sums of squares of the units selected by both masks: the first
  // form reads d[u][v], u < v; the second the dissimilarity of units perm[u]
  // and perm[v] from the lower triangle.
  double WithinGrSqDissim(int n, double** D, bool* mask1, bool* mask2, bool squared);
  double WithinGrSqDissim(int n, double** D, bool* mask1, bool* mask2, int* perm, bool squared);
  double WithinGrSqDissim(int n, float** D, bool* mask1, bool* mask2, bool squared);
  double WithinGrSqDissim(int n, float** D, bool* mask1, bool* mask2, int* perm, bool squared);
  // Contrast SS from masks[0] (non-zero), [1] (positive), [2] (negative),
  // each with selection; *sides receives Qw(positive) + Qw(negative).
  double GrContrastSS(int n, double** D, bool** masks, bool* selection, bool squared,
                      double* sides);
  double GrContrastSS(int n, double** D, bool** masks, bool* selection, int* perm, bool squared,
                      double* sides);
  double GrContrastSS(int n, float** D, bool** masks, bool* selection, bool squared,
                      double* sides);
  double GrContrastSS(int n, float** D, bool** masks, bool* selection, int* perm, bool squared,
                      double* sides);

 private:
  using Partition = ManovaPartition;
  using Pair = ManovaPair;
  using SSet = ManovaStatistics;

  void Setup(manovaInput* input, bool withCells);
  void BuildPartition(Partition& part, const std::vector<int>& labels);
  void DimensionArrays();
  void Seed();
  void GroupSqDissim(const Partition& part, int* perm, bool* selection, double* Qb, double* Qt);
  void GroupSqDissim(const Partition& part, bool* selection, double* Qb, double* Qt);
  void SumOfSquaresStats(int* perm, bool* selection, SSet& out);
  void SumOfSquaresStats(bool* selection, SSet& out);
  void PseudoF(SSet& out);
  void ContrastStats(int i, int j, int* perm, bool* selection, SSet& out, bool upperRead);
  void RndListSelect_(int n, int* perm, bool* mask);
  void RndListTwoSelect_(int n, int* perm, bool* mask1, bool* mask2);
  void SampleObjSelect(bool* selection, int* scratch);
  void SampleObjSelect_Contrasts(Dim3<bool>& selection, int* scratch);
  void DrawPermutation(int* perm, bool* selection);
  void DrawContrastPermutation(int* perm, bool* selection);
  void ComputeGroupMeans();
  void MirrorLowerToUpper();
  void FinishProbabilities();
  void ObservedStatistics();
  void Progress(ManovaProgress::Run run, int count, int threads, bool done = false);
  void RunParallel();
  void RunSerial();
  void RunAlternative(int statistic);

  ManovaHooks hooks_;                  // as given
  ManovaProgressFn progress_;          // as used: given or default
  ManovaIntermediateFn intermediate_;  // as used: given or default
  ManovaResult r_;
  manovaInput& in_ = r_.in;
  int &n_ = r_.n, &f_ = r_.f, &N_ = r_.N, &maxContrasts_ = r_.maxContrasts;
  int maxGroups_ = 0;
  int& alternative_ = r_.alternative;
  std::vector<Partition>& parts_ = r_.parts;
  std::vector<Pair>& pairs_ = r_.pairs;
  Dim3<bool> contrastMasks_;       // [factor * maxContrasts + contrast][3][n]
  std::vector<int> contrastSmallest_;  // per factor * maxContrasts + contrast
  bool& subsampling_ = r_.subsampling;
  SSet &observed_ = r_.observed, &spare_ = r_.spare;
  Dim2<double>& pMatrix_ = r_.pMatrix;
  double& p3_ = r_.p3;
  Dim1<bool> allUnits_, selection_;
  Dim3<bool> contrastSelection_;   // [factor * maxContrasts + contrast][1][n]
  Dim1<int>& perm_ = r_.perm;
  Dim1<int> scratch_;
  Dim3<double>& groupMeans_ = r_.groupMeans;
  Dim2<int>& groupSizes_ = r_.groupSizes;
  Dim3<int> presentCounts_;
  double& elapsed_ = r_.elapsed;
  ManovaResults results_;
  long runningCount_ = 0;
  FILE* report_ = nullptr;
};
