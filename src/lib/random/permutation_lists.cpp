/*
 * Draws random orders as lists of 1-based positions, where entry i names the position whose
 * content goes to place i. Restricted forms shuffle the positions of a subset among themselves or
 * exchange equally sized blocks as wholes. The factor forms share one body, which starts from the
 * identity, sorts the objects into groups, shuffles within levels and then exchanges blocks on top
 * of that result. All draws come from the shared generator r, so adding, dropping or reordering a
 * draw changes the results for a given seed. Scratch arrays are kept per thread and refilled by
 * the calls that use them.
 */
#include "lib/random/permutation_lists.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "lib/core/progress.h"
#include "lib/core/streams.h"
#include "lib/random/random_generator.h"
#include "lib/stats/labels.h"

namespace {

// uniform(m), 1 <= m <= 2^32 - 1.
unsigned long UniformL(unsigned long m) {
  // The generator is set up on the first draw, so callers need not initialise it; the result lies
  // in 0..m-1.
  if (r == nullptr) InitRndNumberGenerator(0);
  return gsl_rng_uniform_int(r, m);
}
int Uniform(int m) { return static_cast<int>(UniformL(static_cast<unsigned long>(m))); }

void Identity(int n, int* a) {
  for (int i = 0; i < n; ++i) a[i] = i + 1;
}

// The exchange loop of RndList on the current content of a.
void Shuffle(int n, int* a) {
  // Place i takes one of the entries not yet fixed, i..n-1, which makes all orders equally likely.
  // The last entry has no choice left, so n entries cost n - 1 draws, and n of 0 or 1 costs none.
  for (int i = 0; i + 1 < n; ++i) {
    int j = i + Uniform(n - i);
    std::swap(a[i], a[j]);
  }
}

// Scratch of the selection permutation, reused from call to call so that the
// permutation loops allocate nothing once it has grown.
struct SelectScratch {
  std::vector<int> positions;  // 1-based selected positions, ascending
  std::vector<int> order;      // pi, 1-based
};
// One instance per thread, separate from NestedScratch because NestedFactors calls the selection
// routines while its own arrays are in use. A predicate passed to those routines must not call
// them again, or it would overwrite these vectors.
SelectScratch& Scratch() {
  thread_local SelectScratch s;
  return s;
}

template <class Pred>
void CollectPositions(int n, Pred isSelected, std::vector<int>& positions) {
  positions.clear();
  for (int i = 0; i < n; ++i)
    if (isSelected(i)) positions.push_back(i + 1);
}

// perm[p(j)] = p(pi(j)) with pi = RndList(m) over the selected positions.
template <class Pred>
void PermuteSelected(int n, int* perm, Pred isSelected) {
  SelectScratch& s = Scratch();
  CollectPositions(n, isSelected, s.positions);
  const int m = static_cast<int>(s.positions.size());
  s.order.resize(static_cast<size_t>(m));
  Identity(m, s.order.data());
  Shuffle(m, s.order.data());
  // Selected entries are written from the position list, not from what perm held, and unselected
  // entries stay as they are. With positions 2, 5, 6 and pi = 3, 1, 2, entry 2 becomes 6, entry 5
  // becomes 2 and entry 6 becomes 5.
  for (int j = 0; j < m; ++j) perm[s.positions[j] - 1] = s.positions[s.order[j] - 1];
}

// As PermuteSelected, but the order pi can be kept and replayed: a call with draw set shuffles and
// saves pi in storedOrder, a later one reads it back without touching the generator. The order
// refers to ranks within the selection, so it carries over to another set of positions.
// storedOrder needs room for one entry per selected object.
template <class Pred>
void PermuteSelectedSynchronized(int n, int* perm, Pred isSelected, int* orderMap,
                                 int* storedOrder, bool draw) {
  SelectScratch& s = Scratch();
  CollectPositions(n, isSelected, s.positions);
  const int m = static_cast<int>(s.positions.size());
  if (draw) {
    s.order.resize(static_cast<size_t>(m));
    Identity(m, s.order.data());
    Shuffle(m, s.order.data());
    std::copy(s.order.begin(), s.order.end(), storedOrder);
  }
  const int* pi = draw ? s.order.data() : storedOrder;
  for (int j = 0; j < m; ++j) {
    int t = orderMap != nullptr ? orderMap[j] : j + 1;
    if (t < 1 || t > m) continue;
    int source = pi[t - 1];
    // A replayed order may come from a larger selection; a rank beyond this one is skipped and the
    // entry keeps its value.
    if (source < 1 || source > m) continue;
    perm[s.positions[t - 1] - 1] = s.positions[source - 1];
  }
}

// Groups of a label vector among the selected objects: the distinct labels
// ascending and, for each, its members' positions (0-based, ascending).
struct Groups {
  std::vector<int> labels;   // distinct labels, ascending
  std::vector<int> offsets;  // members of group g: members[offsets[g] .. offsets[g+1])
  std::vector<int> members;
  std::vector<int> groupOf;  // group index per object, -1 when not selected
  std::vector<int> sel, fill;

  int count() const { return static_cast<int>(labels.size()); }
  int size(int g) const { return offsets[g + 1] - offsets[g]; }
  const int* begin(int g) const { return members.data() + offsets[g]; }

  // Sorts the objects by group with a counting sort. Labels 3, 1, 3, 2 give labels 1, 2, 3,
  // offsets 0, 1, 2, 4 and members 1, 3, 0, 2. A null selection takes every object.
  void Build(int n, const int* objectLabels, const bool* selection) {
    // There can be at most n distinct labels; the vector is cut to the g found after counting.
    labels.assign(static_cast<size_t>(n), 0);
    int g = 0;
    if (selection == nullptr) {
      CountGroups(n, const_cast<int*>(objectLabels), &g, labels.data());
    } else {
      sel.assign(static_cast<size_t>(n), 0);
      for (int i = 0; i < n; ++i) sel[i] = selection[i] ? 1 : 0;
      CountGroupsSelect(n, const_cast<int*>(objectLabels), sel.data(), &g, labels.data());
    }
    labels.resize(static_cast<size_t>(g));
    groupOf.assign(static_cast<size_t>(n), -1);
    offsets.assign(static_cast<size_t>(g) + 1, 0);
    for (int i = 0; i < n; ++i) {
      if (selection != nullptr && !selection[i]) continue;
      // The binary search relies on the labels being ascending. An object whose label is not in
      // the list keeps group -1.
      auto it = std::lower_bound(labels.begin(), labels.end(), objectLabels[i]);
      if (it == labels.end() || *it != objectLabels[i]) continue;
      groupOf[i] = static_cast<int>(it - labels.begin());
      // Counts are stored one slot to the right, so that the running sum below turns them into
      // start offsets.
      ++offsets[groupOf[i] + 1];
    }
    for (int k = 0; k < g; ++k) offsets[k + 1] += offsets[k];
    members.assign(static_cast<size_t>(offsets[g]), 0);
    // fill holds the next free slot of each group; visiting objects in ascending order keeps each
    // group's members ascending.
    fill.assign(offsets.begin(), offsets.end() - 1);
    for (int i = 0; i < n; ++i)
      if (groupOf[i] >= 0) members[fill[groupOf[i]]++] = i;
  }

  // Equal neighbours all along the list mean that all groups have one size; with no group or a
  // single one the answer is true.
  bool NeighboursEqual() const {
    for (int k = 0; k + 1 < count(); ++k)
      if (size(k) != size(k + 1)) return false;
    return true;
  }
};

// The t-th member of group G receives the value of the t-th member of group
// sigma(G), sigma = RndList(g).  Every group must have the same size.
void ExchangeGroups(const Groups& groups, int* out, std::vector<int>& values,
                    std::vector<int>& sigma) {
  const int g = groups.count();
  values.resize(groups.members.size());
  // The values are copied out before any is overwritten, since a group may be a source after it
  // has been a target. They come from out, so an earlier shuffle within groups travels with its
  // block. From the identity, groups {1, 2} and {3, 4} with sigma = 2, 1 give 3, 4, 1, 2.
  for (size_t t = 0; t < values.size(); ++t) values[t] = out[groups.members[t]];
  sigma.resize(static_cast<size_t>(g));
  RndList(g, sigma.data());
  for (int G = 0; G < g; ++G) {
    const int source = sigma[G] - 1;
    const int* q = groups.begin(G);
    const int* v = values.data() + groups.offsets[source];
    for (int t = 0; t < groups.size(G); ++t) out[q[t]] = v[t];
  }
}

void PrintUnbalanced() {
  FILE* console = CoreConsoleOutput();
  std::fputs("Unbalanced design. Permutation among bundling blocks is not possible.\n", console);
  std::fflush(console);
}

// Work arrays of NestedFactors, kept from call to call.
struct NestedScratch {
  Groups levels, blocks;
  std::vector<int> values, order, stored;
  std::vector<char> inLevel;
};

// The common body of the factor forms of RndListNestedNew and their
// synchronised and selecting variants.
void NestedFactors(int n, bool within, int* factor1, bool exchange, int* factor2,
                   bool blocksWithinLevels, int* out, bool synchronise, int* orderMap,
                   const bool* selection) {
  if (n <= 0) return;
  // Every early return below leaves a usable list: the identity, or what the completed steps have
  // made of it.
  Identity(n, out);
  const bool reportUnbalanced = selection != nullptr;
  within = within && factor1 != nullptr;
  thread_local NestedScratch w;
  Groups& levels = w.levels;
  Groups& blocks = w.blocks;

  // Whole blocks of factor2 change places, but only with blocks of the same level of factor1. The
  // exchange flag is not consulted here.
  if (within && blocksWithinLevels) {
    if (factor2 == nullptr) return;
    levels.Build(n, factor1, selection);
    blocks.Build(n, factor2, selection);
    // With a selection, one unequal block size anywhere stops the whole permutation; without one,
    // sizes are compared level by level below and just the unbalanced levels are left alone.
    if (reportUnbalanced && !blocks.NeighboursEqual()) {
      PrintUnbalanced();
      return;
    }
    const int nBlocks = blocks.count();
    std::vector<char>& inLevel = w.inLevel;
    std::vector<int>& blockOrder = w.order;
    std::vector<int>& values = w.values;
    inLevel.resize(static_cast<size_t>(nBlocks));
    blockOrder.resize(static_cast<size_t>(nBlocks));
    values.resize(blocks.members.size());
    for (int L = 0; L < levels.count(); ++L) {
      int blockSize = -1;
      bool equal = true;
      for (int b = 0; b < nBlocks; ++b) {
        inLevel[b] = 0;
        // A block belongs to level L as soon as one of its members does.
        for (int t = 0; t < blocks.size(b); ++t)
          if (levels.groupOf[blocks.begin(b)[t]] == L) inLevel[b] = 1;
        if (inLevel[b]) {
          if (blockSize >= 0 && blockSize != blocks.size(b)) equal = false;
          blockSize = blocks.size(b);
        }
      }
      if (!equal) continue;
      Identity(nBlocks, blockOrder.data());
      // Shuffling only the flagged blocks guarantees that every source block lies in the same
      // level and so has the same size as its target.
      PermuteSelected(nBlocks, blockOrder.data(), [&](int b) { return inLevel[b] != 0; });
      for (size_t t = 0; t < values.size(); ++t) values[t] = out[blocks.members[t]];
      for (int b = 0; b < nBlocks; ++b) {
        if (!inLevel[b]) continue;
        const int source = blockOrder[b] - 1;
        const int* q = blocks.begin(b);
        const int* v = values.data() + blocks.offsets[source];
        for (int t = 0; t < blocks.size(b); ++t) out[q[t]] = v[t];
      }
    }
    return;
  }

  if (within) {
    levels.Build(n, factor1, selection);
    std::vector<int>& stored = w.stored;
    stored.resize(static_cast<size_t>(n));
    for (int L = 0; L < levels.count(); ++L) {
      // Unselected objects have group -1, match no level and so keep their own position.
      auto member = [&](int i) { return levels.groupOf[i] == L; };
      if (synchronise)
        PermuteSelectedSynchronized(n, out, member, orderMap, stored.data(), L == 0);
      else
        PermuteSelected(n, out, member);
    }
  }
  if (exchange && factor2 != nullptr) {
    blocks.Build(n, factor2, selection);
    // Blocks of unequal size cannot trade places member by member, so out keeps just the shuffle
    // within levels.
    if (!blocks.NeighboursEqual()) {
      if (reportUnbalanced) PrintUnbalanced();
      return;
    }
    ExchangeGroups(blocks, out, w.values, w.order);
  }
}

}  // namespace

// Uniform integer in a..b, both ends included: a = 3, b = 7 gives span 5 and a result of 3 to 7.
// When b <= a, a is returned without a draw.
int RndIntegers(int a, int b) {
  if (b <= a) return a;
  // Widened first because b - a can overflow an int when the bounds have opposite signs.
  long long span = static_cast<long long>(b) - a + 1;
  if (span > 0xffffffffLL) span = 0xffffffffLL;  // the generator's whole range
  return static_cast<int>(a + static_cast<long long>(UniformL(static_cast<unsigned long>(span))));
}

void RndList(int n, int* out) {
  if (n <= 0) return;
  Identity(n, out);
  Shuffle(n, out);
}

// Rearranges whatever values the list holds, unlike RndList, which first fills it with 1..n.
void RndListSpecified(int n, int* list) {
  if (n <= 0) return;
  Shuffle(n, list);
}

// Each place swaps with one drawn from all n places, so this takes n draws, not the n - 1 of
// RndListSpecified.
void RndListPartial(int n, int* list) {
  for (int i = 0; i < n; ++i) {
    int j = Uniform(n);
    std::swap(list[i], list[j]);
  }
}

// perm must be filled beforehand, as only its selected entries are written.
void RndListSelect(int n, int* perm, bool* selection) {
  PermuteSelected(n, perm, [selection](int i) { return selection[i]; });
}

void RndListSelect(int n, int* perm, int* selection) {
  // Only a flag of exactly 1 selects; other nonzero values do not.
  PermuteSelected(n, perm, [selection](int i) { return selection[i] == 1; });
}

void RndListSelectSynchronized(int n, int* perm, bool* selection, int* orderMap,
                               int* storedOrder, bool draw) {
  PermuteSelectedSynchronized(n, perm, [selection](int i) { return selection[i]; }, orderMap,
                              storedOrder, draw);
}

// Sampling with replacement: numbers may repeat or be absent.
void RndListBootstrap(int n, int* out) {
  for (int i = 0; i < n; ++i) out[i] = 1 + Uniform(n);
}

void RndListBootstrapN(int m, int n, int* out) {
  if (m <= 0) return;
  for (int i = 0; i < n; ++i) out[i] = 1 + Uniform(m);
}

// Permutes the m objects and lists, for each pair in row order, the number of the pair that takes
// its place, so rows and columns of the symmetric matrix move together. With m = 4 and pi = 2, 1,
// 4, 3, the second pair (1, 3) becomes (2, 4), which is number 5. Entries beyond m(m - 1)/2 are
// not written.
void RndListMantelRestricted(int nPairs, int* out, int m) {
  if (m < 2) return;
  std::vector<int> pi(static_cast<size_t>(m));
  RndList(m, pi.data());
  // Number (1-based) of the pair a < b (0-based objects), row by row.
  auto pairNumber = [m](long long a, long long b) {
    // The permuted objects can come in descending order, while the numbering covers only a < b.
    if (a > b) std::swap(a, b);
    return a * m - a * (a + 1) / 2 + (b - a - 1) + 1;
  };
  long long total = static_cast<long long>(m) * (m - 1) / 2;
  long long limit = std::min<long long>(nPairs, total);
  long long t = 0;
  for (int i = 0; i < m && t < limit; ++i)
    for (int j = i + 1; j < m && t < limit; ++j, ++t)
      out[t] = static_cast<int>(pairNumber(pi[i] - 1, pi[j] - 1));
}

void RndListNested(int n, int nLevels, int* flags, int* nGroups, int** groupLabels,
                   int** membership, int* out) {
  HandleEventInfoWhere("RndListNested");
  if (n <= 0) return;
  Identity(n, out);
  for (int pass = 1; pass <= nLevels - 1; ++pass) {
    // With nLevels = 3 the levels visited are 1, 0 and then 0 again; with one level no pass runs
    // and out stays the identity.
    for (int level = nLevels - 1 - pass; level >= 0; --level) {
      if (flags[level + 1] == 1) {
        const int* labels = groupLabels != nullptr ? groupLabels[level] : nullptr;
        const int* member = membership[level];
        for (int g = 0; g < nGroups[level]; ++g) {
          // Without a label table the groups are taken to be numbered from 1.
          const int label = labels != nullptr ? labels[g] : g + 1;
          PermuteSelected(n, out, [member, label](int i) { return member[i] == label; });
        }
      } else if (level == 0) {
        RndList(n, out);
      }
    }
  }
}

void RndListNestedNew(int n, int* labels, int mode, int* out) {
  switch (mode) {
    case 1:
      NestedFactors(n, true, labels, false, nullptr, false, out, false, nullptr, nullptr);
      break;
    case 2:
      NestedFactors(n, false, nullptr, true, labels, false, out, false, nullptr, nullptr);
      break;
    case 3:
      // The same labels serve both steps: members are shuffled inside their group, then whole
      // groups trade places if all have equal size.
      NestedFactors(n, true, labels, true, labels, false, out, false, nullptr, nullptr);
      break;
    default:
      if (n > 0) Identity(n, out);
      break;
  }
}

void RndListNestedNew(int n, int* labels, int* out) { RndListNestedNew(n, labels, 3, out); }

void RndListNestedNew(int n, bool within, int* factor1, bool exchange, int* factor2, int* out) {
  NestedFactors(n, within, factor1, exchange, factor2, false, out, false, nullptr, nullptr);
}

void RndListNestedNew(int n, bool within, int* factor1, bool exchange, int* factor2,
                      bool blocksWithinLevels, int* out) {
  NestedFactors(n, within, factor1, exchange, factor2, blocksWithinLevels, out, false, nullptr,
                nullptr);
}

// synchronise and orderMap matter only for shuffling objects within levels; when blocks move
// within levels they are ignored.
void RndListNestedSynchronized(int n, bool within, int* factor1, bool exchange, int* factor2,
                               bool blocksWithinLevels, int* out, bool synchronise,
                               int* orderMap) {
  NestedFactors(n, within, factor1, exchange, factor2, blocksWithinLevels, out, synchronise,
                orderMap, nullptr);
}

// Objects outside the selection keep their own number, and a null selection takes every object.
void RndListNestedSelect(int n, bool within, int* factor1, bool exchange, int* factor2,
                         bool blocksWithinLevels, int* out, bool* selection) {
  NestedFactors(n, within, factor1, exchange, factor2, blocksWithinLevels, out, false, nullptr,
                selection);
}
