// Cutting a dendrogram into groups, the Newick form and tree nodes; see
// clustering.h.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/core/progress.h"
#include "lib/groups/clustering.h"
#include "lib/stats/labels.h"

namespace {

int ClampGroups(int n, int k) {
  if (k < 1) return 1;
  if (k > n) return n;
  return k;
}

// Labels 1..n, then the records in the given order while the number of groups
// differs from k: every member after the first takes the first member's
// number.  Renumbered 1..k.  Returns the position (in order) of the last
// record applied, or -1.
int ApplyRecords(int n, int k, int* labels, clusterReport* records, const std::vector<int>& order) {
  for (int o = 0; o < n; ++o) labels[o] = o + 1;
  int groups = n, last = -1;
  for (std::size_t t = 0; t < order.size() && groups != k; ++t) {
    const clusterReport& rec = records[order[t]];
    if (rec.nMembers <= 1) continue;
    for (int m = 1; m < rec.nMembers; ++m) labels[rec.members[m] - 1] = rec.members[0];
    --groups;
    last = static_cast<int>(t);
  }
  RenamePartitionLabels(n, k, labels);
  return last;
}

std::vector<int> FusionOrder(int n) {
  std::vector<int> order(n > 1 ? n - 1 : 0);
  for (std::size_t f = 0; f < order.size(); ++f) order[f] = static_cast<int>(f);
  return order;
}

// Fusions in ascending order of level, each fusion taken at the highest level
// of itself and of the fusions that formed its two parts, so that no fusion
// comes before its parts; equal levels keep fusion order.
std::vector<int> LevelOrder(int n, clusterReport* records) {
  std::vector<int> order = FusionOrder(n);
  std::vector<double> height(order.size());
  std::vector<int> owner(n > 0 ? n : 0, -1);
  for (std::size_t f = 0; f < order.size(); ++f) {
    const clusterReport& rec = records[f];
    double h = rec.level;
    if (rec.nMembers >= 1) {
      int a = owner[rec.members[0] - 1], b = owner[rec.members[rec.nMembers - 1] - 1];
      if (a >= 0 && height[a] > h) h = height[a];
      if (b >= 0 && height[b] > h) h = height[b];
      for (int m = 0; m < rec.nMembers; ++m) owner[rec.members[m] - 1] = static_cast<int>(f);
    }
    height[f] = h;
  }
  // Stable insertion sort by height.
  for (std::size_t t = 1; t < order.size(); ++t) {
    int cur = order[t];
    std::size_t s = t;
    while (s > 0 && height[order[s - 1]] > height[cur]) {
      order[s] = order[s - 1];
      --s;
    }
    order[s] = cur;
  }
  return order;
}

std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

void GetClusterPartitionNew(int n, int k, int* labels, clusterReport* records, int method) {
  HandleEventInfoWhere("GetClusterPartitionNew");
  if (n < 1) return;
  k = ClampGroups(n, k);
  ApplyRecords(n, k, labels, records, method == 3 ? LevelOrder(n, records) : FusionOrder(n));
}

int GetClusterPartition(int n, int k, int* labels, clusterReport* records) {
  HandleEventInfoWhere("GetClusterPartition");
  if (n < 1) return k;
  k = ClampGroups(n, k);
  ApplyRecords(n, k, labels, records, FusionOrder(n));
  return k;
}

void GetClusterPartitionLevel(int n, int k, int* labels, double* level, clusterReport* records,
                              int method) {
  HandleEventInfoWhere("GetClusterPartitionLevel");
  *level = 0.0;
  if (n < 1) return;
  k = ClampGroups(n, k);
  std::vector<int> order = method == 3 ? LevelOrder(n, records) : FusionOrder(n);
  int last = ApplyRecords(n, k, labels, records, order);
  if (last >= 0) *level = records[order[last]].level;
}

void GetClusterPartitionWhich(int n, int k, int* labels, int* which, clusterReport* records) {
  HandleEventInfoWhere("GetClusterPartitionWhich");
  which[0] = which[1] = 0;
  if (n < 1) return;
  k = ClampGroups(n, k);
  std::vector<int> order = FusionOrder(n);
  ApplyRecords(n, k, labels, records, order);
  if (k < 2) return;
  std::vector<int> fewer(n);
  ApplyRecords(n, k - 1, fewer.data(), records, order);
  for (int o = 0; o < n; ++o)
    if (fewer[o] != labels[o]) {
      which[0] = fewer[o];
      which[1] = labels[o];
      return;
    }
}

std::string NewickFormat(int n, clusterReport* records, int, char** labels, bool branchLengths,
                         bool) {
  HandleEventInfoWhere("NewickFormat");
  auto label = [labels](int o) {
    return labels != nullptr ? std::string(labels[o - 1]) : std::to_string(o);
  };
  if (n < 1) return std::string();
  if (n == 1) return label(1);
  int fusions = n - 1;
  const clusterReport& root = records[fusions - 1];
  // Groups each object opens (outermost first) and closes (innermost first).
  std::vector<std::vector<int>> opens(n + 1), closes(n + 1);
  for (int f = fusions - 1; f >= 0; --f) opens[records[f].members[0]].push_back(f);
  for (int f = 0; f < fusions; ++f) closes[records[f].members[records[f].nMembers - 1]].push_back(f);
  // Branch of each object: from the first fusion that holds it.
  std::vector<double> leafBranch(n + 1, 0.0);
  std::vector<bool> placed(n + 1, false);
  for (int f = 0; f < fusions; ++f)
    for (int m = 0; m < records[f].nMembers; ++m) {
      int o = records[f].members[m];
      if (placed[o]) continue;
      placed[o] = true;
      leafBranch[o] = m == 0 ? records[f].branchA : records[f].branchB;
    }
  // Branch of each group below the root: from the fusion that joins it next.
  std::vector<double> groupBranch(fusions, 0.0);
  for (int f = 0; f < fusions - 1; ++f) {
    int first = records[f].members[0];
    for (int g = f + 1; g < fusions; ++g) {
      bool holds = false;
      for (int m = 0; m < records[g].nMembers && !holds; ++m) holds = records[g].members[m] == first;
      if (holds) {
        groupBranch[f] = records[g].members[0] == first ? records[g].branchA : records[g].branchB;
        break;
      }
    }
  }
  std::string text;
  for (int t = 0; t < root.nMembers; ++t) {
    int o = root.members[t];
    bool more = t + 1 < root.nMembers;
    text.append(opens[o].size(), '(');
    text += label(o);
    if (branchLengths) {
      text += ':';
      text += Number(leafBranch[o]);
    }
    if (closes[o].empty()) {
      text += ",";
      continue;
    }
    for (std::size_t c = 0; c < closes[o].size(); ++c) {
      int g = closes[o][c];
      bool lastClose = c + 1 == closes[o].size();
      if (g == fusions - 1) {
        text += ")";
      } else if (branchLengths) {
        text += lastClose && more ? "): " : "):";
        text += Number(groupBranch[g]);
        if (lastClose && more) text += ",";
      } else {
        text += (lastClose && more) ? ")," : ")";
      }
    }
  }
  return text;
}

std::unique_ptr<TreeNode> NewNode(int value) {
  return std::make_unique<TreeNode>(TreeNode{value, nullptr, nullptr, nullptr});
}
