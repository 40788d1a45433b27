// Reading of the formatted-data file into the session data set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console/readers.h"
#include "app/session/formda.h"
#include "app/session/formda_internal.h"
#include "app/session/strict_reader.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

namespace {

// Loads a whole session data set from the plain-text layout, strictly in file order. Each count
// that is read fixes the size of the arrays made next, and r.Fits gets the number of items those
// arrays need before they are allocated. OpenFormda drives the work and calls a helper for each
// optional block; the results go straight into the global dataset. AllocateAnalysisArrays and
// SetEnvTypeFlags run last because they depend on the final counts and variable types. These two
// and ReadSpeciesMaps also serve the reader of the record layout.
constexpr const char* kMatrixTag = "25Jun2016";
constexpr const char* kMatrixTagOld = "18Jan2008";
constexpr const char* kEnvTag = "97Sep08";

// The value of the number formed by characters 2j and 2j + 1 of a legacy code
// string (the longest leading numeric part of those two characters, 0 when
// there is none, or when the string is shorter), rounded to single precision.
double LegacyTraitValue(const std::string& code, int j) {
  // For the code "0112", j = 1 starts at character 2 and gives 12, while j = 2 starts at 4, past
  // the end, and gives 0. An odd length is accepted: "011" with j = 1 gives 1.
  const std::size_t at = 2 * static_cast<std::size_t>(j);
  const std::string pair = at < code.size() ? code.substr(at, 2) : std::string();
  return static_cast<float>(std::strtod(pair.c_str(), nullptr));
}

// Keeps the first n characters of a word in a label row.
void CopyLabel(const std::string& word, char* destination, int n) {
  // The destination needs n + 1 characters, because the terminator lands at index n when the word
  // is that long or longer.
  const std::size_t k = std::min<std::size_t>(word.size(), static_cast<std::size_t>(n));
  word.copy(destination, k);
  destination[k] = '\0';
}

void ReadEnvironment(StrictReader& r) {
  std::string word;
  // This word decides the layout. It cannot be put back, so without the tag it has to be kept as
  // the first label.
  r.Word(word);
  // One label and ncsm values per variable: 3 variables and 10 communities need 33 items.
  r.Fits(static_cast<long double>(dataset.nenv) * (dataset.ncsm + 1));
  dataset.envVarType = Dim1<int>(dataset.nenv);
  dataset.envLabel = Dim2<char>(dataset.nenv, kLabelRoom);
  int first = 0;
  if (word == kEnvTag) {
    r.Int(dataset.optEnvVarType);
    for (int v = 0; v < dataset.nenv; ++v) r.Int(dataset.envVarType[v]);
  } else {
    // Older layout: no kind and no types; the word is the first label.
    dataset.optEnvVarType = 2;
    // Type 3 for every variable makes SetEnvTypeFlags raise only temEnvQuant.
    for (int v = 0; v < dataset.nenv; ++v) dataset.envVarType[v] = 3;
    CopyLabel(word, dataset.envLabel[0], kLabelLength);
    first = 1;
  }
  for (int v = first; v < dataset.nenv; ++v) r.Label(dataset.envLabel[v], kLabelRoom);
  r.Line(dataset.envName, kDataNameLength);
  dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
  // The file runs variable by variable but memory is indexed community first, so the variable is
  // the outer loop. With two or more communities, the second number read belongs to env[1][0].
  for (int v = 0; v < dataset.nenv; ++v)
    for (int c = 0; c < dataset.ncsm; ++c) r.Value(dataset.env[c][v]);
}

void ReadSpecies(StrictReader& r) {
  r.Line(dataset.whichSpp, kSppFileNameLength);
  ReadSpeciesMaps(r);
}

void ReadPhylogeny(StrictReader& r) {
  // Cleared first, so that a file giving no flag here loads as a data set without phylogeny.
  dataset.hasPhylogeny = false;
  int flag = 0;
  if (!r.TryInt(flag)) return;
  dataset.hasPhylogeny = flag != 0;
  if (!dataset.hasPhylogeny) return;
  r.Int(dataset.phylogenyMatrixType);
  // Types 1 and 3 store the full OTU x OTU matrix. Type 2 stores nClados columns per OTU instead,
  // and phylogenyRese is then allocated but not filled from the file.
  const bool full = dataset.phylogenyMatrixType == 1 || dataset.phylogenyMatrixType == 3;
  if (full) r.Fits(static_cast<long double>(dataset.tcst) * dataset.tcst);
  dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  if (full) {
    for (int i = 0; i < dataset.tcst; ++i)
      for (int k = 0; k < dataset.tcst; ++k) r.Value(dataset.phylogenyRese[i][k]);
  } else if (dataset.phylogenyMatrixType == 2) {
    r.Count(dataset.nClados);
    // One type and tcst values per column: 4 columns and 10 OTUs need 44 items.
    r.Fits(static_cast<long double>(dataset.nClados) * (dataset.tcst + 1));
    dataset.phylogenyVarType = Dim1<int>(dataset.nClados);
    for (int k = 0; k < dataset.nClados; ++k) r.Int(dataset.phylogenyVarType[k]);
    dataset.phylogenyData = Dim2<double>(dataset.tcst, dataset.nClados);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int k = 0; k < dataset.nClados; ++k) r.Value(dataset.phylogenyData[i][k]);
  }
}

}  // namespace

// Needs nSpp, ncsm and tcst already set. With 5 species, 3 communities and 10 OTUs the least size
// is 10 + 15 + 50 = 75 bytes. Map rows are one character wider than the map, which leaves a zero
// after the last entry.
void ReadSpeciesMaps(StrictReader& r) {
  // Names of at least two bytes, map entries of one.
  r.Fits(2.0L * dataset.nSpp + static_cast<long double>(dataset.nSpp) * dataset.ncsm + static_cast<long double>(dataset.tcst) * dataset.nSpp, 1);
  dataset.spp = Dim2<char>(dataset.nSpp, kLabelRoom);
  for (int s = 0; s < dataset.nSpp; ++s) r.NameLine(dataset.spp[s], kLabelLength);
  dataset.sppRelMap = Dim2<char>(dataset.nSpp, dataset.ncsm + 1);
  for (int s = 0; s < dataset.nSpp; ++s)
    for (int c = 0; c < dataset.ncsm; ++c) dataset.sppRelMap[s][c] = r.MapEntry();
  dataset.cstSppMap = Dim2<char>(dataset.tcst, dataset.nSpp + 1);
  for (int i = 0; i < dataset.tcst; ++i)
    for (int s = 0; s < dataset.nSpp; ++s) dataset.cstSppMap[i][s] = r.MapEntry();
}

void AllocateAnalysisArrays() {
  dataset.nchor = Dim1<int>(dataset.nch);
  dataset.weight = Dim1<double>(dataset.nch);
  dataset.rcst = Dim1<int>(dataset.nch);
  dataset.nGrPoly = Dim1<int>(dataset.nch);
  dataset.weight_OTUs = Dim1<int>(dataset.tcst);
  dataset.partition_OTUs = Dim1<int>(dataset.tcst);
  dataset.relSelect = Dim1<int>(dataset.ncsm);
  dataset.eVarSelect = Dim1<int>(dataset.nenv);
  dataset.partLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  dataset.nGroupsP = Dim1<int>(kMaxPartitions);
  dataset.groupRelP = Dim2<int>(kMaxPartitions, dataset.ncsm);
  // A partition has at most as many groups as objects, so label rows are sized by ncsm here and by
  // tcst for the OTU types.
  dataset.grLabelP = Dim3<char>(kMaxPartitions, dataset.ncsm, kGroupLabelRoom);
  dataset.partCstLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  dataset.nGroupsCstP = Dim1<int>(kMaxPartitions);
  dataset.groupCstP = Dim2<int>(kMaxPartitions, dataset.tcst);
  dataset.grCstLabelP = Dim3<char>(kMaxPartitions, dataset.tcst, kGroupLabelRoom);
  dataset.whichLevelGrCstP = Dim1<int>(kMaxPartitions);
  dataset.whichCstPart = 0;
  SelectCurrentPartitions();
}

// The flags are cleared first so that none survives from an earlier data set. Types 1, 3, 3 give
// temEnvBin = 1, temEnvQual = 0 and temEnvQuant = 1; other type values set no flag.
void SetEnvTypeFlags() {
  dataset.temEnvBin = dataset.temEnvQual = dataset.temEnvQuant = 0;
  for (int v = 0; v < dataset.nenv; ++v) {
    if (dataset.envVarType[v] == 1) dataset.temEnvBin = 1;
    if (dataset.envVarType[v] == 2) dataset.temEnvQual = 1;
    if (dataset.envVarType[v] == 3) dataset.temEnvQuant = 1;
  }
}

void OpenFormda(int /*mode*/) {
  // Opened before ReleaseArrays, so a file that cannot be opened is reported while the previous
  // arrays still exist.
  FILE* fp = fopenck(dataset.whichFormda.c_str(), shell.volumeName.c_str(), "r");
  if (fp == nullptr) Fatal(kFatalOpenFile);
  StrictReader r(fp, dataset.whichFormda);

  // The previous data set goes first: every array below is made anew.
  dataset.ReleaseArrays();
  r.Line(dataset.dataName, kDataNameLength);
  r.Count(dataset.nch);
  // Each trait takes four items: label, type, range and state count.
  r.Fits(4.0L * dataset.nch);
  dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
  for (int j = 0; j < dataset.nch; ++j) r.Label(dataset.chLabel[j], kLabelRoom);
  dataset.chtype = Dim1<int>(dataset.nch);
  for (int j = 0; j < dataset.nch; ++j) r.Int(dataset.chtype[j]);
  dataset.chrange = Dim1<double>(dataset.nch);
  for (int j = 0; j < dataset.nch; ++j) r.Real(dataset.chrange[j]);
  dataset.onsta = Dim1<int>(dataset.nch);
  for (int j = 0; j < dataset.nch; ++j) r.Int(dataset.onsta[j]);
  r.Count(dataset.ncsm);
  // Two items per community: its label and its OTU number.
  r.Fits(2.0L * dataset.ncsm);
  dataset.reLabel = Dim2<char>(dataset.ncsm, kLabelRoom);
  for (int c = 0; c < dataset.ncsm; ++c) r.Label(dataset.reLabel[c], kLabelRoom);
  r.Count(dataset.tcst);
  dataset.ncst = Dim1<int>(dataset.ncsm);
  for (int c = 0; c < dataset.ncsm; ++c) r.Int(dataset.ncst[c]);
  for (double& v : dataset.ca_code) r.Real(v);

  std::string tag;
  r.Word(tag);
  // Both tags mean separate B and W blocks. For 10 OTUs, 4 traits and 6 communities the check
  // below asks for 100 items when tagged, and 10 x 7 - 1 = 69 when untagged. The minimum of 1 per
  // OTU keeps tcst bounded even without traits and communities.
  const bool tagged = tag == kMatrixTag || tag == kMatrixTagOld;
  // Every OTU has its B values (one code word in the untagged layout) and its
  // W values; the first OTU's code word was read as the tag.
  r.Fits(static_cast<long double>(dataset.tcst) * std::max(1, (tagged ? dataset.nch : 1) + dataset.ncsm) -
         (tagged ? 0 : 1));
  dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
  dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  if (tagged) {
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j < dataset.nch; ++j) r.Value(dataset.csm_Float[i][j]);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int c = 0; c < dataset.ncsm; ++c) r.Value(dataset.cadat[i][c]);
  } else {
    // Untagged layout: the word read is the first OTU's code string.
    std::string code = tag;
    // Here each OTU's code word is followed at once by its W values, so B and W are filled
    // together.
    for (int i = 0; i < dataset.tcst; ++i) {
      if (i > 0) r.Word(code);
      for (int j = 0; j < dataset.nch; ++j) dataset.csm_Float[i][j] = LegacyTraitValue(code, j);
      for (int c = 0; c < dataset.ncsm; ++c) r.Value(dataset.cadat[i][c]);
    }
  }

  r.Count(dataset.nenv);
  if (dataset.nenv > 0) ReadEnvironment(r);
  r.Count(dataset.nSpp);
  if (dataset.nSpp > 0) ReadSpecies(r);

  std::string smw;
  r.Word(smw);
  // Stays 1 when the word is not "SMW"; that word is used up either way.
  dataset.SMWSize = 1;
  if (smw == "SMW") r.Int(dataset.SMWSize);
  ReadPhylogeny(r);

  dataset.traitGroups = Dim1<int>(dataset.nch);
  dataset.hasTraitGroups = false;
  // Only the newer tag promises this record. For other files traitGroups still exists, with nch
  // entries.
  if (tag == kMatrixTag) {
    int flag = 0;
    r.Int(flag);
    dataset.hasTraitGroups = flag != 0;
    if (dataset.hasTraitGroups)
      for (int j = 0; j < dataset.nch; ++j) r.Int(dataset.traitGroups[j]);
  }

  AllocateAnalysisArrays();
  SetEnvTypeFlags();
  r.Close();
  dataset.dirtyOrig = 0;
}
