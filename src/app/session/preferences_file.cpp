#include "app/session/preferences_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/console/readers.h"
#include "app/session/safe_file.h"
#include "app/state/preferences.h"
#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/file_input.h"
#include "lib/core/progress.h"

const char* const ZELCORPrefsName = "ZELCOR.prf";
const char* const versionPref = "17Apr2020";

namespace {

// --- reading: every item strictly, the letters with the letter reader --------
int ReadInt(FILE* file) {
  int value = 0;
  freadck(file, "%d", &value, ZELCORPrefsName);
  return value;
}

float ReadFloat(FILE* file) {
  float value = 0;
  freadck(file, "%f", &value, ZELCORPrefsName);
  return value;
}

double ReadDouble(FILE* file) {
  double value = 0;
  freadck(file, "%lf", &value, ZELCORPrefsName);
  return value;
}

int ReadLetter(FILE* file) { return ScanChar(file, "y n", ZELCORPrefsName); }

// --- writing: any failed write is fatal code 3 --------------------------------
class PreferencesWriter {
 public:
  explicit PreferencesWriter(SafeOutputFile& file) : file_(file) {}

  template <class... Args>
  void Line(const char* format, Args... args) {
    if (std::fprintf(file_.get(), format, args...) < 0) FatalWriteFailure(file_.target(), errno);
  }

  // The time stamp closes the file, which then replaces the previous one; a
  // failure leaves the previous preferences file as it was.
  void Finish() {
    TimeStamp(file_.get());
    file_.CommitOrFail();
  }

 private:
  SafeOutputFile& file_;
};

}  // namespace

void ReadPreferences() {
  FILE* file = std::fopen(ZELCORPrefsName, "r");
  if (file == nullptr) return;
  std::string tag;
  freadck(file, "%s", &tag, ZELCORPrefsName);  // an empty file is malformed
  if (tag != versionPref) {
    std::fclose(file);
    return;
  }
  isHierarchicalPref = ReadInt(file);
  scatterHSize = ReadFloat(file);
  scatterVSize = ReadFloat(file);
  scatterPointSize = ReadInt(file);
  profileHSize = ReadFloat(file);
  profileVSize = ReadFloat(file);
  profileType = ReadInt(file);
  drawProfPtsOpt = ReadLetter(file);
  profilePointSize = ReadInt(file);
  treeHSize = ReadFloat(file);
  treeVSize = ReadFloat(file);
  sDigits = ReadInt(file);
  maxColsPrint = ReadInt(file);
  maxComponents = ReadInt(file);
  saveStruct = ReadLetter(file);
  saveRndData = ReadLetter(file);
  showMemory = ReadLetter(file);
  countDoubleAbsence = ReadInt(file);
  sqrtDissimOpt_RaoTraits = ReadInt(file) != 0;
  sqrtDissimOpt_RaoPhyl = ReadInt(file) != 0;
  BealsIncludeOpt = ReadInt(file) != 0;
  overfitFactorPCARegr = ReadDouble(file);
  twoTailedTest = ReadInt(file) != 0;
  oneMatrixPermPartialCorr = ReadInt(file) != 0;
  nonParametricSES_opt = ReadInt(file) != 0;
  nProcessors = ReadInt(file);
  std::fclose(file);
}

void WritePreferences() {
  SafeOutputFile file(ZELCORPrefsName, "");
  if (!file.is_open()) Fatal(kFatalOpenFile);
  PreferencesWriter w(file);
  w.Line("%s\n", versionPref);
  w.Line("%d\n", isHierarchicalPref);
  w.Line("%f\n", static_cast<double>(scatterHSize));
  w.Line("%f\n", static_cast<double>(scatterVSize));
  w.Line("%d\n", scatterPointSize);
  w.Line("%f\n", static_cast<double>(profileHSize));
  w.Line("%f\n", static_cast<double>(profileVSize));
  w.Line("%d\n", profileType);
  w.Line("%c\n", drawProfPtsOpt);
  w.Line("%d\n", profilePointSize);
  w.Line("%f\n", static_cast<double>(treeHSize));
  w.Line("%f\n", static_cast<double>(treeVSize));
  w.Line("%d\n", sDigits);
  w.Line("%d\n", maxColsPrint);
  w.Line("%d\n", maxComponents);
  w.Line("%c\n", saveStruct);
  w.Line("%c\n", saveRndData);
  w.Line("%c\n", showMemory);
  w.Line("%d\n", countDoubleAbsence);
  w.Line("%d\n", static_cast<int>(sqrtDissimOpt_RaoTraits));
  w.Line("%d\n", static_cast<int>(sqrtDissimOpt_RaoPhyl));
  w.Line("%d\n", static_cast<int>(BealsIncludeOpt));
  w.Line("%g\n", overfitFactorPCARegr);
  w.Line("%d\n", static_cast<int>(twoTailedTest));
  w.Line("%d\n", static_cast<int>(oneMatrixPermPartialCorr));
  w.Line("%d\n", static_cast<int>(nonParametricSES_opt));
  w.Line("%d\n", nProcessors);
  w.Finish();
}
