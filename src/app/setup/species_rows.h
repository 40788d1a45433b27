// Row and column moves shared by the species and data checks, and the
// creation of species labels.
#pragma once

#include <algorithm>

// Row i of the first n rows moves to position n - 1; the later rows move up
// one place, keeping their order.  Only row pointers move.
template <class T>
void RotateRowToEnd(T** rows, int i, int n) {
  if (rows == nullptr || i < 0 || i >= n) return;
  std::rotate(rows + i, rows + i + 1, rows + n);
}

// Value i of the first n values moves to position n - 1.
template <class T>
void RotateValueToEnd(T* row, int i, int n) {
  if (row == nullptr || i < 0 || i >= n) return;
  std::rotate(row + i, row + i + 1, row + n);
}

// Removes character s of a map row of n characters: the later characters move
// left one place and the row ends after n - 1 characters.
inline void RemoveColumn(char* row, int s, int n) {
  if (row == nullptr || s < 0 || s >= n) return;
  std::copy(row + s + 1, row + n, row + s);
  row[n - 1] = '\0';
}

// 1 when the first 4 characters of label equal the first 4 characters of one of
// the first n names (a shorter text ends the comparison at its end), else 0.
int CheckIdenticalLabels(const char* label, char** names, int n);
// Gives each of the n species names its created label: the first 2 characters
// of the name and the first 2 of its second word; while the label collides with
// an earlier name (CheckIdenticalLabels) characters 1 to 4 are upper-cased, then
// raised by one, in that order, changing only characters the label has.  The
// name becomes "label name" (the first 65 characters of the old name).
void CreateSpeciesLabels(char** names, int n);
