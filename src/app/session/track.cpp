#include "app/session/track.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console/console.h"
#include "app/session/safe_file.h"
#include "app/session/strict_reader.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

const char* const trackExt = "Trk.txt";
const char* const versionTrack = "07Jul17";

namespace {

std::string* const kResultNames[] = {
    &whichEnvRese, &whichEnvScores, &whichEnvRank,    &whichHier,     &whichCstRese,    &whichNRese,
    &whichPRese,   &whichRo,        &whichProbRo,     &whichScores,   &whichProbN,      &whichReClus,
    &whichCstClus, &whichAOCScor,   &whichComplexity, &whichVelocity, &whichRoVelComplex};

int* const kResultFlags[] = {
    &hasEnvRese, &hasEnvScores, &hasEnvRank,       &hasHier,          &hasCstRese,
    &hasNRese,   &hasPRese,     &hasRo,            &hasProbRo,        &hasScores,
    &hasProbN,   &hasReClus,    &hasCstClus,       &hasAOCScor,       &hasVegOrdiCorrel,
    &hasEnvOrdiCorrel, &hasComplexity, &hasVelocity, &hasRoVelComplex, &hasRoVelComplexPROB};

int* const kOptions[] = {&optEnvStruct, &rese_opt, &reseCstOpt, &partOpt};

int* const kKeptTypes[] = {&reseTypeOrd, &reseTypeClus,  &reseTypeEv, &reseTypeRnd, &reseTypeERank,
                           &cohe,        &groupDissMeth, &empir_opt,  &keepRichness};

int* const kTail[] = {&adjacentRelOpt, &whichLevelCst, &poolCSTopt, &clusMethPoolCSTs, &SMWSize};

// What the writer may take from memory: counts bounded by the arrays that
// hold the values, so that a value set out of range is never read past an
// array (the file then holds the bounded count).
int Bounded(long long value, long long highest) {
  if (value < 0) return 0;
  return static_cast<int>(value < highest ? value : highest);
}
int PartsKept() { return Bounded(nPart, nGroupsP.size()); }
int CstPartsKept() { return Bounded(nPartCst, nGroupsCstP.size()); }
int GroupsOf(int p) { return Bounded(nGroupsP[p], grLabelP.extent(1)); }
int CstGroupsOf(int p) { return Bounded(nGroupsCstP[p], grCstLabelP.extent(1)); }

// Number of memberships of OTU-type partition i: the rcst entry of its level
// (0 when the level lies outside 1 .. nch), bounded by the row.
int CstMembers(int i) {
  const int level = whichLevelGrCstP[i];
  if (level < 1 || level > nch || level > rcst.size()) return 0;
  return Bounded(rcst[level - 1], groupCstP.cols());
}

void WriteFull(FILE* fp) {
  for (const std::string* name : kResultNames) std::fprintf(fp, "%s\n", name->c_str());
  std::fprintf(fp, "%d\n", isHierarchical);
  std::fprintf(fp, "%d\n", traitBasedOpt);
  for (const int* flag : kResultFlags) std::fprintf(fp, "%d\n", *flag);
  for (const int* option : kOptions) std::fprintf(fp, "%d\n", *option);
  for (int j = 0; j < Bounded(nch, nchor.size()); ++j) std::fprintf(fp, "%d ", nchor[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < Bounded(nch, rcst.size()); ++j) std::fprintf(fp, "%d ", rcst[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < Bounded(nch, nGrPoly.size()); ++j) std::fprintf(fp, "%d ", nGrPoly[j]);
  std::fprintf(fp, "\n%d\n", fuzzy);
  std::fprintf(fp, "%g\n", fuzziness);
  for (const int* kept : kKeptTypes) std::fprintf(fp, "%d\n", *kept);

  const int parts = PartsKept();
  const int cstParts = CstPartsKept();
  std::fprintf(fp, "%d\n", parts);
  std::fprintf(fp, "%d\n", whichPart);
  for (int p = 0; p < parts; ++p) std::fprintf(fp, "%s ", partLabel[p]);
  std::fprintf(fp, "\n");
  for (int p = 0; p < parts; ++p) std::fprintf(fp, "%d ", GroupsOf(p));
  std::fprintf(fp, "\n");
  for (int p = 0; p < parts; ++p) {
    for (int g = 0; g < GroupsOf(p); ++g) std::fprintf(fp, "%s ", grLabelP[p][g]);
    std::fprintf(fp, "\n");
  }
  for (int p = 0; p < parts; ++p) {
    for (int c = 0; c < Bounded(ncsm, groupRelP.cols()); ++c)
      std::fprintf(fp, "%d ", groupRelP[p][c]);
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "%d ", whichPartAOC);
  std::fprintf(fp, "%d ", whichPartCstAOC);
  std::fprintf(fp, "\n%d\n", whichLevelGrCST);

  std::fprintf(fp, "%d\n", cstParts);
  std::fprintf(fp, "%d\n", whichCstPart);
  for (int p = 0; p < cstParts; ++p) std::fprintf(fp, "%s ", partCstLabel[p]);
  std::fprintf(fp, "\n");
  for (int p = 0; p < cstParts; ++p) std::fprintf(fp, "%d ", CstGroupsOf(p));
  std::fprintf(fp, "\n");
  for (int p = 0; p < cstParts; ++p) {
    for (int g = 0; g < CstGroupsOf(p); ++g) std::fprintf(fp, "%s ", grCstLabelP[p][g]);
    std::fprintf(fp, "\n");
  }
  for (int p = 0; p < cstParts; ++p) std::fprintf(fp, "%d ", whichLevelGrCstP[p]);
  std::fprintf(fp, "\n");
  for (int p = 0; p < cstParts; ++p) {
    const int members = CstMembers(p);
    for (int k = 0; k < members; ++k) std::fprintf(fp, "%d ", groupCstP[p][k]);
    std::fprintf(fp, "\n");
  }

  for (int c = 0; c < Bounded(ncsm, relSelect.size()); ++c) std::fprintf(fp, "%d ", relSelect[c]);
  std::fprintf(fp, "\n%d\n", doDistrib);
  for (const int* value : kTail) std::fprintf(fp, "%d\n", *value);
}

// A word that is an integer as a whole (optional sign and decimal digits).
bool IsIntegerWord(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0') return false;
  if (word[0] != '-' && word[0] != '+' && (word[0] < '0' || word[0] > '9')) return false;
  value = static_cast<int>(v);
  return true;
}

// The arrays that receive the track file's values, for the current sizes;
// those not yet made (or made for other sizes) are made zero-filled.
void EnsureTrackArrays() {
  if (nchor.size() != nch) nchor = Dim1<int>(nch);
  if (rcst.size() != nch) rcst = Dim1<int>(nch);
  if (nGrPoly.size() != nch) nGrPoly = Dim1<int>(nch);
  if (relSelect.size() != ncsm) relSelect = Dim1<int>(ncsm);
  if (partLabel.rows() != kMaxPartitions) partLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  if (nGroupsP.size() != kMaxPartitions) nGroupsP = Dim1<int>(kMaxPartitions);
  if (groupRelP.rows() != kMaxPartitions || groupRelP.cols() != ncsm)
    groupRelP = Dim2<int>(kMaxPartitions, ncsm);
  if (grLabelP.extent(0) != kMaxPartitions || grLabelP.extent(1) != ncsm)
    grLabelP = Dim3<char>(kMaxPartitions, ncsm, kGroupLabelRoom);
  if (partCstLabel.rows() != kMaxPartitions)
    partCstLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  if (nGroupsCstP.size() != kMaxPartitions) nGroupsCstP = Dim1<int>(kMaxPartitions);
  if (whichLevelGrCstP.size() != kMaxPartitions) whichLevelGrCstP = Dim1<int>(kMaxPartitions);
  if (groupCstP.rows() != kMaxPartitions || groupCstP.cols() != tcst)
    groupCstP = Dim2<int>(kMaxPartitions, tcst);
  if (grCstLabelP.extent(0) != kMaxPartitions || grCstLabelP.extent(1) != tcst)
    grCstLabelP = Dim3<char>(kMaxPartitions, tcst, kGroupLabelRoom);
}

void ReadFull(StrictReader& r, const std::string& firstWord) {
  bool first = true;
  for (std::string* name : kResultNames) {
    if (first && !firstWord.empty()) {
      *name = firstWord;
    } else {
      r.Word(*name);
    }
    first = false;
  }
  r.Int(isHierarchical);
  r.Int(traitBasedOpt);
  for (int* flag : kResultFlags) r.Int(*flag);
  for (int* option : kOptions) r.Int(*option);
  for (int j = 0; j < nch; ++j) r.Int(nchor[j]);
  for (int j = 0; j < nch; ++j) r.Int(rcst[j]);
  for (int j = 0; j < nch; ++j) r.Int(nGrPoly[j]);
  r.Int(fuzzy);
  r.Real(fuzziness);
  for (int* kept : kKeptTypes) r.Int(*kept);

  r.Count(nPart, kMaxPartitions);
  r.Ranged(whichPart, 0, kMaxPartitions - 1);
  for (int p = 0; p < nPart; ++p) r.Label(partLabel[p], kPartLabelRoom);
  for (int p = 0; p < nPart; ++p) r.Count(nGroupsP[p], ncsm);
  for (int p = 0; p < nPart; ++p)
    for (int g = 0; g < nGroupsP[p]; ++g) r.Label(grLabelP[p][g], kGroupLabelRoom);
  for (int p = 0; p < nPart; ++p)
    for (int c = 0; c < ncsm; ++c) r.Int(groupRelP[p][c]);
  r.Int(whichPartAOC);
  r.Int(whichPartCstAOC);

  r.Ranged(whichLevelGrCST, 1, nch > 1 ? nch : 1);
  r.Count(nPartCst, kMaxPartitions);
  r.Ranged(whichCstPart, 0, kMaxPartitions - 1);
  for (int p = 0; p < nPartCst; ++p) r.Label(partCstLabel[p], kPartLabelRoom);
  for (int p = 0; p < nPartCst; ++p) r.Count(nGroupsCstP[p], tcst);
  for (int p = 0; p < nPartCst; ++p)
    for (int g = 0; g < nGroupsCstP[p]; ++g) r.Label(grCstLabelP[p][g], kGroupLabelRoom);
  for (int p = 0; p < nPartCst; ++p) r.Ranged(whichLevelGrCstP[p], 1, nch);
  for (int p = 0; p < nPartCst; ++p) {
    const int members = rcst[whichLevelGrCstP[p] - 1];
    if (members < 0 || members > tcst) r.Malformed();
    for (int k = 0; k < members; ++k) r.Int(groupCstP[p][k]);
  }
  SelectCurrentPartitions();

  for (int c = 0; c < ncsm; ++c) r.Int(relSelect[c]);
  r.Int(doDistrib);
  for (int* value : kTail) r.Int(*value);
}

}  // namespace

void WriteTrack(char full) {
  SafeOutputFile file(whichTrack, volumeName);
  if (!file.is_open()) Fatal(kFatalOpenFile);
  std::fprintf(file, "%s\n", whichFormda.c_str());
  std::fprintf(file, "%s\n", versionTrack);
  if (full != 0) WriteFull(file);
  file.CommitOrFail();
}

void ReadTrack() {
  FILE* fp = fopenck(whichTrack.c_str(), volumeName.c_str(), "r");
  if (fp == nullptr) Fatal(kFatalOpenFile);
  StrictReader r(fp, whichTrack);
  r.Word(whichFormda);
  std::string tag;
  r.Word(tag);
  if (tag != versionTrack) {
    std::fprintf(out,
                 "\n\aFormda file is compatible, but other files of the session "
                 "%53sare not compatible with this program version.\n",
                 "");
    r.Close();
    return;
  }
  // The probe: an integer standing right after the tag is envVecTrOpt; the end
  // of the file marks the short record; any other word is the first field of
  // the full record.
  std::string word;
  if (!r.TryWord(word)) {
    r.Close();
    return;
  }
  if (IsIntegerWord(word, envVecTrOpt)) word.clear();
  EnsureTrackArrays();
  ReadFull(r, word);
  r.Close();
}
