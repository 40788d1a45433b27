/*
 * Saves a session as a track file and restores it. WriteTrack puts down the data file's name and
 * the version tag and, on request, the full record of result names, flags, options and partitions;
 * ReadTrack checks the tag, probes the next word to tell the forms apart and hands the rest to
 * ReadFull. Both directions walk the same pointer tables, so the order within a table is the order
 * in the file. The sizes nch, ncsm and tcst are not stored: the dataset must already hold them
 * before a full record is read, because they decide how many values are taken.
 */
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

namespace {

// The names open the full record. Each is written on a line but read back as one word, so it must
// be non-empty and free of blanks for the later fields to keep their places.
std::string* const kResultNames[] = {
    &saved.whichEnvRese, &saved.whichEnvScores, &saved.whichEnvRank,    &saved.whichHier,     &saved.whichCstRese,    &saved.whichNRese,
    &saved.whichPRese,   &saved.whichRo,        &saved.whichProbRo,     &saved.whichScores,   &saved.whichProbN,      &saved.whichReClus,
    &saved.whichCstClus, &saved.whichAOCScor,   &saved.whichComplexity, &saved.whichVelocity, &saved.whichRoVelComplex};

// Not parallel to kResultNames: the first 14 entries match, but the two OrdiCorrel flags and
// hasRoVelComplexPROB have no name there, so one index must not be used for both tables.
int* const kResultFlags[] = {
    &saved.hasEnvRese, &saved.hasEnvScores, &saved.hasEnvRank,       &saved.hasHier,          &saved.hasCstRese,
    &saved.hasNRese,   &saved.hasPRese,     &saved.hasRo,            &saved.hasProbRo,        &saved.hasScores,
    &saved.hasProbN,   &saved.hasReClus,    &saved.hasCstClus,       &saved.hasAOCScor,       &saved.hasVegOrdiCorrel,
    &saved.hasEnvOrdiCorrel, &saved.hasComplexity, &saved.hasVelocity, &saved.hasRoVelComplex, &saved.hasRoVelComplexPROB};

int* const kOptions[] = {&saved.optEnvStruct, &saved.rese_opt, &saved.reseCstOpt, &saved.partOpt};

int* const kKeptTypes[] = {&saved.reseTypeOrd, &saved.reseTypeClus,  &saved.reseTypeEv, &saved.reseTypeRnd, &saved.reseTypeERank,
                           &saved.cohe,        &saved.groupDissMeth, &saved.empir_opt,  &saved.keepRichness};

int* const kTail[] = {&saved.adjacentRelOpt, &saved.whichLevelCst, &saved.poolCSTopt, &saved.clusMethPoolCSTs, &dataset.SMWSize};

// What the writer may take from memory: counts bounded by the arrays that
// hold the values, so that a value set out of range is never read past an
// array (the file then holds the bounded count).
int Bounded(long long value, long long highest) {
  // With a highest of 10, a value of 12 gives 10 and -3 gives 0. The count printed and the loop
  // over the values use the same bounded number, so they agree in the file.
  if (value < 0) return 0;
  return static_cast<int>(value < highest ? value : highest);
}
int PartsKept() { return Bounded(dataset.nPart, dataset.nGroupsP.size()); }
int CstPartsKept() { return Bounded(dataset.nPartCst, dataset.nGroupsCstP.size()); }
// p must be below PartsKept(), since nGroupsP is indexed here without a check of its own.
int GroupsOf(int p) { return Bounded(dataset.nGroupsP[p], dataset.grLabelP.extent(1)); }
int CstGroupsOf(int p) { return Bounded(dataset.nGroupsCstP[p], dataset.grCstLabelP.extent(1)); }

// Number of memberships of OTU-type partition i: the rcst entry of its level
// (0 when the level lies outside 1 .. nch), bounded by the row.
int CstMembers(int i) {
  const int level = dataset.whichLevelGrCstP[i];
  if (level < 1 || level > dataset.nch || level > dataset.rcst.size()) return 0;
  return Bounded(dataset.rcst[level - 1], dataset.groupCstP.cols());
}

// The results of the single fprintf calls are not looked at: a failed write sets the stream's
// error flag, which the commit in WriteTrack tests. ReadFull goes by words and numbers, so blanks
// and line breaks both serve merely as separators.
void WriteFull(FILE* fp) {
  for (const std::string* name : kResultNames) std::fprintf(fp, "%s\n", name->c_str());
  std::fprintf(fp, "%d\n", saved.isHierarchical);
  std::fprintf(fp, "%d\n", saved.traitBasedOpt);
  for (const int* flag : kResultFlags) std::fprintf(fp, "%d\n", *flag);
  for (const int* option : kOptions) std::fprintf(fp, "%d\n", *option);
  for (int j = 0; j < Bounded(dataset.nch, dataset.nchor.size()); ++j) std::fprintf(fp, "%d ", dataset.nchor[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < Bounded(dataset.nch, dataset.rcst.size()); ++j) std::fprintf(fp, "%d ", dataset.rcst[j]);
  std::fprintf(fp, "\n");
  for (int j = 0; j < Bounded(dataset.nch, dataset.nGrPoly.size()); ++j) std::fprintf(fp, "%d ", dataset.nGrPoly[j]);
  std::fprintf(fp, "\n%d\n", saved.fuzzy);
  // Six significant digits are kept, so 1.23456789 comes back as 1.23457.
  std::fprintf(fp, "%g\n", saved.fuzziness);
  for (const int* kept : kKeptTypes) std::fprintf(fp, "%d\n", *kept);

  const int parts = PartsKept();
  const int cstParts = CstPartsKept();
  std::fprintf(fp, "%d\n", parts);
  std::fprintf(fp, "%d\n", dataset.whichPart);
  // The labels are read back as words too, so a label with a blank inside would count as two and
  // shift what follows.
  for (int p = 0; p < parts; ++p) std::fprintf(fp, "%s ", dataset.partLabel[p]);
  std::fprintf(fp, "\n");
  for (int p = 0; p < parts; ++p) std::fprintf(fp, "%d ", GroupsOf(p));
  std::fprintf(fp, "\n");
  for (int p = 0; p < parts; ++p) {
    for (int g = 0; g < GroupsOf(p); ++g) std::fprintf(fp, "%s ", dataset.grLabelP[p][g]);
    std::fprintf(fp, "\n");
  }
  for (int p = 0; p < parts; ++p) {
    for (int c = 0; c < Bounded(dataset.ncsm, dataset.groupRelP.cols()); ++c)
      std::fprintf(fp, "%d ", dataset.groupRelP[p][c]);
    std::fprintf(fp, "\n");
  }
  std::fprintf(fp, "%d ", saved.whichPartAOC);
  std::fprintf(fp, "%d ", saved.whichPartCstAOC);
  std::fprintf(fp, "\n%d\n", dataset.whichLevelGrCST);

  std::fprintf(fp, "%d\n", cstParts);
  std::fprintf(fp, "%d\n", dataset.whichCstPart);
  for (int p = 0; p < cstParts; ++p) std::fprintf(fp, "%s ", dataset.partCstLabel[p]);
  std::fprintf(fp, "\n");
  for (int p = 0; p < cstParts; ++p) std::fprintf(fp, "%d ", CstGroupsOf(p));
  std::fprintf(fp, "\n");
  for (int p = 0; p < cstParts; ++p) {
    for (int g = 0; g < CstGroupsOf(p); ++g) std::fprintf(fp, "%s ", dataset.grCstLabelP[p][g]);
    std::fprintf(fp, "\n");
  }
  // The levels must precede the memberships: the length of a membership row is not written, and
  // the reader derives it from the level and rcst.
  for (int p = 0; p < cstParts; ++p) std::fprintf(fp, "%d ", dataset.whichLevelGrCstP[p]);
  std::fprintf(fp, "\n");
  for (int p = 0; p < cstParts; ++p) {
    const int members = CstMembers(p);
    for (int k = 0; k < members; ++k) std::fprintf(fp, "%d ", dataset.groupCstP[p][k]);
    std::fprintf(fp, "\n");
  }

  for (int c = 0; c < Bounded(dataset.ncsm, dataset.relSelect.size()); ++c) std::fprintf(fp, "%d ", dataset.relSelect[c]);
  std::fprintf(fp, "\n%d\n", saved.doDistrib);
  for (const int* value : kTail) std::fprintf(fp, "%d\n", *value);
}

// A word that is an integer as a whole (optional sign and decimal digits).
bool IsIntegerWord(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtol stops at the first character that is not a digit, so "12" is accepted while "12.txt" is
  // refused by the test of *end, and a lone "-" because nothing was converted. The word is then
  // left to be taken as a file name.
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0') return false;
  // strtol also skips leading white space; this keeps to words that begin with a sign or a digit.
  if (word[0] != '-' && word[0] != '+' && (word[0] < '0' || word[0] > '9')) return false;
  value = static_cast<int>(v);
  return true;
}

// The arrays that receive the track file's values, for the current sizes;
// those not yet made (or made for other sizes) are made zero-filled.
void EnsureTrackArrays() {
  // An array that already has the right size is kept with its contents, so entries the file does
  // not cover, such as partitions beyond nPart, hold what they held before.
  if (dataset.nchor.size() != dataset.nch) dataset.nchor = Dim1<int>(dataset.nch);
  if (dataset.rcst.size() != dataset.nch) dataset.rcst = Dim1<int>(dataset.nch);
  if (dataset.nGrPoly.size() != dataset.nch) dataset.nGrPoly = Dim1<int>(dataset.nch);
  if (dataset.relSelect.size() != dataset.ncsm) dataset.relSelect = Dim1<int>(dataset.ncsm);
  if (dataset.partLabel.rows() != kMaxPartitions) dataset.partLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  if (dataset.nGroupsP.size() != kMaxPartitions) dataset.nGroupsP = Dim1<int>(kMaxPartitions);
  if (dataset.groupRelP.rows() != kMaxPartitions || dataset.groupRelP.cols() != dataset.ncsm)
    dataset.groupRelP = Dim2<int>(kMaxPartitions, dataset.ncsm);
  // The second extent leaves room for as many groups as there are objects. ReadFull limits its
  // group counts to the same ncsm and tcst; raising one without the other would let labels be
  // stored past the array.
  if (dataset.grLabelP.extent(0) != kMaxPartitions || dataset.grLabelP.extent(1) != dataset.ncsm)
    dataset.grLabelP = Dim3<char>(kMaxPartitions, dataset.ncsm, kGroupLabelRoom);
  if (dataset.partCstLabel.rows() != kMaxPartitions)
    dataset.partCstLabel = Dim2<char>(kMaxPartitions, kPartLabelRoom);
  if (dataset.nGroupsCstP.size() != kMaxPartitions) dataset.nGroupsCstP = Dim1<int>(kMaxPartitions);
  if (dataset.whichLevelGrCstP.size() != kMaxPartitions) dataset.whichLevelGrCstP = Dim1<int>(kMaxPartitions);
  if (dataset.groupCstP.rows() != kMaxPartitions || dataset.groupCstP.cols() != dataset.tcst)
    dataset.groupCstP = Dim2<int>(kMaxPartitions, dataset.tcst);
  if (dataset.grCstLabelP.extent(0) != kMaxPartitions || dataset.grCstLabelP.extent(1) != dataset.tcst)
    dataset.grCstLabelP = Dim3<char>(kMaxPartitions, dataset.tcst, kGroupLabelRoom);
}

void ReadFull(StrictReader& r, const std::string& firstWord) {
  bool first = true;
  for (std::string* name : kResultNames) {
    // A non-empty firstWord has already been taken from the file by the probe, so it fills the
    // first name and reading goes on with the second.
    if (first && !firstWord.empty()) {
      *name = firstWord;
    } else {
      r.Word(*name);
    }
    first = false;
  }
  r.Int(saved.isHierarchical);
  r.Int(saved.traitBasedOpt);
  for (int* flag : kResultFlags) r.Int(*flag);
  for (int* option : kOptions) r.Int(*option);
  for (int j = 0; j < dataset.nch; ++j) r.Int(dataset.nchor[j]);
  for (int j = 0; j < dataset.nch; ++j) r.Int(dataset.rcst[j]);
  for (int j = 0; j < dataset.nch; ++j) r.Int(dataset.nGrPoly[j]);
  r.Int(saved.fuzzy);
  r.Real(saved.fuzziness);
  for (int* kept : kKeptTypes) r.Int(*kept);

  // Each count is checked against the array's size before it steers a loop that stores into that
  // array.
  r.Count(dataset.nPart, kMaxPartitions);
  // A 0-based index, limited by the size of the arrays and not by nPart, so that 0 is accepted
  // even when no partition is stored.
  r.Ranged(dataset.whichPart, 0, kMaxPartitions - 1);
  for (int p = 0; p < dataset.nPart; ++p) r.Label(dataset.partLabel[p], kPartLabelRoom);
  for (int p = 0; p < dataset.nPart; ++p) r.Count(dataset.nGroupsP[p], dataset.ncsm);
  for (int p = 0; p < dataset.nPart; ++p)
    for (int g = 0; g < dataset.nGroupsP[p]; ++g) r.Label(dataset.grLabelP[p][g], kGroupLabelRoom);
  for (int p = 0; p < dataset.nPart; ++p)
    for (int c = 0; c < dataset.ncsm; ++c) r.Int(dataset.groupRelP[p][c]);
  r.Int(saved.whichPartAOC);
  r.Int(saved.whichPartCstAOC);

  // With nch of 3 the range is 1 to 3; with nch of 0 or 1 it is just 1, so the range never becomes
  // empty.
  r.Ranged(dataset.whichLevelGrCST, 1, dataset.nch > 1 ? dataset.nch : 1);
  r.Count(dataset.nPartCst, kMaxPartitions);
  r.Ranged(dataset.whichCstPart, 0, kMaxPartitions - 1);
  for (int p = 0; p < dataset.nPartCst; ++p) r.Label(dataset.partCstLabel[p], kPartLabelRoom);
  for (int p = 0; p < dataset.nPartCst; ++p) r.Count(dataset.nGroupsCstP[p], dataset.tcst);
  for (int p = 0; p < dataset.nPartCst; ++p)
    for (int g = 0; g < dataset.nGroupsCstP[p]; ++g) r.Label(dataset.grCstLabelP[p][g], kGroupLabelRoom);
  // The range check makes level - 1 a valid index into rcst in the next loop.
  for (int p = 0; p < dataset.nPartCst; ++p) r.Ranged(dataset.whichLevelGrCstP[p], 1, dataset.nch);
  for (int p = 0; p < dataset.nPartCst; ++p) {
    const int members = dataset.rcst[dataset.whichLevelGrCstP[p] - 1];
    // rcst was read as plain integers with no range, so the row length is checked here before it
    // drives writes into a row of tcst columns. A partition on level 2, for example, takes rcst[1]
    // memberships.
    if (members < 0 || members > dataset.tcst) r.Malformed();
    for (int k = 0; k < members; ++k) r.Int(dataset.groupCstP[p][k]);
  }
  // Placed after both sets of partitions and their current indices have been read.
  SelectCurrentPartitions();

  for (int c = 0; c < dataset.ncsm; ++c) r.Int(dataset.relSelect[c]);
  r.Int(saved.doDistrib);
  for (int* value : kTail) r.Int(*value);
}

}  // namespace

void WriteTrack(char full) {
  // The two strings are joined as they are, so volumeName has to carry its own closing separator
  // when it names a folder.
  SafeOutputFile file(shell.whichTrack, shell.volumeName);
  if (!file.is_open()) Fatal(kFatalOpenFile);
  std::fprintf(file, "%s\n", dataset.whichFormda.c_str());
  std::fprintf(file, "%s\n", versionTrack);
  // With full equal to 0 the file ends after the two lines, which ReadTrack recognises by finding
  // no further word.
  if (full != 0) WriteFull(file);
  file.CommitOrFail();
}

void ReadTrack() {
  FILE* fp = fopenck(shell.whichTrack.c_str(), shell.volumeName.c_str(), "r");
  if (fp == nullptr) Fatal(kFatalOpenFile);
  // From here the reader owns the stream and closes it on every way out, including a fatal code
  // raised while an item is read.
  StrictReader r(fp, shell.whichTrack);
  // Stored before the tag is checked, so the data file's name is taken over even when the rest of
  // the track file is refused.
  r.Word(dataset.whichFormda);
  std::string tag;
  r.Word(tag);
  // Another tag is not fatal: the user is told, and the saved settings and partitions stay as they
  // were.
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
  // A file that starts "1 env.txt" after the tag sets envVecTrOpt to 1, and the emptied word makes
  // ReadFull read "env.txt" itself. WriteFull starts with a name and writes no such integer, so
  // for its files the word is normally passed on.
  if (IsIntegerWord(word, saved.envVecTrOpt)) word.clear();
  // Has to come before ReadFull, which stores straight into these arrays by index.
  EnsureTrackArrays();
  ReadFull(r, word);
  r.Close();
}
