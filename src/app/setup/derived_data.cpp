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

std::vector<int> Everything(int n) {
  std::vector<int> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  return all;
}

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
    while (ReadLongInput(count, kLabelLength, typed, what) == 0) {
    }
    bool all = true;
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
  const std::string kept = whichTrack;
  whichTrack = tempSession + trackExt;
  const std::string justName = volumeName + whichTrack;
  FILE* file = std::fopen(justName.c_str(), "r");
  bool holdsWord = false;
  if (file != nullptr) {
    char word[2];
    holdsWord = std::fscanf(file, "%1s", word) == 1;
    std::fclose(file);
  }
  if (holdsWord) ReadTrack();
  whichTrack = kept;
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
      if (temEnvQual) {
        Say("\b\nWarning! Change in environmental variables that are qualitative\n");
        Say("will result in a binary variable: 1 if there is change, 0 if there is not.\n");
      }
      if (ncsm % 2 != 0) {
        Say("\b\nThis option is not possible, for the number of communities must be even.\n");
        continue;
      }
    }
    if (answer == kMovingWindow && ncsm < 2) {
      // No even window size fits in fewer than two communities.
      Say("\b\nThis option is not possible, for the series must hold at least two "
          "communities.\n");
      continue;
    }
    if ((answer == kPool || answer == kMovingWindow) && temEnvBin)
      Say("\b\nWarning! Binary environmental variables will be averaged, and therefore will "
          "become quantitative.\n");
    // The moving window averages the variables as pooling does.
    if ((answer == kPool || answer == kMovingWindow) && temEnvQual) {
      Say("\b\nThis option not allowed with this data: pooling environmental variables that "
          "are qualitative is not possible.\n");
      continue;
    }
    kept = Everything(ncsm);
    if (answer == kModify) {
      Say("Enter new number of communities:    ");
      const int count = ReadIntIn("%d\n", "-", 1, ncsm);
      Say("Identify the communities by their labels: \n");
      kept = PickByLabels(count, reLabel, ncsm, "communities", "Error!! Enter again. \n");
    } else if (answer == kPool) {
      whichPart = 0;
      SelectCurrentPartitions();
      while (true) {
        SettingAnyGroups(ncsm, &nGroupsP[0], groupRelP[0], grLabelP[0], "communities");
        std::vector<int> members(static_cast<std::size_t>(nGroupsP[0]));
        for (int c = 0; c < ncsm; ++c)
          if (groupRelP[0][c] >= 1 && groupRelP[0][c] <= nGroupsP[0])
            ++members[static_cast<std::size_t>(groupRelP[0][c] - 1)];
        bool everyGroupHeld = true;
        for (int m : members) everyGroupHeld = everyGroupHeld && m > 0;
        if (everyGroupHeld) break;
        // A pooled community without any member would hold no data at all.
        Say("\nEvery group must hold at least one community. Enter again.\n");
      }
      SelectCurrentPartitions();
    } else if (answer == kChange) {
      Say("\nTo compute change each vegetation unit must have two communities.\n");
      Say("A formda file will be created with the vegetation units.\n");
      Say("The new communities will contain differences between the 2nd and\n1st communities "
          "in each unit.\n");
      if (nenv > 0)
        Say("\nThe new communities will contain changes in the environmental variables as "
            "well.\n");
      Say("The user will inform how communities are ordered, but 2nd communities must\nallways "
          "come after 1st ones.\n");
      whichPart = 0;
      SettingNewReleves(ncsm, &nGroupsP[0], groupRelP[0], grLabelP[0]);
      SelectCurrentPartitions();
    } else if (answer == kMovingWindow) {
      Say("\nThe community set must conform a spatial or temporal series\n (see Ludwig & "
          "Cornelius 1987, Ecology v.68).\n");
      Say("A formda file will be created by pooling communities according to\n the selected "
          "split moving-window size.\n");
      int size = 0;
      while (true) {
        Say("\nEnter the size of the split moving-window (must be even): ");
        size = ReadIntIn("%d\n", "-", 1, ncsm);
        if (size % 2 == 0) break;
        Say("\b\nEnter again. Must be even.");
      }
      SMWSize = size / 2;
    }
    return static_cast<CommunityAnswer>(answer);
  }
}

// Step 8: the environmental variables kept, and the kind of the selection.
std::vector<int> AskEnvironment() {
  std::vector<int> kept = Everything(nenv);
  if (nenv <= 0) return kept;
  Line();
  if (KeepOrModify("Environmental variables:\n") == 1) return kept;
  Say("Enter new number of environmental variables: ");
  const int count = ReadIntIn("%d\n", "-", 1, nenv);
  Say("Identify the variables by their labels: \n");
  kept = PickByLabels(count, envLabel, nenv, "environmental variables", "Error!! Enter again. \n");
  if (optEnvVarType == 5) {
    temEnvBin = temEnvQual = temEnvQuant = 0;
    for (int v : kept) {
      if (envVarType[v] == 1) temEnvBin = 1;
      if (envVarType[v] == 2) temEnvQual = 1;
      if (envVarType[v] == 3) temEnvQuant = 1;
    }
    if (temEnvQual && !temEnvBin && !temEnvQuant) optEnvVarType = 3;
    else if (temEnvBin && !temEnvQual && !temEnvQuant) optEnvVarType = 4;
    else if (temEnvQuant && !temEnvBin && !temEnvQual) optEnvVarType = 2;
  }
  if (optEnvVarType == 2 && count <= 1) optEnvVarType = 1;
  return kept;
}

// The kind of the environmental data after a transformation changed the
// types of its variables (binary averaged into quantitative, nominal changes
// into binary): one type throughout gives its own kind (quantitative keeps
// the units it had, 1 or 2), several give 5; the flags follow the types.
void RecomputeEnvironmentKind() {
  if (nenv <= 0) return;
  SetEnvTypeFlags();
  bool same = true;
  for (int v = 1; v < nenv; ++v) same = same && envVarType[v] == envVarType[0];
  if (!same) {
    optEnvVarType = 5;
    return;
  }
  switch (envVarType[0]) {
    case 1:
      optEnvVarType = 4;
      break;
    case 2:
      optEnvVarType = 3;
      break;
    case 3:
      if (optEnvVarType != 1 && optEnvVarType != 2) optEnvVarType = nenv <= 1 ? 1 : 2;
      break;
    default:  // ordinal variables keep the kind they were given
      break;
  }
}

void CopyText(char* destination, const char* source, int room) {
  std::strncpy(destination, source, static_cast<std::size_t>(room - 1));
  destination[room - 1] = '\0';
}

// Recounts the OTUs present in every community.
void RecountCommunities() {
  ncst = Dim1<int>(ncsm);
  for (int c = 0; c < ncsm; ++c)
    for (int i = 0; i < tcst; ++i)
      if (cadat[i][c] != 0.0) ++ncst[c];
}

// Step 9: the new data set from the index lists into the loaded one.
void BuildSelection(const std::vector<int>& traits, const std::vector<int>& otus,
                    const std::vector<int>& communities, const std::vector<int>& variables) {
  const int nt = static_cast<int>(traits.size());
  const int no = static_cast<int>(otus.size());
  const int nc = static_cast<int>(communities.size());
  const int nv = static_cast<int>(variables.size());

  Dim2<double> B(no, nt), W(no, nc);
  for (int i = 0; i < no; ++i) {
    for (int j = 0; j < nt; ++j) B[i][j] = csm_Float[otus[i]][traits[j]];
    for (int j = 0; j < nc; ++j) W[i][j] = cadat[otus[i]][communities[j]];
  }
  Dim2<char> traitLabels(nt, kLabelRoom);
  Dim1<int> types(nt), states(nt), groups(nt);
  Dim1<double> ranges(nt);
  for (int j = 0; j < nt; ++j) {
    const int t = traits[j];
    CopyText(traitLabels[j], chLabel[t], kLabelRoom);
    types[j] = chtype[t];
    states[j] = onsta[t];
    ranges[j] = chrange[t];
    groups[j] = traitGroups.get() != nullptr ? traitGroups[t] : 0;
  }
  Dim2<char> communityLabels(nc, kLabelRoom);
  for (int j = 0; j < nc; ++j) CopyText(communityLabels[j], reLabel[communities[j]], kLabelRoom);

  if (nenv > 0) {
    Dim2<double> E(nc, nv);
    for (int i = 0; i < nc; ++i)
      for (int v = 0; v < nv; ++v) E[i][v] = env[communities[i]][variables[v]];
    Dim2<char> labels(nv, kLabelRoom);
    Dim1<int> varTypes(nv);
    for (int v = 0; v < nv; ++v) {
      CopyText(labels[v], envLabel[variables[v]], kLabelRoom);
      varTypes[v] = envVarType[variables[v]];
    }
    env = std::move(E);
    envLabel = std::move(labels);
    envVarType = std::move(varTypes);
  }
  if (nSpp > 0) {
    Dim2<char> otuMap(no, nSpp + 1), presence(nSpp, nc + 1);
    for (int i = 0; i < no; ++i) std::memcpy(otuMap[i], cstSppMap[otus[i]], static_cast<std::size_t>(nSpp));
    for (int s = 0; s < nSpp; ++s)
      for (int j = 0; j < nc; ++j) presence[s][j] = sppRelMap[s][communities[j]];
    cstSppMap = std::move(otuMap);
    sppRelMap = std::move(presence);
  }
  if (hasPhylogeny) {
    if (phylogenyRese.get() != nullptr) {
      Dim2<double> P(no, no);
      for (int i = 0; i < no; ++i)
        for (int k = 0; k < no; ++k) P[i][k] = phylogenyRese[otus[i]][otus[k]];
      phylogenyRese = std::move(P);
    }
    if (phylogenyData.get() != nullptr) {
      Dim2<double> D(no, nClados);
      for (int i = 0; i < no; ++i)
        for (int k = 0; k < nClados; ++k) D[i][k] = phylogenyData[otus[i]][k];
      phylogenyData = std::move(D);
    }
  }
  csm_Float = std::move(B);
  cadat = std::move(W);
  chLabel = std::move(traitLabels);
  chtype = std::move(types);
  onsta = std::move(states);
  chrange = std::move(ranges);
  traitGroups = std::move(groups);
  reLabel = std::move(communityLabels);
  // The source's state counts describe the source's OTUs and traits.
  if (!IsIdentity(traits, nch) || !IsIdentity(otus, tcst)) CountStates(nt, no, onsta, csm_Float);

  // Partition 0 of the communities holds the pooling groups or the pairs of
  // the whole community set, which only the community answer 2 changes.
  const bool samePartitions = IsIdentity(communities, ncsm);
  nch = nt;
  tcst = no;
  ncsm = nc;
  nenv = nenv > 0 ? nv : 0;
  Dim1<int> keptGroups;
  Dim2<int> keptMembers;
  Dim3<char> keptLabels;
  if (samePartitions) {
    keptGroups = std::move(nGroupsP);
    keptMembers = std::move(groupRelP);
    keptLabels = std::move(grLabelP);
  }
  AllocateAnalysisArrays();  // the analysis vectors and partitions for the new sizes
  nPartCst = 0;
  if (samePartitions) {
    nGroupsP = std::move(keptGroups);
    groupRelP = std::move(keptMembers);
    grLabelP = std::move(keptLabels);
  } else {
    nPart = 0;
    whichPart = 0;
  }
  SelectCurrentPartitions();
  RecountCommunities();
}

// A transformed community holds a species when one of its old communities
// does: member(c, k) tells whether old community c belongs to new community k.
template <class Member>
void RemapSpeciesPresence(int newCount, Member member) {
  if (nSpp <= 0) return;
  Dim2<char> presence(nSpp, newCount + 1);
  for (int s = 0; s < nSpp; ++s) {
    for (int k = 0; k < newCount; ++k) {
      presence[s][k] = '0';
      for (int c = 0; c < ncsm; ++c)
        if (member(c, k) && sppRelMap[s][c] == '1') presence[s][k] = '1';
    }
  }
  sppRelMap = std::move(presence);
}

void NewCommunityLabels(int count, char** labels) {
  Dim2<char> fresh(count, kLabelRoom);
  for (int k = 0; k < count; ++k) CopyText(fresh[k], labels[k], kGroupLabelRoom);
  reLabel = std::move(fresh);
}

// The groups (or pairs) of partition 0 become the communities, with W, their
// species and their labels.
void TakeGroupedCommunities(Dim2<double>& W) {
  RemapSpeciesPresence(nGroups, [](int c, int k) { return groupRel[c] == k + 1; });
  cadat = std::move(W);
  NewCommunityLabels(nGroups, grLabel);
  ncsm = nGroups;
  RecountCommunities();
}

void Pool() {
  Dim1<int> otuGroups(tcst);
  for (int i = 0; i < tcst; ++i) otuGroups[i] = i + 1;
  Dim2<double> W(tcst, nGroups);
  ConcentrateGroups(tcst, ncsm, cadat, W, tcst, otuGroups, nGroups, groupRel, 2);
  if (nenv > 0) {
    Dim1<int> variableGroups(nenv);
    for (int v = 0; v < nenv; ++v) variableGroups[v] = v + 1;
    Dim2<double> E(nGroups, nenv);
    ConcentrateGroups(ncsm, nenv, env, E, nGroups, groupRel, nenv, variableGroups, 2);
    env = std::move(E);
    if (temEnvBin) {
      for (int v = 0; v < nenv; ++v)
        if (envVarType[v] == 1) envVarType[v] = 3;
      temEnvBin = 0;
    }
  }
  TakeGroupedCommunities(W);
}

void Change() {
  Dim2<double> W(tcst, nGroups);
  ReleveChange(ncsm, cadat, W, tcst, nGroups, groupRel);
  if (nenv > 0) {
    Dim2<double> byVariable(nenv, ncsm), changed(nenv, nGroups);
    TransposeMatrix(ncsm, nenv, env, byVariable);
    ReleveChange(ncsm, byVariable, changed, nenv, nGroups, groupRel);
    Dim2<double> E(nGroups, nenv);
    TransposeMatrix(nenv, nGroups, changed, E);
    if (temEnvQual) {
      for (int v = 0; v < nenv; ++v) {
        if (envVarType[v] != 2) continue;
        for (int k = 0; k < nGroups; ++k)
          if (!IsMissing(E[k][v]) && E[k][v] != 0.0) E[k][v] = 1.0;
        envVarType[v] = 1;
      }
      temEnvQual = 0;
    }
    env = std::move(E);
  }
  TakeGroupedCommunities(W);
}

void MovingWindow() {
  const int w = SMWSize;
  int m = 0;
  Dim2<double> W(tcst, ncsm);
  SplitMovingWinPool(tcst, ncsm, cadat, W, w, &m, false);
  if (nenv > 0) {
    Dim2<double> E(ncsm, nenv);
    int rows = 0;
    SplitMovingWinPool(ncsm, nenv, env, E, w, &rows, true);
    env = std::move(E);
    for (int v = 0; v < nenv; ++v)
      if (envVarType[v] == 1) envVarType[v] = 3;
  }
  RemapSpeciesPresence(m, [w](int c, int k) { return c >= k && c < k + w; });
  cadat = std::move(W);
  ncsm = m;  // community i keeps the label of old community i
  RecountCommunities();
  std::fprintf(out, "\nA formda file for this session, with %d communities, has been created.\n", m);
  std::fprintf(out,
               "\nThe first new community is the average of the first %d communities in the "
               "series,\n the second new one is an average of the %d communities starting at "
               "the second\n community in the series, and so on.\n",
               SMWSize, SMWSize);
  std::fprintf(out,
               "\nReleve labels correspond to the labels of the first\n %d previous communities "
               "in the series.\n",
               m);
}

}  // namespace

int PickSomeFormda() {
  OpenFormda(1);
  ClearLine();
  ReadOtherTrack();
  Menu("GETTING DATA FROM ANOTHER SESSION");

  std::vector<int> traits = Everything(nch);
  if (KeepOrModify("Traits:\n") == 2) {
    Say("Enter new number of traits: ");
    const int count = ReadIntIn("%d\n", "-", 1, nch);
    Say("Identify the traits by their labels: \n");
    traits = PickByLabels(count, chLabel, nch, "traits", "\nError!! Enter again. \n");
  }

  Line();
  std::vector<int> otus = Everything(tcst);
  if (KeepOrModify("Populations:\n") == 2) {
    Say("Enter new number of OTUs:   ");
    const int count = ReadIntIn("%d\n", "-", 1, tcst);
    Say("Identify the OTUs by their position on file: \n");
    Dim1<int> positions(count);
    while (true) {
      if (ReadLongInput(count, positions, "OTUs", nullptr) == 0) continue;
      bool inside = true;
      for (int i = 0; i < count; ++i) inside = inside && positions[i] >= 1 && positions[i] <= tcst;
      if (inside) break;
      Say("Error!! Enter again. \n");
    }
    otus.assign(positions.get(), positions.get() + count);
    for (int& o : otus) --o;
  }

  std::vector<int> communities;
  const CommunityAnswer answer = AskCommunities(communities);
  const std::vector<int> variables = AskEnvironment();
  BuildSelection(traits, otus, communities, variables);

  Say("Trim OTUs absent in all communities? y/n ");
  emptyReleves = 0;
  if (ReadCharIn("y n") == 'y') CheckData(1);

  if (answer == kPool) Pool();
  if (answer == kChange) Change();
  if (answer == kMovingWindow) MovingWindow();
  if (answer == kPool || answer == kChange || answer == kMovingWindow) RecomputeEnvironmentKind();

  const std::string justName = whichFormda;
  whichFormda = sessionName + formdaExt;
  WriteFormda(tcst, whichFormda.c_str(), justName.c_str(), csm_Float, cadat);
  if (emptyReleves > 0) {
    std::fprintf(out, "\nWarning!! There are %d empty communities!!\n", emptyReleves);
    std::fprintf(out, "Inspect file %s\n", whichFormda.c_str());
  }
  return 1;
}
