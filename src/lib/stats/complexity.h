// Code-length complexity of profiles: the mean length of a Huffman code built
// for the profile.
#pragma once

// A Huffman code for n symbols; the caller allocates the four arrays with
// lvector(1, 4n - 1) (textbook.h).  Symbols and nodes are 1-based.
struct huffcode {
  unsigned long* icod;  // code word of each symbol
  unsigned long* ncod;  // code length in bits of each symbol
  unsigned long* left;  // left child of each internal node
  unsigned long* right; // right child of each internal node
  int nch;              // number of symbols
  int nodemax;          // number of the last node (n + k - 1)
};

// Builds the Huffman code of freq[1..n] into code; longest = 0-based index of
// the first symbol with the longest code, maxLength = that length.
void hufmak(unsigned long* freq, int n, int* longest, unsigned long* maxLength, huffcode* code);

// Sifts element i down the 1-based heap heap[1..n] of node numbers ordered by
// freq (smallest on top).
void hufapp(unsigned long* heap, unsigned long* freq, int n, int i);

// Mean code length (bits per unit) of the profile x[0..n-1]; 0 when fewer
// than 3 entries are > 0.
double ComplexityVector(int n, float* x);
// ComplexityVector of the row totals of A (rows x cols, summed in float).
double ComplexityRows(int rows, int cols, float** A);
// As ComplexityVector; also writes each entry's code length into L[0..n-1]
// (0 for entries that are not > 0; all 0 when the result is 0).
double ComplexityVectorHuffCode(int n, float* x, unsigned long* L);
double ComplexityVectorHuffCode(int n, double* x, unsigned long* L);
