/*
 * Builds zero-filled arrays as trees of separately allocated blocks: a multi-level allocator
 * obtains its block of pointers, then fills each slot by calling the allocator one level down. The
 * generic forms take an element size at run time, while the typed forms instantiate the header's
 * templates. A failure travels up as a FatalError, and each level releases its own partial tree
 * before rethrowing. The matrix routines at the end work on such row pointers and allocate
 * nothing.
 */
#include "lib/core/dim.h"

#include <cstdio>
#include <limits>

#include "lib/core/fatal.h"
#include "lib/core/streams.h"

namespace dim_detail {

// Declared noreturn, so the allocators use their pointer after a null test without another branch;
// Fatal must therefore leave by an exception or by ending the program.
void AllocationFailed() {
  CoreBell();
  Fatal(kFatalOutOfMemory);
}

// The cap at the ptrdiff_t maximum keeps pointer differences inside a block representable. With
// 64-bit sizes, 2^60 elements of 8 bytes make 2^63 bytes: the product does not overflow, but it is
// one past the cap and fails.
std::size_t CheckedBytes(DimExtent n, std::size_t elementSize) {
  if (n < 0) AllocationFailed();
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<unsigned long long>(n), elementSize, &bytes) ||
      bytes > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()))
    AllocationFailed();
  return bytes;
}

namespace {
// A block of n elements of elementSize bytes (element contents untyped).
void* Block(std::size_t elementSize, DimExtent n) {
  std::size_t bytes = CheckedBytes(n, elementSize);
  // calloc may return null for a size of 0, which the next test would take for a failure, so an
  // empty block asks for one byte.
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) AllocationFailed();
  return p;
}
}  // namespace

}  // namespace dim_detail

using dim_detail::Alloc1;
using dim_detail::CheckedBytes;

// Unlike dim1D this leaves failure to the caller as a null result, and sizes above the ptrdiff_t
// maximum are left for calloc to refuse.
void* dim1D_Clear(DimExtent n, std::size_t elementSize) {
  if (n < 0) return nullptr;
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<unsigned long long>(n), elementSize, &bytes)) return nullptr;
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void* dim1D(std::size_t elementSize, DimExtent n) { return dim_detail::Block(elementSize, n); }

void** dim2D(std::size_t elementSize, DimExtent a, DimExtent b) {
  // Checked even when a is 0 and no row would be made: extents 0 and -1 fail here, before anything
  // is allocated.
  CheckedBytes(b, elementSize);
  void** p = Alloc1<void*>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = dim1D(elementSize, b);
  } catch (const FatalError&) {
    // The full extent a is correct after a partial build: if row 3 of 5 fails, slots 3 and 4 are
    // still null from calloc, and freeing null does nothing.
    free2D(p, a);
    throw;
  }
  return p;
}

void*** dim3D(std::size_t elementSize, DimExtent a, DimExtent b, DimExtent c) {
  CheckedBytes(b, sizeof(void*));
  CheckedBytes(c, elementSize);
  void*** p = Alloc1<void**>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = dim2D(elementSize, b, c);
  } catch (const FatalError&) {
    // The dim2D call that failed has already released its own rows and never assigned p[i], so
    // nothing is freed twice.
    free3D(p, a, b);
    throw;
  }
  return p;
}

void**** dim4D(std::size_t elementSize, DimExtent a, DimExtent b, DimExtent c, DimExtent d) {
  // Inner levels hold pointers, so their extents are checked against the pointer size; only the
  // last is checked against elementSize.
  CheckedBytes(b, sizeof(void*));
  CheckedBytes(c, sizeof(void*));
  CheckedBytes(d, elementSize);
  void**** p = Alloc1<void***>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = dim3D(elementSize, b, c, d);
  } catch (const FatalError&) {
    free4D(p, a, b, c);
    throw;
  }
  return p;
}

void***** dim5D(std::size_t elementSize, DimExtent a, DimExtent b, DimExtent c, DimExtent d,
                DimExtent e) {
  CheckedBytes(b, sizeof(void*));
  CheckedBytes(c, sizeof(void*));
  CheckedBytes(d, sizeof(void*));
  CheckedBytes(e, elementSize);
  void***** p = Alloc1<void****>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = dim4D(elementSize, b, c, d, e);
  } catch (const FatalError&) {
    free5D(p, a, b, c, d);
    throw;
  }
  return p;
}

void** dim2DT(std::size_t elementSize, DimExtent n) {
  void** p = Alloc1<void*>(n);
  try {
    // Row i ends at its diagonal cell, so only columns j <= i exist; n = 4 gives rows of 1, 2, 3
    // and 4 elements.
    for (DimExtent i = 0; i < n; ++i) p[i] = dim1D(elementSize, i + 1);
  } catch (const FatalError&) {
    free2D(p, n);
    throw;
  }
  return p;
}

void*** dim3DT(std::size_t elementSize, DimExtent a, DimExtent b) {
  CheckedBytes(b, sizeof(void*));
  void*** p = Alloc1<void**>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = dim2DT(elementSize, b);
  } catch (const FatalError&) {
    // Releasing needs the pointer counts, not the row lengths, so the ordinary free3D serves
    // triangular rows too.
    free3D(p, a, b);
    throw;
  }
  return p;
}

using namespace dim_detail;

char* dim1Dchar(DimExtent n) { return Alloc1<char>(n); }
char** dim2Dchar(DimExtent a, DimExtent b) { return Alloc2<char>(a, b); }
char*** dim3Dchar(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<char>(a, b, c); }
short* dim1Dshort(DimExtent n) { return Alloc1<short>(n); }
short** dim2Dshort(DimExtent a, DimExtent b) { return Alloc2<short>(a, b); }
short*** dim3Dshort(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<short>(a, b, c); }
int* dim1Dint(DimExtent n) { return Alloc1<int>(n); }
int** dim2Dint(DimExtent a, DimExtent b) { return Alloc2<int>(a, b); }
int*** dim3Dint(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<int>(a, b, c); }
long* dim1Dlong(DimExtent n) { return Alloc1<long>(n); }
long** dim2Dlong(DimExtent a, DimExtent b) { return Alloc2<long>(a, b); }
long*** dim3Dlong(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<long>(a, b, c); }
long**** dim4Dlong(DimExtent a, DimExtent b, DimExtent c, DimExtent d) {
  return Alloc4<long>(a, b, c, d);
}
float* dim1Dfloat(DimExtent n) { return Alloc1<float>(n); }
float** dim2Dfloat(DimExtent a, DimExtent b) { return Alloc2<float>(a, b); }
float*** dim3Dfloat(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<float>(a, b, c); }
float**** dim4Dfloat(DimExtent a, DimExtent b, DimExtent c, DimExtent d) {
  return Alloc4<float>(a, b, c, d);
}
double* dim1Double(DimExtent n) { return Alloc1<double>(n); }
double** dim2Double(DimExtent a, DimExtent b) { return Alloc2<double>(a, b); }
double*** dim3Double(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<double>(a, b, c); }
double**** dim4Double(DimExtent a, DimExtent b, DimExtent c, DimExtent d) {
  return Alloc4<double>(a, b, c, d);
}
// The result has the same type as a dim2D array, but free1D releases just the slots; free2D would
// also free whatever they point to.
void** dim1Dptr(DimExtent n) { return Alloc1<void*>(n); }
void*** dim2Dptr(DimExtent a, DimExtent b) { return Alloc2<void*>(a, b); }
void**** dim3Dptr(DimExtent a, DimExtent b, DimExtent c) { return Alloc3<void*>(a, b, c); }

// With A as B, writing B[1][0] at i = 0 would destroy A[1][0] before row 1 is read.
void TransposeMatrix(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) B[j][i] = A[i][j];
}

void CopyMatrix(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) B[i][j] = A[i][j];
}

void TransposeSqMatrix(int n, double** A, double** B) {
  // Compares the row pointer arrays, not the rows, so a B that reaches A's rows through another
  // pointer array takes the copying branch below.
  if (A == B) {
    // Stopping at j < i swaps each off-diagonal pair once; running j up to n would swap it back.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) std::swap(A[i][j], A[j][i]);
    return;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) B[j][i] = A[i][j];
}
