// Writing of the formatted-data file from the session data set.
#include <cstdio>
#include <string>

#include "app/session/formda.h"
#include "app/session/safe_file.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"

namespace {

// Writes the session data set as text in exactly the order in which OpenFormda reads it, so a
// change to one side needs the same change to the other. Both public overloads pass through
// WriteFormdaFile, which opens the output, lets WriteRecords fill it and then commits it. The
// title, the OTU count, B and W come from the caller, and the other records from the global
// dataset.
constexpr int kMatrixDigits = 6;

template <class T>
void WriteRecords(FILE* fp, int count, const char* title, T** B, T** W, const char* typeFormat) {
  // The line is written even for a null title, since the reader takes the first line as the data
  // name.
  std::fprintf(fp, "%s \n", title != nullptr ? title : "");
  std::fprintf(fp, "%d \n", dataset.nch);
  for (int j = 0; j < dataset.nch; ++j) std::fprintf(fp, "%s\t", dataset.chLabel[j]);
  std::fprintf(fp, "\n");
  // typeFormat is used as the format itself, so it must hold exactly one int conversion.
  for (int j = 0; j < dataset.nch; ++j) std::fprintf(fp, typeFormat, dataset.chtype[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < dataset.nch; ++j) std::fprintf(fp, "0\t");
  std::fprintf(fp, "\n");
  for (int j = 0; j < dataset.nch; ++j) std::fprintf(fp, "%d\t", dataset.onsta[j]);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "%d \n", dataset.ncsm);
  for (int c = 0; c < dataset.ncsm; ++c) std::fprintf(fp, "%s\t", dataset.reLabel[c]);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "%d \n", count);
  for (int c = 0; c < dataset.ncsm; ++c) std::fprintf(fp, "0\t");
  std::fprintf(fp, "\n");
  // The reader fills every element of ca_code from this line, so the number of zeros must match
  // that array.
  for (int k = 0; k < 7; ++k) std::fprintf(fp, "0\t");
  std::fprintf(fp, "\n");
  std::fprintf(fp, "\n");
  // Must stay equal to kMatrixTag in the reader, where it also announces the trait-group record
  // near the end.
  std::fprintf(fp, "%s \n", "25Jun2016");
  // Six significant digits: 0.12345678 is stored as 0.123457, so a reloaded matrix can differ
  // slightly from the one in memory.
  PrintMatrixTab(fp, count, dataset.nch, B, kMatrixDigits);
  std::fprintf(fp, "\n");
  PrintMatrixTab(fp, count, dataset.ncsm, W, kMatrixDigits);
  std::fprintf(fp, "\n");

  std::fprintf(fp, "%d \n", dataset.nenv);
  if (dataset.nenv > 0) {
    std::fprintf(fp, "%s \n", "97Sep08");
    std::fprintf(fp, "%d \n", dataset.optEnvVarType);
    for (int v = 0; v < dataset.nenv; ++v) std::fprintf(fp, "%d\t", dataset.envVarType[v]);
    std::fprintf(fp, "\n");
    for (int v = 0; v < dataset.nenv; ++v) std::fprintf(fp, "%s\t", dataset.envLabel[v]);
    std::fprintf(fp, "\n");
    std::fprintf(fp, "%s \n", dataset.envName.c_str());
    for (int v = 0; v < dataset.nenv; ++v) {
      for (int c = 0; c < dataset.ncsm; ++c) std::fprintf(fp, "%g\t", dataset.env[c][v]);
      std::fprintf(fp, "\n");
    }
  }

  std::fprintf(fp, "%d \n", dataset.nSpp);
  if (dataset.nSpp > 0) {
    std::fprintf(fp, "%s \n", dataset.whichSpp.c_str());
    for (int s = 0; s < dataset.nSpp; ++s) std::fprintf(fp, "%-s\n", dataset.spp[s]);
    for (int s = 0; s < dataset.nSpp; ++s) {
      for (int c = 0; c < dataset.ncsm; ++c) std::fputc(dataset.sppRelMap[s][c], fp);
      std::fprintf(fp, "\n");
    }
    // count comes from the caller, but this map and the phylogeny arrays are sized by the data
    // set's own OTU count, so it must not exceed that.
    for (int i = 0; i < count; ++i) {
      for (int s = 0; s < dataset.nSpp; ++s) std::fputc(dataset.cstSppMap[i][s], fp);
      std::fprintf(fp, "\n");
    }
  }

  std::fprintf(fp, "SMW %d\n", dataset.SMWSize);
  std::fprintf(fp, "%d\n", dataset.hasPhylogeny ? 1 : 0);
  if (dataset.hasPhylogeny) {
    std::fprintf(fp, "%d\n", dataset.phylogenyMatrixType);
    // The type chooses the matrix form as in ReadPhylogeny; for a type other than 1, 2 or 3
    // nothing follows the type line.
    if (dataset.phylogenyMatrixType == 1 || dataset.phylogenyMatrixType == 3) {
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < count; ++k) std::fprintf(fp, "%g\t", dataset.phylogenyRese[i][k]);
        std::fprintf(fp, "\n");
      }
    } else if (dataset.phylogenyMatrixType == 2) {
      std::fprintf(fp, "%d\n", dataset.nClados);
      for (int k = 0; k < dataset.nClados; ++k) std::fprintf(fp, "%d\t", dataset.phylogenyVarType[k]);
      std::fprintf(fp, "\n");
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < dataset.nClados; ++k) std::fprintf(fp, "%g\t", dataset.phylogenyData[i][k]);
        std::fprintf(fp, "\n");
      }
    }
  }
  // Written even when there are no groups, because the reader requires a flag after this tag.
  std::fprintf(fp, "%d\n", dataset.hasTraitGroups ? 1 : 0);
  if (dataset.hasTraitGroups) {
    for (int j = 0; j < dataset.nch; ++j) std::fprintf(fp, "%d\t", dataset.traitGroups[j]);
    std::fprintf(fp, "\n");
  }
  TimeStamp(fp);
}

template <class T>
void WriteFormdaFile(int count, const char* name, const char* title, T** B, T** W,
                     const char* typeFormat) {
  SafeOutputFile file(name != nullptr ? name : "", shell.volumeName);
  if (!file.is_open()) Fatal(kFatalPrintOnFile);
  WriteRecords(file.get(), count, title, B, W, typeFormat);
  // Comes after the last record, so an incomplete text does not replace the previous file.
  file.CommitOrFail();
}

}  // namespace

void WriteFormda(int count, const char* name, const char* title, double** B, double** W) {
  WriteFormdaFile(count, name, title, B, W, "%d\t");
}

void WriteFormda(int count, const char* name, const char* title, float** B, float** W) {
  WriteFormdaFile(count, name, title, B, W, "%2d\t");
}
