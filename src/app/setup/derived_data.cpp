// The data set of a new session derived from another session's formatted
// data: selections of traits, OTUs, communities and environmental variables,
// optional trimming of absent OTUs, and the pooling, change or moving-window
// transformation of the communities.
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/session/formda.h"
#include "app/session/formda_internal.h"
#include "app/session/partitions.h"
#include "app/session/track.h"
#include "app/setup/data_for_session.h"
#include "app/setup/derived_data.h"
#include "app/setup/species_checks.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/progress.h"

namespace {

// The values are the option numbers of the menu in AskCommunities, which casts the typed number to
// this type, so both must change together.
enum CommunityAnswer { kKeep = 1, kModify = 2, kPool = 3, kChange = 4, kMovingWindow = 5 };

void Say(const char* text) { std::fputs(text, out); }
void Line() { std::fprintf(out, "%s\n", lineL); }

// "   1  keep the same \n", "   2  modify \n" and the answer.
int KeepOrModify(const char* title) {
  Say(title);
  Say("   1  keep the same \n");
  Say("   2  modify \n");
  Say("Type option no.: ");
  return ReadIntIn("%d\n", "1 2");
}

// The index list that stands for "keep the same": n = 3 gives 0, 1, 2.
std::vector<int> Everything(int n) {
  std::vector<int> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  return all;
}

// The order counts as well as the content: a list of all n indexes in another order is not the
// identity, so BuildSelection handles it as a changed selection.
bool IsIdentity(const std::vector<int>& list, int n) {
  if (static_cast<int>(list.size()) != n) return false;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<std::size_t>(i)] != i) return false;
  return true;
}

// count labels typed (or read from a file), each matched with the first equal
// label among the n of `labels`; asked again until every one matches.
std::vector<int> PickByLabels(int count, char** labels, int n, const char* what,
                              const char* error) {
  Dim2<char> typed(count, kLabelRoom);
  std::vector<int> picked(static_cast<std::size_t>(count));
  while (true) {
    // Reads again for as long as ReadLongInput returns 0; labels are compared only after a read
    // that was accepted.
    while (ReadLongInput(count, kLabelLength, typed, what) == 0) {
    }
    bool all = true;
    // Stops at the first label without a match, and the whole list is then typed again. The picked
    // indexes follow the typed order, so a selection can also reorder the items.
    for (int i = 0; i < count && all; ++i) {
      int found = -1;
      for (int k = 0; k < n && found < 0; ++k)
        if (std::strcmp(typed[i], labels[k]) == 0) found = k;
      picked[static_cast<std::size_t>(i)] = found;
      all = found >= 0;
    }
    if (all) return picked;
    Say(error);
  }
}

// The other session's track file, when it exists and holds a word, loads its
// options and partitions (and names its formatted-data file in whichFormda).
void ReadOtherTrack() {
  // ReadTrack takes its file name from shell.whichTrack, so the other session's name is put there
  // for the call and this session's own name is restored afterwards.
  const std::string kept = shell.whichTrack;
  shell.whichTrack = shell.tempSession + trackExt;
  const std::string justName = shell.volumeName + shell.whichTrack;
  FILE* file = std::fopen(justName.c_str(), "r");
  bool holdsWord = false;
  // A session without a track file is accepted: fopen fails quietly here, whereas ReadTrack would
  // raise a fatal error. A file with no word in it is passed over for the same reason, since
  // ReadTrack treats a missing item as fatal.
  if (file != nullptr) {
    // One character for "%1s" and one for the terminating null.
    char word[2];
    holdsWord = std::fscanf(file, "%1s", word) == 1;
    std::fclose(file);
  }
  if (holdsWord) ReadTrack();
  shell.whichTrack = kept;
}

// Step 6 and 7 of the dialog: the communities' answer and the communities
// kept; defines partition 0 for pooling and change.
CommunityAnswer AskCommunities(std::vector<int>& kept) {
  while (true) {
    Line();
    Say("Communities:\n");
    Say("   1  keep the same \n");
    Say("   2  modify \n");
    Say("   3  pool according to groups \n");
    Say("   4  compute change between communities\n");
    Say("   5  pool for split moving-window edge detection (spatial or temporal series)\n");
    Say("Type option no.: ");
    const int answer = ReadIntIn("%d\n", "1 2 3 4 5");
    if (answer == kChange) {
      // The flags used in these checks describe all loaded variables, because AskEnvironment runs
      // only after this dialog.
      if (dataset.temEnvQual) {
        Say("\b\nWarning! Change in environmental variables that are qualitative\n");
        Say("will result in a binary variable: 1 if there is change, 0 if there is not.\n");
      }
      // Change needs two communities per unit, so an odd count leads back to the menu. This also
      // means that SettingNewReleves gets an even number from here and gives every community a
      // pair.
      if (dataset.ncsm % 2 != 0) {
        Say("\b\nThis option is not possible, for the number of communities must be even.\n");
        continue;
      }
    }
    if (answer == kMovingWindow && dataset.ncsm < 2) {
      // No even window size fits in fewer than two communities.
      Say("\b\nThis option is not possible, for the series must hold at least two "
          "communities.\n");
      continue;
    }
    if ((answer == kPool || answer == kMovingWindow) && dataset.temEnvBin)
      Say("\b\nWarning! Binary environmental variables will be averaged, and therefore will "
          "become quantitative.\n");
    // The moving window averages the variables as pooling does.
    if ((answer == kPool || answer == kMovingWindow) && dataset.temEnvQual) {
      Say("\b\nThis option not allowed with this data: pooling environmental variables that "
          "are qualitative is not possible.\n");
      continue;
    }
    // Only answer 2 replaces this list. Pooling, change and the moving window keep the whole set,
    // so the group numbers and the series order still fit the communities when the transformation
    // runs after BuildSelection.
    kept = Everything(dataset.ncsm);
    if (answer == kModify) {
      Say("Enter new number of communities:    ");
      const int count = ReadIntIn("%d\n", "-", 1, dataset.ncsm);
      Say("Identify the communities by their labels: \n");
      kept = PickByLabels(count, dataset.reLabel, dataset.ncsm, "communities", "Error!! Enter again. \n");
    } else if (answer == kPool) {
      dataset.whichPart = 0;
      SelectCurrentPartitions();
      while (true) {
        SettingAnyGroups(dataset.ncsm, &dataset.nGroupsP[0], dataset.groupRelP[0], dataset.grLabelP[0], "communities");
        // Counts the members of each group. Numbers outside 1 to nGroupsP[0] are skipped, as
        // ConcentrateGroups skips them, so a group passes only if the pooling will find a
        // community for it.
        std::vector<int> members(static_cast<std::size_t>(dataset.nGroupsP[0]));
        for (int c = 0; c < dataset.ncsm; ++c)
          if (dataset.groupRelP[0][c] >= 1 && dataset.groupRelP[0][c] <= dataset.nGroupsP[0])
            ++members[static_cast<std::size_t>(dataset.groupRelP[0][c] - 1)];
        bool everyGroupHeld = true;
        for (int m : members) everyGroupHeld = everyGroupHeld && m > 0;
        if (everyGroupHeld) break;
        // A pooled community without any member would hold no data at all.
        Say("\nEvery group must hold at least one community. Enter again.\n");
      }
      // Selected again because SettingAnyGroups has just changed the group count and members of
      // partition 0, and Pool works through the current nGroups, groupRel and grLabel.
      SelectCurrentPartitions();
    } else if (answer == kChange) {
      Say("\nTo compute change each vegetation unit must have two communities.\n");
      Say("A formda file will be created with the vegetation units.\n");
      Say("The new communities will contain differences between the 2nd and\n1st communities "
          "in each unit.\n");
      if (dataset.nenv > 0)
        Say("\nThe new communities will contain changes in the environmental variables as "
            "well.\n");
      Say("The user will inform how communities are ordered, but 2nd communities must\nallways "
          "come after 1st ones.\n");
      // The pairs are stored as the groups of partition 0, so Change and TakeGroupedCommunities
      // can use nGroups as the number of pairs and groupRel as the pair of each community.
      dataset.whichPart = 0;
      SettingNewReleves(dataset.ncsm, &dataset.nGroupsP[0], dataset.groupRelP[0], dataset.grLabelP[0]);
      SelectCurrentPartitions();
    } else if (answer == kMovingWindow) {
      Say("\nThe community set must conform a spatial or temporal series\n (see Ludwig & "
          "Cornelius 1987, Ecology v.68).\n");
      Say("A formda file will be created by pooling communities according to\n the selected "
          "split moving-window size.\n");
      int size = 0;
      // The upper limit is the number of communities, and at least two are certain here, so an
      // even size can always be entered.
      while (true) {
        Say("\nEnter the size of the split moving-window (must be even): ");
        size = ReadIntIn("%d\n", "-", 1, dataset.ncsm);
        if (size % 2 == 0) break;
        Say("\b\nEnter again. Must be even.");
      }
      // The user types the whole split window, but SMWSize holds one half of it, and MovingWindow
      // averages over that half: a typed 6 pools 3 communities at a time.
      dataset.SMWSize = size / 2;
    }
    return static_cast<CommunityAnswer>(answer);
  }
}

// Step 8: the environmental variables kept, and the kind of the selection.
std::vector<int> AskEnvironment() {
  // With no environmental variables the list is empty and no question is asked.
  std::vector<int> kept = Everything(dataset.nenv);
  if (dataset.nenv <= 0) return kept;
  Line();
  if (KeepOrModify("Environmental variables:\n") == 1) return kept;
  Say("Enter new number of environmental variables: ");
  const int count = ReadIntIn("%d\n", "-", 1, dataset.nenv);
  Say("Identify the variables by their labels: \n");
  kept = PickByLabels(count, dataset.envLabel, dataset.nenv, "environmental variables", "Error!! Enter again. \n");
  // Kind 5 is the mixed kind, the one that can become uniform when variables are dropped. The
  // flags are rebuilt from the kept variables, with types 1, 2 and 3 setting the binary,
  // qualitative and quantitative flag. envVarType is still in the old order here, so it is indexed
  // with the old positions in kept.
  if (dataset.optEnvVarType == 5) {
    dataset.temEnvBin = dataset.temEnvQual = dataset.temEnvQuant = 0;
    for (int v : kept) {
      if (dataset.envVarType[v] == 1) dataset.temEnvBin = 1;
      if (dataset.envVarType[v] == 2) dataset.temEnvQual = 1;
      if (dataset.envVarType[v] == 3) dataset.temEnvQuant = 1;
    }
    // A single remaining flag gives the matching kind: qualitative 3, binary 4, quantitative 2.
    // With several flags left the kind stays 5.
    if (dataset.temEnvQual && !dataset.temEnvBin && !dataset.temEnvQuant) dataset.optEnvVarType = 3;
    else if (dataset.temEnvBin && !dataset.temEnvQual && !dataset.temEnvQuant) dataset.optEnvVarType = 4;
    else if (dataset.temEnvQuant && !dataset.temEnvBin && !dataset.temEnvQual) dataset.optEnvVarType = 2;
  }
  // Kind 2 needs more than one variable. This test comes after the block above so that it also
  // catches a mixed set cut down to one quantitative variable, which goes from 5 to 2 and then to
  // 1.
  if (dataset.optEnvVarType == 2 && count <= 1) dataset.optEnvVarType = 1;
  return kept;
}

// The kind of the environmental data after a transformation changed the
// types of its variables (binary averaged into quantitative, nominal changes
// into binary): one type throughout gives its own kind (quantitative keeps
// the units it had, 1 or 2), several give 5; the flags follow the types.
void RecomputeEnvironmentKind() {
  if (dataset.nenv <= 0) return;
  // The flags are set before the early return for mixed types, so they are up to date on both
  // paths.
  SetEnvTypeFlags();
  bool same = true;
  for (int v = 1; v < dataset.nenv; ++v) same = same && dataset.envVarType[v] == dataset.envVarType[0];
  if (!same) {
    dataset.optEnvVarType = 5;
    return;
  }
  switch (dataset.envVarType[0]) {
    case 1:
      dataset.optEnvVarType = 4;
      break;
    case 2:
      dataset.optEnvVarType = 3;
      break;
    case 3:
      // Kinds 1 and 2 already describe quantitative data and are kept. Another kind, such as 4
      // after binary variables were averaged, becomes 1 for a single variable and 2 for several.
      if (dataset.optEnvVarType != 1 && dataset.optEnvVarType != 2) dataset.optEnvVarType = dataset.nenv <= 1 ? 1 : 2;
      break;
    default:  // ordinal variables keep the kind they were given
      break;
  }
}

// Here room counts the terminating null: at most room - 1 characters are copied. strncpy adds no
// null when the source fills that space, so the last place is set by hand.
void CopyText(char* destination, const char* source, int room) {
  std::strncpy(destination, source, static_cast<std::size_t>(room - 1));
  destination[room - 1] = '\0';
}

// Recounts the OTUs present in every community.
void RecountCommunities() {
  // A new array is taken because ncsm may have changed; call this only after cadat and ncsm
  // describe the same communities. The test is for non-zero rather than positive, so the negative
  // differences left by Change count too.
  dataset.ncst = Dim1<int>(dataset.ncsm);
  for (int c = 0; c < dataset.ncsm; ++c)
    for (int i = 0; i < dataset.tcst; ++i)
      if (dataset.cadat[i][c] != 0.0) ++dataset.ncst[c];
}

// Step 9: the new data set from the index lists into the loaded one.
void BuildSelection(const std::vector<int>& traits, const std::vector<int>& otus,
                    const std::vector<int>& communities, const std::vector<int>& variables) {
  // The lists hold 0-based indexes into the loaded arrays, and entry j names the old item that
  // becomes new item j. Each new array is filled completely from the old one before it replaces
  // it, since the old and new positions can overlap.
  const int nt = static_cast<int>(traits.size());
  const int no = static_cast<int>(otus.size());
  const int nc = static_cast<int>(communities.size());
  const int nv = static_cast<int>(variables.size());

  Dim2<double> B(no, nt), W(no, nc);
  for (int i = 0; i < no; ++i) {
    for (int j = 0; j < nt; ++j) B[i][j] = dataset.csm_Float[otus[i]][traits[j]];
    for (int j = 0; j < nc; ++j) W[i][j] = dataset.cadat[otus[i]][communities[j]];
  }
  Dim2<char> traitLabels(nt, kLabelRoom);
  Dim1<int> types(nt), states(nt), groups(nt);
  Dim1<double> ranges(nt);
  for (int j = 0; j < nt; ++j) {
    const int t = traits[j];
    CopyText(traitLabels[j], dataset.chLabel[t], kLabelRoom);
    types[j] = dataset.chtype[t];
    states[j] = dataset.onsta[t];
    ranges[j] = dataset.chrange[t];
    // traitGroups may not be allocated; every trait then gets group 0.
    groups[j] = dataset.traitGroups.get() != nullptr ? dataset.traitGroups[t] : 0;
  }
  Dim2<char> communityLabels(nc, kLabelRoom);
  for (int j = 0; j < nc; ++j) CopyText(communityLabels[j], dataset.reLabel[communities[j]], kLabelRoom);

  if (dataset.nenv > 0) {
    // The environmental matrix has communities as rows and variables as columns, while cadat has
    // communities as columns. The community list therefore selects rows here.
    Dim2<double> E(nc, nv);
    for (int i = 0; i < nc; ++i)
      for (int v = 0; v < nv; ++v) E[i][v] = dataset.env[communities[i]][variables[v]];
    Dim2<char> labels(nv, kLabelRoom);
    Dim1<int> varTypes(nv);
    for (int v = 0; v < nv; ++v) {
      CopyText(labels[v], dataset.envLabel[variables[v]], kLabelRoom);
      varTypes[v] = dataset.envVarType[variables[v]];
    }
    dataset.env = std::move(E);
    dataset.envLabel = std::move(labels);
    dataset.envVarType = std::move(varTypes);
  }
  if (dataset.nSpp > 0) {
    // The species themselves are not selected: nSpp stays, and only the OTU rows of one map and
    // the community columns of the other follow the lists. Each row has one place more than the
    // flags copied into it.
    Dim2<char> otuMap(no, dataset.nSpp + 1), presence(dataset.nSpp, nc + 1);
    for (int i = 0; i < no; ++i) std::memcpy(otuMap[i], dataset.cstSppMap[otus[i]], static_cast<std::size_t>(dataset.nSpp));
    for (int s = 0; s < dataset.nSpp; ++s)
      for (int j = 0; j < nc; ++j) presence[s][j] = dataset.sppRelMap[s][communities[j]];
    dataset.cstSppMap = std::move(otuMap);
    dataset.sppRelMap = std::move(presence);
  }
  if (dataset.hasPhylogeny) {
    if (dataset.phylogenyRese.get() != nullptr) {
      // This matrix is OTU by OTU, so the list is applied to rows and columns alike. The other
      // phylogeny table below has one row per OTU and keeps all its nClados columns.
      Dim2<double> P(no, no);
      for (int i = 0; i < no; ++i)
        for (int k = 0; k < no; ++k) P[i][k] = dataset.phylogenyRese[otus[i]][otus[k]];
      dataset.phylogenyRese = std::move(P);
    }
    if (dataset.phylogenyData.get() != nullptr) {
      Dim2<double> D(no, dataset.nClados);
      for (int i = 0; i < no; ++i)
        for (int k = 0; k < dataset.nClados; ++k) D[i][k] = dataset.phylogenyData[otus[i]][k];
      dataset.phylogenyData = std::move(D);
    }
  }
  dataset.csm_Float = std::move(B);
  dataset.cadat = std::move(W);
  dataset.chLabel = std::move(traitLabels);
  dataset.chtype = std::move(types);
  dataset.onsta = std::move(states);
  dataset.chrange = std::move(ranges);
  dataset.traitGroups = std::move(groups);
  dataset.reLabel = std::move(communityLabels);
  // The source's state counts describe the source's OTUs and traits.
  if (!IsIdentity(traits, dataset.nch) || !IsIdentity(otus, dataset.tcst)) CountStates(nt, no, dataset.onsta, dataset.csm_Float);

  // Partition 0 of the communities holds the pooling groups or the pairs of
  // the whole community set, which only the community answer 2 changes.
  const bool samePartitions = IsIdentity(communities, dataset.ncsm);
  // The sizes change only now, because the IsIdentity tests above compare the lists with the old
  // nch, tcst and ncsm. From here on they describe the new arrays, and AllocateAnalysisArrays
  // depends on them.
  dataset.nch = nt;
  dataset.tcst = no;
  dataset.ncsm = nc;
  dataset.nenv = dataset.nenv > 0 ? nv : 0;
  Dim1<int> keptGroups;
  Dim2<int> keptMembers;
  Dim3<char> keptLabels;
  // The partitions are moved out before AllocateAnalysisArrays makes new ones and are moved back
  // afterwards. Without this the groups or pairs entered in AskCommunities would be lost before
  // Pool or Change could use them.
  if (samePartitions) {
    keptGroups = std::move(dataset.nGroupsP);
    keptMembers = std::move(dataset.groupRelP);
    keptLabels = std::move(dataset.grLabelP);
  }
  AllocateAnalysisArrays();  // the analysis vectors and partitions for the new sizes
  // This count returns to 0 whatever was selected, while nPart survives when the community list is
  // unchanged.
  dataset.nPartCst = 0;
  if (samePartitions) {
    dataset.nGroupsP = std::move(keptGroups);
    dataset.groupRelP = std::move(keptMembers);
    dataset.grLabelP = std::move(keptLabels);
  } else {
    // The old group members refer to communities by position, which no longer holds after a
    // selection or a reordering, so the partitions are dropped.
    dataset.nPart = 0;
    dataset.whichPart = 0;
  }
  // Comes after the arrays have been moved back, so that the current partition refers to the
  // arrays now in place.
  SelectCurrentPartitions();
  RecountCommunities();
}

// A transformed community holds a species when one of its old communities
// does: member(c, k) tells whether old community c belongs to new community k.
template <class Member>
void RemapSpeciesPresence(int newCount, Member member) {
  if (dataset.nSpp <= 0) return;
  Dim2<char> presence(dataset.nSpp, newCount + 1);
  // Presence is kept as the characters '0' and '1'. The inner loop runs over the old communities,
  // so callers must change dataset.ncsm only after this call.
  for (int s = 0; s < dataset.nSpp; ++s) {
    for (int k = 0; k < newCount; ++k) {
      presence[s][k] = '0';
      for (int c = 0; c < dataset.ncsm; ++c)
        if (member(c, k) && dataset.sppRelMap[s][c] == '1') presence[s][k] = '1';
    }
  }
  dataset.sppRelMap = std::move(presence);
}

// The group labels are shorter than community labels: at most kGroupLabelRoom - 1 characters are
// taken into rows of kLabelRoom. The labels are copied in full before reLabel is replaced.
void NewCommunityLabels(int count, char** labels) {
  Dim2<char> fresh(count, kLabelRoom);
  for (int k = 0; k < count; ++k) CopyText(fresh[k], labels[k], kGroupLabelRoom);
  dataset.reLabel = std::move(fresh);
}

// The groups (or pairs) of partition 0 become the communities, with W, their
// species and their labels.
void TakeGroupedCommunities(Dim2<double>& W) {
  // Groups are numbered from 1 and new communities from 0, hence k + 1. This step needs the old
  // ncsm and the old species map, so it comes before the count is changed below.
  RemapSpeciesPresence(dataset.nGroups, [](int c, int k) { return dataset.groupRel[c] == k + 1; });
  dataset.cadat = std::move(W);
  NewCommunityLabels(dataset.nGroups, dataset.grLabel);
  dataset.ncsm = dataset.nGroups;
  RecountCommunities();
}

// Replaces each group of communities by its mean. Every OTU is made a group of its own, so
// ConcentrateGroups pools only across communities: an OTU with 2 and 6 in the two members of a
// group gets 4.
void Pool() {
  Dim1<int> otuGroups(dataset.tcst);
  for (int i = 0; i < dataset.tcst; ++i) otuGroups[i] = i + 1;
  Dim2<double> W(dataset.tcst, dataset.nGroups);
  // Mode 2 leaves the plain means; mode 1 would rescale them.
  ConcentrateGroups(dataset.tcst, dataset.ncsm, dataset.cadat, W, dataset.tcst, otuGroups, dataset.nGroups, dataset.groupRel, 2);
  if (dataset.nenv > 0) {
    Dim1<int> variableGroups(dataset.nenv);
    for (int v = 0; v < dataset.nenv; ++v) variableGroups[v] = v + 1;
    Dim2<double> E(dataset.nGroups, dataset.nenv);
    // Communities are the rows of env, so here the group list goes in as the row groups and the
    // variables each form their own group.
    ConcentrateGroups(dataset.ncsm, dataset.nenv, dataset.env, E, dataset.nGroups, dataset.groupRel, dataset.nenv, variableGroups, 2);
    dataset.env = std::move(E);
    // The mean of 0 and 1 is 0.5, which is no longer binary, so these variables become type 3.
    // RecomputeEnvironmentKind later derives the kind from the types set here.
    if (dataset.temEnvBin) {
      for (int v = 0; v < dataset.nenv; ++v)
        if (dataset.envVarType[v] == 1) dataset.envVarType[v] = 3;
      dataset.temEnvBin = 0;
    }
  }
  TakeGroupedCommunities(W);
}

// Gives each pair the second community's values minus the first's. ReleveChange works on cells
// that start at zero, so W and the matrix for the variables are newly made here and not reused.
void Change() {
  Dim2<double> W(dataset.tcst, dataset.nGroups);
  ReleveChange(dataset.ncsm, dataset.cadat, W, dataset.tcst, dataset.nGroups, dataset.groupRel);
  if (dataset.nenv > 0) {
    // ReleveChange expects the communities as columns, but env has them as rows. The matrix is
    // therefore transposed before the call and the result is transposed back.
    Dim2<double> byVariable(dataset.nenv, dataset.ncsm), changed(dataset.nenv, dataset.nGroups);
    TransposeMatrix(dataset.ncsm, dataset.nenv, dataset.env, byVariable);
    ReleveChange(dataset.ncsm, byVariable, changed, dataset.nenv, dataset.nGroups, dataset.groupRel);
    Dim2<double> E(dataset.nGroups, dataset.nenv);
    TransposeMatrix(dataset.nenv, dataset.nGroups, changed, E);
    // The size of a difference between two nominal states means nothing, so it is reduced to
    // changed or not: states 2 and 5 differ by 3 and give 1, while 4 and 4 give 0. Missing
    // differences stay missing, and the variable becomes type 1, binary.
    if (dataset.temEnvQual) {
      for (int v = 0; v < dataset.nenv; ++v) {
        if (dataset.envVarType[v] != 2) continue;
        for (int k = 0; k < dataset.nGroups; ++k)
          if (!IsMissing(E[k][v]) && E[k][v] != 0.0) E[k][v] = 1.0;
        dataset.envVarType[v] = 1;
      }
      dataset.temEnvQual = 0;
    }
    dataset.env = std::move(E);
  }
  TakeGroupedCommunities(W);
}

// Replaces the series by its running means over SMWSize communities. Ten communities and a typed
// window of 6 give w = 3 and m = 8: the first new community averages old ones 0 to 2, the last 7
// to 9.
void MovingWindow() {
  const int w = dataset.SMWSize;
  int m = 0;
  // Made with a column for every old community, since m is known only after the call. Only the
  // first m columns are filled, and the later ncsm = m limits the data set to them.
  Dim2<double> W(dataset.tcst, dataset.ncsm);
  SplitMovingWinPool(dataset.tcst, dataset.ncsm, dataset.cadat, W, w, &m, false);
  if (dataset.nenv > 0) {
    Dim2<double> E(dataset.ncsm, dataset.nenv);
    int rows = 0;
    // The series runs down the rows of env, hence the last argument true. The number of rows
    // equals m, because the length of the series and w are the same in both calls.
    SplitMovingWinPool(dataset.ncsm, dataset.nenv, dataset.env, E, w, &rows, true);
    dataset.env = std::move(E);
    for (int v = 0; v < dataset.nenv; ++v)
      if (dataset.envVarType[v] == 1) dataset.envVarType[v] = 3;
  }
  // New community k covers old communities k to k + w - 1. The call must come before ncsm is set
  // to m, or the last old communities would not be looked at.
  RemapSpeciesPresence(m, [w](int c, int k) { return c >= k && c < k + w; });
  dataset.cadat = std::move(W);
  dataset.ncsm = m;  // community i keeps the label of old community i
  RecountCommunities();
  std::fprintf(out, "\nA formda file for this session, with %d communities, has been created.\n", m);
  std::fprintf(out,
               "\nThe first new community is the average of the first %d communities in the "
               "series,\n the second new one is an average of the %d communities starting at "
               "the second\n community in the series, and so on.\n",
               dataset.SMWSize, dataset.SMWSize);
  std::fprintf(out,
               "\nReleve labels correspond to the labels of the first\n %d previous communities "
               "in the series.\n",
               m);
}

}  // namespace

// Loads the other session's data, asks for all selections, and only then cuts the loaded set,
// because the answers are indexes into the full arrays. Trimming and the transformation follow,
// and the result is written as this session's own file. The data stays in memory;
// FromAnotherSession writes the track file and releases it.
int PickSomeFormda() {
  OpenFormda(1);
  ClearLine();
  // Comes after OpenFormda because ReadTrack needs arrays that already exist for the current
  // sizes.
  ReadOtherTrack();
  Menu("GETTING DATA FROM ANOTHER SESSION");

  std::vector<int> traits = Everything(dataset.nch);
  if (KeepOrModify("Traits:\n") == 2) {
    Say("Enter new number of traits: ");
    const int count = ReadIntIn("%d\n", "-", 1, dataset.nch);
    Say("Identify the traits by their labels: \n");
    traits = PickByLabels(count, dataset.chLabel, dataset.nch, "traits", "\nError!! Enter again. \n");
  }

  Line();
  std::vector<int> otus = Everything(dataset.tcst);
  if (KeepOrModify("Populations:\n") == 2) {
    Say("Enter new number of OTUs:   ");
    const int count = ReadIntIn("%d\n", "-", 1, dataset.tcst);
    Say("Identify the OTUs by their position on file: \n");
    Dim1<int> positions(count);
    while (true) {
      // Input that ReadLongInput answers with 0 is read again before the range is checked.
      // Positions must lie between 1 and tcst, and a single one outside makes the user enter the
      // whole list again.
      if (ReadLongInput(count, positions, "OTUs", nullptr) == 0) continue;
      bool inside = true;
      for (int i = 0; i < count; ++i) inside = inside && positions[i] >= 1 && positions[i] <= dataset.tcst;
      if (inside) break;
      Say("Error!! Enter again. \n");
    }
    otus.assign(positions.get(), positions.get() + count);
    // Typed positions count from 1 and the arrays from 0, so position 1 becomes index 0.
    for (int& o : otus) --o;
  }

  std::vector<int> communities;
  const CommunityAnswer answer = AskCommunities(communities);
  const std::vector<int> variables = AskEnvironment();
  BuildSelection(traits, otus, communities, variables);

  Say("Trim OTUs absent in all communities? y/n ");
  // Reset before the optional check, so that the warning at the end cannot report a count left
  // from earlier data.
  dataset.emptyReleves = 0;
  if (ReadCharIn("y n") == 'y') CheckData(1);

  // At most one of the three runs. They come after the trimming and take the sizes from dataset,
  // so they work on the selected OTUs and variables.
  if (answer == kPool) Pool();
  if (answer == kChange) Change();
  if (answer == kMovingWindow) MovingWindow();
  // Only these three answers can change the types of the variables; for a plain selection
  // AskEnvironment has already settled the kind.
  if (answer == kPool || answer == kChange || answer == kMovingWindow) RecomputeEnvironmentKind();

  // Keeps the source file's name, which WriteFormda also receives, before whichFormda is set to
  // this session's own file. The caller's WriteTrack then records the new name and not the source.
  const std::string justName = dataset.whichFormda;
  dataset.whichFormda = shell.sessionName + formdaExt;
  WriteFormda(dataset.tcst, dataset.whichFormda.c_str(), justName.c_str(), dataset.csm_Float, dataset.cadat);
  if (dataset.emptyReleves > 0) {
    std::fprintf(out, "\nWarning!! There are %d empty communities!!\n", dataset.emptyReleves);
    std::fprintf(out, "Inspect file %s\n", dataset.whichFormda.c_str());
  }
  return 1;
}
