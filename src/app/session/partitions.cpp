// Group partitions: the definition dialog, the cut of a clustering record and
// the two partition managers.
#include "app/session/partitions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/session/strict_reader.h"
#include "app/session/track.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

namespace {

void Say(const char* text) { std::fputs(text, out); }

void CopyGroupLabel(const std::string& text, char* destination) {
  const std::size_t k = std::min<std::size_t>(text.size(), kGroupLabelLength);
  text.copy(destination, k);
  destination[k] = '\0';
}

// Step 2 of the dialog: default or typed group labels.
void AskGroupLabels(int k, char** labels) {
  Say("\nLabels for groups: \n");
  Say("   1  given by default \n");
  Say("   2  specify new labels \n");
  Say("Type option no.: ");
  if (ReadIntIn("%d\n", "1 2") == 1) {
    for (int g = 0; g < k; ++g) CopyGroupLabel(std::to_string(g + 1), labels[g]);
    return;
  }
  std::fprintf(out, "\nEnter labels (max. %d alphanumeric characters):\n", kGroupLabelLength);
  Dim2<char> typed(k, kGroupLabelRoom);
  while (ReadLongInput(k, kGroupLabelLength, typed, "group labels") == 0) {
  }
  for (int g = 0; g < k; ++g) std::memcpy(labels[g], typed[g], kGroupLabelRoom);
}

// Membership from the number of objects per group, objects ordered by groups.
void MembershipByCounts(int n, int k, int* membership, char** labels, const char* what) {
  Dim1<int> counts(k);
  while (true) {
    std::fprintf(out, "\nEnter number of %s per group:", what);
    Say("\nGroups:            ");
    for (int g = 0; g < k; ++g) std::fprintf(out, "%-3s ", labels[g]);
    std::fprintf(out, "\nNumber of %s: ", what);
    long long sum = 0;
    for (int g = 0; g < k; ++g) {
      counts[g] = ReadIntIn("%-3d ", "-", 0, n);
      sum += counts[g];
    }
    if (sum == n) break;
    Say("\nError!! Reenter!!\n");
  }
  int object = 0;
  for (int g = 0; g < k; ++g)
    for (int c = 0; c < counts[g]; ++c) membership[object++] = g + 1;
}

// Membership from one group label per object; a label that matches no group
// label (exactly, case counts) starts the whole entry again.
void MembershipByLabels(int n, int k, int* membership, char** labels, const char* what,
                        bool communities) {
  Dim2<char> typed(n, kGroupLabelRoom);
  Dim1<int> groups(n);
  while (true) {
    std::fprintf(out, "\nEnter group membership (label) for %s:", what);
    std::fprintf(out, "\n%s:\t", what);
    for (int i = 0; i < n; ++i) {
      if (communities && dataset.reLabel.get() != nullptr && i < dataset.reLabel.rows())
        std::fprintf(out, "%s\t", dataset.reLabel[i]);
      else
        std::fprintf(out, "%d\t", i + 1);
    }
    Say("\n");
    while (ReadLongInput(n, kGroupLabelLength, typed, "Groups") == 0) {
    }
    bool all = true;
    for (int i = 0; i < n && all; ++i) {
      groups[i] = 0;
      for (int g = 0; g < k && groups[i] == 0; ++g)
        if (std::strcmp(typed[i], labels[g]) == 0) groups[i] = g + 1;
      all = groups[i] != 0;
    }
    if (all) break;
    ConsoleBell();
    std::fputs("\nError!! Enter again. \n", stderr);
  }
  for (int i = 0; i < n; ++i) membership[i] = groups[i];
}

// The group label of a 1-based group, or an empty text for a group number
// that the partition does not define.
const char* GroupLabel(char** labels, int groupCount, int group) {
  if (labels == nullptr || group < 1 || group > groupCount) return "";
  return labels[group - 1];
}

}  // namespace

void SettingAnyGroups(int n, int* k, int* membership, char** labels, const char* what) {
  analysis.whichObj = std::strcmp(what, "communities") == 0 ? 'r' : 'c';
  const bool communities = analysis.whichObj == 'r';
  Menu("SET GROUP PARTITION");
  std::fprintf(out, "Specify the number of groups of %s: ", what);
  // No partition of at least one object has 0 groups: counts could never add
  // up and no label could match.
  *k = ReadIntIn("%d\n", "-", n > 0 ? 1 : 0, n);
  AskGroupLabels(*k, labels);

  const int hasRecord = communities ? saved.hasReClus : saved.hasCstClus;
  if (hasRecord == 1) {
    Say("\nGet partition from: \n");
    Say("   1  keyboard or file \n");
    Say("   2  cluster analysis record \n");
    Say("Type option no.: ");
    if (ReadIntIn("%d\n", "1 2") == 2) {
      GetPartition(n, *k, membership, analysis.whichObj);
      return;
    }
  }

  std::fprintf(out, "Are the %s ordered by groups? y/n ", what);
  if (ReadCharIn("y n") == 'y')
    MembershipByCounts(n, *k, membership, labels, what);
  else
    MembershipByLabels(n, *k, membership, labels, what, communities);
}

void GetPartition(int n, int k, int* membership, char kind) {
  const std::string& name = kind == 'r' ? saved.whichReClus : saved.whichCstClus;
  FILE* file = fopenck(name.c_str(), shell.volumeName.c_str(), "r");
  if (file == nullptr) Fatal(kFatalOpenFile);
  StrictReader record(file, name);

  for (int i = 0; i < n; ++i) membership[i] = i + 1;
  int groups = n;
  for (int fusion = 0; fusion < n - 1 && groups > k; ++fusion) {
    double level = 0.0;
    int count = 0;
    record.Real(level);
    record.Count(count, n);
    int first = 0;
    for (int c = 0; c < count; ++c) {
      int object = 0;
      record.Ranged(object, 1, n);
      if (c == 0)
        first = object;
      else
        membership[object - 1] = membership[first - 1];
    }
    if (count >= 2) --groups;
  }

  // Renumber the codes 1 to k, keeping their order.
  for (int g = 1; g <= k; ++g) {
    while (true) {
      bool held = false;
      bool above = false;
      for (int i = 0; i < n; ++i) {
        held = held || membership[i] == g;
        above = above || membership[i] > g;
      }
      if (held || !above) break;
      for (int i = 0; i < n; ++i)
        if (membership[i] > g) --membership[i];
    }
  }
  // Fusions that repeat objects already joined leave more codes than groups:
  // such a record does not describe the k groups asked for.
  int highest = 0;
  for (int i = 0; i < n; ++i) highest = std::max(highest, membership[i]);
  if (highest != k && n > 0) record.Malformed();
  record.Close();
}

namespace {

// What the two managers share: the kind of partition and its tables.
struct PartitionKind {
  bool otuTypes;
  int* count;          // nPart or nPartCst
  int* current;        // whichPart or whichCstPart
  Dim2<char>* names;   // partLabel or partCstLabel
  Dim1<int>* groups;   // nGroupsP or nGroupsCstP
  Dim2<int>* members;  // groupRelP or groupCstP
  Dim3<char>* labels;  // grLabelP or grCstLabelP
};

// Objects of an OTU-type partition at a level: the OTU types of that level,
// never more than a partition row holds.
int OtuTypesAt(int level) {
  if (dataset.rcst.get() == nullptr || level < 1 || level > dataset.rcst.size()) return 0;
  return std::clamp(dataset.rcst[level - 1], 0, static_cast<int>(dataset.groupCstP.cols()));
}

// Defines partition p of the kind with the dialog.
void DefinePartition(const PartitionKind& kind, int p) {
  if (kind.otuTypes) {
    int level = 1;
    SettingWhichLevel(level, dataset.nch, saved.poolCSTopt, saved.isHierarchical);
    dataset.whichLevelGrCstP[p] = level;
    SettingAnyGroups(OtuTypesAt(level), &(*kind.groups)[p], (*kind.members)[p], (*kind.labels)[p],
                     "CSTs");
  } else {
    SettingAnyGroups(dataset.ncsm, &(*kind.groups)[p], (*kind.members)[p], (*kind.labels)[p],
                     "communities");
  }
}

void ShowPartition(const PartitionKind& kind) {
  const int p = *kind.current;
  const int groupCount = (*kind.groups)[p];
  char** labels = (*kind.labels)[p];
  int* members = (*kind.members)[p];
  if (kind.otuTypes) {
    std::fprintf(out, "Current partition: (%d)  %s\n", p + 1, (*kind.names)[p]);
    std::fprintf(out, "Hierarchical level: %d", dataset.whichLevelGrCstP[p]);
    const int n = OtuTypesAt(dataset.whichLevelGrCstP[p]);
    std::fprintf(out, "%9s\t", "PFTs: ");
    for (int i = 0; i < n; ++i) std::fprintf(out, "%d\t", i + 1);
    std::fprintf(out, "\n%9s\t", "Group: ");
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s\t", GroupLabel(labels, groupCount, members[i]));
    return;
  }
  std::fprintf(out, "\nCurrent partition: (%d)  %s\n", p + 1, (*kind.names)[p]);
  std::fprintf(out, "%9s\t", "Communities: ");
  for (int c = 0; c < dataset.ncsm; ++c) std::fprintf(out, "%s\t", dataset.reLabel[c]);
  std::fprintf(out, "\n%9s\t", "Group: ");
  for (int c = 0; c < dataset.ncsm; ++c)
    std::fprintf(out, "%s\t", GroupLabel(labels, groupCount, members[c]));
  Say("\n");
}

// Creates partition *count: its name, then its definition.
void CreatePartition(const PartitionKind& kind) {
  Say(kind.otuTypes ? "Enter name for new PFT partition: " : "Enter name for new partition: ");
  std::string name;
  ReadStringIn("%s\n", name);
  const int p = *kind.count;
  const std::size_t k = std::min<std::size_t>(name.size(), kPartLabelLength);
  name.copy((*kind.names)[p], k);
  (*kind.names)[p][k] = '\0';
  *kind.current = p;
  DefinePartition(kind, p);
  ++*kind.count;
}

// Leaving after a change: the current partition becomes the session's one,
// the results that depend on it are reset and the track file is saved.
void ApplyChanges(const PartitionKind& kind) {
  SelectCurrentPartitions();
  saved.hasAOCScor = 0;
  if (kind.otuTypes) {
    dataset.whichLevelGrCST = dataset.whichLevelGrCstP[dataset.whichCstPart];
  } else if (saved.cohe == 3 || saved.cohe == 7) {
    saved.cohe = 0;
    saved.hasRo = 0;
    saved.hasProbRo = 0;
  }
  WriteTrack(1);
}

bool TablesReady(const PartitionKind& kind) {
  return kind.names->rows() == kMaxPartitions && kind.groups->size() == kMaxPartitions &&
         kind.members->rows() == kMaxPartitions && kind.labels->extent(0) == kMaxPartitions &&
         (!kind.otuTypes || dataset.whichLevelGrCstP.size() == kMaxPartitions);
}

void ManagePartitions(const PartitionKind& kind) {
  // The tables exist once a data set is loaded; a count or current index
  // outside the tables (never written by the program) is treated as none.
  if (!TablesReady(kind)) return;
  *kind.count = std::clamp(*kind.count, 0, kMaxPartitions);
  if (*kind.count == 0) {
    Say(kind.otuTypes ? "\nThere is no PFT partition specified.\n"
                      : "\nThere is no communities partition specified\n");
    CreatePartition(kind);
    ApplyChanges(kind);
    return;
  }
  if (*kind.current < 0 || *kind.current >= *kind.count) *kind.current = 0;
  const int start = *kind.current;
  bool modified = false;
  while (true) {
    std::fprintf(out,
                 kind.otuTypes ? "\nPFT partitions available (maximum allowed = %d):\n"
                               : "\nReleve partitions available (maximum allowed = %d):\n",
                 kMaxPartitions);
    for (int p = 0; p < *kind.count; ++p) std::fprintf(out, "\t(%d)  %s\n", p + 1, (*kind.names)[p]);
    std::fprintf(out, "Current partition: (%d)  %s\n", *kind.current + 1,
                 (*kind.names)[*kind.current]);
    if (kind.otuTypes) std::fprintf(out, "Hierarchical level: %d", dataset.whichLevelGrCstP[*kind.current]);
    Say("\nOptions:\n");
    Say("   s  select another partition\n");
    Say("   r  see this partition\n");
    Say("   m  modify this partition\n");
    if (*kind.count < kMaxPartitions) Say("   n  create new\n");
    Say("   x  keep unchanged and exit\n");
    Say("Type option: ");
    const int option = ReadCharIn("s r m n x");
    if (option == 's') {
      Say("Enter partition number: ");
      *kind.current = ReadIntIn("%d\n", "-", 1, *kind.count) - 1;
    } else if (option == 'r') {
      ShowPartition(kind);
    } else if (option == 'm') {
      DefinePartition(kind, *kind.current);
      modified = true;
      break;
    } else if (option == 'n') {
      if (*kind.count >= kMaxPartitions) continue;
      CreatePartition(kind);
      modified = true;
      break;
    } else {
      break;
    }
  }
  if (modified || *kind.current != start) ApplyChanges(kind);
}

}  // namespace

void IFGroupMembership() {
  ManagePartitions({false, &dataset.nPart, &dataset.whichPart, &dataset.partLabel, &dataset.nGroupsP, &dataset.groupRelP, &dataset.grLabelP});
}

void IFGroupCstMembershipNEW() {
  ManagePartitions(
      {true, &dataset.nPartCst, &dataset.whichCstPart, &dataset.partCstLabel, &dataset.nGroupsCstP, &dataset.groupCstP, &dataset.grCstLabelP});
}

void IFGroupCstMembership() {
  if (dataset.nCstGroups <= 1 || dataset.groupCst == nullptr || dataset.grCstLabel == nullptr) return;
  Menu("Current partition:");
  std::fprintf(out, "Hierarchical level: %d", dataset.whichLevelGrCST);
  const int n = OtuTypesAt(dataset.whichLevelGrCST);
  std::fprintf(out, "\n%7s\t", "PFTs: ");
  for (int i = 0; i < n; ++i) std::fprintf(out, "%d\t", i + 1);
  std::fprintf(out, "\n%7s\t", "Group: ");
  for (int i = 0; i < n; ++i)
    std::fprintf(out, "%s\t", GroupLabel(dataset.grCstLabel, dataset.nCstGroups, dataset.groupCst[i]));
  Say("\nModify? y/n ");
  if (ReadCharIn("") != 'y') return;
  saved.hasAOCScor = 0;
  int level = 1;
  SettingWhichLevel(level, dataset.nch, saved.poolCSTopt, saved.isHierarchical);
  dataset.whichLevelGrCST = level;
  if (dataset.whichCstPart >= 0 && dataset.whichCstPart < dataset.whichLevelGrCstP.size())
    dataset.whichLevelGrCstP[dataset.whichCstPart] = level;
  SettingAnyGroups(OtuTypesAt(level), &dataset.nCstGroups, dataset.groupCst, dataset.grCstLabel, "CSTs");
  if (dataset.whichCstPart >= 0 && dataset.whichCstPart < dataset.nGroupsCstP.size()) dataset.nGroupsCstP[dataset.whichCstPart] = dataset.nCstGroups;
  WriteTrack(1);
}
