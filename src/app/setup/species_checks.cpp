// Trait states and ranges, the species maps, species fusion and trimming, and
// the check of a derived or merged data set.
#include "app/setup/species_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "app/setup/species_rows.h"
#include "app/state/dataset.h"
#include "lib/core/dim.h"
#include "lib/core/missing.h"
#include "lib/core/progress.h"

namespace {

constexpr double kStateMarker = 99999999.0;
constexpr double kLowestFloat = -3.4028234663852886e38;
constexpr double kHighestFloat = 3.4028234663852886e38;
// Below this an abundance counts as absent when OTUs are trimmed.
constexpr double kAbsentAbundance = 1e-13;

bool Present(double w) { return std::fabs(w) > 0.0; }

// Species s removed from the names, the OTU-species columns (every allocated
// row) and, when `withCommunities`, the species-community rows.
void RemoveSpecies(int s, bool withCommunities) {
  RotateRowToEnd(spp.get(), s, nSpp);
  if (withCommunities && sppRelMap.get() != nullptr) RotateRowToEnd(sppRelMap.get(), s, nSpp);
  for (DimExtent o = 0; o < cstSppMap.rows(); ++o) RemoveColumn(cstSppMap[o], s, nSpp);
  --nSpp;
}

// Species s takes over the OTUs of species j (and its community presences).
void FuseSpecies(int s, int j, bool withCommunities) {
  for (DimExtent o = 0; o < cstSppMap.rows() && o < tcst; ++o) {
    if (cstSppMap[o][j] == '1') cstSppMap[o][s] = '1';
  }
  if (withCommunities && sppRelMap.get() != nullptr) {
    for (int k = 0; k < ncsm; ++k) {
      if (sppRelMap[j][k] == '1') sppRelMap[s][k] = '1';
    }
  }
}

void FuseIdenticalNames(bool withCommunities) {
  for (int s = 0; s < nSpp; ++s) {
    int j = s + 1;
    while (j < nSpp) {
      if (std::strcmp(spp[s], spp[j]) == 0) {
        FuseSpecies(s, j, withCommunities);
        RemoveSpecies(j, withCommunities);
      } else {
        ++j;
      }
    }
  }
}

// Rebuilds the names and the species-community map with nSpp rows (the rows of
// removed species are released); no species left releases every species array.
void ShrinkSpeciesArrays() {
  if (nSpp <= 0) {
    nSpp = 0;
    spp = {};
    sppRelMap = {};
    cstSppMap = {};
    return;
  }
  Dim2<char> names(nSpp, spp.cols());
  for (int s = 0; s < nSpp; ++s) std::memcpy(names[s], spp[s], static_cast<size_t>(spp.cols()));
  spp = std::move(names);
  if (sppRelMap.get() != nullptr) {
    Dim2<char> rel(nSpp, sppRelMap.cols());
    for (int s = 0; s < nSpp; ++s)
      std::memcpy(rel[s], sppRelMap[s], static_cast<size_t>(sppRelMap.cols()));
    sppRelMap = std::move(rel);
  }
}

template <class T>
void EnsureSize(Dim1<T>& v, DimExtent n) {
  if (v.size() < n || v.get() == nullptr) v = Dim1<T>(n);
}

}  // namespace

// --- trait states and ranges -------------------------------------------------------

void CountStates(int traits, int otus, int* stateCounts, double** B) {
  HandleEventInfoWhere("CountStates");
  Dim1<double> slots(otus);
  for (int t = 0; t < traits; ++t) {
    for (int s = 0; s < otus; ++s) slots[s] = kStateMarker;
    stateCounts[t] = 0;
    for (int o = 0; o < otus; ++o) {
      const double v = B[o][t];
      for (int s = 0; s < otus; ++s) {
        if (slots[s] == v) break;
        if (slots[s] == kStateMarker && !IsMissing(v)) {
          slots[s] = v;
          ++stateCounts[t];
          break;
        }
      }
    }
  }
}

void CountStates(int traits, int otus, int* stateCounts, float** B) {
  HandleEventInfoWhere("CountStates");
  const float marker = 1e8f;
  Dim1<float> slots(otus);
  for (int t = 0; t < traits; ++t) {
    for (int s = 0; s < otus; ++s) slots[s] = marker;
    stateCounts[t] = 0;
    for (int o = 0; o < otus; ++o) {
      const float v = B[o][t];
      for (int s = 0; s < otus; ++s) {
        if (slots[s] == v) break;
        if (slots[s] == marker) {
          slots[s] = v;
          ++stateCounts[t];
          break;
        }
      }
    }
  }
}

void RangeStates(int traits, int otus, double** B, int* types, double* range) {
  HandleEventInfoWhere("RangeStates");
  for (int t = 0; t < traits; ++t) {
    if (types[t] != 3) continue;
    double highest = kLowestFloat;
    double lowest = kHighestFloat;
    bool any = false;
    for (int o = 0; o < otus; ++o) {
      const double v = B[o][t];
      if (IsMissing(v)) continue;
      any = true;
      if (v > highest) highest = v;
      if (v < lowest) lowest = v;
    }
    range[t] = any ? highest - lowest : 0.0;
  }
}

void RangeStates(int traits, int otus, float** B, int* types, float* range) {
  HandleEventInfoWhere("RangeStates");
  for (int t = 0; t < traits; ++t) {
    if (types[t] != 3) continue;
    float highest = static_cast<float>(kLowestFloat);
    float lowest = static_cast<float>(kHighestFloat);
    bool any = false;
    for (int o = 0; o < otus; ++o) {
      const float v = B[o][t];
      if (v == static_cast<float>(MissingValue)) continue;
      any = true;
      if (v > highest) highest = v;
      if (v < lowest) lowest = v;
    }
    range[t] = any ? highest - lowest : 0.0f;
  }
}

// --- species maps --------------------------------------------------------------

void CheckSpecies(int labelOption) {
  HandleEventInfoWhere("CheckSpecies");
  nSpp = tcst;
  cstSppMap = Dim2<char>(tcst, static_cast<DimExtent>(tcst) + 1);
  for (int o = 0; o < tcst; ++o)
    for (int s = 0; s < tcst; ++s) cstSppMap[o][s] = o == s ? '1' : '0';
  FuseIdenticalNames(false);
  if (labelOption == 2) CreateSpeciesLabels(spp.get(), nSpp);
}

void SpeciesReleveMap() {
  HandleEventInfoWhere("SpeciesReleveMap");
  if (sppRelMap.get() == nullptr || sppRelMap.rows() < nSpp || sppRelMap.cols() < ncsm + 1) {
    sppRelMap = Dim2<char>(nSpp, static_cast<DimExtent>(ncsm) + 1);
    for (int s = 0; s < nSpp; ++s) std::memset(sppRelMap[s], '0', static_cast<size_t>(ncsm));
  }
  for (int s = 0; s < nSpp; ++s) {
    for (int o = 0; o < tcst; ++o) {
      if (cstSppMap[o][s] != '1') continue;
      for (int k = 0; k < ncsm; ++k) {
        if (Present(cadat[o][k])) {
          sppRelMap[s][k] = '1';
        } else if (sppRelMap[s][k] != '1') {
          sppRelMap[s][k] = '0';
        }
      }
    }
  }
}

void CheckSpeciesMerge() {
  HandleEventInfoWhere("CheckSpeciesMerge");
  FuseIdenticalNames(true);
}

void CheckCSTsSameSpecies() {
  HandleEventInfoWhere("CheckCSTsSameSpecies");
  int trait = -1;
  for (int t = 0; t < nch; ++t) {
    if (std::strcmp(chLabel[t], "sp") == 0) trait = t;
  }
  if (trait < 0) return;
  for (int o = 0; o < tcst; ++o) csm_Float[o][trait] = o;
  for (int a = 0; a < tcst; ++a) {
    for (int b = a + 1; b < tcst; ++b) {
      for (int s = 0; s < nSpp; ++s) {
        if (cstSppMap[a][s] == '1' && cstSppMap[b][s] == '1') {
          csm_Float[b][trait] = csm_Float[a][trait];
          break;
        }
      }
    }
  }
}

void TrimSpecies(int n) {
  HandleEventInfoWhere("TrimSpecies");
  n = std::min(n, tcst);
  int s = 0;
  while (s < nSpp) {
    bool hasOtu = false;
    for (int o = 0; o < n && !hasOtu; ++o) hasOtu = cstSppMap[o][s] == '1';
    if (hasOtu) {
      ++s;
    } else {
      RemoveSpecies(s, true);
    }
  }
  s = 0;
  while (s < nSpp) {
    bool occurs = false;
    for (int k = 0; k < ncsm && !occurs; ++k) occurs = sppRelMap[s][k] == '1';
    if (occurs) {
      ++s;
    } else {
      RemoveSpecies(s, true);
    }
  }
  for (int o = 0; o < n; ++o) {
    for (s = 0; s < nSpp; ++s) {
      if (cstSppMap[o][s] != '1') continue;
      bool occurs = false;
      for (int k = 0; k < ncsm && !occurs; ++k)
        occurs = sppRelMap[s][k] == '1' && Present(cadat[o][k]);
      if (!occurs) cstSppMap[o][s] = '0';
    }
  }
  ShrinkSpeciesArrays();
}

void CheckData(int recount) {
  HandleEventInfoWhere("CheckData");
  int o = 0;
  while (o < tcst) {
    bool absent = true;
    for (int k = 0; k < ncsm && absent; ++k) absent = std::fabs(cadat[o][k]) <= kAbsentAbundance;
    if (!absent) {
      ++o;
      continue;
    }
    RotateRowToEnd(csm_Float.get(), o, tcst);
    RotateRowToEnd(cadat.get(), o, tcst);
    if (nSpp > 0 && cstSppMap.get() != nullptr) RotateRowToEnd(cstSppMap.get(), o, tcst);
    if (hasPhylogeny && phylogenyRese.get() != nullptr) {
      RotateRowToEnd(phylogenyRese.get(), o, tcst);
      for (int i = 0; i < tcst; ++i) RotateValueToEnd(phylogenyRese[i], o, tcst);
    }
    if (hasPhylogeny && phylogenyData.get() != nullptr) RotateRowToEnd(phylogenyData.get(), o, tcst);
    --tcst;
  }
  if (nSpp > 0) {
    CheckSpeciesMerge();
    CheckCSTsSameSpecies();
  }
  EnsureSize(ncst, ncsm);
  emptyReleves = 0;
  for (int k = 0; k < ncsm; ++k) {
    ncst[k] = 0;
    for (int i = 0; i < tcst; ++i) {
      if (Present(cadat[i][k])) ++ncst[k];
    }
    if (ncst[k] == 0) ++emptyReleves;
  }
  if (recount == 1) {
    EnsureSize(onsta, nch);
    CountStates(nch, tcst, onsta, csm_Float.get());
  }
  bool quantitative = false;
  for (int t = 0; t < nch; ++t) quantitative = quantitative || chtype[t] == 3;
  if (quantitative) {
    EnsureSize(chrange, nch);
    RangeStates(nch, tcst, csm_Float.get(), chtype.get(), chrange.get());
  }
  if (nSpp >= 1) TrimSpecies(tcst);
}
