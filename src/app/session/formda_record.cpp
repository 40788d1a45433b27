// The whole-data-set record zelcorInput and its "07Jul2011" file layout.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/console/readers.h"
#include "app/session/formda.h"
#include "app/session/formda_internal.h"
#include "app/session/safe_file.h"
#include "app/session/strict_reader.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"

namespace {

constexpr const char* kRecordTag = "07Jul2011";

void WriteLabels(FILE* fp, int n, char** labels) {
  for (int i = 0; i < n; ++i) std::fprintf(fp, "%s\t", labels != nullptr ? labels[i] : "");
  std::fprintf(fp, "\n");
}

void WriteInts(FILE* fp, int n, const int* values) {
  for (int i = 0; i < n; ++i) std::fprintf(fp, "%d\t", values != nullptr ? values[i] : 0);
  std::fprintf(fp, "\n");
}

void WriteTable(FILE* fp, int rows, int cols, double** M) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(fp, "%.*g\t", PrintPrecision(), M[i][j]);
    std::fprintf(fp, "\n");
  }
}

void WriteMap(FILE* fp, int rows, int cols, char** map) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(fp, "%c\t", map[i][j]);
    std::fprintf(fp, "\n");
  }
}

void WriteRecord(FILE* fp, const zelcorInput& z) {
  std::fprintf(fp, "%s\n", kRecordTag);
  std::fprintf(fp, "%d\n", z.nOTUs);
  std::fprintf(fp, "\n%d\n", z.hasTraits);
  if (z.hasTraits == 1) {
    std::fprintf(fp, "%s\n", z.traitsName.c_str());
    std::fprintf(fp, "%d\n", z.nTraits);
    WriteLabels(fp, z.nTraits, z.traitLabels);
    WriteInts(fp, z.nTraits, z.traitTypes);
    PrintMatrixFloat(fp, z.nOTUs, z.nTraits, z.B, PrintPrecision(), 0);
  }
  std::fprintf(fp, "\n%d\n", z.hasPhylogeny);
  if (z.hasPhylogeny == 1) {
    std::fprintf(fp, "%s\n", z.phylogenyName.c_str());
    WriteTable(fp, z.nOTUs, z.nOTUs, z.phylogeny);
  }
  std::fprintf(fp, "\n%d\n", z.hasComposition);
  if (z.hasComposition == 1) {
    std::fprintf(fp, "%s\n", z.compositionName.c_str());
    std::fprintf(fp, "%d\n", z.nCommunities);
    WriteLabels(fp, z.nCommunities, z.communityLabels);
    WriteTable(fp, z.nOTUs, z.nCommunities, z.W);
  }
  std::fprintf(fp, "\n%d\n", z.hasSpecies);
  if (z.hasSpecies == 1) {
    std::fprintf(fp, "%s\n", z.speciesName.c_str());
    std::fprintf(fp, "%d\n", z.nSpecies);
    for (int s = 0; s < z.nSpecies; ++s) std::fprintf(fp, "%s\n", z.speciesLabels[s]);
    WriteMap(fp, z.nSpecies, z.nCommunities, z.sppRelMap);
    WriteMap(fp, z.nOTUs, z.nSpecies, z.cstSppMap);
  }
  std::fprintf(fp, "\n%d\n", z.hasEnvironment);
  if (z.hasEnvironment == 1) {
    std::fprintf(fp, "%s\n", z.environmentName.c_str());
    std::fprintf(fp, "%d\n", z.nEnvVars);
    std::fprintf(fp, "%d\n", z.envKind);
    WriteLabels(fp, z.nEnvVars, z.envLabels);
    WriteInts(fp, z.nEnvVars, z.envTypes);
    WriteTable(fp, z.nCommunities, z.nEnvVars, z.E);
  }
  TimeStamp(fp);
}

// Keeps the first room - 1 characters of a word read whole.
void RecordName(StrictReader& r, std::string& name) {
  r.Word(name);
  if (name.size() > kRecordNameRoom - 1) name.resize(kRecordNameRoom - 1);
}

void ReadRecord(StrictReader& r, zelcorInput& z) {
  r.Count(z.nOTUs);
  tcst = z.nOTUs;
  nch = ncsm = nSpp = nenv = 0;

  r.Int(z.hasTraits);
  if (z.hasTraits == 1) {
    RecordName(r, z.traitsName);
    r.Count(nch);
    r.Fits(static_cast<long double>(nch) * (tcst + 2));
    chLabel = Dim2<char>(nch, kLabelRoom);
    for (int j = 0; j < nch; ++j) r.Label(chLabel[j], kLabelRoom);
    chtype = Dim1<int>(nch);
    for (int j = 0; j < nch; ++j) chtype[j] = static_cast<int>(r.LenientNumber());
    csm_Float = Dim2<double>(tcst, nch);
    for (int i = 0; i < tcst; ++i)
      for (int j = 0; j < nch; ++j) csm_Float[i][j] = r.LenientNumber();
  }
  r.Int(z.hasPhylogeny);
  hasPhylogeny = z.hasPhylogeny == 1;
  if (hasPhylogeny) {
    RecordName(r, z.phylogenyName);
    r.Fits(static_cast<long double>(tcst) * tcst);
    phylogenyRese = Dim2<double>(tcst, tcst);
    for (int i = 0; i < tcst; ++i)
      for (int k = 0; k < tcst; ++k) r.Value(phylogenyRese[i][k]);
  }
  r.Int(z.hasComposition);
  if (z.hasComposition == 1) {
    RecordName(r, z.compositionName);
    r.Count(ncsm);
    r.Fits(static_cast<long double>(ncsm) * (tcst + 1));
    reLabel = Dim2<char>(ncsm, kLabelRoom);
    for (int c = 0; c < ncsm; ++c) r.Label(reLabel[c], kLabelRoom);
    cadat = Dim2<double>(tcst, ncsm);
    for (int i = 0; i < tcst; ++i)
      for (int c = 0; c < ncsm; ++c) r.Value(cadat[i][c]);
  }
  r.Int(z.hasSpecies);
  if (z.hasSpecies == 1) {
    RecordName(r, z.speciesName);
    whichSpp = z.speciesName.substr(0, kSppFileNameLength);
    r.Count(nSpp);
    ReadSpeciesMaps(r);
  }
  r.Int(z.hasEnvironment);
  if (z.hasEnvironment == 1) {
    RecordName(r, z.environmentName);
    envName = z.environmentName.substr(0, kDataNameLength);
    r.Count(nenv);
    r.Fits(static_cast<long double>(nenv) * (ncsm + 2));
    r.Int(optEnvVarType);
    envLabel = Dim2<char>(nenv, kLabelRoom);
    for (int v = 0; v < nenv; ++v) r.Label(envLabel[v], kLabelRoom);
    envVarType = Dim1<int>(nenv);
    for (int v = 0; v < nenv; ++v) r.Int(envVarType[v]);
    env = Dim2<double>(ncsm, nenv);
    for (int c = 0; c < ncsm; ++c)
      for (int v = 0; v < nenv; ++v) r.Value(env[c][v]);
  }
}

// The arrays of blocks the record lacks, and the per-trait and per-community
// vectors the layout does not store, exist empty or zero-filled so that the
// data set is complete for its sizes.
void CompleteDataSet() {
  if (chLabel.rows() != nch) chLabel = Dim2<char>(nch, kLabelRoom);
  if (chtype.size() != nch) chtype = Dim1<int>(nch);
  if (csm_Float.rows() != tcst || csm_Float.cols() != nch) csm_Float = Dim2<double>(tcst, nch);
  if (reLabel.rows() != ncsm) reLabel = Dim2<char>(ncsm, kLabelRoom);
  if (cadat.rows() != tcst || cadat.cols() != ncsm) cadat = Dim2<double>(tcst, ncsm);
  onsta = Dim1<int>(nch);
  chrange = Dim1<double>(nch);
  traitGroups = Dim1<int>(nch);
  hasTraitGroups = false;
  ncst = Dim1<int>(ncsm);
}

}  // namespace

void WriteFormda(zelcorInput* record) {
  if (record == nullptr) return;
  SafeOutputFile file(whichFormda, volumeName);
  if (!file.is_open()) Fatal(kFatalPrintOnFile);
  WriteRecord(file.get(), *record);
  file.CommitOrFail();
}

void OpenFormda(zelcorInput* record, int mode) {
  if (record == nullptr) return;
  FILE* fp = fopenck(record->fileName.c_str(), volumeName.c_str(), "r");
  if (fp == nullptr) Fatal(kFatalOpenFile);
  std::string tag;
  {
    StrictReader r(fp, record->fileName);
    r.Word(tag);
    if (tag == kRecordTag) {
      FreeGlobals2();
      ReadRecord(r, *record);
      r.Close();
    }
  }
  if (tag != kRecordTag) {
    OpenFormda(mode);
    return;
  }
  CompleteDataSet();
  AllocateAnalysisArrays();
  SetEnvTypeFlags();
  dirtyOrig = 0;

  zelcorInput& z = *record;
  z.nTraits = nch;
  z.nCommunities = ncsm;
  z.nSpecies = nSpp;
  z.nEnvVars = nenv;
  z.B = csm_Float;
  z.W = cadat;
  z.E = env;
  z.phylogeny = phylogenyRese;
  z.speciesLabels = spp;
  z.traitLabels = chLabel;
  z.communityLabels = reLabel;
  z.envLabels = envLabel;
  z.traitTypes = chtype;
  z.envTypes = envVarType;
  z.envKind = optEnvVarType;
  z.sppRelMap = sppRelMap;
  z.cstSppMap = cstSppMap;
}
