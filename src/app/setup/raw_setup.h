// The raw data set-up: the dialog that reads the user's raw text files of
// traits (B), phylogeny (F), composition (W), species names and environment
// (E), checks them, builds a session data set, writes it to the formatted-data
// file whichFormda and releases it.
//
// B, F and W, and the labels after the numbers of B and W, are read leniently:
// separators that are not blanks (commas, semicolons, quotes) are skipped.
// Before anything is allocated for them, each of these files is checked
// against what the set-up was told (CheckRawFile): a word in the numbers part,
// numbers left after them, or fewer labels than asked for refuse the file, and
// its name and its own questions (sizes, labels, orientation) are asked
// again; a file with fewer numbers than asked for is refused the same way,
// with the counts and the likely cause, so a typed size far beyond the file
// is refused before anything is made for it.  A value that is not finite, or
// beyond kLargestDataValue, is refused in every raw file.  E and the species
// names are read strictly: a bad item or the end of the file is fatal code 2;
// an E file too short for the typed sizes is fatal code 2 at once.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

// The dialog behind "format raw data".  On entry whichFormda names the file to
// write; on return the file is written and the data set is empty again.
void IFFormat();

// Stand-alone reader of an E matrix: asks the number of variables, the labels
// (default or typed), the file name (into `name`, a buffer of at least 151
// characters), the orientation and the types; allocates *E (communities x
// variables; the caller releases it with free2D(*E, communities)), envLabel and
// envVarType.  Not used by the running program.
void OpenEnv(char* name, int communities, int* variables, double*** E);

// A raw file being read: closed when the owner ends unless a strict reader
// already closed it at a fatal item.
class RawFile {
 public:
  RawFile() = default;
  RawFile(FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~RawFile() { Close(); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  RawFile(RawFile&& o) noexcept : file_(o.file_), name_(std::move(o.name_)) { o.file_ = nullptr; }
  RawFile& operator=(RawFile&& o) noexcept {
    if (this != &o) {
      Close();
      file_ = o.file_;
      name_ = std::move(o.name_);
      o.file_ = nullptr;
    }
    return *this;
  }
  void Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }
  // The stream was closed by a reader.
  void Forget() { file_ = nullptr; }
  FILE* get() const { return file_; }
  const std::string& name() const { return name_; }

 private:
  FILE* file_ = nullptr;
  std::string name_;
};

// What a B, F or W file must hold from its start: `numbers` numbers, then
// `labels` labels and nothing after them (labels > 0), or no more numbers
// (labels 0); with labels -1 only the numbers part is checked, with -2 only
// its length (a word or a value out of range within it is left to a later
// check that knows the whole layout).  `shape` says what was expected ("82 rows of 8 numbers"); `rows`
// and `columns`, when not 0, are the typed table (rows of columns numbers):
// a count of numbers that one typed size divides is told as the likely
// cause, and a file whose lines are exactly the transpose of the table is
// refused.
struct RawLayout {
  long long numbers = 0;
  int labels = -1;
  std::string shape;
  long long rows = 0;
  long long columns = 0;
};
enum class RawCheck { kFits, kRefused, kEnded };
// Reads the file from its start: numbers are runs of letters, digits, signs
// and points standing between blanks or other separators; a run holding a
// letter or a digit that is not a number is a word, and a number that is not
// finite or beyond kLargestDataValue in magnitude ("nan", "inf", "1e309") is
// refused as one.  A file that does not fit the layout is described on the
// error stream with a bell: the line and the item met in the numbers part
// (with the likely cause when the labels stand there, after too few numbers);
// "\nEnd of file %s: expected ..., found ...\n" when it ends early (kEnded);
// the counts expected and found when numbers are left or labels are missing,
// with the likely cause ("the file holds 656 numbers: 82 rows of 8, not 81
// rows of 8"); a file whose non-empty lines all hold `rows` numbers and that
// has `columns` such lines (rows and columns both above 1 and different) is
// the transpose of the table.  The file is left at its start.
RawCheck CheckRawFile(RawFile& file, const RawLayout& layout);

// Lenient number of a B, F or W file; the end of the file is fatal code 2
// (after the lenient reader's "\nEnd of file %s\n").
double LenientNumber(RawFile& file);
// Lenient label of at most 70 characters into label; false at the end of the
// file (reported once by the lenient reader).
bool LenientLabel(RawFile& file, char* label);
// Strict number and label of an E file, the `found`-th (from 0) of `expected`:
// the end of the file is fatal code 2 after "\nfile %s ended: expected %lld
// numbers, found %lld\n" (or labels); an item that is not a number, or not a
// data value (IsDataValue), is fatal code 2 as a malformed file after "\nfile
// %s line %ld: found %s, expected ...\n" showing the item as it stands, and
// for a word (a header, a quoted factor) how E must be written.  The file is
// closed then.
double StrictNumber(RawFile& file, long long found, long long expected);
void StrictLabel(RawFile& file, char* label, int found, int expected);
// One species name: leading white space skipped, a tab as a blank, at most 70
// characters; the rest of a longer line is dropped.  Fatal code 2 at the end
// of the file.
void StrictSpeciesName(RawFile& file, char* name);
