// Small text routines.
#pragma once

#include <string>

// Removes every blank (' ') that is followed by another blank or by the end:
// runs of blanks shrink to one and trailing blanks go.  Returns the new length.
int trimString(char* text);
int trimString(std::string& text);

// Writes two characters, the quotient and the remainder of n / 62, each as a
// base-62 digit (0-9, then A-Z, then a-z); no terminator.  Returns 1, or 0 and
// writes nothing when n lies outside 0 .. 3843 (two base-62 digits).
int IntToAlpha(int n, char* out);

// Upper-cases the text in place.
void StrToUpper(char* text);
void StrToUpper(std::string& text);

// Compares upper-cased copies of a and b in byte order: 0 when the texts are
// equal regardless of case, negative / positive as a sorts before / after b.
int StrCmp(const char* a, const char* b);
int StrCmp(const std::string& a, const std::string& b);
