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

// Writes a whole data set as a tagged sequence of optional blocks and reads it back into the
// global dataset. Each block starts with a flag, and its name, counts and data follow only when
// the flag is 1, so WriteRecord and ReadRecord must keep the same order. After reading,
// CompleteDataSet supplies what the blocks left out, the steps shared with the plain layout add
// the analysis arrays and flags, and PointRecordAtDataSet links the record to the result. A file
// with another first word is handed to the plain reader.
constexpr const char* kRecordTag = "07Jul2011";

void WriteLabels(FILE* fp, int n, char** labels) {
  for (int i = 0; i < n; ++i) std::fprintf(fp, "%s\t", labels != nullptr ? labels[i] : "");
  std::fprintf(fp, "\n");
}

// A null array is written as n zeros, which keeps the number of cells the reader expects.
void WriteInts(FILE* fp, int n, const int* values) {
  for (int i = 0; i < n; ++i) std::fprintf(fp, "%d\t", values != nullptr ? values[i] : 0);
  std::fprintf(fp, "\n");
}

void WriteTable(FILE* fp, int rows, int cols, double** M) {
  for (int i = 0; i < rows; ++i) {
    // The precision counts significant digits, not decimals: with 4, the value 12.3456 is written
    // as 12.35.
    for (int j = 0; j < cols; ++j) std::fprintf(fp, "%.*g\t", PrintPrecision(), M[i][j]);
    std::fprintf(fp, "\n");
  }
}

// Entries are separated by tabs here, whereas the plain layout writes them without separators.
// ReadSpeciesMaps reads both forms, so its MapEntry calls must cope with either.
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
  // Only the value 1 brings a block. Another value is written as it stands with nothing after it,
  // and ReadRecord applies the same test.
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
    // Labels come before types, the reverse of the plain layout.
    WriteLabels(fp, z.nEnvVars, z.envLabels);
    WriteInts(fp, z.nEnvVars, z.envTypes);
    // Written community by community, while the plain layout goes variable by variable; ReadRecord
    // loops the same way.
    WriteTable(fp, z.nCommunities, z.nEnvVars, z.E);
  }
  TimeStamp(fp);
}

// Keeps the first room - 1 characters of a word read whole.
void RecordName(StrictReader& r, std::string& name) {
  // The word is consumed in full before it is cut, so a name of 300 characters is kept as 260 and
  // the next read still starts after it.
  r.Word(name);
  if (name.size() > kRecordNameRoom - 1) name.resize(kRecordNameRoom - 1);
}

void ReadRecord(StrictReader& r, zelcorInput& z) {
  r.Count(z.nOTUs);
  // Set before any block, because the sizes of B, the phylogeny, W and the OTU map all depend on
  // it.
  dataset.tcst = z.nOTUs;
  // A block that is absent leaves its count at 0 instead of the previous data set's value.
  dataset.nch = dataset.ncsm = dataset.nSpp = dataset.nenv = 0;

  r.Int(z.hasTraits);
  if (z.hasTraits == 1) {
    RecordName(r, z.traitsName);
    r.Count(dataset.nch);
    // A label, a type and tcst values per trait: 4 traits and 10 OTUs need 48 items.
    r.Fits(static_cast<long double>(dataset.nch) * (dataset.tcst + 2));
    dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
    for (int j = 0; j < dataset.nch; ++j) r.Label(dataset.chLabel[j], kLabelRoom);
    dataset.chtype = Dim1<int>(dataset.nch);
    // The cast drops any fraction, so 2.7 becomes type 2.
    for (int j = 0; j < dataset.nch; ++j) dataset.chtype[j] = static_cast<int>(r.LenientNumber());
    dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j < dataset.nch; ++j) dataset.csm_Float[i][j] = r.LenientNumber();
  }
  r.Int(z.hasPhylogeny);
  dataset.hasPhylogeny = z.hasPhylogeny == 1;
  if (dataset.hasPhylogeny) {
    RecordName(r, z.phylogenyName);
    r.Fits(static_cast<long double>(dataset.tcst) * dataset.tcst);
    dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int k = 0; k < dataset.tcst; ++k) r.Value(dataset.phylogenyRese[i][k]);
  }
  r.Int(z.hasComposition);
  if (z.hasComposition == 1) {
    RecordName(r, z.compositionName);
    r.Count(dataset.ncsm);
    // A label and tcst values per community.
    r.Fits(static_cast<long double>(dataset.ncsm) * (dataset.tcst + 1));
    dataset.reLabel = Dim2<char>(dataset.ncsm, kLabelRoom);
    for (int c = 0; c < dataset.ncsm; ++c) r.Label(dataset.reLabel[c], kLabelRoom);
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int c = 0; c < dataset.ncsm; ++c) r.Value(dataset.cadat[i][c]);
  }
  r.Int(z.hasSpecies);
  if (z.hasSpecies == 1) {
    RecordName(r, z.speciesName);
    // The data set may keep a shorter name than the record does.
    dataset.whichSpp = z.speciesName.substr(0, kSppFileNameLength);
    r.Count(dataset.nSpp);
    // The maps are sized with ncsm and tcst, so the composition block has to be read before this
    // one.
    ReadSpeciesMaps(r);
  }
  r.Int(z.hasEnvironment);
  if (z.hasEnvironment == 1) {
    RecordName(r, z.environmentName);
    dataset.envName = z.environmentName.substr(0, kDataNameLength);
    r.Count(dataset.nenv);
    // A label, a type and ncsm values per variable: 3 variables and 10 communities need 36 items.
    r.Fits(static_cast<long double>(dataset.nenv) * (dataset.ncsm + 2));
    r.Int(dataset.optEnvVarType);
    dataset.envLabel = Dim2<char>(dataset.nenv, kLabelRoom);
    for (int v = 0; v < dataset.nenv; ++v) r.Label(dataset.envLabel[v], kLabelRoom);
    dataset.envVarType = Dim1<int>(dataset.nenv);
    for (int v = 0; v < dataset.nenv; ++v) r.Int(dataset.envVarType[v]);
    dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
    for (int c = 0; c < dataset.ncsm; ++c)
      for (int v = 0; v < dataset.nenv; ++v) r.Value(dataset.env[c][v]);
  }
}

// The arrays of blocks the record lacks, and the per-trait and per-community
// vectors the layout does not store, exist empty or zero-filled so that the
// data set is complete for its sizes.
void CompleteDataSet() {
  // The size tests spare arrays that ReadRecord has filled. Matrices are tested on both dimensions
  // because one count may be 0: 10 OTUs without traits still need a 10 x 0 matrix.
  if (dataset.chLabel.rows() != dataset.nch) dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
  if (dataset.chtype.size() != dataset.nch) dataset.chtype = Dim1<int>(dataset.nch);
  if (dataset.csm_Float.rows() != dataset.tcst || dataset.csm_Float.cols() != dataset.nch) dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
  if (dataset.reLabel.rows() != dataset.ncsm) dataset.reLabel = Dim2<char>(dataset.ncsm, kLabelRoom);
  if (dataset.cadat.rows() != dataset.tcst || dataset.cadat.cols() != dataset.ncsm) dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  dataset.onsta = Dim1<int>(dataset.nch);
  dataset.chrange = Dim1<double>(dataset.nch);
  dataset.traitGroups = Dim1<int>(dataset.nch);
  dataset.hasTraitGroups = false;
  dataset.ncst = Dim1<int>(dataset.ncsm);
}

}  // namespace

void WriteFormda(zelcorInput* record) {
  if (record == nullptr) return;
  // The target is the session's whichFormda; the record's own fileName is used only for reading.
  SafeOutputFile file(dataset.whichFormda, shell.volumeName);
  if (!file.is_open()) Fatal(kFatalPrintOnFile);
  WriteRecord(file.get(), *record);
  file.CommitOrFail();
}

void OpenFormda(zelcorInput* record, int mode) {
  if (record == nullptr) return;
  FILE* fp = fopenck(record->fileName.c_str(), shell.volumeName.c_str(), "r");
  if (fp == nullptr) Fatal(kFatalOpenFile);
  std::string tag;
  {
    // The tag is checked before anything is released, so the old data set is untouched until the
    // layout is known. The braces end the reader's life before the plain reader opens whichFormda,
    // which may name the same file.
    StrictReader r(fp, record->fileName);
    r.Word(tag);
    if (tag == kRecordTag) {
      dataset.ReleaseArrays();
      ReadRecord(r, *record);
      r.Close();
    }
  }
  if (tag != kRecordTag) {
    // On this path the record's counts and pointers are not updated; the loaded data are found in
    // dataset.
    OpenFormda(mode);
    return;
  }
  // Must precede the return to the caller but follow ReadRecord, whose counts decide every size
  // used here and in the next call.
  CompleteDataSet();
  AllocateAnalysisArrays();
  SetEnvTypeFlags();
  dataset.dirtyOrig = 0;

  PointRecordAtDataSet(*record);
}

// The pointers are borrowed and hold only until the data set's arrays are released or replaced, as
// each load does. After such a change this has to be called again before the record is used.
void PointRecordAtDataSet(zelcorInput& z) {
  z.nTraits = dataset.nch;
  z.nCommunities = dataset.ncsm;
  z.nSpecies = dataset.nSpp;
  z.nEnvVars = dataset.nenv;
  z.B = dataset.csm_Float;
  z.W = dataset.cadat;
  z.E = dataset.env;
  z.phylogeny = dataset.phylogenyRese;
  z.speciesLabels = dataset.spp;
  z.traitLabels = dataset.chLabel;
  z.communityLabels = dataset.reLabel;
  z.envLabels = dataset.envLabel;
  z.traitTypes = dataset.chtype;
  z.envTypes = dataset.envVarType;
  z.envKind = dataset.optEnvVarType;
  z.sppRelMap = dataset.sppRelMap;
  z.cstSppMap = dataset.cstSppMap;
}
