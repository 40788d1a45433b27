#include "lib/resemblance/matrix_correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lib/algebra/eigen.h"
#include "lib/core/dim.h"
#include "lib/resemblance/distances.h"
#include "support/matrix_fixture.h"

namespace {

using matrix_test::Filled;
using matrix_test::MatrixOf;

// Five objects, two and three variables, no structure by design.
Dim2<double> DataX() { return MatrixOf(5, 2, {1, 4, 2, 1, 4, 3, 3, 7, 6, 2}); }
Dim2<double> DataY() {
  return MatrixOf(5, 3, {2, 0, 5, 1, 3, 1, 5, 2, 2, 2, 6, 0, 7, 1, 4});
}

Dim2<double> Distances(int n, int p, double** A) {
  Dim2<double> D(n, n);
  EucliDist(n, p, A, D);
  return D;
}

Dim2<double> Negated(int rows, int cols, double** A) {
  Dim2<double> B(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) B[i][j] = -A[i][j];
  return B;
}

// Plain Pearson correlation of two vectors.
double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t k = 0; k < a.size(); ++k) ma += a[k], mb += b[k];
  ma /= a.size();
  mb /= b.size();
  double sab = 0, saa = 0, sbb = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    sab += (a[k] - ma) * (b[k] - mb);
    saa += (a[k] - ma) * (a[k] - ma);
    sbb += (b[k] - mb) * (b[k] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// Column-centred copy.
Dim2<double> Centred(int n, int p, double** A) {
  Dim2<double> C(n, p);
  for (int j = 0; j < p; ++j) {
    double m = 0;
    for (int i = 0; i < n; ++i) m += A[i][j];
    m /= n;
    for (int i = 0; i < n; ++i) C[i][j] = A[i][j] - m;
  }
  return C;
}

// --- dispatcher: self, sign and constant cases for every kind -----------------

struct KindCase {
  char kind;
  double negated;  // correlation of a matrix with its negative
};

class EveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryKind, SelfNegatedAndConstant) {
  const KindCase c = GetParam();
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> DX = Distances(5, 2, X), DY = Distances(5, 3, Y);
  Dim2<double> negX = Negated(5, 2, X), negD = Negated(5, 5, DX);
  EXPECT_NEAR(MatrixCorrelationLib(5, 2, 2, X, X, DX, DX, false, c.kind), 1.0, 1e-12);
  EXPECT_NEAR(MatrixCorrelationLib(5, 2, 2, X, negX, DX, negD, false, c.kind), c.negated, 1e-12);
  // A constant data matrix, with values whose mean is not exact in binary,
  // and its all-zero distance matrix.
  Dim2<double> K = MatrixOf(5, 3, {0.1, 0.7, 0.3, 0.1, 0.7, 0.3, 0.1, 0.7, 0.3, 0.1, 0.7, 0.3,
                                   0.1, 0.7, 0.3});
  Dim2<double> DK = Distances(5, 3, K);
  EXPECT_EQ(MatrixCorrelationLib(5, 2, 3, X, K, DX, DK, false, c.kind), 0.0);
  EXPECT_EQ(MatrixCorrelationLib(5, 3, 2, K, X, DK, DX, true, c.kind), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         ::testing::Values(KindCase{'m', -1.0}, KindCase{'r', -1.0},
                                           KindCase{'p', 1.0}, KindCase{'v', 1.0}));

TEST(MatrixCorrelationLib, UnknownKindIsZeroAndUnreadPairMayBeNull) {
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> DX = Distances(5, 2, X), DY = Distances(5, 3, Y);
  EXPECT_EQ(MatrixCorrelationLib(5, 2, 3, X, Y, DX, DY, false, 'x'), 0.0);
  EXPECT_EQ(MatrixCorrelationLib(5, 2, 3, X, Y, nullptr, nullptr, false, 'p'),
            ProcrustesCoeff(5, 2, 3, X, Y));
  EXPECT_EQ(MatrixCorrelationLib(5, 2, 3, nullptr, nullptr, DX, DY, false, 'm'),
            MatrixCorr(5, DX, DY));
}

// --- Mantel ------------------------------------------------------------------

TEST(MatrixCorr, HandValueOnThreeObjects) {
  // Upper triangles (1, 2, 3) and (2, 4, 5): S(ab) = 3, S(aa) = 2, S(bb) = 14/3.
  Dim2<double> A = MatrixOf(3, 3, {0, 1, 2, 1, 0, 3, 2, 3, 0});
  Dim2<double> B = MatrixOf(3, 3, {0, 2, 4, 2, 0, 5, 4, 5, 0});
  EXPECT_NEAR(MatrixCorr(3, A, B), 3.0 / std::sqrt(2.0 * 14.0 / 3.0), 1e-15);
}

TEST(MatrixCorr, MissingPairsAreSkippedAndTheLowerTriangleIgnored) {
  Dim2<double> A = Distances(5, 2, DataX().get());
  Dim2<double> B = Distances(5, 3, DataY().get());
  A[0][3] = -999;  // this pair leaves
  B[2][4] = -999;  // and this one
  B[4][0] = 123;   // lower triangle: not read
  std::vector<double> a, b;
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      if (!((i == 0 && j == 3) || (i == 2 && j == 4))) {
        a.push_back(A[i][j]);
        b.push_back(B[i][j]);
      }
  EXPECT_NEAR(MatrixCorr(5, A, B), Pearson(a, b), 1e-14);
  // Nothing left: 0.
  Dim2<double> M = Filled(3, 3, -999);
  EXPECT_EQ(MatrixCorr(3, M, B), 0.0);
}

// --- Rd and RV ------------------------------------------------------------------

TEST(RdMatrixCorr, SquaredEuclideanDistancesGiveTheRVCoefficient) {
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> DX = Distances(5, 2, X), DY = Distances(5, 3, Y);
  const double rv = RVcoeff(5, 2, 3, X, Y);
  EXPECT_NEAR(RdMatrixCorr(5, DX, DY, true), rv, 1e-12);
  // Without squaring it is another statistic, and squaring loses the sign.
  EXPECT_GT(std::fabs(RdMatrixCorr(5, DX, DY, false) - rv), 1e-6);
  Dim2<double> negD = Negated(5, 5, DX);
  EXPECT_NEAR(RdMatrixCorr(5, DX, negD, true), 1.0, 1e-12);
}

TEST(RVcoeff, TwoVectorsGiveTheSquaredCorrelation) {
  // x = (1, 2, 3), y = (1, 3, 2): r = 1/2, RV = 1/4.
  Dim2<double> x = MatrixOf(3, 1, {1, 2, 3}), y = MatrixOf(3, 1, {1, 3, 2});
  EXPECT_NEAR(RVcoeff(3, 1, 1, x, y), 0.25, 1e-15);
  EXPECT_NEAR(RVcoeff_OLD(3, 1, 1, x, y), 0.25, 1e-15);
}

TEST(RVcoeff, EqualsTheFormOnVariableCrossProducts) {
  // RV = |Xc'Yc|^2 / (|Xc'Xc| |Yc'Yc|) (Frobenius norms), a p x q form.
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> Xc = Centred(5, 2, X), Yc = Centred(5, 3, Y);
  auto frob2 = [](int n, int a, int b, double** P, double** Q) {
    double s = 0;
    for (int j = 0; j < a; ++j)
      for (int k = 0; k < b; ++k) {
        double c = 0;
        for (int i = 0; i < n; ++i) c += P[i][j] * Q[i][k];
        s += c * c;
      }
    return s;
  };
  const double expected =
      frob2(5, 2, 3, Xc, Yc) / std::sqrt(frob2(5, 2, 2, Xc, Xc) * frob2(5, 3, 3, Yc, Yc));
  EXPECT_NEAR(RVcoeff(5, 2, 3, X, Y), expected, 1e-13);
}

// --- Procrustes ------------------------------------------------------------------

// Sum of the singular values of a 2 x 2 matrix: sqrt(|M|_F^2 + 2 |det M|).
double TraceNorm2x2(double a, double b, double c, double d) {
  return std::sqrt(a * a + b * b + c * c + d * d + 2 * std::fabs(a * d - b * c));
}

// The standardized cross-covariance C = A'B / (n - 1) of two matrices, each
// column-centred and divided by the root of its total variance.
std::vector<std::vector<double>> StandardizedCross(int n, int p, int q, double** X,
                                                   double** Y) {
  Dim2<double> Xc = Centred(n, p, X), Yc = Centred(n, q, Y);
  auto total = [n](int cols, double** A) {
    double s = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < cols; ++j) s += A[i][j] * A[i][j];
    return std::sqrt(s / (n - 1));
  };
  const double tx = total(p, Xc), ty = total(q, Yc);
  std::vector<std::vector<double>> C(p, std::vector<double>(q));
  for (int j = 0; j < p; ++j)
    for (int k = 0; k < q; ++k) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += (Xc[i][j] / tx) * (Yc[i][k] / ty);
      C[j][k] = s / (n - 1);
    }
  return C;
}

TEST(ProcrustesCoeff, HandValues) {
  // Two vectors: the absolute correlation.
  Dim2<double> x = MatrixOf(3, 1, {1, 2, 3}), y = MatrixOf(3, 1, {1, 3, 2});
  EXPECT_NEAR(ProcrustesCoeff(3, 1, 1, x, y), 0.5, 1e-14);
  // Two columns each: the trace norm of the 2 x 2 standardized cross-covariance.
  Dim2<double> X = DataX();
  Dim2<double> Y2 = MatrixOf(5, 2, {2, 0, 1, 3, 5, 2, 2, 6, 7, 1});
  auto C = StandardizedCross(5, 2, 2, X, Y2);
  EXPECT_NEAR(ProcrustesCoeff(5, 2, 2, X, Y2), TraceNorm2x2(C[0][0], C[0][1], C[1][0], C[1][1]),
              1e-13);
}

TEST(ProcrustesCoeff, SymmetricWithDifferentColumnCountsAndInRange) {
  Dim2<double> X = DataX(), Y = DataY();
  const double xy = ProcrustesCoeff(5, 2, 3, X, Y);
  EXPECT_DOUBLE_EQ(xy, ProcrustesCoeff(5, 3, 2, Y, X));
  EXPECT_GT(xy, 0.0);
  EXPECT_LT(xy, 1.0);
}

TEST(ProcrustesCoeff, InvariantToRotationScalingAndShift) {
  Dim2<double> X = DataX(), Y = DataY();
  const double t = 0.7;
  Dim2<double> R(5, 2);
  for (int i = 0; i < 5; ++i) {
    R[i][0] = 3 * (std::cos(t) * X[i][0] - std::sin(t) * X[i][1]) + 10;
    R[i][1] = 3 * (std::sin(t) * X[i][0] + std::cos(t) * X[i][1]) - 4;
  }
  EXPECT_NEAR(ProcrustesCoeff(5, 2, 2, X, R), 1.0, 1e-12);
  EXPECT_NEAR(ProcrustesCoeff(5, 2, 3, R, Y), ProcrustesCoeff(5, 2, 3, X, Y), 1e-12);
}

TEST(ProcrustesCoeff, NarrowDecompositionMatchesTheSquareOne) {
  // The routine decomposes the narrow C'; the form with R decomposes C padded
  // to max(p, q) x max(p, q).  With X the narrower, both take X first.
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> R(5, 3);
  EXPECT_NEAR(ProcrustesCoeff(5, 2, 3, X, Y), ProcrustesCoeff(5, 2, 3, X, Y, R), 1e-12);
  Dim2<double> Y1 = MatrixOf(5, 1, {3, 1, 4, 1, 5});
  Dim2<double> R1(5, 3);
  EXPECT_NEAR(ProcrustesCoeff(5, 1, 3, Y1, Y), ProcrustesCoeff(5, 1, 3, Y1, Y, R1), 1e-12);
}

TEST(ProcrustesCoeff, WorkspaceReusedAcrossSizesGivesFreshResults) {
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> DX = Distances(5, 2, X), DY = Distances(5, 3, Y);
  Dim2<double> x = MatrixOf(3, 1, {1, 2, 3}), y = MatrixOf(3, 1, {1, 3, 2});
  MatrixCorrelationWorkspace work;
  for (int round = 0; round < 2; ++round) {
    for (char kind : {'p', 'v', 'r'}) {
      EXPECT_EQ(MatrixCorrelationLib(5, 2, 3, X, Y, DX, DY, true, kind, work),
                MatrixCorrelationLib(5, 2, 3, X, Y, DX, DY, true, kind));
      EXPECT_EQ(MatrixCorrelationLib(3, 1, 1, x, y, nullptr, nullptr, true, kind == 'r' ? 'v' : kind,
                                     work),
                kind == 'p' ? ProcrustesCoeff(3, 1, 1, x, y) : RVcoeff(3, 1, 1, x, y));
    }
  }
}

TEST(ProcrustesCoeff, RotatedFitRecoversTheStandardizedTarget) {
  // Y = X rotated: the fit of Y onto X is X standardized (column-centred,
  // divided by the root of its total variance), and the coefficient is 1.
  Dim2<double> X = DataX();
  const double t = -1.1;
  Dim2<double> Y(5, 2);
  for (int i = 0; i < 5; ++i) {
    Y[i][0] = std::cos(t) * X[i][0] - std::sin(t) * X[i][1];
    Y[i][1] = std::sin(t) * X[i][0] + std::cos(t) * X[i][1];
  }
  Dim2<double> R(5, 2);
  EXPECT_NEAR(ProcrustesCoeff(5, 2, 2, X, Y, R), 1.0, 1e-12);
  Dim2<double> Xc = Centred(5, 2, X);
  double ss = 0;
  for (int i = 0; i < 5; ++i) ss += Xc[i][0] * Xc[i][0] + Xc[i][1] * Xc[i][1];
  const double root = std::sqrt(ss / 4);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(R[i][j], Xc[i][j] / root, 1e-12);
}

TEST(ProcrustesCoeff, ObjectsAsColumnsEqualsObjectsAsRows) {
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> Xt(2, 5), Yt(3, 5);
  TransposeMatrix(5, 2, X, Xt);
  TransposeMatrix(5, 3, Y, Yt);
  Dim2<double> R(5, 3), Rt(3, 5);
  const double rows = ProcrustesCoeff(5, 2, 3, X, Y, R);
  EXPECT_NEAR(ProcrustesCoeff_T(2, 3, 5, Xt, Yt, Rt), rows, 1e-12);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Rt[j][i], R[i][j], 1e-12);
}

TEST(ProcrustesAdj, ExactFitOfARotatedScaledShiftedCopy) {
  Dim2<double> X = DataX();
  const double t = 0.4;
  Dim2<double> Y(5, 2);
  for (int i = 0; i < 5; ++i) {
    Y[i][0] = 0.5 * (std::cos(t) * X[i][0] - std::sin(t) * X[i][1]) + 7;
    Y[i][1] = 0.5 * (std::sin(t) * X[i][0] + std::cos(t) * X[i][1]) + 1;
  }
  Dim2<double> fitted(5, 2);
  double residuals[2] = {-1, -1};
  EXPECT_EQ(ProcrustesAdj(5, 2, 2, X, Y, fitted, residuals), 0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(fitted[i][j], X[i][j], 1e-12);
  EXPECT_NEAR(residuals[0], 0.0, 1e-20);
  EXPECT_NEAR(residuals[1], 0.0, 1e-20);
  EXPECT_NEAR(ProcrustesCoeff_OLD(5, 2, X, Y), 0.0, 1e-9);  // nothing left unexplained

  Dim2<double> Xt(2, 5), Yt(2, 5), fittedT(2, 5);
  TransposeMatrix(5, 2, X, Xt);
  TransposeMatrix(5, 2, Y, Yt);
  ProcrustesAdjT(2, 2, 5, Xt, Yt, fittedT, nullptr);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(fittedT[j][i], X[i][j], 1e-12);
}

// --- the rest of the family -------------------------------------------------------

TEST(ResemblanceComparisons, HandValues) {
  // Upper triangles a = (1, 2, 3), b = (2, 4, 5); diagonals and lower cells
  // set to values that would show if read.
  Dim2<double> A = MatrixOf(3, 3, {9, 1, 2, 9, 9, 3, 9, 9, 9});
  Dim2<double> B = MatrixOf(3, 3, {7, 2, 4, 7, 7, 5, 7, 7, 7});
  EXPECT_DOUBLE_EQ(MatrixAbsValDist(3, A, B), 5.0);
  EXPECT_DOUBLE_EQ(MatrixEudDist(3, A, B), std::sqrt(9.0));
  EXPECT_DOUBLE_EQ(MatrixStressKruskal(3, A, B), std::sqrt(9.0 / (2.25 + 9 + 16)));
  EXPECT_DOUBLE_EQ(MatrixCos(3, A, B), 25.0 / std::sqrt(14.0 * 45.0));
  EXPECT_DOUBLE_EQ(MatrixCov(3, A, B), 3.0 / 2.0);
  EXPECT_NEAR(MatrixStress(3, A, B), 1.0 - 9.0 / (2.0 * 14.0 / 3.0), 1e-15);
  EXPECT_DOUBLE_EQ(MatrixRankCorr(3, A, B), 1.0);
  Dim2<double> Z = Filled(3, 3, 0.0);
  EXPECT_EQ(MatrixStressKruskal(3, Z, Z), -1.0);
  EXPECT_EQ(MatrixCos(3, A, Z), 0.0);
  // Unit-length triangles: (1,2,3)/sqrt14 and (2,4,5)/sqrt45.
  double d2 = 0;
  const double a[] = {1, 2, 3}, b[] = {2, 4, 5};
  for (int k = 0; k < 3; ++k) {
    const double d = a[k] / std::sqrt(14.0) - b[k] / std::sqrt(45.0);
    d2 += d * d;
  }
  EXPECT_NEAR(MatrixDist(3, A, B), std::sqrt(d2), 1e-7);
  EXPECT_EQ(MatrixDist(3, A, A), 0.0);
  // Cell-by-cell deviations over n x m cells.
  EXPECT_DOUBLE_EQ(SQMatrixDeviations(3, 3, A, B), 1.0 - (4 + 1 + 4 + 4 + 4 + 4 + 4 + 4 + 4) / 6.0);
  EXPECT_DOUBLE_EQ(SumAbsMatrixDeviations(3, 3, A, B), 1.0 - (2 + 1 + 2 + 2 + 2 + 2 + 2 + 2 + 2) / 6.0);
}

TEST(ResemblanceComparisons, RankCorrelationReversedOrder) {
  Dim2<double> A = MatrixOf(3, 3, {0, 1, 2, 0, 0, 3, 0, 0, 0});
  Dim2<double> B = MatrixOf(3, 3, {0, 30, 20, 0, 0, 10, 0, 0, 0});
  EXPECT_DOUBLE_EQ(MatrixRankCorr(3, A, B), -1.0);
}

TEST(ResemblanceComparisons, DoubleZerosLeftOut) {
  // Pairs (0,0) of both matrices leave; what remains is (1,2), (2,4), (3,5).
  Dim2<double> A = MatrixOf(4, 4, {0, 1, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Dim2<double> B = MatrixOf(4, 4, {0, 2, 4, 0, 0, 0, 5, 1e-7, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(MatrixCorrAdj(4, A, B), 3.0 / std::sqrt(2.0 * 14.0 / 3.0), 1e-15);
  double ssA = 0, ssB = 0;
  EXPECT_NEAR(MatrixProdMomentAdj(4, ssA, ssB, A, B), 3.0, 1e-14);
  EXPECT_NEAR(ssA, 2.0, 1e-14);
  EXPECT_NEAR(ssB, 14.0 / 3.0, 1e-14);
  EXPECT_NE(MatrixCorr(4, A, B), MatrixCorrAdj(4, A, B));
}

TEST(ResemblanceComparisons, PartialMantelFromThreeCorrelations) {
  Dim2<double> X = DataX(), Y = DataY();
  Dim2<double> A = Distances(5, 2, X), B = Distances(5, 3, Y);
  Dim2<double> C(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) C[i][j] = std::fabs(i - j) + (i * j % 3);
  const double ab = MatrixCorr(5, A, B), ac = MatrixCorr(5, A, C), bc = MatrixCorr(5, B, C);
  EXPECT_NEAR(PartialMatrixCorr(5, A, B, C),
              (ab - ac * bc) / (std::sqrt(1 - ac * ac) * std::sqrt(1 - bc * bc)), 1e-14);
  // A covariate equal to A leaves nothing to correlate: 0, not a division by 0.
  EXPECT_EQ(PartialMatrixCorr(5, A, B, A), 0.0);
}

}  // namespace

// --- a prepared second matrix -------------------------------------------------

namespace {

bool SameBitsAs(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The diagonal and upper triangle of A (n x n) in an UpperTriangle: a
// routine that reads a lower cell of it reads another cell of the matrix.
UpperTriangle<double> UpperOf(int n, double** A) {
  UpperTriangle<double> U(n);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) U[i][j] = A[i][j];
  return U;
}

struct PreparedCase {
  const char* name;
  char kind;
  bool squareFirst;
  int missingInX;  // cell (0, k) of DX set to -999 (0: none)
  int missingInY;  // cell (1, k) of DY set to -999 (0: none)
  bool constantX;
};

const PreparedCase kPreparedCases[] = {
    {"mantel", 'm', false, 0, 0, false},
    {"mantel missing in DX", 'm', false, 3, 0, false},
    {"mantel missing in DY", 'm', false, 0, 4, false},
    {"mantel missing in both", 'm', false, 2, 3, false},
    {"mantel constant DX", 'm', false, 0, 0, true},
    {"rd", 'r', false, 0, 0, false},
    {"rd squared", 'r', true, 0, 0, false},
    {"rd constant DX", 'r', true, 0, 0, true},
    {"rd missing in DX", 'r', true, 2, 0, false},
    {"rd missing in DY", 'r', false, 0, 2, false},
};

// The distances of the case: DX of X, DY of Y, made constant or given a
// missing cell as it says.
void PreparedCaseMatrices(const PreparedCase& c, double** X, double** Y, Dim2<double>& DX,
                          Dim2<double>& DY) {
  DX = Distances(5, 2, X);
  DY = Distances(5, 3, Y);
  if (c.constantX)
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) DX[i][j] = i == j ? 0 : 2.5;
  if (c.missingInX) DX[0][c.missingInX] = DX[c.missingInX][0] = -999;
  if (c.missingInY) DY[1][c.missingInY] = DY[c.missingInY][1] = -999;
}

}  // namespace

// The prepared form gives the bits of the full routine on the same matrices,
// missing cells and constant matrices included, and on the hand value.
TEST(PreparedSecondMatrix, SameBitsAsTheFullCorrelation) {
  Dim2<double> X = DataX(), Y = DataY();
  for (const PreparedCase& c : kPreparedCases) {
    SCOPED_TRACE(c.name);
    Dim2<double> DX, DY;
    PreparedCaseMatrices(c, X, Y, DX, DY);
    MatrixCorrelationWorkspace work;
    const double want =
        MatrixCorrelationLib(5, 2, 3, X, Y, DX, DY, c.squareFirst, c.kind, work);
    PreparedSecondMatrix side;
    side.Prepare(5, DY, c.kind, c.squareFirst);
    ASSERT_TRUE(side.Prepared());
    // Twice: the workspace and the prepared side are reused.
    EXPECT_TRUE(SameBitsAs(side.Correlate(5, DX, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(side.Correlate(5, DX, work), want)) << want;
    // With the fixed matrix first: the correlation is symmetric bit for bit,
    // so DX prepared and correlated with DY gives the same value too.
    PreparedSecondMatrix first;
    first.Prepare(5, DX, c.kind, c.squareFirst);
    EXPECT_TRUE(SameBitsAs(first.Correlate(5, DY, work), want)) << want;
  }
  // Hand value of the three-object example.
  Dim2<double> A = MatrixOf(3, 3, {0, 1, 2, 1, 0, 3, 2, 3, 0});
  Dim2<double> B = MatrixOf(3, 3, {0, 2, 4, 2, 0, 5, 4, 5, 0});
  PreparedSecondMatrix side;
  side.Prepare(3, B, 'm', false);
  MatrixCorrelationWorkspace work;
  EXPECT_NEAR(side.Correlate(3, A, work), 3.0 / std::sqrt(2.0 * 14.0 / 3.0), 1e-15);
}

// Both sides prepared once, as for a permuted matrix read by several
// correlations: the bits of the full routine and of the prepared second
// side with the matrix given, missing cells on either side, constant
// matrices and a single object included.
TEST(PreparedMatrix, SameBitsAsTheFullCorrelation) {
  Dim2<double> X = DataX(), Y = DataY();
  for (const PreparedCase& c : kPreparedCases) {
    SCOPED_TRACE(c.name);
    Dim2<double> DX, DY;
    PreparedCaseMatrices(c, X, Y, DX, DY);
    MatrixCorrelationWorkspace work;
    const double want =
        MatrixCorrelationLib(5, 2, 3, X, Y, DX, DY, c.squareFirst, c.kind, work);
    PreparedMatrix a, b;
    a.Prepare(5, DX, c.kind, c.squareFirst);
    b.Prepare(5, DY, c.kind, c.squareFirst);
    ASSERT_TRUE(a.Prepared() && b.Prepared());
    // 'r' visits the centred cells, where a missing distance need not leave
    // a missing value.
    if (c.kind == 'm') {
      EXPECT_EQ(a.Complete(), c.missingInX == 0);
    }
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(a, b, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(b, a, work), want)) << want;
    PreparedSecondMatrix side;
    side.Prepare(5, DY, c.kind, c.squareFirst);
    EXPECT_TRUE(SameBitsAs(side.Correlate(a, work), side.Correlate(5, DX, work))) << want;
    EXPECT_TRUE(SameBitsAs(side.Correlate(a, work), want)) << want;
    // Prepared again over the same buffers (a new iteration).
    a.Prepare(5, DX, c.kind, c.squareFirst);
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(a, b, work), want)) << want;
    // Under 'm' the matrices may keep their upper triangle alone, on either
    // side or both, for the one pass and for the fallback alike.
    if (c.kind != 'm') continue;
    UpperTriangle<double> UX = UpperOf(5, DX), UY = UpperOf(5, DY);
    PreparedMatrix au, bu;
    au.Prepare(5, UX, c.kind, c.squareFirst);
    bu.Prepare(5, UY, c.kind, c.squareFirst);
    EXPECT_EQ(au.Complete(), a.Complete());
    EXPECT_EQ(bu.Complete(), b.Complete());
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(au, bu, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(bu, au, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(au, b, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(CorrelatePrepared(a, bu, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(side.Correlate(au, work), want)) << want;
    PreparedSecondMatrix sideU;
    sideU.Prepare(5, UY, c.kind, c.squareFirst);
    EXPECT_TRUE(SameBitsAs(sideU.Correlate(au, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(sideU.Correlate(a, work), want)) << want;
    EXPECT_TRUE(SameBitsAs(sideU.Correlate(5, UX, work), want)) << want;
  }
  // By hand: upper triangles (1, 2, 3) and (3, 2, 1) correlate at -1; a
  // single object has no pair and correlates at 0.
  Dim2<double> A = MatrixOf(3, 3, {0, 1, 2, 1, 0, 3, 2, 3, 0});
  Dim2<double> B = MatrixOf(3, 3, {0, 3, 2, 3, 0, 1, 2, 1, 0});
  PreparedMatrix a, b;
  a.Prepare(3, A, 'm', false);
  b.Prepare(3, B, 'm', false);
  MatrixCorrelationWorkspace work;
  EXPECT_EQ(CorrelatePrepared(a, b, work), -1.0);
  a.Prepare(1, A, 'm', false);
  b.Prepare(1, B, 'm', false);
  EXPECT_EQ(CorrelatePrepared(a, b, work), 0.0);
  for (char kind : {'p', 'v'}) {
    a.Prepare(3, A, kind, false);
    EXPECT_FALSE(a.Prepared()) << kind;
  }
}

// Several fixed sides of one prepared matrix at once, one to six of them
// (groups of four, three, two and one), some with missing cells, one
// constant: each value has the bits of the side's own correlation and of the
// full routine on the two matrices.  The first matrix plain, with a missing
// cell (every side falls back) or constant; under 'm' both it and the sides
// also kept as upper triangles alone.
TEST(PreparedMatrix, SeveralSidesAtOnceGiveTheBitsOfEachSide) {
  Dim2<double> X = DataX(), Y = DataY();
  struct Case {
    char kind;
    bool squareFirst, upper;
    const char* first;  // "plain", "missing" or "constant"
  };
  std::vector<Case> cases;
  for (const char* first : {"plain", "missing", "constant"}) {
    for (bool upper : {false, true}) cases.push_back({'m', false, upper, first});
    for (bool squareFirst : {false, true}) cases.push_back({'r', squareFirst, false, first});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " squareFirst " << c.squareFirst << " upper "
                                    << c.upper << " " << c.first);
    const char kind = c.kind;
    Dim2<double> DX = Distances(5, 2, X);
    if (std::strcmp(c.first, "missing") == 0) DX[1][4] = DX[4][1] = -999;
    if (std::strcmp(c.first, "constant") == 0)
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) DX[i][j] = i == j ? 0 : 0.7;
    std::vector<Dim2<double>> fixed;
    for (int s = 0; s < 6; ++s) {
      Dim2<double> D = Distances(5, 3, Y);
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
          if (i != j) D[i][j] = s == 5 ? 1.5 : std::pow(D[i][j], 1.0 + 0.3 * s);
      if (s == 2) D[1][3] = D[3][1] = -999;
      fixed.push_back(std::move(D));
    }
    std::vector<UpperTriangle<double>> fixedUpper;
    for (int s = 0; s < 6; ++s) fixedUpper.push_back(UpperOf(5, fixed[s]));
    UpperTriangle<double> UX = UpperOf(5, DX);
    PreparedSecondMatrix sides[6];
    const PreparedSecondMatrix* list[6];
    for (int s = 0; s < 6; ++s) {
      sides[s].Prepare(5, c.upper ? fixedUpper[s].get() : fixed[s].get(), kind, c.squareFirst);
      list[s] = &sides[s];
    }
    PreparedMatrix a;
    a.Prepare(5, c.upper ? UX.get() : DX.get(), kind, c.squareFirst);
    MatrixCorrelationWorkspace work;
    for (int count = 1; count <= 6; ++count) {
      double r[6];
      CorrelateSides(a, list, count, r, work);
      for (int s = 0; s < count; ++s) {
        const double want =
            MatrixCorrelationLib(5, 0, 0, nullptr, nullptr, DX, fixed[s], c.squareFirst, kind);
        EXPECT_TRUE(SameBitsAs(r[s], sides[s].Correlate(5, DX, work))) << count << " " << s;
        EXPECT_TRUE(SameBitsAs(r[s], want)) << count << " " << s << ": " << r[s] << " " << want;
      }
    }
  }
}

// A fixed side correlated with a matrix read through a permutation of its
// objects gives the bits of the full routine on the permuted copy made by
// hand, for both kinds, both squarings, permutations of every sort, missing
// cells in either matrix (off the diagonal, and on it, where 'm' does not
// look) and one workspace kept across all calls.
TEST(PreparedSecondMatrix, PermutedMatrixGivesTheBitsOfItsCopy) {
  const int n = 6;
  const std::vector<std::vector<int>> permutations = {
      {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {3, 6, 1, 5, 2, 4}};
  enum Missing { kNone, kOffDiagonal, kOnDiagonal };
  auto makeS = [n](Missing missing) {
    Dim2<double> S(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        S[i][j] = S[j][i] = 1.0 + std::fmod(0.37 * (i + 1) * (j + 2) + 0.11 * (i + j), 2.3);
    if (missing == kOffDiagonal) S[1][4] = S[4][1] = -999;
    if (missing == kOnDiagonal) S[2][2] = -999;
    return S;
  };
  auto makeDY = [n](bool missing) {
    Dim2<double> D(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        D[i][j] = D[j][i] = std::fabs(std::sin(1.3 * i) - std::cos(0.8 * j)) + 0.1 * j;
    if (missing) D[0][3] = D[3][0] = -999;
    return D;
  };
  MatrixCorrelationWorkspace work;
  for (char kind : {'m', 'r'})
    for (bool squareFirst : {false, true})
      for (Missing missingS : {kNone, kOffDiagonal, kOnDiagonal})
        for (bool missingDY : {false, true}) {
          SCOPED_TRACE(testing::Message() << kind << " squareFirst " << squareFirst << " S "
                                          << missingS << " DY " << missingDY);
          Dim2<double> S = makeS(missingS), DY = makeDY(missingDY);
          PreparedSecondMatrix side;
          side.Prepare(n, DY, kind, squareFirst);
          for (const std::vector<int>& list : permutations) {
            Dim2<double> M(n, n);
            for (int i = 0; i < n; ++i)
              for (int j = 0; j < n; ++j) M[i][j] = S[list[i] - 1][list[j] - 1];
            const double want =
                MatrixCorrelationLib(n, 0, 0, nullptr, nullptr, M, DY, squareFirst, kind);
            const double got = side.CorrelatePermuted(n, S, list.data(), work);
            EXPECT_TRUE(SameBitsAs(got, want)) << list[0] << list[1] << ": " << got << " " << want;
          }
        }
  // By hand: objects 2, 4, 1, 3 of S turn its upper triangle (1, 2, 4, 3, 5,
  // 6) into (5, 1, 3, 4, 6, 2); against (1, 2, 3, 4, 5, 6) the deviations
  // give S(ab) = 0.5 and S(aa) = S(bb) = 17.5, so r = 1 / 35.
  Dim2<double> S = MatrixOf(4, 4, {0, 1, 2, 4, 1, 0, 3, 5, 2, 3, 0, 6, 4, 5, 6, 0});
  Dim2<double> DY = MatrixOf(4, 4, {0, 1, 2, 3, 1, 0, 4, 5, 2, 4, 0, 6, 3, 5, 6, 0});
  const int list[4] = {2, 4, 1, 3};
  PreparedSecondMatrix side;
  side.Prepare(4, DY, 'm', false);
  const double r = side.CorrelatePermuted(4, S, list, work);
  EXPECT_NEAR(r, 1.0 / 35.0, 1e-15);
  std::vector<double> a, b;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      a.push_back(S[list[i] - 1][list[j] - 1]);
      b.push_back(DY[i][j]);
    }
  EXPECT_EQ(a, (std::vector<double>{5, 1, 3, 4, 6, 2}));
  EXPECT_NEAR(r, Pearson(a, b), 1e-15);
}

TEST(PreparedSecondMatrix, OnlyMantelAndRdArePrepared) {
  Dim2<double> Y = DataY();
  Dim2<double> DY = Distances(5, 3, Y);
  for (char kind : {'p', 'v', 'x'}) {
    PreparedSecondMatrix side;
    side.Prepare(5, DY, kind, false);
    EXPECT_FALSE(side.Prepared()) << kind;
  }
}
