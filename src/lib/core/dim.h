// Arrays of the program: the dim family of allocators and the free family of
// releasers.
//
// A one-level array is a zero-filled block of n elements.  An array of k > 1
// levels is a zero-filled block of a pointers (a its first extent), each to a
// separate array of k - 1 levels built from the remaining extents; the levels
// are never one contiguous block, so row pointers may be swapped or handed out
// without copying.  Indices are 0-based.  A matrix (double**) is a two-level
// array of doubles: rows are the objects, columns the variables.
//
// Every allocator checks its sizes: a negative extent, a size that overflows,
// or a block that cannot be obtained rings the bell on standard output and
// raises fatal code 1.  n = 0 gives a valid empty block.
//
// The caller releases an array with the free operation of the same number of
// levels, giving every extent but the last.  Releasing a null array does
// nothing.  An allocation that fails part-way releases what it had made before
// the fatal code leaves it.  The Dim1/Dim2/Dim3 owners below do this automatically.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>

#include "lib/core/fatal.h"

using DimExtent = long long;

// --- generic forms (element size first, except dim1D_Clear) ---------------
// Zero-filled block of n * elementSize bytes, or nullptr when it cannot be
// obtained (no check, no fatal code).
void* dim1D_Clear(DimExtent n, std::size_t elementSize);
void* dim1D(std::size_t elementSize, DimExtent n);
void** dim2D(std::size_t elementSize, DimExtent a, DimExtent b);
void*** dim3D(std::size_t elementSize, DimExtent a, DimExtent b, DimExtent c);
void**** dim4D(std::size_t elementSize, DimExtent a, DimExtent b, DimExtent c, DimExtent d);
void***** dim5D(std::size_t elementSize, DimExtent a, DimExtent b, DimExtent c, DimExtent d,
                DimExtent e);
// Triangular: n row pointers, row i holds i + 1 elements.
void** dim2DT(std::size_t elementSize, DimExtent n);
void*** dim3DT(std::size_t elementSize, DimExtent a, DimExtent b);

// --- typed forms -----------------------------------------------------------
template <class T>
void free2D(T** array, DimExtent a);
template <class T>
void free3D(T*** array, DimExtent a, DimExtent b);
template <class T>
void free4D(T**** array, DimExtent a, DimExtent b, DimExtent c);

namespace dim_detail {
[[noreturn]] void AllocationFailed();
std::size_t CheckedBytes(DimExtent n, std::size_t elementSize);

template <class T>
T* Alloc1(DimExtent n) {
  std::size_t bytes = CheckedBytes(n, sizeof(T));
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) AllocationFailed();
  return static_cast<T*>(p);
}
template <class T>
T** Alloc2(DimExtent a, DimExtent b) {
  CheckedBytes(b, sizeof(T));
  T** p = Alloc1<T*>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = Alloc1<T>(b);
  } catch (const FatalError&) {
    free2D(p, a);  // the rows not made yet are null
    throw;
  }
  return p;
}
template <class T>
T*** Alloc3(DimExtent a, DimExtent b, DimExtent c) {
  CheckedBytes(b, sizeof(T*));
  CheckedBytes(c, sizeof(T));
  T*** p = Alloc1<T**>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = Alloc2<T>(b, c);
  } catch (const FatalError&) {
    free3D(p, a, b);
    throw;
  }
  return p;
}
template <class T>
T**** Alloc4(DimExtent a, DimExtent b, DimExtent c, DimExtent d) {
  CheckedBytes(b, sizeof(T**));
  CheckedBytes(c, sizeof(T*));
  CheckedBytes(d, sizeof(T));
  T**** p = Alloc1<T***>(a);
  try {
    for (DimExtent i = 0; i < a; ++i) p[i] = Alloc3<T>(b, c, d);
  } catch (const FatalError&) {
    free4D(p, a, b, c);
    throw;
  }
  return p;
}
template <class T>
T** Alloc2T(DimExtent n) {
  T** p = Alloc1<T*>(n);
  try {
    for (DimExtent i = 0; i < n; ++i) p[i] = Alloc1<T>(i + 1);
  } catch (const FatalError&) {
    free2D(p, n);
    throw;
  }
  return p;
}
}  // namespace dim_detail

char* dim1Dchar(DimExtent n);
char** dim2Dchar(DimExtent a, DimExtent b);
char*** dim3Dchar(DimExtent a, DimExtent b, DimExtent c);
short* dim1Dshort(DimExtent n);
short** dim2Dshort(DimExtent a, DimExtent b);
short*** dim3Dshort(DimExtent a, DimExtent b, DimExtent c);
int* dim1Dint(DimExtent n);
int** dim2Dint(DimExtent a, DimExtent b);
int*** dim3Dint(DimExtent a, DimExtent b, DimExtent c);
long* dim1Dlong(DimExtent n);
long** dim2Dlong(DimExtent a, DimExtent b);
long*** dim3Dlong(DimExtent a, DimExtent b, DimExtent c);
long**** dim4Dlong(DimExtent a, DimExtent b, DimExtent c, DimExtent d);
float* dim1Dfloat(DimExtent n);
float** dim2Dfloat(DimExtent a, DimExtent b);
float*** dim3Dfloat(DimExtent a, DimExtent b, DimExtent c);
float**** dim4Dfloat(DimExtent a, DimExtent b, DimExtent c, DimExtent d);
double* dim1Double(DimExtent n);
double** dim2Double(DimExtent a, DimExtent b);
double*** dim3Double(DimExtent a, DimExtent b, DimExtent c);
double**** dim4Double(DimExtent a, DimExtent b, DimExtent c, DimExtent d);
// Arrays of pointer-sized slots whose last level holds null pointers.
void** dim1Dptr(DimExtent n);
void*** dim2Dptr(DimExtent a, DimExtent b);
void**** dim3Dptr(DimExtent a, DimExtent b, DimExtent c);

// --- releasers ---------------------------------------------------------------
template <class T>
void free1D(T* array) {
  std::free(const_cast<void*>(static_cast<const void*>(array)));
}
template <class T>
void free2D(T** array, DimExtent a) {
  if (array == nullptr) return;
  for (DimExtent i = 0; i < a; ++i) free1D(array[i]);
  free1D(array);
}
template <class T>
void free3D(T*** array, DimExtent a, DimExtent b) {
  if (array == nullptr) return;
  for (DimExtent i = 0; i < a; ++i) free2D(array[i], b);
  free1D(array);
}
template <class T>
void free4D(T**** array, DimExtent a, DimExtent b, DimExtent c) {
  if (array == nullptr) return;
  for (DimExtent i = 0; i < a; ++i) free3D(array[i], b, c);
  free1D(array);
}
template <class T>
void free5D(T***** array, DimExtent a, DimExtent b, DimExtent c, DimExtent d) {
  if (array == nullptr) return;
  for (DimExtent i = 0; i < a; ++i) free4D(array[i], b, c, d);
  free1D(array);
}

// --- matrix copiers ----------------------------------------------------------
// B[j][i] = A[i][j]; B has cols rows of rows elements and is not A.
void TransposeMatrix(int rows, int cols, double** A, double** B);
// B[i][j] = A[i][j].
void CopyMatrix(int rows, int cols, double** A, double** B);
// Transposes the n x n matrix A in place.  B must be A (every caller passes one
// matrix twice); when it is not, B receives the transpose of A and A is kept.
void TransposeSqMatrix(int n, double** A, double** B);

// --- owners ------------------------------------------------------------------
// RAII owners of dim arrays: allocate with the dim family on construction,
// release with the free family (with the extents they were made with) on
// destruction.  They convert to the raw pointer the library interfaces take.
// One template serves the three depths; Dim1, Dim2 and Dim3 name them.
namespace dim_detail {
template <class T, int Levels>
struct PointerTo {
  using type = typename PointerTo<T, Levels - 1>::type*;
};
template <class T>
struct PointerTo<T, 0> {
  using type = T;
};
}  // namespace dim_detail

template <class T, int Levels>
class DimArray {
  static_assert(Levels >= 1 && Levels <= 3, "owners of one to three levels");

 public:
  using Pointer = typename dim_detail::PointerTo<T, Levels>::type;

  DimArray() = default;
  explicit DimArray(DimExtent n) : p_(dim_detail::Alloc1<T>(n)), e_{n} {
    static_assert(Levels == 1, "extents of another depth");
  }
  DimArray(DimExtent a, DimExtent b) : p_(dim_detail::Alloc2<T>(a, b)), e_{a, b} {
    static_assert(Levels == 2, "extents of another depth");
  }
  DimArray(DimExtent a, DimExtent b, DimExtent c)
      : p_(dim_detail::Alloc3<T>(a, b, c)), e_{a, b, c} {
    static_assert(Levels == 3, "extents of another depth");
  }
  ~DimArray() { Free(); }
  DimArray(const DimArray&) = delete;
  DimArray& operator=(const DimArray&) = delete;
  DimArray(DimArray&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {
    for (int l = 0; l < Levels; ++l) e_[l] = std::exchange(o.e_[l], 0);
  }
  DimArray& operator=(DimArray&& o) noexcept {
    if (this != &o) {
      Free();
      p_ = std::exchange(o.p_, nullptr);
      for (int l = 0; l < Levels; ++l) e_[l] = std::exchange(o.e_[l], 0);
    }
    return *this;
  }

  template <class... Extents>
  void reset(Extents... extents) {
    static_assert(sizeof...(Extents) == Levels, "one extent per level");
    *this = DimArray(static_cast<DimExtent>(extents)...);
  }
  Pointer get() const { return p_; }
  operator Pointer() const { return p_; }

  DimExtent size() const {
    static_assert(Levels == 1, "extents of another depth");
    return e_[0];
  }
  DimExtent rows() const {
    static_assert(Levels == 2, "extents of another depth");
    return e_[0];
  }
  DimExtent cols() const {
    static_assert(Levels == 2, "extents of another depth");
    return e_[1];
  }
  // Extent of a level (0 the outermost); a level past the last gives the last.
  DimExtent extent(int level) const { return e_[level < Levels ? level : Levels - 1]; }
  Pointer release() {
    static_assert(Levels <= 2, "a three-level owner keeps its array");
    for (DimExtent& e : e_) e = 0;
    return std::exchange(p_, nullptr);
  }

 private:
  void Free() {
    if constexpr (Levels == 1) {
      free1D(p_);
    } else if constexpr (Levels == 2) {
      free2D(p_, e_[0]);
    } else {
      free3D(p_, e_[0], e_[1]);
    }
  }

  Pointer p_ = nullptr;
  DimExtent e_[Levels] = {};
};

template <class T>
using Dim1 = DimArray<T, 1>;
template <class T>
using Dim2 = DimArray<T, 2>;
template <class T>
using Dim3 = DimArray<T, 3>;

// Owner of a square n x n matrix of which only the diagonal and the upper
// triangle are kept, for routines that write and read those cells alone (the
// Euclidean and absolute-difference distances, the Mantel correlation, the
// pseudo-F): one zero-filled block of n (n + 1) / 2 elements and n row
// pointers into it, row i holding columns i .. n - 1, so M[i][j] is a cell of
// the matrix for j >= i only.  M[i][j] with j < i reads a cell of an earlier
// row: a routine that reads the lower triangle must be given a full matrix.
template <class T>
class UpperTriangle {
 public:
  UpperTriangle() = default;
  explicit UpperTriangle(DimExtent n) { reset(n); }
  UpperTriangle(const UpperTriangle&) = delete;
  UpperTriangle& operator=(const UpperTriangle&) = delete;
  UpperTriangle(UpperTriangle&&) noexcept = default;
  UpperTriangle& operator=(UpperTriangle&&) noexcept = default;

  void reset(DimExtent n) {
    // n (n + 1) stays within the extent type up to n of about 3e9; beyond it,
    // and for a negative n, the allocation fails as any other would.
    if (n < 0 || n > 3037000000LL) dim_detail::AllocationFailed();
    const DimExtent cells = n * (n + 1) / 2;
    Dim1<T> block(cells);
    Dim1<T*> rows(n);
    // Row i starts at sum over k < i of (n - k) cells, and its column i is
    // its first: rows[i] + i is that start, never before the block.
    DimExtent start = 0;
    for (DimExtent i = 0; i < n; ++i) {
      rows[i] = block.get() + (start - i);
      start += n - i;
    }
    block_ = std::move(block);
    rows_ = std::move(rows);
    n_ = n;
  }
  T** get() const { return rows_.get(); }
  operator T**() const { return rows_.get(); }
  DimExtent size() const { return n_; }

 private:
  Dim1<T> block_;
  Dim1<T*> rows_;
  DimExtent n_ = 0;
};
