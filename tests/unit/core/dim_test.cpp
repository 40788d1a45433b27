#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/streams.h"

// A block that cannot be obtained must come back as a null pointer (and so as
// fatal code 1) under the address sanitizer too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

template <class F>
int FatalCodeOf(F f) {
  FILE* console = std::tmpfile();  // keeps the bell off the terminal
  SetCoreConsoleOutput(console);
  int code = 0;
  try {
    f();
  } catch (const FatalError& e) {
    code = e.code();
  }
  SetCoreConsoleOutput(nullptr);
  std::fclose(console);
  return code;
}

TEST(Dim, EveryElementStartsAtZero) {
  Dim2<double> m(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], 0.0);
  Dim3<int> t(2, 3, 4);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(t[i][j][k], 0);
  char** c = dim2Dchar(2, 5);
  EXPECT_STREQ(c[1], "");
  free2D(c, 2);
  void*** p = dim2Dptr(2, 2);
  EXPECT_EQ(p[1][1], nullptr);
  free2D(p, 2);
  float**** f = dim4Dfloat(2, 2, 2, 3);
  EXPECT_EQ(f[1][1][1][2], 0.0f);
  free4D(f, 2, 2, 2);
  long**** l = dim4Dlong(1, 1, 1, 1);
  EXPECT_EQ(l[0][0][0][0], 0L);
  free4D(l, 1, 1, 1);
  double**** d = dim4Double(1, 2, 1, 1);
  free4D(d, 1, 2, 1);
  short*** s = dim3Dshort(1, 1, 2);
  EXPECT_EQ(s[0][0][1], 0);
  free3D(s, 1, 1);
}

TEST(Dim, GenericAndTriangularForms) {
  void** t = dim2DT(sizeof(double), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<double*>(t[i])[i], 0.0);  // row i: i + 1
  free2D(t, 4);
  void*** t3 = dim3DT(sizeof(int), 2, 3);
  EXPECT_EQ(static_cast<int*>(t3[1][2])[2], 0);
  free3D(t3, 2, 3);
  void***** five = dim5D(sizeof(char), 1, 2, 1, 2, 3);
  EXPECT_EQ(static_cast<char*>(five[0][1][0][1])[2], 0);
  free5D(five, 1, 2, 1, 2);
  void* clear = dim1D_Clear(4, sizeof(int));
  EXPECT_EQ(static_cast<int*>(clear)[3], 0);
  free1D(clear);
  EXPECT_EQ(dim1D_Clear(-1, 8), nullptr);
}

TEST(Dim, EmptyArraysAreValid) {
  double* v = dim1Double(0);
  EXPECT_NE(v, nullptr);
  free1D(v);
  double** m = dim2Double(0, 5);
  free2D(m, 0);
  int** e = dim2Dint(3, 0);
  free2D(e, 3);
  void* g = dim1D(8, 0);
  free1D(g);
}

TEST(Dim, BadSizesAreFatalCode1) {
  const DimExtent huge = std::numeric_limits<DimExtent>::max();
  EXPECT_EQ(FatalCodeOf([] { dim1Double(-1); }), 1);
  EXPECT_EQ(FatalCodeOf([] { dim2Double(2, -3); }), 1);
  EXPECT_EQ(FatalCodeOf([] { dim3Dint(-1, 2, 2); }), 1);
  EXPECT_EQ(FatalCodeOf([&] { dim1Double(huge / 4); }), 1);  // n * 8 overflows
  EXPECT_EQ(FatalCodeOf([&] { dim2Dint(2, huge / 2); }), 1);
  EXPECT_EQ(FatalCodeOf([&] { dim1D(16, huge / 8); }), 1);
  EXPECT_EQ(FatalCodeOf([&] { dim2D(8, 2, -1); }), 1);
  EXPECT_EQ(FatalCodeOf([&] { dim2DT(8, -1); }), 1);
  EXPECT_EQ(FatalCodeOf([] { Dim2<double> m(1, -1); }), 1);
}

TEST(Dim, BlockThatCannotBeObtainedIsFatalCode1WithoutLeaks) {
  // 2^62 bytes per row: the size is valid, the block cannot be had.  The rows
  // made before (none here, and the pointer block) are released.
  EXPECT_EQ(FatalCodeOf([] { dim2Double(3, DimExtent{1} << 59); }), 1);
  EXPECT_EQ(FatalCodeOf([] { dim3Double(2, 2, DimExtent{1} << 59); }), 1);
  EXPECT_EQ(FatalCodeOf([] { dim3D(8, 2, 2, DimExtent{1} << 59); }), 1);
}

TEST(Dim, RowsAreSeparateBlocksThatMayBeSwapped) {
  Dim2<double> m(2, 3);
  m[0][0] = 1;
  m[1][0] = 2;
  std::swap(m[0], m[1]);
  EXPECT_EQ(m[0][0], 2);
  EXPECT_EQ(m[1][0], 1);
}

// The upper-triangle owner: for each n, the n (n + 1) / 2 cells (i, j >= i)
// have distinct addresses that together fill one block of that many
// elements, start at zero, and keep distinct values written to all of them.
TEST(UpperTriangle, CellsFillOneZeroedBlockAndKeepWhatIsWritten) {
  for (int n : {0, 1, 2, 5}) {
    SCOPED_TRACE(n);
    UpperTriangle<double> m(n);
    EXPECT_EQ(m.size(), n);
    ASSERT_NE(m.get(), nullptr);
    const std::size_t cells = static_cast<std::size_t>(n) * (n + 1) / 2;
    std::vector<const double*> at;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        EXPECT_EQ(m[i][j], 0.0) << i << "," << j;
        at.push_back(&m[i][j]);
      }
    ASSERT_EQ(at.size(), cells);
    std::sort(at.begin(), at.end(), std::less<const double*>());
    EXPECT_EQ(std::adjacent_find(at.begin(), at.end()), at.end()) << "two cells share an address";
    // Distinct addresses, the first and the last cells - 1 apart: one block.
    if (!at.empty()) {
      EXPECT_EQ(at.back() - at.front(), static_cast<std::ptrdiff_t>(cells) - 1);
    }
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) m[i][j] = 100.0 * i + j + 0.5;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) EXPECT_EQ(m[i][j], 100.0 * i + j + 0.5) << i << "," << j;
  }
  // A reset gives a new zeroed block of the new size.
  UpperTriangle<int> t(4);
  t[1][3] = 7;
  t.reset(3);
  EXPECT_EQ(t.size(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_EQ(t[i][j], 0);
  // Moved, the rows go with the block.
  t[0][2] = 9;
  UpperTriangle<int> moved(std::move(t));
  EXPECT_EQ(moved[0][2], 9);
  EXPECT_EQ(moved.size(), 3);
}

// A negative size, a size whose cell count overflows and one whose block
// cannot be had end as every other allocation of the family does.
TEST(UpperTriangle, BadSizesAreFatalCode1) {
  const DimExtent sizes[] = {-1,           -3037000000LL, 4000000000LL,
                             3037000000LL, 3037000001LL,  1000000000LL};
  for (DimExtent n : sizes) {
    EXPECT_EQ(FatalCodeOf([n] { UpperTriangle<double> m(n); }), 1) << n;
    EXPECT_EQ(FatalCodeOf([n] {
                UpperTriangle<double> m(2);
                m.reset(n);
              }),
              1)
        << n;
  }
}

TEST(MatrixCopiers, TransposeCopyAndSquareTranspose) {
  Dim2<double> a(2, 3), b(3, 2), c(2, 3);
  double v = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = ++v;
  TransposeMatrix(2, 3, a, b);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(b[j][i], a[i][j]);
  CopyMatrix(2, 3, a, c);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c[i][j], a[i][j]);

  Dim2<double> s(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s[i][j] = 10 * i + j;
  TransposeSqMatrix(3, s, s);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s[i][j], 10 * j + i);
  TransposeSqMatrix(3, s, s);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s[i][j], 10 * i + j);
}

}  // namespace
