// Eigen decomposition, singular values and inverse.
#include "lib/algebra/eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/core/dim.h"
#include "support/gsl_errors_off.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Q diag(values) Q' with Q an orthogonal matrix built from Householder
// reflection I - 2 u u' / u'u, so that the eigenvalues are known exactly in
// theory and the matrix is not diagonal.
Rows WithEigenvalues(const std::vector<double>& values) {
  const int n = static_cast<int>(values.size());
  std::vector<double> u(n);
  double uu = 0.0;
  for (int i = 0; i < n; ++i) {
    // The entries of u are distinct and at least 1, so no off-diagonal cell of the reflection is
    // zero. For n = 2, u = (1, 1.37) and uu = 2.8769 give q[0][1] = -2.74 / 2.8769, about -0.952.
    u[i] = 1.0 + 0.37 * i;
    uu += u[i] * u[i];
  }
  Rows q(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i) {
    // The reflection is symmetric as well as orthogonal, so it is its own inverse, and column k is
    // the eigenvector that belongs to values[k].
    for (int j = 0; j < n; ++j) q[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * u[i] * u[j] / uu;
  }
  Rows a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) a[i][j] += q[i][k] * values[k] * q[j][k];
    }
  }
  return a;
}

using EigenForm = std::function<bool(int, double**, double**, double*)>;
// Tests add extra to both dimensions of V and to the length of lambda but still pass the plain n
// to run. The bound tol is absolute, not relative to the size of the eigenvalue.
struct NamedForm {
  std::string name;
  EigenForm run;
  int extra;  // work arrays one larger for the textbook forms
  // The textbook QL iteration drops an off-diagonal element once it is
  // negligible in single precision, so its pairs are good to about 1e-7; the
  // Jacobi rotations stop at an off-diagonal threshold of 1e-8 of the norm.
  double tol;
};

// A routine added here is run by each test that loops over the table, so it must share the
// descending order, the row vectors and the rule for the returned bool.
std::vector<NamedForm> EigenForms() {
  return {
      {"GSL", EigenHouseholderQL_GSL_D, 0, 1e-10},
      {"Jacobi", Eigen, 0, 1e-8},
      {"HouseholderQL", EigenHouseholderQL, 1, 1e-6},
  };
}

// A v_k = lambda_k v_k with v_k row k, unit rows, mutually orthogonal,
// eigenvalues descending.
void ExpectEigenPairs(const Rows& a, double** V, const double* lambda, double tol) {
  // The size comes from a, so the spare last row and column that the textbook form needs in V are
  // not read.
  const int n = static_cast<int>(a.size());
  for (int k = 0; k < n; ++k) {
    if (k > 0) {
      // Ties are allowed, since the identity and the zero matrix have repeated eigenvalues.
      EXPECT_GE(lambda[k - 1], lambda[k]) << "k=" << k;
    }
    for (int i = 0; i < n; ++i) {
      double av = 0.0;
      for (int j = 0; j < n; ++j) av += a[i][j] * V[k][j];
      // A zero vector would satisfy this equation for any finite lambda; the length check below
      // rules it out.
      EXPECT_NEAR(av, lambda[k] * V[k][i], tol) << "k=" << k << " i=" << i;
    }
    // Starting at 0 includes l == k, where the dot product is the squared length and must be 1.
    for (int l = 0; l < n; ++l) {
      double dot = 0.0;
      for (int j = 0; j < n; ++j) dot += V[k][j] * V[l][j];
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, tol) << "k=" << k << " l=" << l;
    }
  }
}

// By hand, (1, 1) maps to (3, 3) and (1, -1) to itself, so the eigenvalues are 3 and 1 and the
// unit vectors have entries of size h, about 0.7071.
TEST(EigenForms, TwoByTwoKnownDecomposition) {
  const Rows a = {{2, 1}, {1, 2}};
  const double h = 1.0 / std::sqrt(2.0);
  for (const auto& form : EigenForms()) {
    SCOPED_TRACE(form.name);
    auto A = MakeMatrix(a);
    Dim2<double> V(2 + form.extra, 2 + form.extra);
    Dim1<double> lambda(2 + form.extra);
    ASSERT_TRUE(form.run(2, A, V, lambda));
    EXPECT_NEAR(lambda[0], 3.0, form.tol);
    EXPECT_NEAR(lambda[1], 1.0, form.tol);
    // Signs are the routine's own: compare up to sign.
    const double s0 = V[0][0] < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(s0 * V[0][0], h, form.tol);
    EXPECT_NEAR(s0 * V[0][1], h, form.tol);
    // The sign comes from the first component alone, so the second must still be opposite to it:
    // (h, -h) and (-h, h) pass, (h, h) fails.
    const double s1 = V[1][0] < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(s1 * V[1][0], h, form.tol);
    EXPECT_NEAR(s1 * V[1][1], -h, form.tol);
    EXPECT_EQ(A[0][0], 2.0);  // input untouched
    EXPECT_EQ(A[0][1], 1.0);
  }
}

TEST(EigenForms, EigenPairsOfLargerMatrices) {
  const std::vector<Rows> cases = {
      WithEigenvalues({7.0, 3.0, 1.5}),
      WithEigenvalues({4.0, -0.5, 2.0, 0.25, 9.0}),
      {{4, 1, 0.5, 0}, {1, 3, 0.2, 0.1}, {0.5, 0.2, 2, 0.7}, {0, 0.1, 0.7, 1}},
  };
  for (const auto& form : EigenForms()) {
    for (size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(form.name + " case " + std::to_string(c));
      const int n = static_cast<int>(cases[c].size());
      auto A = MakeMatrix(cases[c]);
      Dim2<double> V(n + form.extra, n + form.extra);
      Dim1<double> lambda(n + form.extra);
      // The result is not asserted because the second case has a large negative share: the
      // eigenvalues sum to 14.75 and -0.5 / 14.75 is about -0.034, beyond the -0.001 limit. The
      // pairs must be right all the same.
      form.run(n, A, V, lambda);
      ExpectEigenPairs(cases[c], V, lambda, form.tol);
    }
  }
  // The constructed spectrum comes back sorted.
  auto A = MakeMatrix(WithEigenvalues({4.0, -0.5, 2.0, 0.25, 9.0}));
  Dim2<double> V(5, 5);
  Dim1<double> lambda(5);
  EigenHouseholderQL_GSL_D(5, A, V, lambda);
  const double expected[] = {9.0, 4.0, 2.0, 0.25, -0.5};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(lambda[k], expected[k], 1e-12);
}

// The negative eigenvalue divided by the sum of the eigenvalues decides the result, with a limit
// of -0.001. For a leading 10 the crossing lies near -0.00999, so the two closest cases are about
// 1e-4 from it, a hundred times the loosest tol.
TEST(EigenForms, NegativeEigenvalueThresholdBothSides) {
  // List values from largest to smallest: the checks below take front() as the first eigenvalue
  // and back() as the last.
  struct Case {
    std::vector<double> values;
    bool ok;
  };
  // -0.004 / 4.996 = -0.0008 passes; -0.01 / 4.99 = -0.002 fails.
  const std::vector<Case> cases = {
      {{5.0, 0.0, -0.004}, true},
      {{5.0, -0.01}, false},
      {{10.0, -0.0099}, true},   // -0.00099...: just above the limit
      {{10.0, -0.0101}, false},  // just below
  };
  for (const auto& form : EigenForms()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(form.name + " n=" + std::to_string(c.values.size()));
      const int n = static_cast<int>(c.values.size());
      auto A = MakeMatrix(WithEigenvalues(c.values));
      Dim2<double> V(n + form.extra, n + form.extra);
      Dim1<double> lambda(n + form.extra);
      EXPECT_EQ(form.run(n, A, V, lambda), c.ok);
      // Filled even when the test fails.
      EXPECT_NEAR(lambda[n - 1], c.values.back(), form.tol);
      EXPECT_NEAR(lambda[0], c.values.front(), form.tol);
    }
  }
}

TEST(EigenForms, DiagonalAndZeroMatrices) {
  // Zero matrix: every quotient is 0 / 0 and passes.  Identity: equal
  // diagonal values, nothing to rotate.
  const std::vector<Rows> cases = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}},
  };
  for (const auto& form : EigenForms()) {
    for (size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(form.name + " case " + std::to_string(c));
      auto A = MakeMatrix(cases[c]);
      Dim2<double> V(3 + form.extra, 3 + form.extra);
      Dim1<double> lambda(3 + form.extra);
      EXPECT_TRUE(form.run(3, A, V, lambda));
      // With equal eigenvalues the vectors are not unique, so the defining properties are checked
      // instead of fixed vectors. The last case also needs sorting: diagonal 1, 3, 2 must come
      // back as 3, 2, 1 with the vectors moved along.
      ExpectEigenPairs(cases[c], V, lambda, form.tol);
    }
  }
}

// With n = 0 the matrix pointers may be null, as there is no cell to read or write; only lambda
// has storage.
TEST(EigenForms, EmptyMatrixPasses) {
  Dim1<double> lambda(1);
  EXPECT_TRUE(EigenHouseholderQL_GSL_D(0, nullptr, nullptr, lambda));
  EXPECT_TRUE(Eigen(0, nullptr, nullptr, lambda));
}

TEST(NegativeEigenWeight, SumsTheQuotientsBelowTheLimit) {
  auto none = MakeMatrix(WithEigenvalues({3.0, 1.0, 0.0}));
  // The eigenvalue 0 may come out as a tiny negative number, but its quotient stays far above the
  // limit, so the sum is exactly 0.
  EXPECT_EQ(EigenHouseholderQL_NegEigen(3, none), 0.0);
  // S = 5 - 0.01 - 0.5 = 4.49: only -0.5 / 4.49 and -0.01 / 4.49 are below.
  auto some = MakeMatrix(WithEigenvalues({5.0, -0.01, -0.5, -0.001}));
  const double s = 5.0 - 0.01 - 0.5 - 0.001;
  // The quotient of -0.001 is about -0.0002 and is not counted, though the value still enters the
  // divisor: 0.51 / 4.489 is about 0.1136.
  EXPECT_NEAR(EigenHouseholderQL_NegEigen(4, some), 0.51 / s, 1e-12);
}

TEST(EigenRankTest, CountsShareAboveLimit) {
  double l1[] = {3, 1, 0, -1};
  EXPECT_EQ(EigenRank(4, l1), 2.0);
  // P = 10: 1e-6 is 1e-5 per cent (not above), 2e-6 is above.
  double l2[] = {10, 2e-6, 1e-6, -4};
  // The -4 shows that P sums positive values only. Were it included, P would be about 6, 1e-6
  // would exceed 1e-5 per cent of it, and the rank would be 3.
  EXPECT_EQ(EigenRank(4, l2), 2.0);
  // Without a positive value P is 0, and the rank must be 0 rather than the outcome of a division
  // by zero.
  double l3[] = {0, -1};
  EXPECT_EQ(EigenRank(2, l3), 0.0);
}

// A = U diag(s) V'.
void ExpectReconstructs(const Rows& a, double** U, const double* s, double** V, int vOffset) {
  const int m = static_cast<int>(a.size());
  const int n = static_cast<int>(a[0].size());
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double x = 0.0;
      // Singular vectors are the columns of V, unlike the eigenvectors above, which are rows. A
      // nonzero vOffset would shift both indices of V but not those of U or s.
      for (int k = 0; k < n; ++k) x += U[i][k] * s[k] * V[j + vOffset][k + vOffset];
      EXPECT_NEAR(x, a[i][j], 1e-10) << i << "," << j;
    }
  }
}

TEST(SingValueDecompTest, ReconstructsAndSorts) {
  const Rows a = {{3, 2, 2}, {2, 3, -2}, {1, 0, 4}, {0.5, -1, 1}};
  auto A = MakeMatrix(a);
  Dim2<double> U(4, 3), V(3, 3);
  Dim1<double> s(3);
  ASSERT_TRUE(SingValueDecomp(4, 3, A, U, s, V));
  ExpectReconstructs(a, U, s, V, 0);
  // Reconstruction alone cannot show the order or the signs: permuting the triples, or negating
  // s[k] together with a column of U, gives the same product.
  EXPECT_GE(s[0], s[1]);
  EXPECT_GE(s[1], s[2]);
  EXPECT_GE(s[2], 0.0);
  EXPECT_EQ(A[0][0], 3.0);

  // The singular values of [[3, 0], [4, 5]] are sqrt(45) and sqrt(5).
  auto B = MakeMatrix({{3, 0}, {4, 5}});
  Dim2<double> U2(2, 2), V2(2, 2);
  Dim1<double> s2(2);
  ASSERT_TRUE(SingValueDecomp(2, 2, B, U2, s2, V2));
  // B'B = [[25, 20], [20, 25]] has eigenvalues 25 + 20 and 25 - 20, whose roots are the singular
  // values.
  EXPECT_NEAR(s2[0], std::sqrt(45.0), 1e-12);
  EXPECT_NEAR(s2[1], std::sqrt(5.0), 1e-12);
}

TEST(SingValueDecompTest, TextbookFormReconstructsUnsorted) {
  const Rows a = {{3, 2, 2}, {2, 3, -2}, {1, 0, 4}, {0.5, -1, 1}};
  auto A = MakeMatrix(a);
  // The textbook form gets one row and one column more than the 4 x 3 problem needs, while its
  // results are still read from index 0.
  Dim2<double> U(5, 4), V(4, 4);
  Dim1<double> s(4);
  ASSERT_TRUE(SingValueDecomp_NRUTIL(4, 3, A, U, s, V));
  ExpectReconstructs(a, U, s, V, 0);
  // Same values as the library form, in whatever order.
  Dim2<double> U2(4, 3), V2(3, 3);
  Dim1<double> s2(3);
  ASSERT_TRUE(SingValueDecomp(4, 3, A, U2, s2, V2));
  // Only the first three entries are values; the spare fourth must stay out of the sort.
  std::vector<double> mine(s.get(), s.get() + 3);
  std::sort(mine.begin(), mine.end(), std::greater<double>());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(mine[k], s2[k], 1e-12);
}

TEST(SingValueDecompTest, RefusesFewerRowsThanColumns) {
  auto A = MakeMatrix({{1, 2, 3}, {4, 5, 6}});
  Dim2<double> U(2, 3), V(3, 3);
  Dim1<double> s(3);
  // One marked cell in each output shows whether the routine wrote to it before refusing.
  U[0][0] = 7.0;
  s[0] = 7.0;
  V[2][2] = 7.0;
  EXPECT_FALSE(SingValueDecomp(2, 3, A, U, s, V));
  EXPECT_EQ(U[0][0], 7.0);
  EXPECT_EQ(s[0], 7.0);
  EXPECT_EQ(V[2][2], 7.0);
}

}  // namespace

namespace {

TEST(MatrixInverseTest, RegularSingularAndNotSquare) {
  auto D = MakeMatrix({{2, 0}, {0, 4}});
  Dim2<double> inv(2, 2);
  ASSERT_TRUE(MatrixInverse(2, 2, D, inv));
  // Halves and quarters are exact in binary, so equality is used here, whereas 0.6 or 0.7 below
  // need a tolerance.
  EXPECT_EQ(inv[0][0], 0.5);
  EXPECT_EQ(inv[0][1], 0.0);
  EXPECT_EQ(inv[1][0], 0.0);
  EXPECT_EQ(inv[1][1], 0.25);

  // [[4, 7], [2, 6]]^-1 = [[0.6, -0.7], [-0.2, 0.4]] (determinant 10).
  auto G = MakeMatrix({{4, 7}, {2, 6}});
  ASSERT_TRUE(MatrixInverse(2, 2, G, inv));
  EXPECT_NEAR(inv[0][0], 0.6, 1e-15);
  EXPECT_NEAR(inv[0][1], -0.7, 1e-15);
  EXPECT_NEAR(inv[1][0], -0.2, 1e-15);
  EXPECT_NEAR(inv[1][1], 0.4, 1e-15);
  EXPECT_EQ(G[0][0], 4.0);  // read only

  const Rows three = {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
  auto T = MakeMatrix(three);
  Dim2<double> inv3(3, 3);
  ASSERT_TRUE(MatrixInverse(3, 3, T, inv3));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double x = 0.0;
      for (int k = 0; k < 3; ++k) x += three[i][k] * inv3[k][j];
      EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-14);
    }
  }

  auto S = MakeMatrix({{1, 2}, {2, 4}});
  // This replaces a cell of the inverse of G, so a write by the failing call would show. The
  // second row of S is twice the first, which makes the determinant 1 * 4 - 2 * 2 = 0.
  inv[0][0] = 42.0;
  EXPECT_FALSE(MatrixInverse(2, 2, S, inv));
  EXPECT_EQ(inv[0][0], 42.0);

  auto R = MakeMatrix({{1, 2, 3}, {4, 5, 6}});
  EXPECT_FALSE(MatrixInverse(2, 3, R, inv3));
  // The 3 x 3 inverse above is [[3, 2, 1], [2, 4, 2], [1, 2, 3]] / 4, hence 0.25. This check
  // relies on inv3 not being reused in between.
  EXPECT_NEAR(inv3[0][2], 0.25, 1e-15);  // the previous inverse, untouched
}

}  // namespace
