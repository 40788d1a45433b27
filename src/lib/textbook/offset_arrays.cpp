// The error routine and the offset allocators of the 1-based routines.
//
// An offset vector indexed nl..nh is returned as a pointer p with p[nl..nh]
// usable and one spare element p[nl - 1] before them.  The block behind it also
// covers index 0, so p itself always points into the block and no pointer
// arithmetic leaves it, whatever the bounds.  A matrix keeps its contiguous
// element block's start in the spare row-pointer slot m[nrl - 1].
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lib/core/fatal.h"
#include "lib/textbook/textbook.h"

namespace textbook {

[[noreturn]] void nrerror(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::fputs("Sorry, you have to quit and restart the program.\n", stderr);
  ExitProgram(1);
}

namespace {

// Lowest and highest index the block of an nl..nh vector covers.
inline long BlockLow(long nl) { return std::min(0L, nl - 1); }
inline long BlockHigh(long nh) { return std::max(0L, nh); }

template <class T>
T* OffsetVector(long nl, long nh, const char* failure) {
  const long low = BlockLow(nl), high = BlockHigh(nh);
  const std::size_t count = static_cast<std::size_t>(high - low + 1);
  T* block = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (block == nullptr) nrerror(failure);
  return block - low;  // -low >= 0: the element of index 0
}

template <class T>
void FreeOffsetVector(T* v, long nl) {
  if (v == nullptr) return;
  std::free(v + BlockLow(nl));
}

template <class T>
T** OffsetMatrix(long nrl, long nrh, long ncl, long nch) {
  const long rows = std::max(0L, nrh - nrl + 1);
  const long cols = std::max(0L, nch - ncl + 1);
  T** m = OffsetVector<T*>(nrl, nrh, "allocation failure 1 in matrix()");
  // Leading and trailing slack keep the address of column 0 of every row
  // inside the block.
  const long lead = 1 + std::max(0L, ncl);
  const long trail = 1 + std::max(0L, -nch);
  const std::size_t count = static_cast<std::size_t>(lead + rows * cols + trail);
  T* block = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (block == nullptr) nrerror("allocation failure 2 in matrix()");
  m[nrl - 1] = block;
  for (long r = 0; r < rows; ++r) m[nrl + r] = block + (lead + r * cols - ncl);
  return m;
}

template <class T>
void FreeOffsetMatrix(T** m, long nrl) {
  if (m == nullptr) return;
  std::free(m[nrl - 1]);
  FreeOffsetVector(m, nrl);
}

}  // namespace

float* vector(long nl, long nh) {
  return OffsetVector<float>(nl, nh, "allocation failure in vector()");
}
int* ivector(long nl, long nh) {
  return OffsetVector<int>(nl, nh, "allocation failure in ivector()");
}
unsigned char* cvector(long nl, long nh) {
  return OffsetVector<unsigned char>(nl, nh, "allocation failure in cvector()");
}
unsigned long* lvector(long nl, long nh) {
  return OffsetVector<unsigned long>(nl, nh, "allocation failure in lvector()");
}
double* dvector(long nl, long nh) {
  return OffsetVector<double>(nl, nh, "allocation failure in dvector()");
}

float** matrix(long nrl, long nrh, long ncl, long nch) {
  return OffsetMatrix<float>(nrl, nrh, ncl, nch);
}
double** dmatrix(long nrl, long nrh, long ncl, long nch) {
  return OffsetMatrix<double>(nrl, nrh, ncl, nch);
}
int** imatrix(long nrl, long nrh, long ncl, long nch) {
  return OffsetMatrix<int>(nrl, nrh, ncl, nch);
}

float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long oldch, long newrl,
                  long newcl) {
  (void)oldch;
  const long rows = oldrh - oldrl + 1;
  float** m = OffsetVector<float*>(newrl, newrl + rows - 1, "allocation failure in submatrix()");
  // The shifted row pointer may lie outside the rows of a; it is formed as an
  // address so no out-of-range pointer arithmetic takes place.
  const std::intptr_t shift = static_cast<std::intptr_t>(oldcl - newcl) *
                              static_cast<std::intptr_t>(sizeof(float));
  for (long r = 0; r < rows; ++r)
    m[newrl + r] = reinterpret_cast<float*>(reinterpret_cast<std::intptr_t>(a[oldrl + r]) + shift);
  return m;
}

void free_vector(float* v, long nl, long) { FreeOffsetVector(v, nl); }
void free_ivector(int* v, long nl, long) { FreeOffsetVector(v, nl); }
void free_cvector(unsigned char* v, long nl, long) { FreeOffsetVector(v, nl); }
void free_lvector(unsigned long* v, long nl, long) { FreeOffsetVector(v, nl); }
void free_dvector(double* v, long nl, long) { FreeOffsetVector(v, nl); }
void free_matrix(float** m, long nrl, long, long, long) { FreeOffsetMatrix(m, nrl); }
void free_dmatrix(double** m, long nrl, long, long, long) { FreeOffsetMatrix(m, nrl); }
void free_imatrix(int** m, long nrl, long, long, long) { FreeOffsetMatrix(m, nrl); }
void free_submatrix(float** b, long nrl, long, long, long) { FreeOffsetVector(b, nrl); }

}  // namespace textbook
