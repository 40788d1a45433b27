// The merge of two sessions' formatted data into the data set of a new
// session: the second file is read and checked against the loaded set, its
// OTUs and communities are appended (W block-diagonal), species of equal
// names fused, the result checked and written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/session/formda.h"
#include "app/session/formda_internal.h"
#include "app/session/strict_reader.h"
#include "app/setup/derived_data.h"
#include "app/setup/species_checks.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/progress.h"

namespace {

constexpr const char* kMatrixTag = "25Jun2016";
constexpr const char* kMatrixTagOld = "18Jan2008";
constexpr const char* kEnvTag = "97Sep08";
// Longest second-set community label that still takes the appended "b".
constexpr int kMergedLabelLength = kLabelLength - 1;

// Appends one blank and `tail` to a name, keeping at most 319 characters.
void AppendName(std::string& name, const std::string& tail) {
  name += ' ';
  name += tail;
  if (name.size() > static_cast<std::size_t>(kDataNameLength)) name.resize(kDataNameLength);
}

// The value of characters 2j and 2j + 1 of a legacy trait-code string, as a
// number (the longest leading numeric part, 0 when there is none).
double LegacyTraitValue(const std::string& code, int j) {
  const std::size_t at = 2 * static_cast<std::size_t>(j);
  const std::string pair = at < code.size() ? code.substr(at, 2) : std::string();
  return std::strtod(pair.c_str(), nullptr);
}

// Everything read from the second file.
struct SecondSet {
  int c2 = 0, t2 = 0, s2 = 0;
  bool hasPhylogeny = false;
  Dim2<char> communityLabels;
  Dim1<int> counts;
  Dim2<double> B, W, E;
  std::string envLine;
  Dim2<char> names, presence, otuMap;
};

// True when `label` equals one of the n labels other than the one at `skip`.
bool AmongLabels(const char* label, char** labels, int n, int skip) {
  for (int k = 0; k < n; ++k)
    if (k != skip && std::strcmp(label, labels[k]) == 0) return true;
  return false;
}

int Refuse(const char* message) {
  std::fputs(message, out);
  return 0;
}

// Reads the second file up to its "SMW" word; returns 0 after a refusal
// message, 1 when the sets fit together.
int ReadSecond(StrictReader& r, SecondSet& s) {
  std::string title;
  r.Line(title, kDataNameLength);

  int traits = 0;
  r.Count(traits);
  if (traits != dataset.nch) return Refuse("\nThe number of traits do not match.\n\n");
  char label[kLabelRoom];
  for (int j = 0; j < dataset.nch; ++j) {
    r.Label(label, kLabelRoom);
    if (std::strcmp(label, dataset.chLabel[j]) != 0)
      return Refuse("\nLabels for traits do not match (or their order).\n\n");
  }
  for (int j = 0; j < dataset.nch; ++j) {
    int type = 0;
    r.Int(type);
    if (type != dataset.chtype[j]) return Refuse("\nTrait types do not match.\n\n");
  }
  for (int j = 0; j < dataset.nch; ++j) {
    double range = 0.0;
    r.Real(range);
  }
  for (int j = 0; j < dataset.nch; ++j) {
    int states = 0;
    r.Int(states);
  }

  r.Count(s.c2);
  s.communityLabels = Dim2<char>(s.c2, kLabelRoom);
  for (int c = 0; c < s.c2; ++c) r.Label(s.communityLabels[c], kLabelRoom);
  // A second-set label equal to a first-set label takes "b" until it equals
  // no first-set label and no other second-set label.
  for (int c = 0; c < s.c2; ++c) {
    char* second = s.communityLabels[c];
    if (!AmongLabels(second, dataset.reLabel, dataset.ncsm, -1)) continue;
    do {
      if (static_cast<int>(std::strlen(second)) > kMergedLabelLength) {
        std::fputs("\b\nThere are releve labels in the second session that are identical to\n", out);
        std::fputs("labels in the first session. Change them (or reduce the second\n", out);
        std::fprintf(out, "session labels length to %d letters or digits) and try again.\n",
                     kMergedLabelLength);
        return 0;
      }
      std::strcat(second, "b");
    } while (AmongLabels(second, dataset.reLabel, dataset.ncsm, -1) ||
             AmongLabels(second, s.communityLabels, s.c2, c));
  }

  r.Count(s.t2);
  s.counts = Dim1<int>(s.c2);
  for (int c = 0; c < s.c2; ++c) r.Int(s.counts[c]);
  for (int k = 0; k < 7; ++k) {
    double value = 0.0;
    r.Real(value);
    if (value != dataset.ca_code[k])
      return Refuse("\nTranslating values for cover-abundance scale codes do not match.\n\n");
  }

  std::string tag;
  r.Word(tag);
  s.B = Dim2<double>(s.t2, dataset.nch);
  s.W = Dim2<double>(s.t2, s.c2);
  if (tag == kMatrixTag || tag == kMatrixTagOld) {
    for (int i = 0; i < s.t2; ++i)
      for (int j = 0; j < dataset.nch; ++j) r.Value(s.B[i][j]);
    for (int i = 0; i < s.t2; ++i)
      for (int c = 0; c < s.c2; ++c) r.Value(s.W[i][c]);
  } else {
    std::string code = tag;
    for (int i = 0; i < s.t2; ++i) {
      if (i > 0) r.Word(code);
      for (int j = 0; j < dataset.nch; ++j) s.B[i][j] = LegacyTraitValue(code, j);
      for (int c = 0; c < s.c2; ++c) r.Value(s.W[i][c]);
    }
  }

  int variables = 0;
  r.Count(variables);
  if (variables != dataset.nenv) return Refuse("\nThe number of environmental variables do not match.\n\n");
  if (dataset.nenv > 0) {
    std::string word;
    r.Word(word);
    int first = 0;
    if (word == kEnvTag) {
      int kind = 0;
      r.Int(kind);
      bool same = kind == dataset.optEnvVarType;
      for (int v = 0; v < dataset.nenv; ++v) {
        int type = 0;
        r.Int(type);
        same = same && type == dataset.envVarType[v];
      }
      if (!same) return Refuse("\nThe types of environmental variables do not match.\n\n");
    } else {
      // Older layout: the word is the first label.
      if (word != dataset.envLabel[0])
        return Refuse("\nLabels for environmental variables do not match.\n\n");
      first = 1;
    }
    for (int v = first; v < dataset.nenv; ++v) {
      r.Label(label, kLabelRoom);
      if (std::strcmp(label, dataset.envLabel[v]) != 0)
        return Refuse("\nLabels for environmental variables do not match.\n\n");
    }
    r.Line(s.envLine, kDataNameLength);
    s.E = Dim2<double>(s.c2, dataset.nenv);
    for (int v = 0; v < dataset.nenv; ++v)
      for (int c = 0; c < s.c2; ++c) r.Real(s.E[c][v]);
  }

  r.Count(s.s2);
  if ((dataset.nSpp > 0) != (s.s2 > 0))
    return Refuse("\nOne session has species names and the other not.\nBoth files must have or not "
                  "have species names.\n\n");
  if (s.s2 > 0) {
    std::string speciesFile;
    r.Line(speciesFile, kSppFileNameLength);
    s.names = Dim2<char>(s.s2, kLabelRoom);
    for (int k = 0; k < s.s2; ++k) r.NameLine(s.names[k], kLabelLength);
    s.presence = Dim2<char>(s.s2, s.c2 + 1);
    for (int k = 0; k < s.s2; ++k)
      for (int c = 0; c < s.c2; ++c) s.presence[k][c] = r.MapEntry();
    s.otuMap = Dim2<char>(s.t2, s.s2 + 1);
    for (int i = 0; i < s.t2; ++i)
      for (int k = 0; k < s.s2; ++k) s.otuMap[i][k] = r.MapEntry();
  }
  // The phylogeny is not merged; its flag is read only to say so.
  std::string smw;
  r.Word(smw);
  int value = 0;
  if (smw == "SMW" && r.TryInt(value) && r.TryInt(value)) s.hasPhylogeny = value != 0;
  return 1;
}

// Replaces the loaded set with the merged one.
void Join(SecondSet& s) {
  const int t = dataset.tcst + s.t2;
  const int c = dataset.ncsm + s.c2;
  Dim2<double> B(t, dataset.nch), W(t, c);
  for (int i = 0; i < dataset.tcst; ++i) {
    for (int j = 0; j < dataset.nch; ++j) B[i][j] = dataset.csm_Float[i][j];
    for (int k = 0; k < dataset.ncsm; ++k) W[i][k] = dataset.cadat[i][k];
  }
  for (int i = 0; i < s.t2; ++i) {
    for (int j = 0; j < dataset.nch; ++j) B[dataset.tcst + i][j] = s.B[i][j];
    for (int k = 0; k < s.c2; ++k) W[dataset.tcst + i][dataset.ncsm + k] = s.W[i][k];
  }
  Dim2<char> labels(c, kLabelRoom);
  Dim1<int> counts(c);
  for (int k = 0; k < dataset.ncsm; ++k) {
    std::memcpy(labels[k], dataset.reLabel[k], kLabelRoom);
    counts[k] = dataset.ncst[k];
  }
  for (int k = 0; k < s.c2; ++k) {
    std::memcpy(labels[dataset.ncsm + k], s.communityLabels[k], kLabelRoom);
    counts[dataset.ncsm + k] = s.counts[k];
  }
  if (dataset.nenv > 0) {
    Dim2<double> E(c, dataset.nenv);
    for (int k = 0; k < dataset.ncsm; ++k)
      for (int v = 0; v < dataset.nenv; ++v) E[k][v] = dataset.env[k][v];
    for (int k = 0; k < s.c2; ++k)
      for (int v = 0; v < dataset.nenv; ++v) E[dataset.ncsm + k][v] = s.E[k][v];
    dataset.env = std::move(E);
    AppendName(dataset.envName, s.envLine);
  }
  if (s.s2 > 0) {
    const int n = dataset.nSpp + s.s2;
    Dim2<char> names(n, kLabelRoom), presence(n, c + 1), otuMap(t, n + 1);
    for (int k = 0; k < n; ++k) std::memset(presence[k], '0', static_cast<std::size_t>(c));
    for (int i = 0; i < t; ++i) std::memset(otuMap[i], '0', static_cast<std::size_t>(n));
    for (int k = 0; k < dataset.nSpp; ++k) {
      std::memcpy(names[k], dataset.spp[k], kLabelRoom);
      std::memcpy(presence[k], dataset.sppRelMap[k], static_cast<std::size_t>(dataset.ncsm));
    }
    for (int k = 0; k < s.s2; ++k) {
      std::memcpy(names[dataset.nSpp + k], s.names[k], kLabelRoom);
      std::memcpy(presence[dataset.nSpp + k] + dataset.ncsm, s.presence[k], static_cast<std::size_t>(s.c2));
    }
    for (int i = 0; i < dataset.tcst; ++i) std::memcpy(otuMap[i], dataset.cstSppMap[i], static_cast<std::size_t>(dataset.nSpp));
    for (int i = 0; i < s.t2; ++i)
      std::memcpy(otuMap[dataset.tcst + i] + dataset.nSpp, s.otuMap[i], static_cast<std::size_t>(s.s2));
    dataset.spp = std::move(names);
    dataset.sppRelMap = std::move(presence);
    dataset.cstSppMap = std::move(otuMap);
  }
  // The second file's phylogeny is not read, and the first set's covers only
  // its own OTUs: the merged set has none.
  dataset.phylogenyRese = {};
  dataset.phylogenyData = {};
  dataset.phylogenyVarType = {};
  dataset.hasPhylogeny = false;

  dataset.csm_Float = std::move(B);
  dataset.cadat = std::move(W);
  dataset.reLabel = std::move(labels);
  dataset.ncst = std::move(counts);
  dataset.ncsm = c;
  dataset.tcst = t;
  dataset.nSpp += s.s2;
  dataset.dirtyOrig = 0;
  AllocateAnalysisArrays();  // partitions and selections for the new sizes
}

}  // namespace

int MergeFormda(const char* second) {
  HandleEventInfoWhere("MergeFormda");
  FILE* file = fopenck(second, shell.volumeName.c_str(), "r");
  if (file == nullptr) Fatal(kFatalOpenFile);
  StrictReader reader(file, second);
  AppendName(dataset.dataName, second);
  SecondSet s;
  // A refusal leaves the loaded set as it was; the reader closes the file.
  if (ReadSecond(reader, s) == 0) return 0;
  reader.Close();

  const bool hadSpecies = s.s2 > 0;
  if (dataset.hasPhylogeny || s.hasPhylogeny)
    std::fputs("\nWarning! The phylogeny is not merged: the merged data set has no phylogeny.\n",
               out);
  Join(s);
  if (hadSpecies) {
    CheckSpeciesMerge();
    CheckCSTsSameSpecies();
  }
  CheckData(1);
  dataset.whichFormda = shell.sessionName + formdaExt;
  WriteFormda(dataset.tcst, dataset.whichFormda.c_str(), dataset.dataName.c_str(), dataset.csm_Float, dataset.cadat);
  return 1;
}
