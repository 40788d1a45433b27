// Program-wide preferences: the settings every subsystem reads (significant
// digits, saving of intermediate files, Gower, Rao and Beals options, the
// PCA-regression limit, the kind of P-values and effect sizes, the number of
// processors) and the items kept only in the preferences file.
#pragma once

#include <climits>

// --- settings of the PREFERENCES dialog ---------------------------------------
struct Preferences {
  int sDigits = 6;             // significant digits on printouts ("%.*g")
  int maxComponents = 6;       // most ordination components printed
  int saveStruct = 'n';        // 'y' / 'n': save the matrices used to evaluate structures
  int saveRndData = 'n';       // 'y' / 'n': save randomized tables into the random-data file
  int countDoubleAbsence = 1;  // 0/1: Gower counts matching absences of binary traits
  bool sqrtDissimOpt_RaoTraits = true;    // Rao entropy from square roots of trait dissimilarities
  bool sqrtDissimOpt_RaoPhyl = false;     // the same for phylogenetic dissimilarities
  bool BealsIncludeOpt = true;            // Beals smoothing uses the target OTU's own value
  double overfitFactorPCARegr = 2.0;      // PCA regression keeps at most n / factor predictors
  bool twoTailedTest = false;             // two-tailed P-values for partial matrix correlations
  bool oneMatrixPermPartialCorr = false;  // partial-correlation tests permute one matrix only
  bool nonParametricSES_opt = true;       // effect sizes from median and quantiles
  int nProcessors = 0;                    // most threads of parallel loops; 0 = all processors

  // --- items kept only in the preferences file ----------------------------------
  int maxColsPrint = INT_MAX;  // width after which the aligned printers wrap a row
  int isHierarchicalPref = 0;
  int showMemory = 'n';  // 'y' / 'n'
  float scatterHSize = 0, scatterVSize = 0, profileHSize = 0, profileVSize = 0, treeHSize = 0,
        treeVSize = 0;
  int scatterPointSize = 0, profilePointSize = 0;
  int profileType = 1;
  int drawProfPtsOpt = 'n';  // 'y' / 'n'
};

extern Preferences prefs;

// Gives every preference its start-up value (twoTailedTest starts one-tailed).
void InitPreferenceDefaults();

// Printf widths derived from sDigits: computed in 64 bits and capped, so that
// any stored value (the file may hold anything an int can) gives a sane width.
// The stored sDigits itself is never changed.
constexpr int kMaxPrintWidth = 1024;
int CapPrintWidth(long long width);  // clamps to 0 .. kMaxPrintWidth
int PrintPrecision();                // sDigits as a "%.*g" precision
int PrintColumnWidth();              // sDigits + 6, the "%-*.*g" column width

// Threads of the parallel loops for a requested count: when the request is 0
// or negative ("all"), the count the environment asks for (OMP_NUM_THREADS,
// given as `environment`; 0 when it is not set) or else every processor;
// never more than there are processors.
int ThreadCount(int requested, int processors, int environment = 0);

// The thread count OMP_NUM_THREADS asks for: its first number when it is a
// positive whole number (a list such as "4,2" gives 4), else 0.
int EnvironmentThreadCount(const char* value);

// The start-up values of the program-wide state: every preference its start-up
// value, the printers' row width bound, the session counters reset.  (The
// console streams are bound by the caller.)
void InitGlobals();
