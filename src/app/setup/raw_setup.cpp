// The raw data set-up dialog and the stand-alone environmental reader.
#include "app/setup/raw_setup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/console/menu.h"
#include "app/console/readers.h"
#include "app/session/formda.h"
#include "app/setup/species_checks.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/core/missing.h"
#include "lib/core/streams.h"

namespace {

// Counts are kept in int, so the upper bound given to AskCount is the largest 32-bit signed value.
constexpr double kMostCount = 2147483647.0;
// OpenEnv passes this length for its file name; the caller's buffer needs one character more, for
// the terminator.
constexpr int kFileNameLength = 150;
// Said with every refusal that asks a question again.
constexpr const char* kHowToLeave =
    "to leave, end the input (Ctrl-D): the program ends without writing the formatted data.";

void Say(const char* text) { std::fputs(text, out); }

// The lower bound of 1 matters to the callers: the answer becomes an array size and a factor in
// the expected length of a file, and a size of 0 would make the layout checks meaningless.
int AskCount(const char* prompt) {
  Say(prompt);
  return ReadIntIn("%d", "-", 1.0, kMostCount);
}

int AskOption(const char* accepted) {
  Say("Type option no.: ");
  return ReadIntIn("%d", accepted);
}

// Labels count from 1 while the arrays count from 0, so three items become "1", "2" and "3". Each
// row must have kLabelRoom characters, which is the limit given to snprintf.
void DefaultLabels(char** labels, int n) {
  for (int i = 0; i < n; ++i) std::snprintf(labels[i], kLabelRoom, "%d", i + 1);
}

// Reads n labels leniently after the numbers of the file; labels the file does
// not supply keep their default, and the file is not read after its end.
void LenientLabels(RawFile& file, char** labels, int n) {
  // DefaultLabels must have filled the rows first. If five labels are wanted and the file ends
  // after three, the last two rows still read "4" and "5".
  for (int i = 0; i < n; ++i) {
    if (!LenientLabel(file, labels[i])) return;
  }
}

// "Labels for ...": 1 default, 2 read at the end of the file.
bool LabelsFromFile(const char* what, const std::string& fileName, const char* defaultLine) {
  std::fprintf(out, "Labels for %s: \n", what);
  Say(defaultLine);
  std::fprintf(out, "   2  read labels at the end of file %s\n", fileName.c_str());
  return AskOption("1 2") == 2;
}

// The returned RawFile owns the stream and closes it when it is destroyed or assigned over, so
// callers do not call fclose themselves.
RawFile AskFile() {
  std::string name;
  FILE* file = ReadDataFileName(name);
  return RawFile(file, name);
}

std::string Rows(long long rows, long long numbers) {
  return std::to_string(rows) + " rows of " + std::to_string(numbers) + " numbers";
}

// Checks a B, F or W file against a layout.  A refused file, one that ends
// early included, is asked for again, as one that cannot be opened, and false
// is returned so that the caller asks the file's own questions again (its
// sizes, labels and orientation).  Nothing is allocated for the file before,
// so a typed size far beyond the file (a thousand million OTUs) costs nothing.
bool Fits(RawFile& file, const RawLayout& layout,
          const char* questions = "its sizes, labels and orientation are") {
  // kRefused and kEnded are handled alike: anything but kFits leads to a new file name.
  if (CheckRawFile(file, layout) == RawCheck::kFits) return true;
  std::fprintf(out,
               "\nThe file was refused: give its name again (or another file), then %s asked "
               "again; %s\n",
               questions, kHowToLeave);
  // The caller's own RawFile is replaced: the move assignment closes the refused stream, and
  // prompts that use name() afterwards show the new file. Answers given about the old file no
  // longer apply, so a caller that gets false has to go back to its questions.
  file = AskFile();
  return false;
}

// The layout of a table of rows of columns numbers, with `labels` labels.
RawLayout TableLayout(long long rows, long long columns, int labels) {
  // The parameters are long long so that the product of two int sizes cannot overflow. Passing
  // rows and columns as well as their product lets CheckRawFile recognize a transposed table or
  // name the size that is likely wrong.
  return RawLayout{rows * columns, labels, Rows(rows, columns), rows, columns};
}

// A first test for when one size is known and the other is not: a table of n rows or columns
// cannot hold fewer than n numbers. Label code -2 limits the check to the length, and the two
// zeros say that no table shape is known yet.
RawLayout AtLeast(long long n, const char* what) {
  return RawLayout{n, -2, "at least one number for each of " + std::to_string(n) + " " + what, 0, 0};
}

void ShowTraitLabels() {
  Say("Traits:     \t");
  for (int t = 0; t < dataset.nch; ++t) std::fprintf(out, "%s\t", dataset.chLabel[t]);
  Say("\n");
}

// --- traits ------------------------------------------------------------------

// The sizes of B, its labels and its orientation, asked until the B file fits
// them; true for orientation 1 (OTUs as columns).
bool AskTraitLayout(RawFile& bFile, bool& labelsInFile) {
  std::fprintf(out, "%s\n", lineL);
  for (;;) {
    // The typed sizes are checked against the B file before anything is made.
    dataset.tcst = AskCount("Number of OTUs: ");
    // After a refusal the loop starts again from the number of OTUs, because bFile may now be a
    // different file.
    if (!Fits(bFile, AtLeast(dataset.tcst, "OTUs"))) continue;
    dataset.nch = AskCount("Enter number of traits (characters): ");
    // The orientation is not known yet, but it does not change the total: 5 OTUs by 3 traits need
    // 15 numbers either way. Code -2 therefore checks the length alone and leaves words and labels
    // to the last check.
    if (!Fits(bFile, TableLayout(dataset.tcst, dataset.nch, -2))) continue;
    labelsInFile = LabelsFromFile("traits", bFile.name(), "   1  given by default \n");
    Say("Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n");
    Say("   1  OTUs as columns / traits as rows \n");
    Say("   2  OTUs as rows / traits as columns \n");
    const int orientation = AskOption("1 2");
    // Zero labels means that nothing numeric may follow the table, while a positive count makes
    // the labels part of the layout being checked.
    const int labels = labelsInFile ? dataset.nch : 0;
    // The layout follows the lines of the file. With 10 OTUs and 4 traits, orientation 1 expects 4
    // rows of 10 numbers and orientation 2 expects 10 rows of 4.
    if (Fits(bFile, orientation == 1 ? TableLayout(dataset.nch, dataset.tcst, labels)
                                     : TableLayout(dataset.tcst, dataset.nch, labels)))
      return orientation == 1;
  }
}

void ReadTraits(RawFile& bFile) {
  bool labelsInFile = false;
  const int orientation = AskTraitLayout(bFile, labelsInFile) ? 1 : 2;
  // The arrays are made here and not earlier because tcst and nch can still change while
  // AskTraitLayout is asking; from this point both are settled.
  dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
  dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
  dataset.chtype = Dim1<int>(dataset.nch);
  dataset.onsta = Dim1<int>(dataset.nch);
  dataset.chrange = Dim1<double>(dataset.nch);
  dataset.traitGroups = Dim1<int>(dataset.nch);
  DefaultLabels(dataset.chLabel, dataset.nch);
  // In memory the first index is the OTU and the second the trait, whatever the file looks like.
  // Only the nesting of the loops changes, so that the numbers are taken in the order in which
  // they stand in the file.
  if (orientation == 1) {
    for (int t = 0; t < dataset.nch; ++t)
      for (int o = 0; o < dataset.tcst; ++o) dataset.csm_Float[o][t] = LenientNumber(bFile);
  } else {
    for (int o = 0; o < dataset.tcst; ++o)
      for (int t = 0; t < dataset.nch; ++t) dataset.csm_Float[o][t] = LenientNumber(bFile);
  }
  // The labels stand after the last number, so they can be read only once the whole matrix has
  // been consumed from the same stream.
  if (labelsInFile) LenientLabels(bFile, dataset.chLabel, dataset.nch);
  // Closing drops the stream but keeps the name, which IFFormat still reads afterwards for
  // dataName.
  bFile.Close();

  // A return of 0 from ReadLongInput means the list was not accepted, so the labels are shown and
  // the types asked again.
  do {
    Say("Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio scale, 4 for "
        "ordinal): \n");
    ShowTraitLabels();
  } while (ReadLongInput(dataset.nch, dataset.chtype, "trait types", "1 2 3 4") == 0);

  Say("Wish to specify groups of traits? 0/1 ");
  dataset.hasTraitGroups = ReadIntIn("%d", "0 1") == 1;
  if (dataset.hasTraitGroups) {
    do {
      ShowTraitLabels();
    } while (ReadLongInput(dataset.nch, dataset.traitGroups, "trait groups", nullptr) == 0);
  }
}

// --- phylogeny ---------------------------------------------------------------

int AskPhylogenyFormat() {
  Say("Format of phylogenetic resemblance matrix:\n");
  std::fprintf(out,
               "   1  a full matrix of phylogenetic distances of %d OTUs by %d OTUs (e.g. as given "
               "by PHYLOCOM)\n",
               dataset.tcst, dataset.tcst);
  std::fprintf(out,
               "   2  a full matrix of phylogenetic similarities of %d OTUs by %d OTUs in the 0-1 "
               "range\n",
               dataset.tcst, dataset.tcst);
  std::fprintf(out,
               "   3  a half, lower-diagonal matrix of phylogenetic similarities of %d OTUs by %d "
               "OTUs in the 0-1 range\n",
               dataset.tcst, dataset.tcst);
  return AskOption("1 2 3");
}

void ReadPhylogeny(RawFile& fFile) {
  dataset.hasPhylogeny = true;
  std::fprintf(out, "%s\n", lineL);
  // Widened before the products below: as a 32-bit int, n * (n + 1) would overflow from 46341 OTUs
  // on.
  const long long n = dataset.tcst;
  int format = 0;
  // The format decides how many numbers are expected, so it is asked again after each refusal. For
  // 4 OTUs, formats 1 and 2 need 16 numbers and format 3 needs 4 * 5 / 2 = 10.
  do {
    format = AskPhylogenyFormat();
  } while (!Fits(
      fFile,
      format == 3
          ? RawLayout{n * (n + 1) / 2, 0,
                      "a lower half with the diagonal of " + std::to_string(n) + " rows", 0, 0}
          : TableLayout(n, n, 0),
      "its format is"));
  dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  // The stored code is not the menu number: distances are kept as 3, and both similarity formats
  // as 1, since a half matrix is completed below and then no longer differs from a full one.
  dataset.phylogenyMatrixType = format == 1 ? 3 : 1;
  // Row i of the half matrix supplies i + 1 numbers, the diagonal last. The upper half is then
  // mirrored from the lower, so 3 OTUs give 6 numbers read and 3 copied.
  if (format == 3) {
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j <= i; ++j) dataset.phylogenyRese[i][j] = LenientNumber(fFile);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j < i; ++j) dataset.phylogenyRese[j][i] = dataset.phylogenyRese[i][j];
  } else {
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j < dataset.tcst; ++j) dataset.phylogenyRese[i][j] = LenientNumber(fFile);
  }
  // Distances are rescaled only if one of them exceeds 1. For example, 0, 50 and 200 become 0,
  // 0.25 and 1, while a matrix whose largest distance is 0.4 is left as it was read. Since
  // beyondOne implies a largest value above 1, the division cannot be by zero.
  if (format == 1) {
    bool beyondOne = false;
    double largest = 0.0;
    for (int i = 0; i < dataset.tcst; ++i) {
      for (int j = i; j < dataset.tcst; ++j) {
        const double d = dataset.phylogenyRese[i][j];
        if (d > 1.0) beyondOne = true;
        if (d > largest) largest = d;
      }
    }
    if (beyondOne) {
      for (int i = 0; i < dataset.tcst; ++i) {
        for (int j = 0; j < dataset.tcst; ++j) {
          // Missing cells are skipped because scaling would disguise them: -999 divided by 200 is
          // -4.995, which would then pass for a distance.
          if (!IsMissing(dataset.phylogenyRese[i][j])) dataset.phylogenyRese[i][j] /= largest;
        }
      }
      Say("\nPhylogenetic distances were normalized to values in the range [0,1] by Dnorm = "
          "D/Dmax\n");
    }
  }
  fFile.Close();
}

// --- composition -------------------------------------------------------------

// Counts of OTUs per community for one vector per community: refused (and
// asked again) when a count is negative or they add up to more than tcst.
void AskCommunityCounts() {
  // The loop ends only with counts that ReadComposition can use as row ranges of cadat. A total
  // above tcst would send its running row index past the last OTU.
  while (true) {
    Say("Number of OTUs in each community:\n");
    Say("Communities:       \t");
    for (int k = 0; k < dataset.ncsm; ++k) std::fprintf(out, "%d\t", k + 1);
    Say("\n");
    if (ReadLongInput(dataset.ncsm, dataset.ncst, "number of OTUs", nullptr) == 0) continue;
    // Summed in long long so that several large counts cannot wrap round and seem to fit.
    long long sum = 0;
    bool negative = false;
    for (int k = 0; k < dataset.ncsm; ++k) {
      sum += dataset.ncst[k];
      negative = negative || dataset.ncst[k] < 0;
    }
    // The sign is tested apart from the sum because a negative count can hide in an acceptable
    // total. With 10 OTUs, counts 4, 3, 3 and 4, 3, 2 pass, 5, 4, 3 fails with 12, and 12, -2
    // fails although it adds up to 10.
    if (!negative && sum <= dataset.tcst) return;
    std::fprintf(out,
                 "\nError!! Reenter!!\nThe counts must not be negative and add up to at most "
                 "%d OTUs; %s\n",
                 dataset.tcst, kHowToLeave);
  }
}

void ReadComposition(RawFile& wFile) {
  std::fprintf(out, "%s\n", lineL);
  bool labelsInFile = false;
  int orientation = 0;
  for (;;) {
    dataset.ncsm = AskCount("Enter number of communities:    ");
    // Every community holds a number at least: nothing is made for more
    // communities than the file has numbers.
    if (!Fits(wFile, AtLeast(dataset.ncsm, "communities"))) continue;
    // Made inside the loop, since AskCommunityCounts fills it before the layout can be computed
    // and a refusal may change ncsm. Assigning again replaces the array of the previous attempt.
    dataset.ncst = Dim1<int>(dataset.ncsm);
    labelsInFile = LabelsFromFile("communities", wFile.name(), "   1  given by default \n");
    Say("Format of matrix (W) with OTUs performances: \n");
    Say("   1  Communities as rows \n");
    Say("   2  Communities as columns\n");
    Say("   3  Community data is a vector of OTUs performances in each community\n");
    orientation = AskOption("1 2 3");
    const int labels = labelsInFile ? dataset.ncsm : 0;
    RawLayout layout;
    // Vectors can differ in length, so the expected total is the sum of the counts: 2, 3 and 4
    // OTUs mean 9 numbers. The zeros for rows and columns show that there is no table to compare
    // with.
    if (orientation == 3) {
      AskCommunityCounts();
      long long values = 0;
      for (int k = 0; k < dataset.ncsm; ++k) values += dataset.ncst[k];
      layout = RawLayout{values, labels,
                         std::to_string(dataset.ncsm) + " community vectors of " + std::to_string(values) +
                             " numbers in all",
                         0, 0};
    } else {
      layout = orientation == 1 ? TableLayout(dataset.ncsm, dataset.tcst, labels) : TableLayout(dataset.tcst, dataset.ncsm, labels);
    }
    if (Fits(wFile, layout)) break;
  }
  dataset.reLabel = Dim2<char>(dataset.ncsm, kLabelRoom);
  DefaultLabels(dataset.reLabel, dataset.ncsm);
  dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  if (orientation == 1) {
    for (int k = 0; k < dataset.ncsm; ++k)
      for (int o = 0; o < dataset.tcst; ++o) dataset.cadat[o][k] = LenientNumber(wFile);
  } else if (orientation == 2) {
    for (int o = 0; o < dataset.tcst; ++o)
      for (int k = 0; k < dataset.ncsm; ++k) dataset.cadat[o][k] = LenientNumber(wFile);
  } else {
    // The row index o runs on from one community to the next and is not reset, so an OTU row
    // belongs to one community. With counts 2 and 3, rows 0 and 1 go to the first community and
    // rows 2 to 4 to the second.
    int o = 0;
    for (int k = 0; k < dataset.ncsm; ++k)
      for (int c = 0; c < dataset.ncst[k]; ++c, ++o) dataset.cadat[o][k] = LenientNumber(wFile);
  }
  if (labelsInFile) LenientLabels(wFile, dataset.reLabel, dataset.ncsm);
  wFile.Close();

  // This is a warning and nothing more: the community stays in the data set. The inner scan stops
  // at the first value that is neither zero nor missing.
  for (int k = 0; k < dataset.ncsm; ++k) {
    bool empty = true;
    for (int o = 0; o < dataset.tcst && empty; ++o) empty = dataset.cadat[o][k] == 0.0 || IsMissing(dataset.cadat[o][k]);
    if (empty) {
      std::fprintf(out,
                   "\nPlease check matrix W. Sampling unit %s has all values zero or missing "
                   "(-999), which will generate unreliable results.",
                   dataset.reLabel[k]);
    }
  }
}

// --- species -----------------------------------------------------------------

void ReadSpecies(RawFile& sFile) {
  // Starts with one species per OTU; CheckSpecies then lowers nSpp as it fuses equal names. This
  // step relies on tcst from ReadTraits and on cadat and ncsm from ReadComposition.
  dataset.nSpp = dataset.tcst;
  dataset.whichSpp = sFile.name();
  std::fprintf(out, "%s\n", lineL);
  Say("Species labels are: \n");
  Say("   1  the first 4 characters preceding each species name\n");
  Say("   2  to be created by the program\n");
  const int labels = AskOption("1 2");
  dataset.spp = Dim2<char>(dataset.tcst, kLabelRoom);
  for (int o = 0; o < dataset.tcst; ++o) StrictSpeciesName(sFile, dataset.spp[o]);
  sFile.Close();
  CheckSpecies(labels);
  // Dropping the map makes SpeciesReleveMap build a new one for the reduced nSpp. It has to come
  // after CheckSpecies, which settles the species columns that the map is derived from.
  dataset.sppRelMap = {};
  SpeciesReleveMap();
}

// --- environment -------------------------------------------------------------

// The kind of the environmental data and the type of every variable; sets
// optEnvVarType, types and the three type flags.
void AskEnvironmentTypes(int variables, char** labels, int* types) {
  Say("Types of variables: \n   1 only quantitative variables, same units \n   2 only "
      "quantitative variables, different units \n   3 only qualitative, non binary variables\n  "
      " 4 only binary variables\n   5 several types \n");
  dataset.optEnvVarType = AskOption("1 2 3 4 5");
  dataset.temEnvBin = dataset.temEnvQual = dataset.temEnvQuant = 0;
  if (dataset.optEnvVarType <= 4) {
    // Turns the menu number into the type code given to each variable: options 1 and 2 give 3
    // (quantitative), option 3 gives 2 (nominal) and option 4 gives 1 (binary).
    const int type = dataset.optEnvVarType <= 2 ? 3 : dataset.optEnvVarType == 3 ? 2 : 1;
    for (int v = 0; v < variables; ++v) types[v] = type;
    (type == 3 ? dataset.temEnvQuant : type == 2 ? dataset.temEnvQual : dataset.temEnvBin) = 1;
    return;
  }
  while (true) {
    Say("Enter variable type (1:binary, 2:nominal, 3:quantitative interval or ratio scale, "
        "4:ordinal): \n");
    Say("Variable:    \t");
    for (int v = 0; v < variables; ++v) std::fprintf(out, "%*.*s ", kLabelLength, kLabelLength, labels[v]);
    if (ReadLongInput(variables, types, "variable types", "1 2 3 4") == 0) continue;
    // Cleared on each pass, otherwise flags from a rejected list would make the corrected one look
    // mixed.
    dataset.temEnvBin = dataset.temEnvQual = dataset.temEnvQuant = 0;
    for (int v = 0; v < variables; ++v) {
      if (types[v] == 1) dataset.temEnvBin = 1;
      if (types[v] == 2) dataset.temEnvQual = 1;
      // Ordinal variables count as quantitative here, so a list made up of 3s and 4s sets a single
      // flag and is not taken as mixed.
      if (types[v] == 3 || types[v] == 4) dataset.temEnvQuant = 1;
    }
    if (dataset.temEnvBin + dataset.temEnvQual + dataset.temEnvQuant >= 2) return;
    Say("Data not mixed as indicated!!!\n");
    Say("Wish to correct manually? y/n ");
    if (ReadCharIn("y n") == 'y') continue;
    // If the user declines to correct the list, the overall option is set to the one kind that was
    // found: nominal gives 3, quantitative or ordinal gives 2, binary gives 4. The types typed for
    // the variables are kept.
    dataset.optEnvVarType = dataset.temEnvQual != 0 ? 3 : dataset.temEnvQuant != 0 ? 2 : 4;
    return;
  }
}

// E read strictly, communities as rows in memory; the orientation is asked
// only for more than one variable.
void ReadEnvironmentValues(RawFile& file, int communities, int variables, double** E) {
  // With one variable both orders read the same sequence, so the question is skipped and the
  // default order serves.
  bool byCommunities = false;
  if (variables > 1) {
    Say("Data entered by communities(N) or by variables(T)?: ");
    byCommunities = ReadCharIn("n t") == 'n';
  }
  const long long values = static_cast<long long>(communities) * variables;
  long long found = 0;
  // For 2 communities and 3 variables, the first order fills both indices as 0,0 then 0,1 then
  // 0,2, the second as 0,0 then 1,0 then 0,1. The running found tells StrictNumber how many
  // numbers came before, for its message.
  if (byCommunities) {
    for (int c = 0; c < communities; ++c)
      for (int v = 0; v < variables; ++v) E[c][v] = StrictNumber(file, found++, values);
  } else {
    for (int v = 0; v < variables; ++v)
      for (int c = 0; c < communities; ++c) E[c][v] = StrictNumber(file, found++, values);
  }
}

void ReadEnvironment(RawFile& eFile) {
  std::fprintf(out, "%s\n", lineL);
  dataset.nenv = AskCount("Number of environmental variables: ");
  // Each number takes two bytes at least (the last one may end the file).
  const long long values = static_cast<long long>(dataset.ncsm) * dataset.nenv;
  const long long bytes = FileBytesLeft(eFile.get());
  // The smallest file has one digit per number and one separator between neighbours, so 3
  // communities by 4 variables need at least 2 * 12 - 1 = 23 bytes. A negative byte count skips
  // the test. It runs before the arrays are made, so an oversized answer allocates nothing.
  if (bytes >= 0 && 2 * values - 1 > bytes) {
    std::fprintf(stderr, "\nfile %s ends before its %lld numbers (%d communities by %d variables)\n",
                 eFile.name().c_str(), values, dataset.ncsm, dataset.nenv);
    eFile.Close();
    CoreBell();
    Fatal(kFatalEndOfFile);
  }
  dataset.envName = eFile.name();
  dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
  dataset.envLabel = Dim2<char>(dataset.nenv, kLabelRoom);
  dataset.envVarType = Dim1<int>(dataset.nenv);
  const bool labelsInFile =
      LabelsFromFile("environmental variables", eFile.name(), "   1  given by default\n");
  AskEnvironmentTypes(dataset.nenv, dataset.envLabel, dataset.envVarType);
  ReadEnvironmentValues(eFile, dataset.ncsm, dataset.nenv, dataset.env);
  DefaultLabels(dataset.envLabel, dataset.nenv);
  if (labelsInFile) {
    for (int v = 0; v < dataset.nenv; ++v) StrictLabel(eFile, dataset.envLabel[v], v, dataset.nenv);
  }
  eFile.Close();
  // Unlike the check of W, zeros count as data here; a community is reported only if all its
  // variables are missing. The label comes from reLabel, which ReadComposition has filled.
  for (int c = 0; c < dataset.ncsm; ++c) {
    bool missing = true;
    for (int v = 0; v < dataset.nenv && missing; ++v) missing = IsMissing(dataset.env[c][v]);
    if (missing) {
      std::fprintf(out,
                   "\nPlease check matrix E. Sampling unit %s has all values missing (-999), "
                   "which will generate unreliable results.",
                   dataset.reLabel[c]);
    }
  }
}

bool AskAvailable(const char* question) {
  Say(question);
  return ReadIntIn("%d", "0 1") == 1;
}

}  // namespace

void IFFormat() {
  dataset.tcst = dataset.nch = dataset.nSpp = dataset.ncsm = dataset.nenv = 0;
  dataset.hasPhylogeny = false;
  dataset.hasTraitGroups = false;
  dataset.SMWSize = 1;

  Menu("SPECIFYING THE AVAILABLE INPUT DATA:\n");
  Say("For each data specified below indicate by 0/1 which are available\n\n");
  Say("OTUs = Operational Taxonomic Units, refer to species, populations, individuals or other "
      "taxonomic rank\n");
  Say("A matrix (B) with trait description of OTUs should be always specified.\n");
  RawFile bFile = AskFile();
  // A default RawFile holds a null stream, and that is how the steps below tell that an optional
  // file was not given.
  RawFile fFile;
  if (AskAvailable("A matrix (F) with phylogenetic resemblances of the OTUs 0/1\t")) fFile = AskFile();
  Say("A matrix (W) with records of OTUS in commmunities should be always specified.\n");
  RawFile wFile = AskFile();
  RawFile sFile;
  if (AskAvailable("Species names of OTUs 0/1\t")) sFile = AskFile();
  RawFile eFile;
  if (AskAvailable("A matrix (E) with ecosystem variables of the community sites 0/1\t"))
    eFile = AskFile();

  // The order follows the sizes: B sets tcst, which F, W and the species names need, and W sets
  // ncsm, which the species map and E need.
  ReadTraits(bFile);
  // Taken after ReadTraits and not before, because a refused B file may have been replaced by
  // another one there.
  const std::string traitFile = bFile.name();
  if (fFile.get() != nullptr) ReadPhylogeny(fFile);
  ReadComposition(wFile);
  if (sFile.get() != nullptr) ReadSpecies(sFile);
  if (eFile.get() != nullptr) ReadEnvironment(eFile);

  CountStates(dataset.nch, dataset.tcst, dataset.onsta.get(), dataset.csm_Float.get());
  dataset.dataName = traitFile;
  WriteFormda(dataset.tcst, dataset.whichFormda.c_str(), dataset.dataName.c_str(), dataset.csm_Float, dataset.cadat);
  // Released last, since WriteFormda reads its matrices from these arrays; the copy traitFile is
  // local and does not depend on them.
  dataset.ReleaseArrays();
}

void OpenEnv(char* name, int communities, int* variables, double*** E) {
  *variables = AskCount("Number of environmental variables: ");
  const int n = *variables;
  *E = dim2Double(communities, n);
  dataset.envLabel = Dim2<char>(n, kLabelRoom);
  dataset.envVarType = Dim1<int>(n);
  Say("Labels for environmental variables: \n");
  Say("   1  given by default\n");
  Say("   2  specify labels \n");
  if (AskOption("1 2") == 1) {
    DefaultLabels(dataset.envLabel, n);
  } else {
    // Typed labels are asked again as long as ReadLongInput returns 0.
    do {
      std::fprintf(out,
                   "Enter labels for variables (max. %d letters, digits or combination):\n",
                   kLabelLength);
    } while (ReadLongInput(n, kLabelLength, dataset.envLabel, "variable labels") == 0);
  }
  RawFile file;
  // Repeats until a file opens. The name is read straight into the caller's buffer, so on leaving
  // the loop it holds the name that worked.
  while (file.get() == nullptr) {
    Say("Environmental variables filename: ");
    freadlineck(in, kFileNameLength, name, "input");
    FILE* fp = fopenck(name, nullptr, "r");
    if (fp != nullptr) file = RawFile(fp, name);
  }
  ReadEnvironmentValues(file, communities, n, *E);
  file.Close();
  // Asked after the labels are filled, because the question for mixed types prints them.
  AskEnvironmentTypes(n, dataset.envLabel, dataset.envVarType);
}
