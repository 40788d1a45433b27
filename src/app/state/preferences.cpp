/*
 * Sets the start-up preferences and turns stored or environment values into bounded print widths
 * and thread counts. The bounds apply to the returned values, so the preferences stay as stored.
 * The start-up routine also resets the session counters, but releases no arrays.
 */
#include "app/state/preferences.h"

#include <algorithm>
#include <cstdio>

#include "app/state/dataset.h"
#include "lib/core/printers.h"

Preferences prefs;

void InitPreferenceDefaults() {
  prefs.sDigits = 6;
  prefs.maxComponents = 6;
  prefs.saveStruct = 'n';
  prefs.saveRndData = 'n';
  prefs.countDoubleAbsence = 1;
  prefs.sqrtDissimOpt_RaoTraits = true;
  prefs.sqrtDissimOpt_RaoPhyl = false;
  prefs.BealsIncludeOpt = true;
  prefs.overfitFactorPCARegr = 2.0;
  prefs.twoTailedTest = false;
  prefs.oneMatrixPermPartialCorr = false;
  prefs.nonParametricSES_opt = true;
  prefs.nProcessors = 0;
  prefs.maxColsPrint = INT_MAX;
  prefs.isHierarchicalPref = 0;
  prefs.showMemory = 'n';
  prefs.scatterHSize = prefs.scatterVSize = prefs.profileHSize = prefs.profileVSize = prefs.treeHSize = prefs.treeVSize = 0;
  prefs.scatterPointSize = prefs.profilePointSize = 0;
  prefs.profileType = 1;
  prefs.drawProfPtsOpt = 'n';
}

int CapPrintWidth(long long width) {
  return static_cast<int>(std::clamp<long long>(width, 0, kMaxPrintWidth));
}

int PrintPrecision() { return CapPrintWidth(prefs.sDigits); }

// Widening before the addition keeps an sDigits near INT_MAX from overflowing; the default 6 gives
// 12.
int PrintColumnWidth() { return CapPrintWidth(static_cast<long long>(prefs.sDigits) + 6); }

int ThreadCount(int requested, int processors, int environment) {
  if (processors < 1) processors = 1;
  // With 8 processors, a request of 0 and an environment count of 4 give 4; a count of 16 is cut
  // to 8 below.
  if (requested <= 0) requested = environment > 0 ? environment : processors;
  return std::min(requested, processors);
}

int EnvironmentThreadCount(const char* value) {
  if (value == nullptr) return 0;
  while (*value == ' ' || *value == '\t') ++value;
  long long n = 0;
  const char* p = value;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    // Stopping here keeps a long run of digits from overflowing n; such a value counts as unset.
    if (n > 1000000) return 0;
  }
  if (p == value) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  // Blanks may precede the comma, so "4 ,2" gives 4, while "4x" and "4 2" give 0.
  if (*p != '\0' && *p != ',') return 0;
  return static_cast<int>(n);
}

void InitGlobals() {
  InitPreferenceDefaults();
  // The aligned printers wrap their rows at the preference's width.
  BindMaxColsPrint(&prefs.maxColsPrint);
  // Session counters: no partition yet, OTU types at the first level.
  dataset.nGroups = dataset.nPart = dataset.nCstGroups = dataset.nPartCst = 0;
  dataset.whichLevelGrCST = 1;
  dataset.SMWSize = 1;
}
