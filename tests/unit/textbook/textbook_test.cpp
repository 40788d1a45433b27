/*
 * Checks numerical routines against results worked out by hand, identities that a right answer
 * must satisfy, and std::sort. Many of the routines index from 1, so their fixtures carry a spare
 * row and column 0, or a spare entry 0, and the data sit one place further on. The matrix and
 * sorting routines overwrite their arguments, so a test keeps the input apart when it needs it for
 * the comparison. Where a routine prints a message, the stream is captured around the call and the
 * text compared exactly. The tests share no state and can run in any order.
 */
#include "lib/textbook/textbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lib/core/dim.h"
#include "support/program_exit.h"

namespace {

using namespace textbook;

// 1-based n x m copy of a row-major table.
Dim2<double> OneBased(int n, int m, const std::vector<double>& v) {
  // One extra row and column make indices 1..n and 1..m valid; row 0 and column 0 are left
  // untouched. The list must hold at least n * m values. With m = 0 only column 0 exists, which
  // serves as an empty right-hand side.
  Dim2<double> a(n + 1, m + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) a[i + 1][j + 1] = v[static_cast<size_t>(i * m + j)];
  return a;
}

TEST(Convert, ZeroAndOneBased) {
  Dim2<double> a0(2, 3), a1(3, 4), back(2, 3);
  Dim2<float> f(2, 3);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) a0[i][j] = 10 * i + j + 0.1;
  Convertn_n1(2, 3, a0, a1);
  EXPECT_EQ(a1[2][3], a0[1][2]);
  EXPECT_EQ(a1[0][0], 0.0);
  Convertn1_n(2, 3, a1, back);
  Convertn1_n(2, 3, a1, f);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(back[i][j], a0[i][j]);
      EXPECT_EQ(f[i][j], static_cast<float>(a0[i][j]));
    }
}

TEST(GaussJordan, HandInverseAndSolution) {
  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7; -2, 4) / 10. The call
  // replaces a by its inverse and b by the solution.
  auto a = OneBased(2, 2, {4, 7, 2, 6});
  auto b = OneBased(2, 1, {1, 2});
  ASSERT_TRUE(gaussj_QZ(a, 2, b, 1));
  const double inverse[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(a[i + 1][j + 1], inverse[i][j], 1e-15);
  // x = inverse * (1, 2) = (-0.8, 0.6).
  EXPECT_NEAR(b[1][1], -0.8, 1e-15);
  EXPECT_NEAR(b[2][1], 0.6, 1e-15);

  // A 3 x 3 matrix whose pivots need row exchanges: inverse by hand
  // [[0, 1, 0], [0, 0, 1], [1, 0, 0]]' times scaling.
  auto p = OneBased(3, 3, {0, 0, 2, 1, 0, 0, 0, 4, 0});
  // No right-hand sides: the call only inverts.
  auto none = OneBased(3, 0, {});
  ASSERT_TRUE(gaussj(p, 3, none, 0));
  const double pinv[3][3] = {{0, 1, 0}, {0, 0, 0.25}, {0.5, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(p[i + 1][j + 1], pinv[i][j]);
}

TEST(GaussJordan, SingularMatrix) {
  // The second row is twice the first. Taking 4 as the pivot leaves 1 - 2 * 2 / 4 = 0 exactly, so
  // the failure does not hang on rounding.
  auto a = OneBased(2, 2, {1, 2, 2, 4});
  auto b = OneBased(2, 1, {1, 1});
  EXPECT_FALSE(gaussj_QZ(a, 2, b, 1));

  auto c = OneBased(2, 2, {1, 2, 2, 4});
  auto d = OneBased(2, 1, {1, 1});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(gaussj(c, 2, d, 1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "gaussj: Singular Matrix-2");
  // Besides returning false, gaussj is expected to leave at least one infinite cell in the matrix;
  // which cell is not fixed here.
  bool infinite = false;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) infinite = infinite || std::isinf(c[i][j]);
  EXPECT_TRUE(infinite);

  auto z = OneBased(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  auto none = OneBased(3, 0, {});
  EXPECT_FALSE(gaussj_QZ(z, 3, none, 0));
}

// choldc indexes from 0, unlike the solvers above. The diagonal of the factor goes to p and the
// part below it into a: sqrt(4) = 2, then 2 / 2 = 1, then sqrt(3 - 1 * 1) = sqrt(2).
TEST(Cholesky, FactorAndFailure) {
  Dim2<double> a(2, 2);
  a[0][0] = 4;
  a[0][1] = 2;
  a[1][0] = 2;
  a[1][1] = 3;
  double p[2] = {0, 0};
  EXPECT_EQ(choldc(a, 2, p), 1);
  EXPECT_DOUBLE_EQ(p[0], 2);
  EXPECT_DOUBLE_EQ(p[1], std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a[1][0], 1);
  EXPECT_EQ(a[0][1], 2);  // upper triangle kept

  // The first call has overwritten part of a, so all four cells are set again. This matrix is not
  // positive definite: the second pivot would be 1 - 2 * 2 = -3, which has no real root.
  a[0][0] = 1;
  a[0][1] = 2;
  a[1][0] = 2;
  a[1][1] = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(choldc(a, 2, p), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\ncholdc failed");
}

TEST(Ranks, TiesTakeTheMeanRank) {
  struct Case {
    std::vector<double> sorted, ranks;
    // The sum of t^3 - t over groups of t equal values: a pair gives 6, a triple 24, two pairs 12,
    // and no ties 0.
    double s;
  };
  const std::vector<Case> cases = {
      {{1, 2, 2, 3}, {1, 2.5, 2.5, 4}, 6},
      {{5, 5, 5}, {2, 2, 2}, 24},
      {{1, 1, 2, 3, 3}, {1.5, 1.5, 3, 4.5, 4.5}, 12},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{7}, {1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> w(c.sorted.size() + 1, 0.0);
    std::copy(c.sorted.begin(), c.sorted.end(), w.begin() + 1);
    // Starting from -1 shows that s is written even when there are no ties and the answer is 0.
    double s = -1;
    crank(c.sorted.size(), w.data(), &s);
    EXPECT_EQ(std::vector<double>(w.begin() + 1, w.end()), c.ranks);
    EXPECT_EQ(s, c.s);
  }
}

TEST(Sorting, SmallHandCase) {
  // Entry 0 is padding. Key 3 carries partner 1, key 1 carries 2 and key 2 carries 3, so sorted
  // keys 1, 2, 3 must bring partners 2, 3, 1.
  double arr[4] = {0, 3, 1, 2}, brr[4] = {0, 1, 2, 3};
  sort2(3, arr, brr);
  EXPECT_EQ(std::vector<double>(arr + 1, arr + 4), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::vector<double>(brr + 1, brr + 4), (std::vector<double>{2, 3, 1}));
  sort2(0, arr, brr);  // nothing to do
}

// sort2 against std::sort with many ties: the keys come out sorted and every
// partner stays with its key; indexx gives a permutation ordering the keys.
TEST(Sorting, AgreesWithStdSortWithTies) {
  std::mt19937 gen(7);
  for (unsigned long n : {1ul, 2ul, 6ul, 7ul, 8ul, 50ul, 1000ul, 20000ul}) {
    SCOPED_TRACE(n);
    // The range grows with n but stays well below it: for n = 1000 there are 335 possible values,
    // about three keys for each, so ties are certain.
    std::uniform_int_distribution<int> draw(0, static_cast<int>(n / 3 + 1));
    std::vector<double> key(n + 1), partner(n + 1), original(n + 1);
    std::vector<int> ikey(n + 1), ipartner(n + 1);
    for (unsigned long i = 1; i <= n; ++i) {
      // Multiples of one half are exact in binary, so the keys can be compared with EXPECT_EQ. The
      // partner records the key's starting position, which lets the checks trace it back.
      key[i] = original[i] = draw(gen) * 0.5;
      partner[i] = static_cast<double>(i);
      ikey[i] = draw(gen) - 3;
      ipartner[i] = static_cast<int>(i);
    }
    std::vector<double> want(original.begin() + 1, original.end());
    std::sort(want.begin(), want.end());
    std::vector<unsigned long> indx(n + 1);
    indexx(n, original.data(), indx.data());
    sort2(n, key.data(), partner.data());
    EXPECT_EQ(std::vector<double>(key.begin() + 1, key.end()), want);
    // Matching keys alone would miss a partner that was duplicated among equal keys, so each
    // starting position may turn up only once.
    std::vector<bool> seen(n + 1, false);
    for (unsigned long i = 1; i <= n; ++i) {
      const auto from = static_cast<unsigned long>(partner[i]);
      ASSERT_EQ(original[from], key[i]);
      ASSERT_FALSE(seen[from]);
      seen[from] = true;
      EXPECT_EQ(original[indx[i]], want[i - 1]);
    }
    // Sorted, the indices must read 1..n. Without this, an index repeated within a group of ties
    // would pass the value check above.
    std::sort(indx.begin() + 1, indx.end());
    for (unsigned long i = 1; i <= n; ++i) ASSERT_EQ(indx[i], i);

    std::vector<int> ioriginal = ikey;
    std::vector<int> iwant(ikey.begin() + 1, ikey.end());
    std::sort(iwant.begin(), iwant.end());
    sort2(n, ikey.data(), ipartner.data());
    EXPECT_EQ(std::vector<int>(ikey.begin() + 1, ikey.end()), iwant);
    for (unsigned long i = 1; i <= n; ++i) ASSERT_EQ(ioriginal[ipartner[i]], ikey[i]);
  }
}

TEST(Pythag, ExactAndWithoutOverflow) {
  EXPECT_EQ(pythag(3.0, 4.0), 5.0);
  EXPECT_EQ(pythag(-3.0, 4.0), 5.0);
  EXPECT_EQ(pythag(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(pythag(1e-50, 1e-50), std::sqrt(2.0) * 1e-50);
  // Squaring 1e200 directly would give 1e400, beyond the largest double of about 1.8e308, so the
  // result must come by way of scaling.
  EXPECT_DOUBLE_EQ(pythag(1e200, 1e200), std::sqrt(2.0) * 1e200);
  EXPECT_EQ(pythag(3.0f, 4.0f), 5.0f);
}

TEST(Eigen, SortDescendingLaterTieFirst) {
  double d[4] = {0, 1, 3, 3};
  // The identity matrix labels each eigenvector by its column, so the position of the ones
  // afterwards shows how the columns moved with their values.
  auto v = OneBased(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  eigsrt(d, v, 3);
  EXPECT_EQ(std::vector<double>(d + 1, d + 4), (std::vector<double>{3, 3, 1}));
  // The third value (eigenvector e3) was taken first.
  EXPECT_EQ(v[3][1], 1);
  EXPECT_EQ(v[2][2], 1);
  EXPECT_EQ(v[1][3], 1);
}

// Householder reduction and QL: A z_k = d_k z_k, z orthonormal, known spectra.
// The QL split test compares in single precision, so the pairs are accurate to
// about 1e-7 only.
TEST(Eigen, TridiagonalQL) {
  struct Case {
    int n;
    std::vector<double> a;
    std::vector<double> eigen;  // ascending
  };
  const double r2 = std::sqrt(2.0);
  const std::vector<Case> cases = {
      {3, {2, 1, 0, 1, 2, 1, 0, 1, 2}, {2 - r2, 2, 2 + r2}},
      {4, {4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1}, {}},
      {2, {1, 0, 0, 5}, {1, 5}},
      {1, {7}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const int n = c.n;
    auto z = OneBased(n, n, c.a);
    std::vector<double> d(n + 1), e(n + 1);
    // The order matters: tred2 leaves the tridiagonal form in d and e and the transformation in z,
    // and tqli turns these into eigenvalues and eigenvectors. As z no longer holds the matrix, the
    // checks below read it from c.a.
    tred2(z, n, d.data(), e.data());
    tqli(d.data(), e.data(), n, z);
    double trace = 0, sum = 0;
    for (int i = 0; i < n; ++i) trace += c.a[static_cast<size_t>(i * n + i)];
    for (int k = 1; k <= n; ++k) {
      sum += d[k];
      for (int i = 1; i <= n; ++i) {
        double av = 0;
        for (int j = 1; j <= n; ++j) av += c.a[static_cast<size_t>((i - 1) * n + j - 1)] * z[j][k];
        EXPECT_NEAR(av, d[k] * z[i][k], 1e-6);
      }
      for (int l = 1; l <= n; ++l) {
        double dot = 0;
        for (int i = 1; i <= n; ++i) dot += z[i][k] * z[i][l];
        EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-10);
      }
    }
    // Orthogonal similarity preserves the trace, so the sum can be held to a tighter tolerance
    // than the single pairs.
    EXPECT_NEAR(sum, trace, 1e-10);
    if (!c.eigen.empty()) {
      std::vector<double> got(d.begin() + 1, d.end());
      std::sort(got.begin(), got.end());
      for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], c.eigen[k], 1e-7);
    }
  }
}

TEST(Svd, ReconstructsAndMatchesInvariants) {
  struct Case {
    int m, n;
    std::vector<double> a;
  };
  const std::vector<Case> cases = {
      {3, 2, {1, 2, 3, 4, 5, 6}},
      {2, 3, {1, 0, 2, -1, 3, 1}},
      {3, 3, {2, 0, 0, 0, -3, 0, 0, 0, 0}},
      {4, 3, {1, 1, 1, 1, 2, 3, 1, 3, 6, 1, 4, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.n));
    const int m = c.m, n = c.n;
    // A wide matrix gets zero rows up to n: the 2 x 3 case is held in three usable rows, the last
    // of them zero.
    auto u = OneBased(std::max(m, n), n, std::vector<double>(static_cast<size_t>(std::max(m, n) * n)));
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) u[i + 1][j + 1] = c.a[static_cast<size_t>(i * n + j)];
    std::vector<double> w(n + 1);
    Dim2<double> v(n + 1, n + 1);
    svdcmp(u, m, n, w.data(), v);
    double frobenius = 0, squares = 0;
    for (double x : c.a) frobenius += x * x;
    for (int k = 1; k <= n; ++k) {
      EXPECT_GE(w[k], 0.0);
      squares += w[k] * w[k];
    }
    // The squared singular values add up to the sum of the squared cells, 91 for the 3 x 2 case.
    // The tolerance scales with that sum.
    EXPECT_NEAR(squares, frobenius, 1e-10 * frobenius);
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= n; ++j) {
        double x = 0;
        for (int k = 1; k <= n; ++k) x += u[i][k] * w[k] * v[j][k];
        EXPECT_NEAR(x, c.a[static_cast<size_t>((i - 1) * n + j - 1)], 1e-10);
      }
  }
  // det(A'A) of the 3 x 2 case is 24: the product of the squared values.
  auto u = OneBased(3, 2, {1, 2, 3, 4, 5, 6});
  // Two singular values at w[1] and w[2]. A'A is (35, 44; 44, 56), and 35 * 56 - 44 * 44 = 24.
  double w[3];
  Dim2<double> v(3, 3);
  svdcmp(u, 3, 2, w, v);
  EXPECT_NEAR(w[1] * w[1] * w[2] * w[2], 24.0, 1e-9);
}

TEST(OffsetArrays, BoundsAreUsable) {
  for (long nl : {-3L, 0L, 1L, 4L}) {
    SCOPED_TRACE(nl);
    const long nh = nl + 5;
    double* d = dvector(nl, nh);
    int* iv = ivector(nl, nh);
    float* f = vector(nl, nh);
    unsigned char* c = cvector(nl, nh);
    unsigned long* l = lvector(nl, nh);
    // The loop starts one below nl, so it also relies on a usable spare element before the first
    // index; for nl = 0 that is index -1.
    for (long i = nl - 1; i <= nh; ++i) {
      d[i] = static_cast<double>(i);
      iv[i] = static_cast<int>(i);
      f[i] = 1.0f;
      c[i] = 1;
      l[i] = 1;
    }
    EXPECT_EQ(d[nh], static_cast<double>(nh));
    free_dvector(d, nl, nh);
    free_ivector(iv, nl, nh);
    free_vector(f, nl, nh);
    free_cvector(c, nl, nh);
    free_lvector(l, nl, nh);

    // Rows and columns start at different offsets, so mixing up the two lower bounds would show.
    // The blocks are freed with the bounds they were allocated with.
    double** m = dmatrix(nl, nl + 2, nl + 1, nl + 4);
    for (long i = nl; i <= nl + 2; ++i)
      for (long j = nl + 1; j <= nl + 4; ++j) m[i][j] = static_cast<double>(10 * i + j);
    EXPECT_EQ(&m[nl + 1][nl + 1], &m[nl][nl + 4] + 1);  // rows consecutive
    EXPECT_EQ(m[nl + 2][nl + 3], static_cast<double>(10 * (nl + 2) + nl + 3));
    free_dmatrix(m, nl, nl + 2, nl + 1, nl + 4);
    int** im = imatrix(nl, nl + 1, nl, nl + 1);
    im[nl + 1][nl + 1] = 5;
    free_imatrix(im, nl, nl + 1, nl, nl + 1);
  }
  float** a = matrix(1, 4, 1, 4);
  for (long i = 1; i <= 4; ++i)
    for (long j = 1; j <= 4; ++j) a[i][j] = static_cast<float>(10 * i + j);
  float** s = submatrix(a, 2, 3, 2, 4, 1, 1);  // rows 2..3, columns 2..4 as [1..2][1..3]
  EXPECT_EQ(s[1][1], 22.0f);
  EXPECT_EQ(s[2][3], 34.0f);
  // The submatrix is released first, while the matrix it was taken from still exists.
  free_submatrix(s, 1, 2, 1, 3);
  free_matrix(a, 1, 4, 1, 4);
}

TEST(ErrorRoutine, EndsWithStatusOne) {
  testing::internal::CaptureStderr();
  // A status of 1 means the routine raised ProgramExit; had it returned, the helper would give -1.
  EXPECT_EQ(ProgramExitStatus([] { nrerror("Too many iterations in tqli"); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Too many iterations in tqli\nSorry, you have to quit and restart the program.\n");
}

}  // namespace
