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

constexpr const char* kMatrixTag = "25Jun2016";
constexpr const char* kMatrixTagOld = "18Jan2008";
constexpr const char* kEnvTag = "97Sep08";

// The value of the number formed by characters 2j and 2j + 1 of a legacy code
// string (the longest leading numeric part of those two characters, 0 when
// there is none, or when the string is shorter), rounded to single precision.
double LegacyTraitValue(const std::string& code, int j) {
  const std::size_t at = 2 * static_cast<std::size_t>(j);
  const std::string pair = at < code.size() ? code.substr(at, 2) : std::string();
  return static_cast<float>(std::strtod(pair.c_str(), nullptr));
}

// Keeps the first n characters of a word in a label row.
void CopyLabel(const std::string& word, char* destination, int n) {
  const std::size_t k = std::min<std::size_t>(word.size(), static_cast<std::size_t>(n));
  word.copy(destination, k);
  destination[k] = '\0';
}

void ReadEnvironment(StrictReader& r) {
  std::string word;
  r.Word(word);
  r.Fits(static_cast<long double>(nenv) * (ncsm + 1));
  envVarType = Dim1<int>(nenv);
  envLabel = Dim2<char>(nenv, kLabelRoom);
  int first = 0;
  if (word == kEnvTag) {
    r.Int(optEnvVarType);
    for (int v = 0; v < nenv; ++v) r.Int(envVarType[v]);
  } else {
    // Older layout: no kind and no types; the word is the first label.
    optEnvVarType = 2;
    for (int v = 0; v < nenv; ++v) envVarType[v] = 3;
    CopyLabel(word, envLabel[0], kLabelLength);
    first = 1;
  }
  for (int v = first; v < nenv; ++v) r.Label(envLabel[v], kLabelRoom);
  r.Line(envName, kDataNameLength);
  env = Dim2<double>(ncsm, nenv);
  for (int v = 0; v < nenv; ++v)
    for (int c = 0; c < ncsm; ++c) r.Value(env[c][v]);
}

void ReadSpecies(StrictReader& r) {
  r.Line(whichSpp, kSppFileNameLength);
  ReadSpeciesMaps(r);
}

void ReadPhylogeny(StrictReader& r) {
  hasPhylogeny = false;
  int flag = 0;
  if (!r.TryInt(flag)) return;
  hasPhylogeny = flag != 0;
  if (!hasPhylogeny) return;
  r.Int(phylogenyMatrixType);
  const bool full = phylogenyMatrixType == 1 || phylogenyMatrixType == 3;
  if (full) r.Fits(static_cast<long double>(tcst) * tcst);
  phylogenyRese = Dim2<double>(tcst, tcst);
  if (full) {
    for (int i = 0; i < tcst; ++i)
      for (int k = 0; k < tcst; ++k) r.Value(phylogenyRese[i][k]);
  } else if (phylogenyMatrixType == 2) {
    r.Count(nClados);
    r.Fits(static_cast<long double>(nClados) * (tcst + 1));
    phylogenyVarType = Dim1<int>(nClados);
    for (int k = 0; k < nClados; ++k) r.Int(phylogenyVarType[k]);
    phylogenyData = Dim2<double>(tcst, nClados);
    for (int i = 0; i < tcst; ++i)
      for (int k = 0; k < nClados; ++k) r.Value(phylogenyData[i][k]);
  }
}

}  // namespace

void ReadSpeciesMaps(StrictReader& r) {
  // Names of at least two bytes, map entries of one.
  r.Fits(2.0L * nSpp + static_cast<long double>(nSpp) * ncsm + static_cast<long double>(tcst) * nSpp, 1);
  spp = Dim2<char>(nSpp, kLabelRoom);
  for (int s = 0; s < nSpp; ++s) r.NameLine(spp[s], kLabelLength);
  sppRelMap = Dim2<char>(nSpp, ncsm + 1);
  for (int s = 0; s < nSpp; ++s)
    for (int c = 0; c < ncsm; ++c) sppRelMap[s][c] = r.MapEntry();
  cstSppMap = Dim2<char>(tcst, nSpp + 1);
  for (int i = 0; i < tcst; ++i)
    for (int s = 0; s < nSpp; ++s) cstSppMap[i][s] = r.MapEntry();
}

void AllocateAnalysisArrays() {
  nchor = Dim1<int>(nch);
  weight = Dim1<double>(nch);
  rcst = Dim1<int>(nch);
  nGrPoly = Dim1<int>(nch);
  weight_OTUs = Dim1<int>(tcst);
  partition_OTUs = Dim1<int>(tcst);
  relSelect = Dim1<int>(ncsm);
  eVarSelect = Dim1<int>(nenv);
  partLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  nGroupsP = Dim1<int>(kMaxPartitions);
  groupRelP = Dim2<int>(kMaxPartitions, ncsm);
  grLabelP = Dim3<char>(kMaxPartitions, ncsm, kGroupLabelRoom);
  partCstLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  nGroupsCstP = Dim1<int>(kMaxPartitions);
  groupCstP = Dim2<int>(kMaxPartitions, tcst);
  grCstLabelP = Dim3<char>(kMaxPartitions, tcst, kGroupLabelRoom);
  whichLevelGrCstP = Dim1<int>(kMaxPartitions);
  whichCstPart = 0;
  SelectCurrentPartitions();
}

void SetEnvTypeFlags() {
  temEnvBin = temEnvQual = temEnvQuant = 0;
  for (int v = 0; v < nenv; ++v) {
    if (envVarType[v] == 1) temEnvBin = 1;
    if (envVarType[v] == 2) temEnvQual = 1;
    if (envVarType[v] == 3) temEnvQuant = 1;
  }
}

void OpenFormda(int /*mode*/) {
  FILE* fp = fopenck(whichFormda.c_str(), volumeName.c_str(), "r");
  if (fp == nullptr) Fatal(kFatalOpenFile);
  StrictReader r(fp, whichFormda);

  // The previous data set goes first: every array below is made anew.
  FreeGlobals2();
  r.Line(dataName, kDataNameLength);
  r.Count(nch);
  r.Fits(4.0L * nch);
  chLabel = Dim2<char>(nch, kLabelRoom);
  for (int j = 0; j < nch; ++j) r.Label(chLabel[j], kLabelRoom);
  chtype = Dim1<int>(nch);
  for (int j = 0; j < nch; ++j) r.Int(chtype[j]);
  chrange = Dim1<double>(nch);
  for (int j = 0; j < nch; ++j) r.Real(chrange[j]);
  onsta = Dim1<int>(nch);
  for (int j = 0; j < nch; ++j) r.Int(onsta[j]);
  r.Count(ncsm);
  r.Fits(2.0L * ncsm);
  reLabel = Dim2<char>(ncsm, kLabelRoom);
  for (int c = 0; c < ncsm; ++c) r.Label(reLabel[c], kLabelRoom);
  r.Count(tcst);
  ncst = Dim1<int>(ncsm);
  for (int c = 0; c < ncsm; ++c) r.Int(ncst[c]);
  for (double& v : ca_code) r.Real(v);

  std::string tag;
  r.Word(tag);
  const bool tagged = tag == kMatrixTag || tag == kMatrixTagOld;
  // Every OTU has its B values (one code word in the untagged layout) and its
  // W values; the first OTU's code word was read as the tag.
  r.Fits(static_cast<long double>(tcst) * std::max(1, (tagged ? nch : 1) + ncsm) -
         (tagged ? 0 : 1));
  csm_Float = Dim2<double>(tcst, nch);
  cadat = Dim2<double>(tcst, ncsm);
  if (tagged) {
    for (int i = 0; i < tcst; ++i)
      for (int j = 0; j < nch; ++j) r.Value(csm_Float[i][j]);
    for (int i = 0; i < tcst; ++i)
      for (int c = 0; c < ncsm; ++c) r.Value(cadat[i][c]);
  } else {
    // Untagged layout: the word read is the first OTU's code string.
    std::string code = tag;
    for (int i = 0; i < tcst; ++i) {
      if (i > 0) r.Word(code);
      for (int j = 0; j < nch; ++j) csm_Float[i][j] = LegacyTraitValue(code, j);
      for (int c = 0; c < ncsm; ++c) r.Value(cadat[i][c]);
    }
  }

  r.Count(nenv);
  if (nenv > 0) ReadEnvironment(r);
  r.Count(nSpp);
  if (nSpp > 0) ReadSpecies(r);

  std::string smw;
  r.Word(smw);
  SMWSize = 1;
  if (smw == "SMW") r.Int(SMWSize);
  ReadPhylogeny(r);

  traitGroups = Dim1<int>(nch);
  hasTraitGroups = false;
  if (tag == kMatrixTag) {
    int flag = 0;
    r.Int(flag);
    hasTraitGroups = flag != 0;
    if (hasTraitGroups)
      for (int j = 0; j < nch; ++j) r.Int(traitGroups[j]);
  }

  AllocateAnalysisArrays();
  SetEnvTypeFlags();
  r.Close();
  dirtyOrig = 0;
}
