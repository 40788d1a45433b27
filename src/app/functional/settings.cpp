/*
 * Runs the keyboard dialogue that configures a functional analysis and stores the answers in the
 * shared analysis, saved and dataset objects. SettingsHierarchy asks the questions in a fixed
 * order, and shell.optmain, the code of the calling menu entry, decides which are skipped or
 * forced. Order matters because later questions depend on earlier answers: the congruence measure
 * controls the community, variable and test questions, and the phylogeny setup copies the OTU
 * partition. SettingsRese, SettingReseFunction and GetTolvakMode handle the resemblance measure
 * and the result file's open mode.
 */
#include "app/functional/settings.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/dim.h"
#include "lib/core/file_input.h"
#include "lib/functional/null_value_memory.h"
#include "lib/stats/labels.h"

namespace {

// Longest file name typed for a membership list.
constexpr int kListFileNameLength = 99;

// The text goes through fputs, not a format function, so a percent sign in a prompt is printed as
// it stands.
void Say(const char* text) { std::fputs(text, out); }

// A y/n answer typed at the keyboard.
bool AskYesNo(const char* question) {
  Say(question);
  // Any character other than y counts as no.
  return ScanChar(in, "y n", "keyboard") == 'y';
}

// A numbered option from the accepted list.
int AskOption(const char* accepted) { return static_cast<int>(ReadNumberIn("%d", accepted)); }

// One "0 1" answer per entry.
void ReadInclusions(int n, int* selection) {
  for (int i = 0; i < n; ++i) selection[i] = AskOption("0 1");
}

// "Select ...:" with the labels of the entries, then one answer per entry.
void SelectByLabel(const char* heading, int n, char** labels, int* selection) {
  Say(heading);
  Say("(enter 0 for exclusion or 1 for inclusion)\n");
  // Labels are printed in entry order and answers are read in the same order, so the third number
  // typed belongs to the third label.
  for (int i = 0; i < n; ++i) std::fprintf(out, "%s ", labels[i]);
  Say("\n");
  ReadInclusions(n, selection);
}

// The name of a list file; false when the keyboard gave no word.
bool ReadListFileName(const char* prompt, std::string& name) {
  Say(prompt);
  return ScanString(in, kListFileNameLength, name, nullptr, false, "keyboard");
}

// The OTU types from a file of one integer per OTU.  The types change only
// when the file holds a number for every OTU; a shorter file has reported its
// end and the caller asks again.
bool ReadTypesFromFile() {
  std::string name;
  if (!ReadListFileName("Enter name of file containing group memberships: ", name)) return false;
  FILE* file = fopenck(name, "", "r");
  if (file == nullptr) return false;
  // Numbers are collected in a temporary array first, so a file that stops halfway leaves the
  // current partition intact.
  Dim1<int> types(dataset.tcst);
  bool complete = true;
  for (int i = 0; i < dataset.tcst && complete; ++i)
    complete = freadck1(file, "%d", &types[i], name.c_str()) == 1;
  // Closing before the completeness test releases the file on both paths.
  std::fclose(file);
  if (!complete) return false;
  for (int i = 0; i < dataset.tcst; ++i) dataset.partition_OTUs[i] = types[i];
  return true;
}

void ReadTypesFromKeyboard() {
  Say("Enter the group of each OTU:\n");
  Say("OTU:    ");
  for (int i = 1; i <= dataset.tcst; ++i) std::fprintf(out, "\t%d", i);
  Say("\nGroups: ");
  // Unlike the file reader, this writes each number straight into the partition as it is typed.
  for (int i = 0; i < dataset.tcst; ++i) dataset.partition_OTUs[i] = ScanInt(in, "teclado", nullptr);
}

// Step: the partition of OTUs into types.
void AskOTUTypes() {
  // The flag is cleared first so that a yes from an earlier run cannot suppress the membership
  // question below.
  analysis.OTUsTypesAreSpecies = false;
  if (dataset.nSpp > 0 &&
      AskYesNo("Wish to use as OTUs types the species specified in the session's formatted "
               "file? y/n ")) {
    analysis.OTUsTypesAreSpecies = true;
    // Species index s becomes type s + 1, so species 0 is type 1. An OTU marked for several
    // species takes the last one, and an OTU marked for none keeps its previous type.
    for (int i = 0; i < dataset.tcst; ++i)
      for (int s = 0; s < dataset.nSpp; ++s)
        if (dataset.cstSppMap[i][s] == '1') dataset.partition_OTUs[i] = s + 1;
  }
  // Caller A is never asked for memberships, so unless species were chosen it works with the
  // partition already in the data set.
  if (shell.optmain != 'A' && !analysis.OTUsTypesAreSpecies) {
    while (true) {
      Say("Read group memberships from file (f) or from the keyboard (k)? f/k ");
      if (ScanChar(in, "f k", "keyboard") == 'k') {
        ReadTypesFromKeyboard();
        break;
      }
      // A file that cannot be named, opened or read in full returns to the f/k question, so the
      // user can switch to the keyboard.
      if (ReadTypesFromFile()) break;
    }
  }
  // Entry 0 receives the number of distinct types, which AllocateScalingUp later uses as the width
  // of the type matrices.
  if (dataset.nGrPoly.size() > 0) CountGroupsNew(dataset.tcst, dataset.partition_OTUs, &dataset.nGrPoly[0], nullptr);
}

void AskFuzziness() {
  Say("\nFuzzy set adjustment:\n");
  Say("   0  no adjustment (crisp belonging of OTUs to types)\n");
  Say("   1  fuzzy types (fuzzy belonging of OTUs to types)\n");
  Say("Type option no.: ");
  // Menu option 1 is stored as 3, the value ScalingUpRecord tests to choose the fuzzy matrix.
  // Answer 0 leaves the fuzziness value as it was.
  if (AskOption("0 1") == 1) {
    saved.fuzzy = 3;
    saved.fuzziness = 1.0;
  } else {
    saved.fuzzy = 0;
  }
}

// Why the data set cannot support congruence measure code for this caller,
// or null when it can.
const char* CongruenceRefusal(int code) {
  static const char* const kNominalE =
      "\nThis measure cannot be used: matrix E contains nominal variables.\n";
  static const char* const kQuantitativeE =
      "\nAnalysis of variance cannot be used: matrix E contains quantitative variables, and "
      "the groups must be defined by nominal ones.\n";
  // For caller H, an E matrix with both nominal and quantitative variables rules out measures 2 to
  // 5: the first three because of temEnvQual, the last because of temEnvQuant. Measure 1 is never
  // refused, so the loop in AskCongruence can always end.
  switch (shell.optmain) {
    case 'H':
      if (code >= 2 && code <= 4) return dataset.temEnvQual != 0 ? kNominalE : nullptr;
      if (code == 5) return dataset.temEnvQuant != 0 ? kQuantitativeE : nullptr;
      return nullptr;
    case 'K':
      // Caller K is limited only under the listed opt_struct values. With the others, nominal
      // variables do not block measures 2 and 3.
      if ((code == 2 || code == 3) && dataset.temEnvQual != 0 &&
          (analysis.opt_struct == 1 || analysis.opt_struct == 9 || analysis.opt_struct == 10 || analysis.opt_struct == 16 ||
           analysis.opt_struct == 17))
        return kNominalE;
      return nullptr;
    default:
      return nullptr;
  }
}

// The congruence measures the caller defines its statistics for: the trait
// ranking's niche-conservatism criteria are matrix correlations only, its
// other criteria matrix correlations, Procrustes or RV.
const char* CongruenceCodes() {
  if (shell.optmain != 'K') return "1 2 3 4 5 ";
  if (analysis.opt_struct == 14 || analysis.opt_struct == 15) return "1 ";
  return "1 2 3 ";
}

void AskCongruence() {
  // Must be set before the menu, which shows options 4 and 5 only when random tests are on.
  analysis.optRndTests = true;
  const char* refusal = nullptr;
  do {
    Say("\nMeasuring congruence using\n");
    Say("  1 matrix correlation (Mantel or Rd Omelka & Hudecovaa 2013)\n");
    Say("  2 Procrustes (traceW, cannot be used if matrix E contains nominal variables)\n");
    Say("  3 RV coefficient (Escoufier 1973, cannot be used if matrix E contains nominal "
        "variables)\n");
    if (analysis.optRndTests) {
      Say("  4 linear regression (cannot be used if matrix E contains nominal variables)\n");
      Say("  5 analysis of variance (cannot be used if matrix E defining groups contains "
          "quantitative variables) \n");
    }
    Say("Type option no.: ");
    analysis.opt_ro = AskOption(CongruenceCodes());
    refusal = CongruenceRefusal(analysis.opt_ro);
    // The reason is printed before the menu appears again, and opt_ro keeps a refused code only
    // until the next answer.
    if (refusal != nullptr) Say(refusal);
  } while (refusal != nullptr);

  // Measures 1 and 5 are the ones for which a resemblance between communities is asked. The others
  // leave rese_opt at its earlier value.
  if (analysis.opt_ro == 1 || analysis.opt_ro == 5) {
    // SettingsRese reads whichObj to decide which setting it changes, so it has to be set before
    // that call.
    analysis.whichObj = 'r';
    if (!(shell.optmain == 'K' && (analysis.opt_struct == 10 || analysis.opt_struct == 16))) {
      Say("\nSpecify resemblance function between communities:");
      SettingsRese();
    }
  }
  if (analysis.opt_ro == 1) {
    Say("Compute Mantel (m) or Rd (Omelkaa&Hudecovaa 2013) matrix correlation (r)? m/r ");
    analysis.opt_MatrixCorr = static_cast<char>(ScanChar(in, "m r", "keyboard"));
    // The second question is asked only after answer r. With m the expression stops early and the
    // option becomes false, which also clears an earlier yes.
    analysis.squareDistMatrixOpt =
        analysis.opt_MatrixCorr == 'r' &&
        AskYesNo("Use squared distances for matrix correlation so that the Rd will be "
                 "equivalent to the RV coefficient? y/n ");
  }
}

void AskCommunities() {
  // Every community is switched on first, so a subset chosen in an earlier analysis of variance
  // does not carry over to another measure.
  for (int i = 0; i < dataset.ncsm; ++i) dataset.relSelect[i] = 1;
  if (analysis.opt_ro != 5) return;
  Say("\nCommunities to be used in analysis of variance:\n");
  Say("   1  all \n");
  Say("   2  select a subset \n");
  Say("Type option no.: ");
  if (AskOption("1 2") == 2) SelectByLabel("Select communities:\n", dataset.ncsm, dataset.reLabel, dataset.relSelect);
}

void AskEnvironmentalVariables() {
  // Here eVarSelect is left untouched, so the selection already in the data set stays in force.
  if (shell.optmain == 'A' || dataset.nenv <= 0) return;
  // Analysis of variance gets no all-variables shortcut, because the chosen variable defines the
  // groups.
  if (analysis.opt_ro == 5) {
    SelectByLabel("Select the variable to be used to define groups:\n", dataset.nenv, dataset.envLabel,
                  dataset.eVarSelect);
    return;
  }
  Say("\nVariables in matrix E to be considered in the analysis:\n");
  Say("   1  all variables \n");
  Say("   2  select variables \n");
  Say("Type option no.: ");
  if (AskOption("1 2") == 1) {
    for (int k = 0; k < dataset.nenv; ++k) dataset.eVarSelect[k] = 1;
  } else {
    SelectByLabel("Select variables:\n", dataset.nenv, dataset.envLabel, dataset.eVarSelect);
  }
}

// Trait selection into weight; with trait groups, optionally each selected
// trait's weight divided by the number of selected traits of its group.
void AskTraits(int* selection, int* groupSizes, int* groupList) {
  Say("\nTraits in matrix B to be used in the analysis:\n");
  Say("   1  all traits \n");
  Say("   2  select traits \n");
  Say("Type option no.: ");
  if (AskOption("1 2") == 1) {
    for (int t = 0; t < dataset.nch; ++t) selection[t] = 1;
  } else {
    SelectByLabel("Select traits:\n", dataset.nch, dataset.chLabel, selection);
  }
  // Selection turns into weight 1 or 0. PrepareTraits and BuildTypes later treat a weight above 0
  // as selected, so the fractions set below still count.
  for (int t = 0; t < dataset.nch; ++t) dataset.weight[t] = selection[t] == 1 ? 1.0 : 0.0;

  if (dataset.hasTraitGroups &&
      AskYesNo("Set weights for traits inversely proportional to effective trait group sizes? "
               "y/n ")) {
    int nGroupsSelected = 0;
    CountGroupsSelect(dataset.nch, dataset.traitGroups, selection, &nGroupsSelected, groupList);
    // Each listed group ends with a total weight of 1. A group with two selected traits and one
    // unselected has size 2, so the weights become 0.5, 0.5 and 0. The division relies on every
    // listed group having at least one selected trait.
    for (int g = 0; g < nGroupsSelected; ++g) {
      groupSizes[g] = 0;
      for (int t = 0; t < dataset.nch; ++t)
        if (selection[t] == 1 && dataset.traitGroups[t] == groupList[g]) ++groupSizes[g];
      for (int t = 0; t < dataset.nch; ++t)
        if (dataset.traitGroups[t] == groupList[g]) dataset.weight[t] /= groupSizes[g];
    }
  }
}

void AskOTUs() {
  // These defaults hold for the two early returns below, where no OTU is excluded and the
  // follow-up questions would have no effect.
  analysis.restrictRaoWithinOpt = false;
  analysis.keepAdditivity = true;
  if (shell.optmain == 'K') {
    for (int i = 0; i < dataset.tcst; ++i) dataset.weight_OTUs[i] = 1;
    return;
  }
  Say("\nOTUs in matrix B to be used in the analysis (useful for partitioning community "
      "structure):\n");
  Say("   1  all OTUs \n");
  Say("   2  select OTUs \n");
  Say("Type option no.: ");
  if (AskOption("1 2") == 1) {
    for (int i = 0; i < dataset.tcst; ++i) dataset.weight_OTUs[i] = 1;
    return;
  }
  std::fprintf(out, "Enter 0 for exclusion or 1 for inclusion for %d OTUs\n", dataset.tcst);
  ReadInclusions(dataset.tcst, dataset.weight_OTUs);
  analysis.restrictRaoWithinOpt = AskYesNo(
      "Restrict fuzzy-weighting and diversity measures to within subset of selected OTUs? y/n ");
  // The answer is inverted: yes to keeping the original scale stores false.
  // CountScalingUpSelections inverts it again when it sets scaleKept.
  analysis.keepAdditivity = !AskYesNo(
      "Despite excluding OTUs, keep the original scale in community weighted means and "
      "diversity measures? y/n ");
}

void SetPhylogeny() {
  // Only the functional analysis decides from the data set alone; the trait
  // ranking may have asked for the phylogeny before.
  if (shell.optmain == 'H')
    analysis.includePhylogeny = dataset.hasPhylogeny;
  else if (dataset.hasPhylogeny)
    analysis.includePhylogeny = true;
  if (!analysis.includePhylogeny) return;
  // The taxa start as a copy of the OTU types in an array of their own, so later changes to one
  // partition do not reach the other. This needs the types to be final, which is why AskOTUTypes
  // runs earlier.
  analysis.partition_OTUs_Phyl = Dim1<int>(dataset.tcst);
  for (int i = 0; i < dataset.tcst; ++i) analysis.partition_OTUs_Phyl[i] = dataset.partition_OTUs[i];
  CountGroupsNew(dataset.tcst, analysis.partition_OTUs_Phyl, &analysis.nTaxa, nullptr);
  // The value 1 makes BuildPhylogeny use fuzzy belonging of OTUs to taxa.
  analysis.fuzzyPhyl = 1;
}

bool ReadNestingFromFile() {
  std::string name;
  if (!ReadListFileName("Enter name of file containing nesting group memberships: ", name))
    return false;
  FILE* file = fopenck(name, "", "r");
  if (file == nullptr) return false;
  // A file that ends early is fatal: the number reader closes it and raises.
  for (int i = 0; i < dataset.tcst; ++i) analysis.nestingMembershipOTUs[i] = ScanInt(file, name.c_str(), nullptr);
  std::fclose(file);
  return true;
}

void AskNestingGroups() {
  // A fresh array is made on every call, sized for the current number of OTUs, so memberships from
  // another data set cannot remain.
  analysis.nestingMembershipOTUs = Dim1<int>(dataset.tcst);
  Say("Specify the nesting criterion (for each OTU, enter the group to which it belongs):\n");
  while (true) {
    Say("Read nesting group memberships from file (f) or from the keyboard (k)? f/k ");
    if (ScanChar(in, "f k", "keyboard") == 'f') {
      if (ReadNestingFromFile()) return;
      // A file that could not be opened leads back to the f/k question.
      continue;
    }
    Say("Enter the nesting group of each OTU:\n");
    Say("OTU:            ");
    for (int i = 1; i <= dataset.tcst; ++i) std::fprintf(out, "\t%d", i);
    Say("\nNesting groups: ");
    for (int i = 0; i < dataset.tcst; ++i) analysis.nestingMembershipOTUs[i] = ScanInt(in, "keyboard", nullptr);
    return;
  }
}

void AskSeed() {
  Say("\nInitialization of the random number generator: \n");
  Say("   1  automatic (taken from the clock)\n");
  Say("   2  specified by the user\n");
  Say("Type option no.: ");
  analysis.seedOpt = AskOption("1 2");
  if (analysis.seedOpt == 1) {
    // Only the low 32 bits of the clock value are kept, so a time of 4294967301 would give seed 5.
    analysis.rseed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
    return;
  }
  std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
  // The seed is read as a double because the upper limit does not fit a signed 32-bit integer. A
  // double holds every integer in this range exactly, and the limits keep the conversion below
  // within range.
  double typed = ScanNumber(in, "keyboard", "-", 0.0, 4294967295.0);
  analysis.rseed = static_cast<std::uint32_t>(typed);
}

void AskTest() {
  analysis.optRndTests = true;
  analysis.doBootstrapOpt = false;
  // A previous run's restriction must not outlive this dialog.
  analysis.optRestrictPermutNullModel = 0;
  analysis.nestingMembershipOTUs = Dim1<int>();
  // The number of stored null statistics depends on the congruence measure, so AskCongruence must
  // have run before this.
  const int statistics = StoredNullStatistics(analysis.opt_ro);
  const std::uint64_t memory = PhysicalMemoryBytes();
  while (true) {
    Say("Enter number of iterations in permutation tests of final statistics: ");
    // The upper limit is the largest 32-bit int, so the cast cannot overflow.
    analysis.niter = static_cast<int>(ScanNumber(in, "keyboard", "-", 1.0, 2147483647.0));
    // The memory check is made for one set of null values here, and for two once bootstrapping is
    // chosen below. A non-empty text is the reason for refusal, and the question is then repeated.
    const std::string refusal = NullValueRefusal(analysis.niter, statistics, 1, memory);
    if (refusal.empty()) break;
    std::fputs(refusal.c_str(), stderr);
  }
  analysis.optWeightedNullModel = false;
  Say("Null model based on taxa (t) shuffle, which is recommended, or site (s) suffle? t/s ");
  analysis.optTaxaSiteShuffle = ScanChar(in, "t s", "keyboard");
  // Restrictions and bootstrap are offered only with the taxa shuffle. With the site shuffle both
  // keep the off values set at the top.
  if (analysis.optTaxaSiteShuffle == 't') {
    Say("OTU permutation restrictions: \n\t(0) none\n\t(1) permutations restricted within "
        "groups of OTUs to be specified\n\t\tEnter option: ");
    analysis.optRestrictPermutNullModel = AskOption("0 1");
    if (analysis.optRestrictPermutNullModel == 1) AskNestingGroups();
    // Analysis of variance skips this loop, so bootstrap stays off. Otherwise answering no always
    // ends it, because the refusal text is then empty, while a yes that needs too much memory is
    // asked again.
    while (analysis.opt_ro != 5) {
      analysis.doBootstrapOpt = AskYesNo("Bootstrap resampling of communities: y/n ");
      const std::string refusal =
          analysis.doBootstrapOpt ? NullValueRefusal(analysis.niter, statistics, 2, memory) : std::string();
      if (refusal.empty()) break;
      std::fputs(refusal.c_str(), stderr);
    }
  }
  // Caller A is not asked for a seed, so rseed and seedOpt keep the values they had.
  if (shell.optmain != 'A') AskSeed();
}

}  // namespace

void SettingsHierarchy() {
  // Work arrays for AskTraits with one entry per trait, which is enough because there cannot be
  // more groups than traits.
  Dim1<int> traitSelection(dataset.nch), groupSizes(dataset.nch), groupList(dataset.nch);
  analysis.optWeightedNullModel = false;
  Menu("FUNCTIONAL ANALYSIS SETTINGS");

  if (shell.optmain == 'K') {
    // The trait ranking always works on mixed data, so a partition chosen in an earlier functional
    // analysis is reset.
    saved.partOpt = 0;
  } else {
    Say("Data partition type (Williams & Dale 1962):\n");
    Say("   0  perform no partition (use mixed data)\n");
    Say("   1  use quantitative component\n");
    Say("   2  use qualitative component\n");
    Say("Type option no.: ");
    saved.partOpt = AskOption("0 1 2");
  }

  Say("\nTrait-based scaling-up from population to communities:");
  // These values are fixed for this analysis and are set without asking, replacing whatever an
  // earlier run left.
  saved.traitBasedOpt = 1;
  saved.poolCSTopt = 2;
  saved.clusMethPoolCSTs = 0;
  Say("\nThe partition of OTUs into types should be specified.\n");
  AskOTUTypes();

  analysis.reseCSTopt = 1;
  AskFuzziness();
  AskCongruence();
  AskCommunities();
  AskEnvironmentalVariables();
  AskTraits(traitSelection, groupSizes, groupList);
  AskOTUs();
  // The answer governs W0 in ScaleCompositions. W is brought to unit totals there in either case.
  analysis.optUnitTotalAdjust2 = AskYesNo(
      "\nStandardize community data matrix (matrix W) to unit total in each community? y/n ");
  SetPhylogeny();
  if (shell.optmain != 'K') AskTest();

  saved.isHierarchical = 0;
  // The trait order is the natural one, numbered from 1: three traits give 1, 2, 3.
  for (int t = 0; t < dataset.nch; ++t) dataset.nchor[t] = t + 1;
  // The loop starts at 1 because entry 0 already holds the number of OTU types from AskOTUTypes
  // and must survive.
  for (int t = 1; t < dataset.nch; ++t) dataset.nGrPoly[t] = 2;
  analysis.optCoVariable = false;
  // The trait ranking stops here, so its printDetail and result-file mode are not changed by this
  // dialogue.
  if (shell.optmain == 'K') return;

  analysis.printDetail = AskYesNo("\nInclude detailed results of the analysis in the printout y/n ") ? 1 : 0;
  GetTolvakMode(saved.whichTolvak.c_str());
}

void SettingsRese() {
  // Any whichObj other than r or c changes nothing.
  if (analysis.whichObj == 'r') {
    SettingReseFunction(&saved.rese_opt, "communities");
  } else if (analysis.whichObj == 'c') {
    SettingReseFunction(&saved.reseCstOpt, "OTU types");
    SettingWhichLevel(saved.whichLevelCst, dataset.nch, saved.poolCSTopt, saved.isHierarchical);
  }
  // The printouts of nominal, partial and free-format resemblances that follow
  // belong to analyses no menu of this program reaches.
}

void SettingReseFunction(int* option, const char* /*name*/) {
  Say("\nResemblance function option:\n");
  Say("\t6   Euclidean distance\n");
  Say("\t10  chord distance\n");
  Say("Type option no.: ");
  int code = AskOption("6 7 8 9 10");
  // The analysis computes 7 as 6 and 9 as 8; storing what it computes keeps
  // the observed statistics and the test on the same measure.
  if (code == 7) code = 6;
  // After both replacements the stored code is 6, 8 or 10.
  if (code == 9) code = 8;
  *option = code;
}

void GetTolvakMode(const char* fileName) {
  const std::string path = shell.volumeName + fileName;
  // Opening for reading only tests whether the file is there. If it cannot be opened, the mode
  // becomes w without a question.
  FILE* existing = std::fopen(path.c_str(), "r");
  if (existing == nullptr) {
    analysis.tolvakMode.assign(1, 'w');
    return;
  }
  std::fclose(existing);
  // A macro run cannot stop for an answer, so it appends and keeps the earlier results.
  if (analysis.runMacro) {
    analysis.tolvakMode.assign(1, 'a');
    return;
  }
  int mode = 0;
  // Mode starts at 0 so the question is asked at least once, and the loop ends only on a
  // lower-case w or a.
  while (mode != 'w' && mode != 'a') {
    std::fprintf(out, "\nThis session has a previous %s file.\n", fileName);
    Say("Options:\n");
    Say("   w  erase file and create a new one\n");
    Say("   a  append results to same file\n");
    Say("Type option: ");
    mode = ReadCharIn("W A");
  }
  analysis.tolvakMode.assign(1, static_cast<char>(mode));
}
