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
  const std::size_t length = std::strlen(codes);
  const std::size_t at = static_cast<std::size_t>(2 * t);
  if (at >= length) return std::string();
  return std::string(codes + at, std::min<std::size_t>(2, length - at));
}

bool IsState(const char* state, const std::string& code) {
  return std::strncmp(state, code.c_str(), 2) == 0 && (code.size() == 2 || state[code.size()] == '\0');
}

// Index of the code in the list of states, appending it in the first free
// entry; counts an appended code.
int StateIndex(char** states, const std::string& code, int* count) {
  for (int k = 0;; ++k) {
    if (states[k][0] == '\0') {
      std::memcpy(states[k], code.c_str(), code.size() + 1);
      ++*count;
      return k;
    }
    if (IsState(states[k], code)) return k;
  }
}

int SpeciesOf(int o) {
  for (int s = 0; s < nSpp; ++s) {
    if (cstSppMap[o][s] == '1') return s;
  }
  return -1;
}

bool ShareSpecies(int a, int b) {
  for (int s = 0; s < nSpp; ++s) {
    if (cstSppMap[a][s] == '1' && cstSppMap[b][s] == '1') return true;
  }
  return false;
}

int LastSpeciesTrait() {
  int trait = -1;
  for (int t = 0; t < nch; ++t) {
    if (std::strcmp(chLabel[t], "sp") == 0) trait = t;
  }
  return trait;
}

template <class T>
void Grow(Dim1<T>& v, DimExtent n, bool onlyPresent) {
  if (v.size() >= n || (onlyPresent && v.get() == nullptr)) return;
  Dim1<T> grown(n);
  for (DimExtent i = 0; i < v.size(); ++i) grown[i] = v[i];
  v = std::move(grown);
}

}  // namespace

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
  for (int o = 0; o < n; ++o) StateIndex(states, Code(codes[o], t), count);
}

void CountStatesFreqChar(int t, int n, int* count, char** codes, char** states, int* freq) {
  *count = 0;
  for (int o = 0; o < n; ++o) ++freq[StateIndex(states, Code(codes[o], t), count)];
}

void CountStatesFreqGroup(int t, int n, int* count, char** codes, char** states, int* freq,
                          int freqLength, int* group, int g) {
  for (int k = 0; k < freqLength; ++k) freq[k] = 0;
  *count = 0;
  for (int o = 0; o < n; ++o) {
    if (group[o] == g) ++freq[StateIndex(states, Code(codes[o], t), count)];
  }
}

void CheckSpecies_OLD(int labelOption) {
  HandleEventInfoWhere("CheckSpecies_OLD");
  for (int s = 0; s < nSpp - 1; ++s) {
    int j = s + 1;
    while (j < nSpp) {
      if (std::strcmp(spp[s], spp[j]) != 0) {
        ++j;
        continue;
      }
      const int last = nSpp - 1;
      for (int o = 0; o < tcst; ++o) {
        if (cstSppMap[o][j] == '1') cstSppMap[o][s] = '1';
        cstSppMap[o][j] = cstSppMap[o][last];
        cstSppMap[o][last] = '\0';
      }
      if (j != last) std::memcpy(spp[j], spp[last], kLabelRoom);
      --nSpp;
    }
  }
  if (labelOption == 2) CreateSpeciesLabels(spp.get(), nSpp);
}

void CheckCSTsSameSpecies_OLD() {
  HandleEventInfoWhere("CheckCSTsSameSpecies_OLD");
  const int trait = LastSpeciesTrait();
  if (trait < 0 || csm == nullptr) return;
  for (int o = 0; o < tcst; ++o) IntToAlpha(o, csm[o] + 2 * trait);
  for (int a = 0; a < tcst; ++a) {
    for (int b = a + 1; b < tcst; ++b) {
      if (ShareSpecies(a, b)) std::memcpy(csm[b] + 2 * trait, csm[a] + 2 * trait, 2);
    }
  }
}

void AddSpeciesChar() {
  HandleEventInfoWhere("AddSpeciesChar");
  const DimExtent traits = static_cast<DimExtent>(nch) + 1;
  if (csm_Float.cols() < traits) {
    Dim2<double> B(std::max<DimExtent>(csm_Float.rows(), tcst), traits);
    for (int o = 0; o < tcst; ++o)
      for (int t = 0; t < nch; ++t) B[o][t] = csm_Float[o][t];
    csm_Float = std::move(B);
  }
  if (chLabel.rows() < traits) {
    Dim2<char> labels(traits, kLabelRoom);
    for (int t = 0; t < nch; ++t) std::memcpy(labels[t], chLabel[t], kLabelRoom);
    chLabel = std::move(labels);
  }
  Grow(chtype, traits, false);
  Grow(onsta, traits, false);
  Grow(chrange, traits, false);
  Grow(traitGroups, traits, false);
  Grow(weight, traits, true);
  Grow(nchor, traits, true);
  Grow(nGrPoly, traits, true);
  Grow(rcst, traits, true);
  std::strcpy(chLabel[nch], "sp");
  chtype[nch] = 2;
  for (int o = 0; o < tcst; ++o) {
    const int s = nSpp > 0 ? SpeciesOf(o) : -1;
    csm_Float[o][nch] = s >= 0 ? s + 1 : MissingValue;
  }
  ++nch;
}

void AddSpeciesChar_OLD() {
  HandleEventInfoWhere("AddSpeciesChar_OLD");
  if (csm == nullptr) return;
  for (int o = 0; o < tcst; ++o) {
    const int s = SpeciesOf(o);
    if (s < 0) continue;
    char* end = csm[o] + std::strlen(csm[o]);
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
      for (int s = 0; s < nSpp; ++s) {
        if (rows[b][s] == '1') rows[a][s] = '1';
      }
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
    for (int s = 0; s < nSpp; ++s) groupRows[g][s] = '0';
  for (int o = 0; o < n; ++o) {
    const int g = groupOf[o] - 1;
    if (g < 0 || g >= groupsCount) continue;
    for (int s = 0; s < nSpp; ++s) {
      if (otuRows[o][s] == '1') groupRows[g][s] = '1';
    }
  }
}
