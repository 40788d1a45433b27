/*
 * Keeps the global prefs settings in a plain text list in which an item is known only by its
 * place. ReadPreferences checks the tag and then takes 26 values with the typed readers;
 * WritePreferences prints the tag and the same 26 values in the same order through
 * PreferencesWriter, onto a temporary file that replaces the old one at the end. The two sequences
 * must stay in step: a setting added, dropped or moved in one needs the same change in the other,
 * and a new tag, since a file with the old tag would be read shifted.
 */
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
    // The format and its arguments must agree in kind, since fprintf converts by the format alone.
    // Output is buffered, so a full disk may show only at the flush, which CommitOrFail checks.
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
  // A file with another tag may hold other items in another order, so it is left before the first
  // assignment and prefs keeps its values as a whole.
  if (tag != versionPref) {
    std::fclose(file);
    return;
  }
  prefs.isHierarchicalPref = ReadInt(file);
  prefs.scatterHSize = ReadFloat(file);
  prefs.scatterVSize = ReadFloat(file);
  prefs.scatterPointSize = ReadInt(file);
  prefs.profileHSize = ReadFloat(file);
  prefs.profileVSize = ReadFloat(file);
  prefs.profileType = ReadInt(file);
  prefs.drawProfPtsOpt = ReadLetter(file);
  prefs.profilePointSize = ReadInt(file);
  prefs.treeHSize = ReadFloat(file);
  prefs.treeVSize = ReadFloat(file);
  prefs.sDigits = ReadInt(file);
  prefs.maxColsPrint = ReadInt(file);
  prefs.maxComponents = ReadInt(file);
  prefs.saveStruct = ReadLetter(file);
  prefs.saveRndData = ReadLetter(file);
  prefs.showMemory = ReadLetter(file);
  prefs.countDoubleAbsence = ReadInt(file);
  // The on/off settings are written as 1 or 0, but any non-zero number is taken as on.
  prefs.sqrtDissimOpt_RaoTraits = ReadInt(file) != 0;
  prefs.sqrtDissimOpt_RaoPhyl = ReadInt(file) != 0;
  prefs.BealsIncludeOpt = ReadInt(file) != 0;
  prefs.overfitFactorPCARegr = ReadDouble(file);
  prefs.twoTailedTest = ReadInt(file) != 0;
  prefs.oneMatrixPermPartialCorr = ReadInt(file) != 0;
  prefs.nonParametricSES_opt = ReadInt(file) != 0;
  prefs.nProcessors = ReadInt(file);
  // The time stamp after the last setting is left unread.
  std::fclose(file);
}

void WritePreferences() {
  SafeOutputFile file(ZELCORPrefsName, "");
  // The constructor has already reported the name and the reason, so only the fatal code is raised
  // here.
  if (!file.is_open()) Fatal(kFatalOpenFile);
  PreferencesWriter w(file);
  w.Line("%s\n", versionPref);
  w.Line("%d\n", prefs.isHierarchicalPref);
  // Six decimals are kept: 0.12345678 is written as 0.123457 and comes back as that.
  w.Line("%f\n", static_cast<double>(prefs.scatterHSize));
  w.Line("%f\n", static_cast<double>(prefs.scatterVSize));
  w.Line("%d\n", prefs.scatterPointSize);
  w.Line("%f\n", static_cast<double>(prefs.profileHSize));
  w.Line("%f\n", static_cast<double>(prefs.profileVSize));
  w.Line("%d\n", prefs.profileType);
  w.Line("%c\n", prefs.drawProfPtsOpt);
  w.Line("%d\n", prefs.profilePointSize);
  w.Line("%f\n", static_cast<double>(prefs.treeHSize));
  w.Line("%f\n", static_cast<double>(prefs.treeVSize));
  w.Line("%d\n", prefs.sDigits);
  w.Line("%d\n", prefs.maxColsPrint);
  w.Line("%d\n", prefs.maxComponents);
  w.Line("%c\n", prefs.saveStruct);
  w.Line("%c\n", prefs.saveRndData);
  w.Line("%c\n", prefs.showMemory);
  w.Line("%d\n", prefs.countDoubleAbsence);
  w.Line("%d\n", static_cast<int>(prefs.sqrtDissimOpt_RaoTraits));
  w.Line("%d\n", static_cast<int>(prefs.sqrtDissimOpt_RaoPhyl));
  w.Line("%d\n", static_cast<int>(prefs.BealsIncludeOpt));
  // Here six significant digits are kept, so a very small factor is not flattened to zero as "%f"
  // would do: 0.00000012 is written as 1.2e-07.
  w.Line("%g\n", prefs.overfitFactorPCARegr);
  w.Line("%d\n", static_cast<int>(prefs.twoTailedTest));
  w.Line("%d\n", static_cast<int>(prefs.oneMatrixPermPartialCorr));
  w.Line("%d\n", static_cast<int>(prefs.nonParametricSES_opt));
  w.Line("%d\n", prefs.nProcessors);
  w.Finish();
}
