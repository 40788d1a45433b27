// Matrix and vector printers of the result files, the formatted-data file and
// the random-data file.  Each takes the open file (or console stream) first;
// none opens, closes or flushes it.
//
// Two styles: tab-separated cells ("%.*g\t" with `digits` significant digits)
// and aligned cells of a common width ("%*.*g\t") that wrap long rows.  A width
// of 0 (or below) asks the printer to measure it: the longest "%.*g" rendering
// over all cells it could print (for half matrices over the whole square
// matrix).  Aligned rows wrap: before each cell, when the running width (each
// cell counting width + 1) exceeds the preference maxColsPrint, the printer
// writes a line end and an empty field and resets the running width.
//
// Matrices are row-pointer arrays, M[i][j] row i, column j.  `order`, when
// given, holds 1-based positions: the k-th value printed is x[order[k] - 1].
// A half matrix with offset a covers rows 0 .. n - a - 1 and in row i the
// columns j >= i + a (a = 0 with the diagonal, a = 1 without).
//
// Digits and widths are bounded before they reach printf: digits above 800
// give the same rendering as 800 (no double has more significant digits), and
// widths are capped at 65536.
#pragma once

#include <cstdio>
#include <string>

// The wrap width of aligned rows: the bound setting (the program's preference
// maxColsPrint), or 2147483647 (never wrap) while none is bound.
void BindMaxColsPrint(const int* setting);
int MaxColsPrint();

// Digits and widths as the printers pass them to printf (bounded as above).
int PrintDigits(long long digits);
int PrintWidth(long long width);

// --- widths ----------------------------------------------------------------
int GetWidthMax(int rows, int cols, const double* const* M, int digits);
int GetWidthMax(int rows, int cols, const float* const* M, int digits);
// Over the square roots of the cells when flag is set.
int GetWidthMaxSqrt(int rows, int cols, const double* const* M, int digits, bool flag);
int GetWidthMaxSqrt(int rows, int cols, const float* const* M, int digits, bool flag);

// --- full matrices -----------------------------------------------------------
// Every cell "%.*g\t", rows end "\n".  Returns 1.
int PrintMatrixTab(FILE* file, int rows, int cols, const double* const* M, int digits);
int PrintMatrixTab(FILE* file, int rows, int cols, const float* const* M, int digits);
// "%c\t", "%d\t", "%lu\t" cells, rows end "\n".  Returns 1.
int PrintMatrixTab(FILE* file, int rows, int cols, const char* const* M);
int PrintMatrixTab(FILE* file, int rows, int cols, const int* const* M);
int PrintMatrixTab(FILE* file, int rows, int cols, const unsigned long* const* M);
// The transpose: cols lines, line i holding M[0][i] .. M[rows - 1][i].
int PrintMatrixTab_T(FILE* file, int rows, int cols, const double* const* M, int digits);
// Aligned cells "%*.*g\t" with wrapping; returns the width used.
int PrintMatrix(FILE* file, int rows, int cols, const double* const* M, int digits, int width);
int PrintMatrixFloat(FILE* file, int rows, int cols, const double* const* M, int digits, int width);
int PrintMatrixFloat(FILE* file, int rows, int cols, const float* const* M, int digits, int width);

// --- half matrices -----------------------------------------------------------
// Aligned upper half with offset a: n fields per row, an empty "%*s\t" field
// for j < i + a; wraps as PrintMatrix; returns the width.  With flag set, the
// square roots of the cells (and of the width measure).
int PrintHalfMatrix(FILE* file, int n, const double* const* M, int a, int digits);
int PrintHalfMatrix(FILE* file, int n, const float* const* M, int a, int digits);
int PrintHalfMatrix(FILE* file, int n, const double* const* M, int a, int digits, bool flag);
int PrintHalfMatrix(FILE* file, int n, const float* const* M, int a, int digits, bool flag);
// Rows 0 .. n - a - 1 in full (all n cells) as "%g\t" ("%d\t"); returns 1.
int PrintHalfMatrixTab(FILE* file, int n, const double* const* M, int a);
int PrintHalfMatrixTab(FILE* file, int n, const float* const* M, int a);
int PrintHalfMatrixTab(FILE* file, int n, const int* const* M, int a);
// Aligned lower half with the diagonal (row i: M[i][0] .. M[i][i]); returns
// the width.
int PrintLowerHalfMatrix(FILE* file, int n, const double* const* M, int digits, int width);
int PrintLowerHalfMatrix(FILE* file, int n, const float* const* M, int digits, int width);
// Row i: M[i][0] .. M[i][i] as "%.*g\t" ("%d\t"), then "\n"; returns 1.
int PrintLowerHalfMatrixTab(FILE* file, int n, const double* const* M, int digits);
int PrintLowerHalfMatrixTab(FILE* file, int n, const float* const* M, int digits);
int PrintLowerHalfMatrixTab(FILE* file, int n, const int* const* M);
// One line: M[i + 1][i] for i = 0 .. n - 2 as "%.*g\t", then "\n".
void PrintNeighborRese(FILE* file, int n, const double* const* M, int digits);
void PrintNeighborRese(FILE* file, int n, const float* const* M, int digits);
// One value per line "%.*g\n": row by row M[i][0] .. M[i][i], or .. M[i][i - 1]
// without the diagonal.
void PrintLowerHalfMatrix_ff(FILE* file, int n, const double* const* M, int digits,
                             bool withDiagonal);
void PrintLowerHalfMatrix_ff(FILE* file, int n, const float* const* M, int digits,
                             bool withDiagonal);
// One value per line, the half with offset a row by row: "%g\n" for doubles,
// "%.12g\n" for floats.
void PrintHalfMatrix_ff(FILE* file, int n, const double* const* M, int a);
void PrintHalfMatrix_ff(FILE* file, int n, const float* const* M, int a);
// The half with offset a row by row as "%g\t" on one line, no line end; with
// flag set the square roots.
void PrintHalfMatrix_row(FILE* file, int n, const double* const* M, int a);
void PrintHalfMatrix_row(FILE* file, int n, const float* const* M, int a);
void PrintHalfMatrix_row(FILE* file, int n, const double* const* M, int a, bool flag);
void PrintHalfMatrix_row(FILE* file, int n, const float* const* M, int a, bool flag);

// --- vectors -----------------------------------------------------------------
// One line of "%*.*g\t" cells after a label of labelWidth the caller wrote; a
// wrap writes "\n" and an empty field of labelWidth and restarts the running
// width at labelWidth.  Ends "\n"; returns the width.
int PrintVector(FILE* file, int n, const double* x, int digits, int width, int labelWidth,
                const int* order = nullptr);
int PrintVector(FILE* file, int n, const float* x, int digits, int width, int labelWidth,
                const int* order = nullptr);
// "%.*g\t" ("%d\t") per value, then "\n"; returns 1.
int PrintVectorTab(FILE* file, int n, const double* x, int digits, const int* order = nullptr);
int PrintVectorTab(FILE* file, int n, const float* x, int digits, const int* order = nullptr);
int PrintVectorTab(FILE* file, int n, const int* x, const int* order = nullptr);
// "%*s\t" per text (right-aligned in width), wrapping as PrintVector, then
// "\n"; returns the width.
int PrintStringVector(FILE* file, int n, const char* const* texts, int width, int labelWidth,
                      const int* order = nullptr);
int PrintStringVector(FILE* file, int n, const std::string* texts, int width, int labelWidth,
                      const int* order = nullptr);
// "%s\t" per text, then "\n".
void PrintStringVectorTab(FILE* file, int n, const char* const* texts, const int* order = nullptr);
void PrintStringVectorTab(FILE* file, int n, const std::string* texts,
                          const int* order = nullptr);

// --- positioned writing ------------------------------------------------------
// For every cell (i, j) of the half with offset a: move to the file position
// positions[i][j] (counted from the start of the file); when the move
// succeeds write "% #14e " and store the position after it back.
void PrintHalfMatrix_bi(FILE* file, int n, const double* const* M, long** positions, int a);
void PrintHalfMatrix_bi(FILE* file, int n, const float* const* M, long** positions, int a);
// The same for a vector, positions[i] for x[i].
void PrintVector_bi(FILE* file, int n, const double* x, long* positions);
void PrintVector_bi(FILE* file, int n, const float* x, long* positions);
