/*
 * Counts the distinct labels of a partition and renumbers them by rank. DistinctLabels supplies a
 * sorted list without duplicates, which the counting functions pass to Report and
 * RenamePartitionLabels searches by bisection.
 */
#include "lib/stats/labels.h"

#include <algorithm>
#include <vector>

namespace {

// Distinct labels of the objects with sel[i] == 1 (all objects when sel is
// null), ascending.
std::vector<int> DistinctLabels(int n, const int* labels, const int* sel) {
  std::vector<int> distinct;
  // A negative n cast to size_t would request a huge reserve.
  distinct.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (int i = 0; i < n; ++i)
    if (sel == nullptr || sel[i] == 1) distinct.push_back(labels[i]);
  std::sort(distinct.begin(), distinct.end());
  // unique drops only adjacent duplicates, hence the sort first.
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  return distinct;
}

void Report(const std::vector<int>& distinct, int* nGroups, int* list) {
  *nGroups = static_cast<int>(distinct.size());
  if (list != nullptr) std::copy(distinct.begin(), distinct.end(), list);
}

}  // namespace

void CountGroups(int n, int* labels, int* nGroups, int* list) {
  Report(DistinctLabels(n, labels, nullptr), nGroups, list);
}

void CountGroupsNew(int n, int* labels, int* nGroups, int* list) {
  Report(DistinctLabels(n, labels, nullptr), nGroups, list);
}

void CountGroupsSelect(int n, int* labels, int* sel, int* nGroups, int* list) {
  Report(DistinctLabels(n, labels, sel), nGroups, list);
}

// Labels 7, 3, 7, 9 become 2, 1, 2, 3, keeping their order; k is returned unchanged.
int RenamePartitionLabels(int n, int k, int* labels) {
  const std::vector<int> distinct = DistinctLabels(n, labels, nullptr);
  for (int i = 0; i < n; ++i)
    labels[i] =
        1 + static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), labels[i]) -
                             distinct.begin());
  return k;
}
