#include "app/state/preferences.h"

#include <algorithm>
#include <cstdio>

#include "app/state/dataset.h"
#include "lib/core/printers.h"

Preferences prefs;

void InitPreferenceDefaults() {
  sDigits = 6;
  maxComponents = 6;
  saveStruct = 'n';
  saveRndData = 'n';
  countDoubleAbsence = 1;
  sqrtDissimOpt_RaoTraits = true;
  sqrtDissimOpt_RaoPhyl = false;
  BealsIncludeOpt = true;
  overfitFactorPCARegr = 2.0;
  twoTailedTest = false;
  oneMatrixPermPartialCorr = false;
  nonParametricSES_opt = true;
  nProcessors = 0;
  maxColsPrint = INT_MAX;
  isHierarchicalPref = 0;
  showMemory = 'n';
  scatterHSize = scatterVSize = profileHSize = profileVSize = treeHSize = treeVSize = 0;
  scatterPointSize = profilePointSize = 0;
  profileType = 1;
  drawProfPtsOpt = 'n';
}

int CapPrintWidth(long long width) {
  return static_cast<int>(std::clamp<long long>(width, 0, kMaxPrintWidth));
}

int PrintPrecision() { return CapPrintWidth(sDigits); }

int PrintColumnWidth() { return CapPrintWidth(static_cast<long long>(sDigits) + 6); }

int ThreadCount(int requested, int processors, int environment) {
  if (processors < 1) processors = 1;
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
    if (n > 1000000) return 0;
  }
  if (p == value) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0' && *p != ',') return 0;
  return static_cast<int>(n);
}

void InitGlobals() {
  InitPreferenceDefaults();
  // The aligned printers wrap their rows at the preference's width.
  BindMaxColsPrint(&maxColsPrint);
  // Session counters: no partition yet, OTU types at the first level.
  nGroups = nPart = nCstGroups = nPartCst = 0;
  whichLevelGrCST = 1;
  SMWSize = 1;
}
