// The older routines on traits stored as two-character codes, and the species
// code traits.  None of them is used by the running program.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/setup/species_checks.h"
#include "app/setup/species_rows.h"
#include "app/state/dataset.h"
#include "lib/core/dim.h"
#include "lib/core/missing.h"
#include "lib/core/progress.h"
#include "lib/core/text.h"


namespace {

// The two characters of trait t in an OTU's code string (fewer when the
// string ends first).
std::string Code(const char* codes, int t) {
  // Trait t takes characters 2t and 2t + 1, so in "aabbcc" trait 1 starts at 2 and gives "bb". The
  // start is tested against the length first, so a string that ends before the trait gives an
  // empty code.
  const std::size_t length = std::strlen(codes);
  const std::size_t at = static_cast<std::size_t>(2 * t);
  if (at >= length) return std::string();
  return std::string(codes + at, std::min<std::size_t>(2, length - at));
}

// A state that ends early must end where the code ends: the code "a" matches the state "a" but not
// "ab".
bool IsState(const char* state, const std::string& code) {
  return std::strncmp(state, code.c_str(), 2) == 0 && (code.size() == 2 || state[code.size()] == '\0');
}

// Index of the code in the list of states, appending it in the first free
// entry; counts an appended code.
int StateIndex(char** states, const std::string& code, int* count) {
  // The loop has no upper bound and stops only at a match or a free entry, so the list needs a
  // free entry whenever a new code can occur.
  for (int k = 0;; ++k) {
    if (states[k][0] == '\0') {
      // The terminator is copied too, so an entry needs room for three characters.
      std::memcpy(states[k], code.c_str(), code.size() + 1);
      ++*count;
      return k;
    }
    if (IsState(states[k], code)) return k;
  }
}

// An OTU marked in several species gets the lowest index; one marked in none gets -1.
int SpeciesOf(int o) {
  for (int s = 0; s < dataset.nSpp; ++s) {
    if (dataset.cstSppMap[o][s] == '1') return s;
  }
  return -1;
}

bool ShareSpecies(int a, int b) {
  for (int s = 0; s < dataset.nSpp; ++s) {
    if (dataset.cstSppMap[a][s] == '1' && dataset.cstSppMap[b][s] == '1') return true;
  }
  return false;
}

// The search does not stop at the first match, so the last of several traits labelled "sp" wins.
int LastSpeciesTrait() {
  int trait = -1;
  for (int t = 0; t < dataset.nch; ++t) {
    if (std::strcmp(dataset.chLabel[t], "sp") == 0) trait = t;
  }
  return trait;
}

// Enlarges v to n entries and keeps the old values. With onlyPresent an array that was never
// allocated stays absent.
template <class T>
void Grow(Dim1<T>& v, DimExtent n, bool onlyPresent) {
  if (v.size() >= n || (onlyPresent && v.get() == nullptr)) return;
  Dim1<T> grown(n);
  for (DimExtent i = 0; i < v.size(); ++i) grown[i] = v[i];
  v = std::move(grown);
}

}  // namespace

// A string too short for trait t gives an empty code, which counts as one state of its own.
void CountStates_OLD(int traits, int otus, int* stateCounts, char** codes) {
  HandleEventInfoWhere("CountStates_OLD");
  for (int t = 0; t < traits; ++t) {
    std::vector<std::string> slots;
    for (int o = 0; o < otus; ++o) {
      std::string code = Code(codes[o], t);
      bool seen = false;
      for (const std::string& slot : slots) seen = seen || slot == code;
      if (!seen) slots.push_back(code);
    }
    stateCounts[t] = static_cast<int>(slots.size());
  }
}

void CountStatesChar(int t, int n, int* count, char** codes, char** states) {
  *count = 0;
  // States already in the list are matched but not counted: with "aa" listed, the codes aa, bb, bb
  // give a count of 1.
  for (int o = 0; o < n; ++o) StateIndex(states, Code(codes[o], t), count);
}

void CountStatesFreqChar(int t, int n, int* count, char** codes, char** states, int* freq) {
  *count = 0;
  // StateIndex also returns the place of a code it has just appended, so its first OTU is counted:
  // codes aa, bb, aa on an empty list give freq 2, 1.
  for (int o = 0; o < n; ++o) ++freq[StateIndex(states, Code(codes[o], t), count)];
}

void CountStatesFreqGroup(int t, int n, int* count, char** codes, char** states, int* freq,
                          int freqLength, int* group, int g) {
  for (int k = 0; k < freqLength; ++k) freq[k] = 0;
  *count = 0;
  for (int o = 0; o < n; ++o) {
    // Only OTUs of group g can append states. States listed by earlier calls keep their index, so
    // frequencies of different groups line up when they share one list.
    if (group[o] == g) ++freq[StateIndex(states, Code(codes[o], t), count)];
  }
}

void CheckSpecies_OLD(int labelOption) {
  HandleEventInfoWhere("CheckSpecies_OLD");
  for (int s = 0; s < dataset.nSpp - 1; ++s) {
    int j = s + 1;
    while (j < dataset.nSpp) {
      if (std::strcmp(dataset.spp[s], dataset.spp[j]) != 0) {
        ++j;
        continue;
      }
      const int last = dataset.nSpp - 1;
      for (int o = 0; o < dataset.tcst; ++o) {
        // The mark must reach species s before column j is overwritten by the last column.
        if (dataset.cstSppMap[o][j] == '1') dataset.cstSppMap[o][s] = '1';
        dataset.cstSppMap[o][j] = dataset.cstSppMap[o][last];
        dataset.cstSppMap[o][last] = '\0';
      }
      if (j != last) std::memcpy(dataset.spp[j], dataset.spp[last], kLabelRoom);
      // j stays where it is, because the species just moved there has not yet been compared with
      // s. For names A, B, A, C the result is A, B, C.
      --dataset.nSpp;
    }
  }
  // Labels come after the fusion, since they rewrite the names and would make equal names differ.
  if (labelOption == 2) CreateSpeciesLabels(dataset.spp.get(), dataset.nSpp);
}

void CheckCSTsSameSpecies_OLD() {
  HandleEventInfoWhere("CheckCSTsSameSpecies_OLD");
  const int trait = LastSpeciesTrait();
  if (trait < 0 || dataset.csm == nullptr) return;
  // Every OTU first gets the code of its own position. The pairs below then run upwards, so when
  // OTUs 0, 2 and 5 share a species, all end with the code of 0.
  for (int o = 0; o < dataset.tcst; ++o) IntToAlpha(o, dataset.csm[o] + 2 * trait);
  for (int a = 0; a < dataset.tcst; ++a) {
    for (int b = a + 1; b < dataset.tcst; ++b) {
      if (ShareSpecies(a, b)) std::memcpy(dataset.csm[b] + 2 * trait, dataset.csm[a] + 2 * trait, 2);
    }
  }
}

void AddSpeciesChar() {
  HandleEventInfoWhere("AddSpeciesChar");
  const DimExtent traits = static_cast<DimExtent>(dataset.nch) + 1;
  // Room is made before anything is written, as the new trait goes into column nch, one past the
  // present last one.
  if (dataset.csm_Float.cols() < traits) {
    Dim2<double> B(std::max<DimExtent>(dataset.csm_Float.rows(), dataset.tcst), traits);
    for (int o = 0; o < dataset.tcst; ++o)
      for (int t = 0; t < dataset.nch; ++t) B[o][t] = dataset.csm_Float[o][t];
    dataset.csm_Float = std::move(B);
  }
  if (dataset.chLabel.rows() < traits) {
    Dim2<char> labels(traits, kLabelRoom);
    for (int t = 0; t < dataset.nch; ++t) std::memcpy(labels[t], dataset.chLabel[t], kLabelRoom);
    dataset.chLabel = std::move(labels);
  }
  Grow(dataset.chtype, traits, false);
  Grow(dataset.onsta, traits, false);
  Grow(dataset.chrange, traits, false);
  Grow(dataset.traitGroups, traits, false);
  Grow(dataset.weight, traits, true);
  Grow(dataset.nchor, traits, true);
  Grow(dataset.nGrPoly, traits, true);
  Grow(dataset.rcst, traits, true);
  std::strcpy(dataset.chLabel[dataset.nch], "sp");
  dataset.chtype[dataset.nch] = 2;
  for (int o = 0; o < dataset.tcst; ++o) {
    const int s = dataset.nSpp > 0 ? SpeciesOf(o) : -1;
    dataset.csm_Float[o][dataset.nch] = s >= 0 ? s + 1 : MissingValue;
  }
  // Raised last, because the lines above use the old nch as the index of the new trait.
  ++dataset.nch;
}

void AddSpeciesChar_OLD() {
  HandleEventInfoWhere("AddSpeciesChar_OLD");
  if (dataset.csm == nullptr) return;
  for (int o = 0; o < dataset.tcst; ++o) {
    const int s = SpeciesOf(o);
    if (s < 0) continue;
    char* end = dataset.csm[o] + std::strlen(dataset.csm[o]);
    // The string in csm must have room for two more characters and a terminator.
    if (IntToAlpha(s + 1, end) == 1) end[2] = '\0';
  }
}

int MatchSpeciesCST(int n, char** rows, int* groups) {
  for (int a = 0; a < n; ++a) {
    int b = a + 1;
    while (b < n) {
      if (groups[b] != groups[a]) {
        ++b;
        continue;
      }
      for (int s = 0; s < dataset.nSpp; ++s) {
        if (rows[b][s] == '1') rows[a][s] = '1';
      }
      // Rows and group numbers rotate together to stay paired. b is not advanced, as the next row
      // has moved into its place: groups 1, 2, 1, 2 become 1, 2 and the result is 2.
      RotateRowToEnd(rows, b, n);
      RotateValueToEnd(groups, b, n);
      --n;
    }
  }
  return n;
}

void MatchSpeciesCSTPooled(int n, int groupsCount, char** otuRows, char** groupRows,
                           int* groupOf) {
  for (int g = 0; g < groupsCount; ++g)
    for (int s = 0; s < dataset.nSpp; ++s) groupRows[g][s] = '0';
  for (int o = 0; o < n; ++o) {
    const int g = groupOf[o] - 1;
    // OTUs whose group lies outside 1 to groupsCount mark nothing.
    if (g < 0 || g >= groupsCount) continue;
    for (int s = 0; s < dataset.nSpp; ++s) {
      if (otuRows[o][s] == '1') groupRows[g][s] = '1';
    }
  }
}
