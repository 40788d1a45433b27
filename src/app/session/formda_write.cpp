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

const char* const formdaExt = "Formda.txt";

namespace {

constexpr int kMatrixDigits = 6;

template <class T>
void WriteRecords(FILE* fp, int count, const char* title, T** B, T** W, const char* typeFormat) {
  std::fprintf(fp, "%s \n", title != nullptr ? title : "");
  std::fprintf(fp, "%d \n", nch);
  for (int j = 0; j < nch; ++j) std::fprintf(fp, "%s\t", chLabel[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < nch; ++j) std::fprintf(fp, typeFormat, chtype[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < nch; ++j) std::fprintf(fp, "0\t");
  std::fprintf(fp, "\n");
  for (int j = 0; j < nch; ++j) std::fprintf(fp, "%d\t", onsta[j]);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "%d \n", ncsm);
  for (int c = 0; c < ncsm; ++c) std::fprintf(fp, "%s\t", reLabel[c]);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "%d \n", count);
  for (int c = 0; c < ncsm; ++c) std::fprintf(fp, "0\t");
  std::fprintf(fp, "\n");
  for (int k = 0; k < 7; ++k) std::fprintf(fp, "0\t");
  std::fprintf(fp, "\n");
  std::fprintf(fp, "\n");
  std::fprintf(fp, "%s \n", "25Jun2016");
  PrintMatrixTab(fp, count, nch, B, kMatrixDigits);
  std::fprintf(fp, "\n");
  PrintMatrixTab(fp, count, ncsm, W, kMatrixDigits);
  std::fprintf(fp, "\n");

  std::fprintf(fp, "%d \n", nenv);
  if (nenv > 0) {
    std::fprintf(fp, "%s \n", "97Sep08");
    std::fprintf(fp, "%d \n", optEnvVarType);
    for (int v = 0; v < nenv; ++v) std::fprintf(fp, "%d\t", envVarType[v]);
    std::fprintf(fp, "\n");
    for (int v = 0; v < nenv; ++v) std::fprintf(fp, "%s\t", envLabel[v]);
    std::fprintf(fp, "\n");
    std::fprintf(fp, "%s \n", envName.c_str());
    for (int v = 0; v < nenv; ++v) {
      for (int c = 0; c < ncsm; ++c) std::fprintf(fp, "%g\t", env[c][v]);
      std::fprintf(fp, "\n");
    }
  }

  std::fprintf(fp, "%d \n", nSpp);
  if (nSpp > 0) {
    std::fprintf(fp, "%s \n", whichSpp.c_str());
    for (int s = 0; s < nSpp; ++s) std::fprintf(fp, "%-s\n", spp[s]);
    for (int s = 0; s < nSpp; ++s) {
      for (int c = 0; c < ncsm; ++c) std::fputc(sppRelMap[s][c], fp);
      std::fprintf(fp, "\n");
    }
    for (int i = 0; i < count; ++i) {
      for (int s = 0; s < nSpp; ++s) std::fputc(cstSppMap[i][s], fp);
      std::fprintf(fp, "\n");
    }
  }

  std::fprintf(fp, "SMW %d\n", SMWSize);
  std::fprintf(fp, "%d\n", hasPhylogeny ? 1 : 0);
  if (hasPhylogeny) {
    std::fprintf(fp, "%d\n", phylogenyMatrixType);
    if (phylogenyMatrixType == 1 || phylogenyMatrixType == 3) {
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < count; ++k) std::fprintf(fp, "%g\t", phylogenyRese[i][k]);
        std::fprintf(fp, "\n");
      }
    } else if (phylogenyMatrixType == 2) {
      std::fprintf(fp, "%d\n", nClados);
      for (int k = 0; k < nClados; ++k) std::fprintf(fp, "%d\t", phylogenyVarType[k]);
      std::fprintf(fp, "\n");
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < nClados; ++k) std::fprintf(fp, "%g\t", phylogenyData[i][k]);
        std::fprintf(fp, "\n");
      }
    }
  }
  std::fprintf(fp, "%d\n", hasTraitGroups ? 1 : 0);
  if (hasTraitGroups) {
    for (int j = 0; j < nch; ++j) std::fprintf(fp, "%d\t", traitGroups[j]);
    std::fprintf(fp, "\n");
  }
  TimeStamp(fp);
}

template <class T>
void WriteFormdaFile(int count, const char* name, const char* title, T** B, T** W,
                     const char* typeFormat) {
  SafeOutputFile file(name != nullptr ? name : "", volumeName);
  if (!file.is_open()) Fatal(kFatalPrintOnFile);
  WriteRecords(file.get(), count, title, B, W, typeFormat);
  file.CommitOrFail();
}

}  // namespace

void WriteFormda(int count, const char* name, const char* title, double** B, double** W) {
  WriteFormdaFile(count, name, title, B, W, "%d\t");
}

void WriteFormda(int count, const char* name, const char* title, float** B, float** W) {
  WriteFormdaFile(count, name, title, B, W, "%2d\t");
}
