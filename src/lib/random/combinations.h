// Combinations of items (traits, factors) as rows of 0/1 flags.
//
// Subsets are written by size, and within a size in lexicographic order of
// the chosen positions: for 3 items (1,0,0) (0,1,0) (0,0,1) (1,1,0) (1,0,1)
// (0,1,1) (1,1,1).  The caller allocates M (int row pointers) with the exact
// number of rows and n columns.
#pragma once

// Number of non-empty subsets of n items (2^n - 1).
int NumberAllCombinations(int n);

// Fills M (rows x n) with every non-empty subset of n items.
void AllCombinations(int** M, int rows, int n);

// Fills M (rows x n) with every subset of 1..kMax of n items.
void AllCombinations(int** M, int rows, int kMax, int n);

// Recursive step: writes at row *next every k-subset that extends the chosen
// items flagged in flags (items start..n-1 still free), advancing *next.  The
// work vector is not read.  Returns *next.
int Combi(int** M, int* next, int* work, int k, int start, int chosen, bool* flags, int n);
