/*
 * Writes matrices, triangles, vectors and texts to a stream, either separated by tabs or
 * right-aligned in columns. The public functions are thin overloads for the element types; most
 * forward to a template in the unnamed namespace, where real values are widened to double. The
 * aligned forms settle on a column width, measuring the numbers when none is given, and send each
 * row through an AlignedRow, which breaks it at the bound column limit. That limit is the only
 * state shared between calls. A further group writes values at stored file positions and advances
 * those positions.
 */
#include "lib/core/printers.h"

#include <climits>
#include <cmath>
#include <type_traits>

#include "lib/core/string_format.h"

namespace {

// Kept as a pointer, so a later change of the setting applies to the next row started. The integer
// must outlive its binding; null means no limit.
const int* maxColsSetting = nullptr;

// No double has more than 767 significant decimal digits and %g drops trailing zeros, so this cap
// does not alter the printed text.
constexpr long long kMaxDigits = 800;
constexpr long long kMaxWidth = 65536;

// Value of the k-th position printed of a vector.
template <class T>
double At(const T* x, const int* order, int k) {
  // The entries of order are 1-based: order {3, 1, 2} prints x[2], x[0], x[1]. A null order keeps
  // the natural sequence.
  return static_cast<double>(order != nullptr ? x[order[k] - 1] : x[k]);
}

// The root of a negative cell is NaN, and it is measured and printed as such.
double Cell(double v, bool root) { return root ? std::sqrt(v) : v; }

// The precision and conversion must stay the same as in AlignedRow::Number, or measured columns
// would no longer fit the printed values.
int RenderedLength(double v, int digits) { return PrintfLength("%.*g", PrintDigits(digits), v); }

// Running width of an aligned row.  A cell counts width + 1; before a cell,
// when the running width exceeds maxColsPrint, a line end and an empty field
// of `lead` characters are written and the count restarts at `restart`.
class AlignedRow {
 public:
  // The limit is read once here, so a row is wrapped by one limit throughout. The running width
  // starts at restart: matrix rows pass 0, while vectors pass their label width, as if a label
  // already stood on the line.
  AlignedRow(FILE* file, int lead, long long restart)
      : file_(file), lead_(lead), restart_(restart), running_(restart), limit_(MaxColsPrint()) {}
  void BeforeCell() {
    // The test looks at what has been written, not at the coming cell, so a line may pass the
    // limit by its last cell. With limit 10 and width 4 the count before each cell is 0, 5, 10,
    // 15: three cells are written and the fourth starts a new line.
    if (running_ > limit_) {
      std::fprintf(file_, "\n%*s\t", lead_, "");
      running_ = restart_;
    }
  }
  // The extra 1 stands for the tab. The sum is 64-bit because without a bound setting the limit is
  // INT_MAX, which an int count could not exceed without overflowing.
  void Counted(int width) { running_ += static_cast<long long>(width) + 1; }
  void Number(double v, int width, int digits) {
    BeforeCell();
    // The width is a minimum: a longer value is printed whole and shifts its row, yet is still
    // counted as width.
    std::fprintf(file_, "%*.*g\t", width, digits, v);
    Counted(width);
  }
  void Text(const char* s, int width) {
    BeforeCell();
    std::fprintf(file_, "%*s\t", width, s);
    Counted(width);
  }

 private:
  FILE* file_;
  int lead_;
  long long restart_;
  long long running_;
  long long limit_;
};

// Gives 0 for an empty matrix. Each cell is rendered once just to be measured, so an aligned print
// without a given width formats its cells twice.
template <class T>
int WidthOver(int rows, int cols, const T* const* M, int digits, bool root) {
  int w = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      int l = RenderedLength(Cell(static_cast<double>(M[i][j]), root), digits);
      if (l > w) w = l;
    }
  return w;
}

// A width of 0 or less asks for measuring. The whole rows by cols block is then read, so triangle
// printers that measure need full rows, including cells they do not print.
template <class T>
int MeasuredOr(int width, int rows, int cols, const T* const* M, int digits, bool root) {
  if (width <= 0) return PrintWidth(WidthOver(rows, cols, M, digits, root));
  return PrintWidth(width);
}

// Each value is followed by a tab, the last one of a row too, so a reader that splits on tabs sees
// an empty field at the end.
template <class T>
int TabMatrix(FILE* file, int rows, int cols, const T* const* M, int digits) {
  int d = PrintDigits(digits);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(file, "%.*g\t", d, static_cast<double>(M[i][j]));
    std::fputs("\n", file);
  }
  return 1;
}

// Every row gets a new AlignedRow, so a wrapped row does not affect where the next one breaks. The
// width returned is the one used, after clamping.
template <class T>
int AlignedMatrix(FILE* file, int rows, int cols, const T* const* M, int digits, int width) {
  int w = MeasuredOr(width, rows, cols, M, digits, false);
  int d = PrintDigits(digits);
  for (int i = 0; i < rows; ++i) {
    AlignedRow row(file, w, 0);
    for (int j = 0; j < cols; ++j) row.Number(static_cast<double>(M[i][j]), w, d);
    std::fputs("\n", file);
  }
  return w;
}

// Prints the upper triangle from the a-th diagonal on: a = 0 includes the main diagonal, a = 1
// starts right of it. The last a rows would hold only blanks and are left out. For n = 3 and a = 1
// the first row is blank, M[0][1], M[0][2] and the second is blank, blank, M[1][2].
template <class T>
int AlignedHalf(FILE* file, int n, const T* const* M, int a, int digits, bool root) {
  int w = MeasuredOr(0, n, n, M, digits, root);
  int d = PrintDigits(digits);
  for (int i = 0; i < n - a; ++i) {
    AlignedRow row(file, w, 0);
    for (int j = 0; j < n; ++j) {
      // Blank cells take a full column and count toward the wrap, which keeps the values below
      // their column.
      if (j < i + a)
        row.Text("", w);
      else
        row.Number(Cell(static_cast<double>(M[i][j]), root), w, d);
    }
    std::fputs("\n", file);
  }
  return w;
}

// Columns start at 0, so whole rows are written and a only drops the last rows: n = 3 and a = 1
// give two lines of three values.
template <class T>
int TabHalfFull(FILE* file, int n, const T* const* M, int a) {
  for (int i = 0; i < n - a; ++i) {
    for (int j = 0; j < n; ++j) {
      // Integers keep their own conversion because %g would round to six digits: 1234567 would
      // become 1.23457e+06.
      if constexpr (std::is_same_v<T, int>)
        std::fprintf(file, "%d\t", M[i][j]);
      else
        std::fprintf(file, "%g\t", static_cast<double>(M[i][j]));
    }
    std::fputs("\n", file);
  }
  return 1;
}

// The diagonal is included, so row i holds i + 1 values. With no width given, cells above the
// diagonal also take part in the measuring and can widen the columns.
template <class T>
int AlignedLower(FILE* file, int n, const T* const* M, int digits, int width) {
  int w = MeasuredOr(width, n, n, M, digits, false);
  int d = PrintDigits(digits);
  for (int i = 0; i < n; ++i) {
    AlignedRow row(file, w, 0);
    for (int j = 0; j <= i; ++j) row.Number(static_cast<double>(M[i][j]), w, d);
    std::fputs("\n", file);
  }
  return w;
}

// For int cells digits has no effect; they are written in full.
template <class T>
int TabLower(FILE* file, int n, const T* const* M, int digits) {
  int d = PrintDigits(digits);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      if constexpr (std::is_same_v<T, int>)
        std::fprintf(file, "%d\t", M[i][j]);
      else
        std::fprintf(file, "%.*g\t", d, static_cast<double>(M[i][j]));
    }
    std::fputs("\n", file);
  }
  return 1;
}

// Writes the diagonal just below the main one, M[1][0], M[2][1] and so on, n - 1 values on one
// line. With n of 1 or less only the line end is written.
template <class T>
void Neighbors(FILE* file, int n, const T* const* M, int digits) {
  int d = PrintDigits(digits);
  for (int i = 0; i < n - 1; ++i) std::fprintf(file, "%.*g\t", d, static_cast<double>(M[i + 1][i]));
  std::fputs("\n", file);
}

template <class T>
void LowerOnePerLine(FILE* file, int n, const T* const* M, int digits, bool withDiagonal) {
  int d = PrintDigits(digits);
  for (int i = 0; i < n; ++i) {
    // Without the diagonal, row 0 gets last = -1 and writes nothing. For n = 3 the output is
    // M[1][0], M[2][0], M[2][1], three lines instead of six.
    int last = withDiagonal ? i : i - 1;
    for (int j = 0; j <= last; ++j) std::fprintf(file, "%.*g\n", d, static_cast<double>(M[i][j]));
  }
}

// The format must hold exactly one conversion for a double and its own separator, as nothing else
// is written between values.
template <class T>
void HalfOnePerLine(FILE* file, int n, const T* const* M, int a, const char* format) {
  for (int i = 0; i < n - a; ++i)
    for (int j = i + a; j < n; ++j) std::fprintf(file, format, static_cast<double>(M[i][j]));
}

// No line end is written, neither between rows nor after the last, so the caller must end the
// line.
template <class T>
void HalfOneLine(FILE* file, int n, const T* const* M, int a, bool root) {
  for (int i = 0; i < n - a; ++i)
    for (int j = i + a; j < n; ++j)
      std::fprintf(file, "%g\t", Cell(static_cast<double>(M[i][j]), root));
}

// Measuring covers x[0] to x[n - 1] in natural order, which fits the printed values when order is
// a permutation of 1 to n.
template <class T>
int AlignedVector(FILE* file, int n, const T* x, int digits, int width, int labelWidth,
                  const int* order) {
  int w = width;
  if (w <= 0) {
    w = 0;
    for (int k = 0; k < n; ++k) {
      int l = RenderedLength(static_cast<double>(x[k]), digits);
      if (l > w) w = l;
    }
  }
  w = PrintWidth(w);
  int lead = PrintWidth(labelWidth);
  int d = PrintDigits(digits);
  // The label width is both the indent of continuation lines and the starting count, so all lines
  // hold equally many cells. With label width 10, cell width 4 and limit 20 the counts are 10, 15,
  // 20, 25, and the fourth cell wraps.
  AlignedRow row(file, lead, lead);
  for (int k = 0; k < n; ++k) row.Number(At(x, order, k), w, d);
  std::fputs("\n", file);
  return w;
}

template <class T>
int TabVector(FILE* file, int n, const T* x, int digits, const int* order) {
  int d = PrintDigits(digits);
  for (int k = 0; k < n; ++k) std::fprintf(file, "%.*g\t", d, At(x, order, k));
  std::fputs("\n", file);
  return 1;
}

// A null text prints as an empty field, since passing null to %s is undefined.
const char* TextOf(const char* s) { return s != nullptr ? s : ""; }
const char* TextOf(const std::string& s) { return s.c_str(); }

// Texts are not measured. With a width of 0 or less they print at their own length, but each
// counts as only 1 toward the wrap.
template <class S>
int AlignedTexts(FILE* file, int n, const S* texts, int width, int labelWidth, const int* order) {
  int w = PrintWidth(width);
  int lead = PrintWidth(labelWidth);
  AlignedRow row(file, lead, lead);
  for (int k = 0; k < n; ++k) row.Text(TextOf(texts[order != nullptr ? order[k] - 1 : k]), w);
  std::fputs("\n", file);
  return w;
}

template <class S>
void TabTexts(FILE* file, int n, const S* texts, const int* order) {
  for (int k = 0; k < n; ++k)
    std::fprintf(file, "%s\t", TextOf(texts[order != nullptr ? order[k] - 1 : k]));
  std::fputs("\n", file);
}

// The blank flag reserves the sign column and 14 holds even a three-digit exponent, so each value
// takes 15 bytes with its trailing blank. A value written at an old position therefore covers an
// earlier one exactly. The position moves past the value, so the next call for the same cell
// writes right behind it. If the seek fails, nothing is written and the position stays. The stream
// must not be in append mode, which sends writes to the end regardless of the seek.
void Positioned(FILE* file, double v, long& position) {
  if (std::fseek(file, position, SEEK_SET) == 0) {
    std::fprintf(file, "% #14e ", v);
    position = std::ftell(file);
  }
}

// Only the entries of positions from the a-th diagonal on are read and advanced; the caller must
// have set them before the first call.
template <class T>
void HalfPositioned(FILE* file, int n, const T* const* M, long** positions, int a) {
  for (int i = 0; i < n - a; ++i)
    for (int j = i + a; j < n; ++j) Positioned(file, static_cast<double>(M[i][j]), positions[i][j]);
}

template <class T>
void VectorPositioned(FILE* file, int n, const T* x, long* positions) {
  for (int k = 0; k < n; ++k) Positioned(file, static_cast<double>(x[k]), positions[k]);
}

}  // namespace

// Passing null removes the limit again.
void BindMaxColsPrint(const int* setting) { maxColsSetting = setting; }
int MaxColsPrint() { return maxColsSetting != nullptr ? *maxColsSetting : INT_MAX; }

// Takes a long long so that a large request is capped before it is narrowed to int.
int PrintDigits(long long digits) {
  if (digits < 0) return -1;  // printf: as if no precision were given
  return static_cast<int>(digits > kMaxDigits ? kMaxDigits : digits);
}

// A negative width given through * would mean left alignment to printf, so it becomes 0, which
// adds no padding.
int PrintWidth(long long width) {
  if (width < 0) return 0;
  return static_cast<int>(width > kMaxWidth ? kMaxWidth : width);
}

int GetWidthMax(int rows, int cols, const double* const* M, int digits) {
  return WidthOver(rows, cols, M, digits, false);
}
int GetWidthMax(int rows, int cols, const float* const* M, int digits) {
  return WidthOver(rows, cols, M, digits, false);
}
// The flag takes the root of each cell before measuring, matching what PrintHalfMatrix prints with
// the same flag.
int GetWidthMaxSqrt(int rows, int cols, const double* const* M, int digits, bool flag) {
  return WidthOver(rows, cols, M, digits, flag);
}
int GetWidthMaxSqrt(int rows, int cols, const float* const* M, int digits, bool flag) {
  return WidthOver(rows, cols, M, digits, flag);
}

int PrintMatrixTab(FILE* file, int rows, int cols, const double* const* M, int digits) {
  return TabMatrix(file, rows, cols, M, digits);
}
int PrintMatrixTab(FILE* file, int rows, int cols, const float* const* M, int digits) {
  return TabMatrix(file, rows, cols, M, digits);
}

namespace {
// Cells are passed without conversion, so the format must match T exactly; a char is promoted to
// int, as %c expects.
template <class T>
int TabCells(FILE* file, int rows, int cols, const T* const* M, const char* format) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(file, format, M[i][j]);
    std::fputs("\n", file);
  }
  return 1;
}
}  // namespace

int PrintMatrixTab(FILE* file, int rows, int cols, const char* const* M) {
  return TabCells(file, rows, cols, M, "%c\t");
}
int PrintMatrixTab(FILE* file, int rows, int cols, const int* const* M) {
  return TabCells(file, rows, cols, M, "%d\t");
}
int PrintMatrixTab(FILE* file, int rows, int cols, const unsigned long* const* M) {
  return TabCells(file, rows, cols, M, "%lu\t");
}

// Writes the transpose: a matrix of 2 rows and 3 columns gives three lines of two values. M is
// still indexed by row first.
int PrintMatrixTab_T(FILE* file, int rows, int cols, const double* const* M, int digits) {
  int d = PrintDigits(digits);
  for (int j = 0; j < cols; ++j) {
    for (int i = 0; i < rows; ++i) std::fprintf(file, "%.*g\t", d, M[i][j]);
    std::fputs("\n", file);
  }
  return 1;
}

int PrintMatrix(FILE* file, int rows, int cols, const double* const* M, int digits, int width) {
  return AlignedMatrix(file, rows, cols, M, digits, width);
}
// Same output as PrintMatrix; the double overload does not round its values to float.
int PrintMatrixFloat(FILE* file, int rows, int cols, const double* const* M, int digits, int width) {
  return AlignedMatrix(file, rows, cols, M, digits, width);
}
int PrintMatrixFloat(FILE* file, int rows, int cols, const float* const* M, int digits, int width) {
  return AlignedMatrix(file, rows, cols, M, digits, width);
}

int PrintHalfMatrix(FILE* file, int n, const double* const* M, int a, int digits) {
  return AlignedHalf(file, n, M, a, digits, false);
}
int PrintHalfMatrix(FILE* file, int n, const float* const* M, int a, int digits) {
  return AlignedHalf(file, n, M, a, digits, false);
}
int PrintHalfMatrix(FILE* file, int n, const double* const* M, int a, int digits, bool flag) {
  return AlignedHalf(file, n, M, a, digits, flag);
}
int PrintHalfMatrix(FILE* file, int n, const float* const* M, int a, int digits, bool flag) {
  return AlignedHalf(file, n, M, a, digits, flag);
}

int PrintHalfMatrixTab(FILE* file, int n, const double* const* M, int a) {
  return TabHalfFull(file, n, M, a);
}
int PrintHalfMatrixTab(FILE* file, int n, const float* const* M, int a) {
  return TabHalfFull(file, n, M, a);
}
int PrintHalfMatrixTab(FILE* file, int n, const int* const* M, int a) {
  return TabHalfFull(file, n, M, a);
}

int PrintLowerHalfMatrix(FILE* file, int n, const double* const* M, int digits, int width) {
  return AlignedLower(file, n, M, digits, width);
}
int PrintLowerHalfMatrix(FILE* file, int n, const float* const* M, int digits, int width) {
  return AlignedLower(file, n, M, digits, width);
}

int PrintLowerHalfMatrixTab(FILE* file, int n, const double* const* M, int digits) {
  return TabLower(file, n, M, digits);
}
int PrintLowerHalfMatrixTab(FILE* file, int n, const float* const* M, int digits) {
  return TabLower(file, n, M, digits);
}
// The 0 only fills the digits parameter, which the int branch does not use.
int PrintLowerHalfMatrixTab(FILE* file, int n, const int* const* M) { return TabLower(file, n, M, 0); }

void PrintNeighborRese(FILE* file, int n, const double* const* M, int digits) {
  Neighbors(file, n, M, digits);
}
void PrintNeighborRese(FILE* file, int n, const float* const* M, int digits) {
  Neighbors(file, n, M, digits);
}

void PrintLowerHalfMatrix_ff(FILE* file, int n, const double* const* M, int digits,
                             bool withDiagonal) {
  LowerOnePerLine(file, n, M, digits, withDiagonal);
}
void PrintLowerHalfMatrix_ff(FILE* file, int n, const float* const* M, int digits,
                             bool withDiagonal) {
  LowerOnePerLine(file, n, M, digits, withDiagonal);
}

void PrintHalfMatrix_ff(FILE* file, int n, const double* const* M, int a) {
  HalfOnePerLine(file, n, M, a, "%g\n");
}
// Twelve digits go beyond the precision of a float, so its binary rounding shows: 0.1f is written
// as 0.10000000149.
void PrintHalfMatrix_ff(FILE* file, int n, const float* const* M, int a) {
  HalfOnePerLine(file, n, M, a, "%.12g\n");
}

void PrintHalfMatrix_row(FILE* file, int n, const double* const* M, int a) {
  HalfOneLine(file, n, M, a, false);
}
void PrintHalfMatrix_row(FILE* file, int n, const float* const* M, int a) {
  HalfOneLine(file, n, M, a, false);
}
void PrintHalfMatrix_row(FILE* file, int n, const double* const* M, int a, bool flag) {
  HalfOneLine(file, n, M, a, flag);
}
void PrintHalfMatrix_row(FILE* file, int n, const float* const* M, int a, bool flag) {
  HalfOneLine(file, n, M, a, flag);
}

int PrintVector(FILE* file, int n, const double* x, int digits, int width, int labelWidth,
                const int* order) {
  return AlignedVector(file, n, x, digits, width, labelWidth, order);
}
int PrintVector(FILE* file, int n, const float* x, int digits, int width, int labelWidth,
                const int* order) {
  return AlignedVector(file, n, x, digits, width, labelWidth, order);
}

int PrintVectorTab(FILE* file, int n, const double* x, int digits, const int* order) {
  return TabVector(file, n, x, digits, order);
}
int PrintVectorTab(FILE* file, int n, const float* x, int digits, const int* order) {
  return TabVector(file, n, x, digits, order);
}
// Uses %d directly instead of TabVector, whose %g form could round large integers; order is
// 1-based here too.
int PrintVectorTab(FILE* file, int n, const int* x, const int* order) {
  for (int k = 0; k < n; ++k) std::fprintf(file, "%d\t", order != nullptr ? x[order[k] - 1] : x[k]);
  std::fputs("\n", file);
  return 1;
}

int PrintStringVector(FILE* file, int n, const char* const* texts, int width, int labelWidth,
                      const int* order) {
  return AlignedTexts(file, n, texts, width, labelWidth, order);
}
int PrintStringVector(FILE* file, int n, const std::string* texts, int width, int labelWidth,
                      const int* order) {
  return AlignedTexts(file, n, texts, width, labelWidth, order);
}

void PrintStringVectorTab(FILE* file, int n, const char* const* texts, const int* order) {
  TabTexts(file, n, texts, order);
}
void PrintStringVectorTab(FILE* file, int n, const std::string* texts, const int* order) {
  TabTexts(file, n, texts, order);
}

// The positions carry over between calls: repeated calls with the same array append each cell's
// next value behind its last, so the file needs room reserved for all of them.
void PrintHalfMatrix_bi(FILE* file, int n, const double* const* M, long** positions, int a) {
  HalfPositioned(file, n, M, positions, a);
}
void PrintHalfMatrix_bi(FILE* file, int n, const float* const* M, long** positions, int a) {
  HalfPositioned(file, n, M, positions, a);
}
// Needs one preset position per value, and advances each one that is written.
void PrintVector_bi(FILE* file, int n, const double* x, long* positions) {
  VectorPositioned(file, n, x, positions);
}
void PrintVector_bi(FILE* file, int n, const float* x, long* positions) {
  VectorPositioned(file, n, x, positions);
}
