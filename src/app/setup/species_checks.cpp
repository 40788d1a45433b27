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

// Marks an unused slot in CountStates. A trait value equal to it matches the first unused slot and
// is not counted as a state.
constexpr double kStateMarker = 99999999.0;
// Starting points for the search of extremes in RangeStates: the highest starts at the bottom and
// the lowest at the top, so that an ordinary first value replaces both.
constexpr double kLowestFloat = -3.4028234663852886e38;
constexpr double kHighestFloat = 3.4028234663852886e38;
// Below this an abundance counts as absent when OTUs are trimmed.
constexpr double kAbsentAbundance = 1e-13;

// There is no tolerance here, unlike in the removal of OTUs by CheckData: 1e-14 counts as present,
// yet an OTU with nothing larger than that is dropped there.
bool Present(double w) { return std::fabs(w) > 0.0; }

// Species s removed from the names, the OTU-species columns (every allocated
// row) and, when `withCommunities`, the species-community rows.
void RemoveSpecies(int s, bool withCommunities) {
  RotateRowToEnd(dataset.spp.get(), s, dataset.nSpp);
  if (withCommunities && dataset.sppRelMap.get() != nullptr) RotateRowToEnd(dataset.sppRelMap.get(), s, dataset.nSpp);
  for (DimExtent o = 0; o < dataset.cstSppMap.rows(); ++o) RemoveColumn(dataset.cstSppMap[o], s, dataset.nSpp);
  // Lowered last because the moves above need the old count. The callers stay at the same index
  // afterwards, which now stands for the next species.
  --dataset.nSpp;
}

// Species s takes over the OTUs of species j (and its community presences).
void FuseSpecies(int s, int j, bool withCommunities) {
  // Presences are joined, so s has an OTU if either species had it. Column j is left as it is; the
  // caller must follow with RemoveSpecies, or the OTUs would belong to both.
  for (DimExtent o = 0; o < dataset.cstSppMap.rows() && o < dataset.tcst; ++o) {
    if (dataset.cstSppMap[o][j] == '1') dataset.cstSppMap[o][s] = '1';
  }
  if (withCommunities && dataset.sppRelMap.get() != nullptr) {
    for (int k = 0; k < dataset.ncsm; ++k) {
      if (dataset.sppRelMap[j][k] == '1') dataset.sppRelMap[s][k] = '1';
    }
  }
}

void FuseIdenticalNames(bool withCommunities) {
  for (int s = 0; s < dataset.nSpp; ++s) {
    int j = s + 1;
    // The index j stays put after a removal, as another species has moved into its place. With
    // names A, B, A, A the third and fourth are fused into the first one after the other, leaving
    // A, B and nSpp 2.
    while (j < dataset.nSpp) {
      if (std::strcmp(dataset.spp[s], dataset.spp[j]) == 0) {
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
  if (dataset.nSpp <= 0) {
    dataset.nSpp = 0;
    dataset.spp = {};
    dataset.sppRelMap = {};
    dataset.cstSppMap = {};
    return;
  }
  // The names are copied in full rows, terminator included, into a new array before the old one is
  // replaced. cstSppMap keeps its width, and its columns from nSpp on are no longer in use.
  Dim2<char> names(dataset.nSpp, dataset.spp.cols());
  for (int s = 0; s < dataset.nSpp; ++s) std::memcpy(names[s], dataset.spp[s], static_cast<size_t>(dataset.spp.cols()));
  dataset.spp = std::move(names);
  if (dataset.sppRelMap.get() != nullptr) {
    Dim2<char> rel(dataset.nSpp, dataset.sppRelMap.cols());
    for (int s = 0; s < dataset.nSpp; ++s)
      std::memcpy(rel[s], dataset.sppRelMap[s], static_cast<size_t>(dataset.sppRelMap.cols()));
    dataset.sppRelMap = std::move(rel);
  }
}

// An array that is large enough is kept with its old contents, and one that is replaced does not
// carry them over, so callers must write the entries they rely on.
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
      // Used slots come first, so the scan ends at an equal state or at the first free slot, which
      // takes the new one. Values 2, 5, 2, missing, 5 give 2 states; a missing value takes no
      // slot. One slot per OTU is enough, since an OTU adds at most one state.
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
  // The float nearest to kStateMarker is 1e8, so the marker is written as that value.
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
    // The entries of range for traits of other types are not touched.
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
    // Values 4, missing, 10 and 7 give a range of 6. With no value at all the extremes still hold
    // their starting points, so the range is set to 0 instead of being computed from them.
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
  dataset.nSpp = dataset.tcst;
  dataset.cstSppMap = Dim2<char>(dataset.tcst, static_cast<DimExtent>(dataset.tcst) + 1);
  for (int o = 0; o < dataset.tcst; ++o)
    for (int s = 0; s < dataset.tcst; ++s) dataset.cstSppMap[o][s] = o == s ? '1' : '0';
  // The species-community map is left out here, since it may be absent or belong to other sizes at
  // this stage; ReadSpecies has it built afterwards.
  FuseIdenticalNames(false);
  // Labels are made after the fusion, which compares the names as they were read.
  if (labelOption == 2) CreateSpeciesLabels(dataset.spp.get(), dataset.nSpp);
}

void SpeciesReleveMap() {
  HandleEventInfoWhere("SpeciesReleveMap");
  // A map that is large enough is reused and its '1' entries survive, so presences add up over
  // calls. A caller that wants a fresh map must release it first, as ReadSpecies does.
  if (dataset.sppRelMap.get() == nullptr || dataset.sppRelMap.rows() < dataset.nSpp || dataset.sppRelMap.cols() < dataset.ncsm + 1) {
    dataset.sppRelMap = Dim2<char>(dataset.nSpp, static_cast<DimExtent>(dataset.ncsm) + 1);
    for (int s = 0; s < dataset.nSpp; ++s) std::memset(dataset.sppRelMap[s], '0', static_cast<size_t>(dataset.ncsm));
  }
  // A species occurs in a community as soon as one of its OTUs does; a later OTU that is absent
  // there cannot turn the '1' back.
  for (int s = 0; s < dataset.nSpp; ++s) {
    for (int o = 0; o < dataset.tcst; ++o) {
      if (dataset.cstSppMap[o][s] != '1') continue;
      for (int k = 0; k < dataset.ncsm; ++k) {
        if (Present(dataset.cadat[o][k])) {
          dataset.sppRelMap[s][k] = '1';
        } else if (dataset.sppRelMap[s][k] != '1') {
          dataset.sppRelMap[s][k] = '0';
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
  for (int t = 0; t < dataset.nch; ++t) {
    if (std::strcmp(dataset.chLabel[t], "sp") == 0) trait = t;
  }
  if (trait < 0) return;
  // Each OTU starts with its own index as value, and those sharing a species then take the value
  // of the earlier one. If OTUs 1 and 3 of four share a species, the trait becomes 0, 1, 2, 1.
  for (int o = 0; o < dataset.tcst; ++o) dataset.csm_Float[o][trait] = o;
  for (int a = 0; a < dataset.tcst; ++a) {
    for (int b = a + 1; b < dataset.tcst; ++b) {
      for (int s = 0; s < dataset.nSpp; ++s) {
        if (dataset.cstSppMap[a][s] == '1' && dataset.cstSppMap[b][s] == '1') {
          dataset.csm_Float[b][trait] = dataset.csm_Float[a][trait];
          break;
        }
      }
    }
  }
}

void TrimSpecies(int n) {
  HandleEventInfoWhere("TrimSpecies");
  n = std::min(n, dataset.tcst);
  int s = 0;
  // The first pass drops species without an OTU among the first n, the second those found in no
  // community. The index moves on only when a species is kept.
  while (s < dataset.nSpp) {
    bool hasOtu = false;
    for (int o = 0; o < n && !hasOtu; ++o) hasOtu = dataset.cstSppMap[o][s] == '1';
    if (hasOtu) {
      ++s;
    } else {
      RemoveSpecies(s, true);
    }
  }
  s = 0;
  while (s < dataset.nSpp) {
    bool occurs = false;
    for (int k = 0; k < dataset.ncsm && !occurs; ++k) occurs = dataset.sppRelMap[s][k] == '1';
    if (occurs) {
      ++s;
    } else {
      RemoveSpecies(s, true);
    }
  }
  // A link between OTU and species is kept only if both occur together in some community. The
  // arrays are shrunk after this, when the number of species is final.
  for (int o = 0; o < n; ++o) {
    for (s = 0; s < dataset.nSpp; ++s) {
      if (dataset.cstSppMap[o][s] != '1') continue;
      bool occurs = false;
      for (int k = 0; k < dataset.ncsm && !occurs; ++k)
        occurs = dataset.sppRelMap[s][k] == '1' && Present(dataset.cadat[o][k]);
      if (!occurs) dataset.cstSppMap[o][s] = '0';
    }
  }
  ShrinkSpeciesArrays();
}

void CheckData(int recount) {
  HandleEventInfoWhere("CheckData");
  int o = 0;
  while (o < dataset.tcst) {
    bool absent = true;
    for (int k = 0; k < dataset.ncsm && absent; ++k) absent = std::fabs(dataset.cadat[o][k]) <= kAbsentAbundance;
    if (!absent) {
      ++o;
      continue;
    }
    // An OTU has to leave each array indexed by OTU in the same step, or the rows would no longer
    // match. The phylogeny matrix is square, so it loses a row and a column. tcst is lowered last,
    // because the moves use the old count.
    RotateRowToEnd(dataset.csm_Float.get(), o, dataset.tcst);
    RotateRowToEnd(dataset.cadat.get(), o, dataset.tcst);
    if (dataset.nSpp > 0 && dataset.cstSppMap.get() != nullptr) RotateRowToEnd(dataset.cstSppMap.get(), o, dataset.tcst);
    if (dataset.hasPhylogeny && dataset.phylogenyRese.get() != nullptr) {
      RotateRowToEnd(dataset.phylogenyRese.get(), o, dataset.tcst);
      for (int i = 0; i < dataset.tcst; ++i) RotateValueToEnd(dataset.phylogenyRese[i], o, dataset.tcst);
    }
    if (dataset.hasPhylogeny && dataset.phylogenyData.get() != nullptr) RotateRowToEnd(dataset.phylogenyData.get(), o, dataset.tcst);
    --dataset.tcst;
  }
  if (dataset.nSpp > 0) {
    // The merge comes first, as the "sp" trait is derived from the species columns that it
    // changes.
    CheckSpeciesMerge();
    CheckCSTsSameSpecies();
  }
  // Here ncst is recomputed from cadat as the number of OTUs present per community, after the
  // removals above, and communities left with none are tallied in emptyReleves.
  EnsureSize(dataset.ncst, dataset.ncsm);
  dataset.emptyReleves = 0;
  for (int k = 0; k < dataset.ncsm; ++k) {
    dataset.ncst[k] = 0;
    for (int i = 0; i < dataset.tcst; ++i) {
      if (Present(dataset.cadat[i][k])) ++dataset.ncst[k];
    }
    if (dataset.ncst[k] == 0) ++dataset.emptyReleves;
  }
  if (recount == 1) {
    EnsureSize(dataset.onsta, dataset.nch);
    CountStates(dataset.nch, dataset.tcst, dataset.onsta, dataset.csm_Float.get());
  }
  bool quantitative = false;
  for (int t = 0; t < dataset.nch; ++t) quantitative = quantitative || dataset.chtype[t] == 3;
  if (quantitative) {
    EnsureSize(dataset.chrange, dataset.nch);
    RangeStates(dataset.nch, dataset.tcst, dataset.csm_Float.get(), dataset.chtype.get(), dataset.chrange.get());
  }
  if (dataset.nSpp >= 1) TrimSpecies(dataset.tcst);
}
