// Randomization test of a factorial design on a dissimilarity matrix between
// sampling units: sums of squares of groups computed straight from the
// dissimilarities, for every factor, every pair of factors, the three-factor
// interaction, the combination of all factors and contrasts between groups,
// with probabilities from permutations of the units (optionally within
// nesting groups, of bundles of units, synchronised) and optional balancing
// of unequal groups by random subsampling.  A second constructor tests each
// factor by one alternative statistic (sum of F, likelihood ratio, MRPP,
// ANOSIM).  Construction runs the whole test; the object then holds the
// results.  The reports are in manova_report.cpp.
#pragma once

#include <cstdio>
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

class RandomizationTestManova {
 public:
  // The sum-of-squares test with permutations in parallel.  The draws of the
  // threads take turns in a fixed round-robin order, so a seed and a thread
  // count reproduce the results.  A print option runs one thread.
  explicit RandomizationTestManova(manovaInput* input);
  // Each factor tested, serially, by the statistic (ManovaStatistic); another
  // value raises fatal code 1.
  RandomizationTestManova(manovaInput* input, int statistic);
  ~RandomizationTestManova() = default;
  RandomizationTestManova(const RandomizationTestManova&) = delete;
  RandomizationTestManova& operator=(const RandomizationTestManova&) = delete;

  // Runs the sum-of-squares test again from the input, on the calling thread
  // with the object's own scratch vectors; the results replace the object's.
  // Returns the elapsed processor seconds.
  double RandomizationTestManova_NotThreadSafe(manovaInput* input);

  ManovaResults* GetManovaResults();
  // Copies the upper triangle with diagonal of P ((f + 1) x (f + 1)) and the
  // contrast probabilities [factor][contrast] into the object.
  void ReplaceProbabilities(double** P, double** contrastP);
  void SetElapsedTime(float seconds);

  // Reports (manova_report.cpp).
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
  struct Partition {
    std::vector<int> labels;    // n
    std::vector<int> distinct;  // ascending
    Dim2<bool> masks;           // groups x n
    std::vector<int> sizes;
    int smallest = 0;           // 0 when all sizes are equal
    int groups() const { return static_cast<int>(distinct.size()); }
  };
  struct Pair {
    int i = 0, k = 0;
    std::vector<int> cellLabelI, cellLabelK;  // per cell
    bool crossed = false;
  };
  struct SSet {  // the statistics of one data set
    Dim2<double> ss;
    double q3 = 0.0, qw = 0.0;
    Dim3<double> contrasts;  // [factor][contrast] {Q, P, sides}
  };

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
  // Report pieces: the generator seed with the sampling-unit names, and the
  // mean vectors of every factor's groups.
  void PrintSeedAndUnits(FILE* s, char** unitNames);
  void PrintFactorMeans(FILE* s, int p, int digits);
  // The report's title (of permutation a + 1 in an intermediate report, with
  // the permuted units when withPermutation) and the header block that
  // follows it: time, elapsed time, threads, the count of data sets, seed,
  // units and every factor's groups (the alternative-statistic report words
  // three of its lines its own way and lists no contrast order).
  void PrintReportTitle(FILE* s, char** unitNames, bool intermediate, int a, bool withPermutation);
  void PrintReportHeader(FILE* s, char** unitNames, bool alternativeForm);
  // The note on the permuted data and the randomization restrictions, and
  // the note on balancing, of the sum-of-squares report.
  void PrintDataNote(FILE* s, int dataKind, int* removedFactors, bool restrictedNote);
  void PrintBalancingNote(FILE* s);
  // The table of the sum-of-squares report: heading, factor rows with their
  // contrasts, interaction rows (each adds its Q to mainAndPairs), and the
  // other interactions, all-factor, within and total rows.
  struct TableForm {
    bool F = false;        // pseudo-F values
    bool divided = false;  // stored values are Q / Qw
    bool pool = false;     // block interactions pooled
    int block = 0;         // 0-based block factor
    double qw = 0.0;
    const char* between = "";
    // Q of a stored value (F times Qw when it was divided).
    double Q(double stored) const { return divided ? stored * qw : stored; }
  };
  TableForm Form() const;
  void PrintTableHeading(FILE* s, bool restrictedNote, bool intermediate);
  void PrintFactorRows(FILE* s, int digits, double& mainAndPairs);
  void PrintContrastRows(FILE* s, int i, int digits);
  void PrintInteractionRows(FILE* s, int digits, double& mainAndPairs);
  void PrintTableFoot(FILE* s, int digits, double mainAndPairs);
  // The mean vectors of every factor's groups and of the interaction cells.
  void PrintGroupMeans(FILE* s, int digits);
  void PrintFor(int a);
  void RunParallel();
  void RunSerial();
  void RunAlternative(int statistic);
  int Pairs() const { return f_ * (f_ - 1) / 2; }
  int PairIndex(int i, int k) const;  // 0-based index among the pairs
  bool ShowPair(int i, int k) const;
  const char* L(const char* en, const char* pt) const { return in_.language == 0 ? en : pt; }

  manovaInput in_{};
  int n_ = 0, f_ = 0, N_ = 1, maxContrasts_ = 0, maxGroups_ = 0;
  int alternative_ = 0;  // 0 for the sum-of-squares test
  std::vector<Partition> parts_;  // factors, cells, pairs
  std::vector<Pair> pairs_;
  Dim3<bool> contrastMasks_;       // [factor * maxContrasts + contrast][3][n]
  std::vector<int> contrastSmallest_;  // per factor * maxContrasts + contrast
  bool subsampling_ = false;
  SSet observed_, spare_;
  Dim2<double> pMatrix_;
  double p3_ = 1.0;
  Dim1<bool> allUnits_, selection_;
  Dim3<bool> contrastSelection_;   // [factor * maxContrasts + contrast][1][n]
  Dim1<int> perm_, scratch_;
  Dim3<double> groupMeans_;
  Dim2<int> groupSizes_;
  Dim3<int> presentCounts_;
  double elapsed_ = 0.0;
  ManovaResults results_;
  long runningCount_ = 0;
  FILE* report_ = nullptr;
};
