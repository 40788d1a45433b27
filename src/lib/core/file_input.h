// Guarded file input: opening a file with a complaint, and reading one item of
// a file strictly (a bad item or the end of the file is fatal) or leniently
// (characters that cannot start the item are dropped one at a time).
//
// The readers take the item format as a scanf-like text of one conversion and
// store through a typed destination:
//
//   int*, long*      "%d", "%i", "%u", "%ld", ...   decimal integer
//   float*, double*  "%f", "%lf", "%g", "%e", ...   decimal real
//   char* + capacity "%s", "%70s"                   one word, terminated
//                    "%c"                           one character, no terminator
//   std::string*     "%s", "%70s", "%c"             one word / one character
//
// The destination decides the type of the value: "%f" and "%lf" both read a
// real, into a float with float rounding and into a double with double
// rounding.  Blanks (and the other white-space characters) before the
// conversion are skipped, except for "%c" whose format must then begin with a
// blank.  White space after the conversion in the format ("%d\n") skips all
// white space that follows the item; other characters after it are matched
// one by one and consumed while they match.  A format that is not of this form
// is an undefined option (fatal code 1).
//
// Items:
//   - an integer is an optional sign and decimal digits; a value beyond the
//     range of the destination is clamped to its smallest or largest value.
//   - a real is an optional sign, decimal digits with an optional point, and an
//     optional exponent (e or E, optional sign, digits); "inf", "infinity" and
//     "nan" (any case) are read too.  An exponent marker not followed by digits
//     is not part of the number ("2east" reads 2, then "east" is left).  Too
//     large a value becomes an infinity, too small a value zero or a denormal.
//   - a word is a run of non-white-space characters.  A width ("%70s") stops it
//     after that many characters and leaves the rest unread.  A char buffer
//     keeps at most capacity - 1 characters: the rest of the word is then read
//     and discarded, so the next item starts after the word.
//
// Only the characters of the item are consumed (with the white space before
// it); the character that ends it stays to be read.  The end of input is
// sticky: once the stream has reported its end, every later read reports the
// end again without reading.  The C locale is assumed for the decimal point.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens prefix + name (prefix may be null or empty) with the fopen mode.  On
// failure writes "\ncan't open %s \n" with the joined name and a line with
// the system's reason ("reason: Permission denied") to the error stream, and
// a bell to the console output, and returns nullptr; it raises nothing.
FILE* fopenck(const char* name, const char* prefix, const char* mode);
FILE* fopenck(const std::string& name, const std::string& prefix, const char* mode);

// The 1-based line of the byte at `position` of a seekable file (the file's
// position is kept); 0 when the file cannot be repositioned.
long FileLineOf(FILE* file, long position);
// The bytes between the file's position and its end; -1 when unknown.
long long FileBytesLeft(FILE* file);

// Strict reading of one item.  At the end of the file it closes the file
// (never standard input or the bound console input), writes "\nfile %s " with
// the name to the error stream, rings the bell and raises fatal code 2.  An
// item that is not of its kind (the file has not ended) is reported as
// "\nfile %s line %ld: found \"%s\", expected %s\n" (the item's first 40
// characters; "a number", "a whole number") before the file is closed and
// fatal code 2 is raised as a malformed file (FatalMalformed).  A caller that raises no further must not
// close the file again after the fatal code.  Returns 1.
int freadck(FILE* file, const char* format, int* destination, const char* name);
int freadck(FILE* file, const char* format, long* destination, const char* name);
int freadck(FILE* file, const char* format, float* destination, const char* name);
int freadck(FILE* file, const char* format, double* destination, const char* name);
int freadck(FILE* file, const char* format, char* destination, std::size_t capacity,
            const char* name);
int freadck(FILE* file, const char* format, std::string* destination, const char* name);

// The largest magnitude of a data value (B, F, W, E and the formatted data):
// the statistics add up squares and products of differences of values, which
// stay finite for any realistic number of cells only below this bound.
constexpr double kLargestDataValue = 1e50;
// "a number from -1e+50 to 1e+50 (-999 marks a missing value)" for the bound
// `largest`; without a finite bound "a finite number (...)".
std::string DataValueExpected(double largest);
// A value that is finite and no larger than `largest` in magnitude.
bool IsDataValue(double value, double largest);

// Strict reading of a real ("%lf") that must be finite and at most `largest`
// in magnitude: as freadck, and a value beyond that ("nan", "inf", "1e309")
// is reported as a malformed item expecting DataValueExpected(largest).
int freadckFinite(FILE* file, double* destination, const char* name, double largest);

// Lenient reading of one item: while the item cannot be read, exactly one
// character is dropped silently and the reading is tried again; so a stray
// letter in a list of numbers costs only that letter.  Returns 1 when an item
// is stored.  At the end of the file it writes "\nEnd of file %s\n" with the
// name to the error stream, rings the bell and returns 0, with the destination
// unchanged.  The file stays open: its caller closes it (every later read
// reports the end again).
int freadck1(FILE* file, const char* format, int* destination, const char* name);
int freadck1(FILE* file, const char* format, long* destination, const char* name);
int freadck1(FILE* file, const char* format, float* destination, const char* name);
int freadck1(FILE* file, const char* format, double* destination, const char* name);
int freadck1(FILE* file, const char* format, char* destination, std::size_t capacity,
             const char* name);
int freadck1(FILE* file, const char* format, std::string* destination, const char* name);
