// Resemblance conversions, Gower double centring, equal-width classes,
// frequency distributions and vector extremes.
#include "lib/stats/conversions.h"

#include <climits>
#include <cmath>
#include <limits>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/progress.h"

namespace {

// Cell (i, j) of the symmetric matrix that the upper triangle with diagonal
// of G stands for.
inline double UpperCell(double** G, int i, int j) { return j >= i ? G[i][j] : G[j][i]; }

// Row means of the symmetric matrix read from the upper triangle of G, and
// the grand total of its n^2 cells (summed row by row).
double SymmetricRowMeans(int n, double** G, double* mean) {
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    // Reading through UpperCell lets a caller fill only the triangle j >= i, as
    // DissToCenterProdMatrix does. Each off-diagonal cell still enters twice, once in row i and
    // once in row j.
    for (int j = 0; j < n; ++j) sum += UpperCell(G, i, j);
    mean[i] = sum / n;
    total += sum;
  }
  return total;
}

// Applies f to the upper triangle with diagonal: B[i][j] = B[j][i] = f(A[i][j]).
template <class F>
void MapUpperMirrored(int n, double** A, double** B, F f) {
  for (int i = 0; i < n; ++i) {
    // The source cell is read before its two targets are written, and no later step reads a cell
    // below the diagonal, so B may be A.
    for (int j = i; j < n; ++j) B[i][j] = B[j][i] = f(A[i][j]);
  }
}

// Class of x among k equal-width classes between lo and hi: lo gives 1, hi
// gives k, a value outside the bounds the nearer end class; -999 for NaN
// (no class).  toFloat rounds the quotient's ceiling to single precision.
double ClassOf(double x, int k, double lo, double hi, bool toFloat) {
  // The equality tests come before the division because a constant vector has lo == hi, where the
  // quotient would be 0 / 0. Testing lo first puts all its entries in class 1, not k.
  if (x == lo) return 1.0;
  if (x == hi) return static_cast<double>(k);
  if (std::isnan(x)) return MissingValue;
  if (x < lo) return 1.0;
  if (x > hi) return static_cast<double>(k);
  // Classes are open below and closed above. With k = 4, lo = 0 and hi = 10, x = 2.5 gives exactly
  // 1 and stays in class 1, while 2.6 gives 1.04 and goes to class 2.
  double c = std::ceil((x - lo) * k / (hi - lo));
  // The ceiling is already a whole number, so this changes it only above 2^24, where float no
  // longer holds every integer.
  if (toFloat) c = static_cast<double>(static_cast<float>(c));
  if (std::isnan(c)) return MissingValue;
  // The quotient can reach 0 when hi - lo overflows to infinity. This clamp and the next keep the
  // class in 1..k, which FreqDistribution needs for its index.
  if (c < 1.0) return 1.0;
  if (c > k) return static_cast<double>(k);
  return c;
}

}  // namespace

// --- resemblance conversions -----------------------------------------------------

void ProdToSqDist(int n, double** S, double** D2) {
  HandleEventInfoWhere("ProdToSqDist");
  // The diagonal is read before any cell is written, so D2 may be S.
  Dim1<double> diagonal(n);
  for (int i = 0; i < n; ++i) diagonal[i] = S[i][i];
  for (int i = 0; i < n; ++i) {
    // The squared distance of two vectors from their cross products: with S[i][i] = 4, S[j][j] = 9
    // and S[i][j] = 5 it is 4 + 9 - 10 = 3.
    for (int j = i + 1; j < n; ++j) D2[i][j] = diagonal[i] + diagonal[j] - 2.0 * S[i][j];
  }
  for (int i = 0; i < n; ++i) D2[i][i] = 0.0;
}

void CorrToSqDist(int n, double** R, double** D2) {
  HandleEventInfoWhere("CorrToSqDist");
  for (int i = 0; i < n; ++i) {
    // This is the ProdToSqDist formula with both diagonal entries taken as 1, so the diagonal of R
    // is not read. Correlations 1, 0 and -1 give 0, 2 and 4.
    for (int j = i + 1; j < n; ++j) D2[i][j] = D2[j][i] = 2.0 * (1.0 - R[i][j]);
  }
  for (int i = 0; i < n; ++i) D2[i][i] = 0.0;
}

void ProbToDissim(int n, double** P, double** D) {
  HandleEventInfoWhere("ProbToDissim");
  // The diagonal is converted like the other cells, so it becomes 0 only where P[i][i] is 1.
  MapUpperMirrored(n, P, D, [](double p) { return 1.0 - p; });
}

void SquareSqMatrix(int n, double** A, double** B) {
  HandleEventInfoWhere("SquareSqMatrix");
  MapUpperMirrored(n, A, B, [](double a) { return a * a; });
}

void SquareRootSqMatrix(int n, double** A, double** B) {
  HandleEventInfoWhere("SquareRootSqMatrix");
  // A negative entry, -999 included, gives NaN.
  MapUpperMirrored(n, A, B, [](double a) { return std::sqrt(a); });
}

void DissToCenterProdMatrix(int n, double** D, double** G, bool alreadySquared) {
  HandleEventInfoWhere("DissToCenterProdMatrix");
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) G[i][j] = alreadySquared ? D[i][j] : D[i][j] * D[i][j];
  }
  Dim1<double> mean(n);
  // All row means must be complete before the centring loop, which overwrites the cells they are
  // computed from.
  const double total = SymmetricRowMeans(n, G, mean);
  // The cast makes the product a double; n * n in int would overflow from n = 46341.
  const double grand = total / (static_cast<double>(n) * n);
  for (int i = 0; i < n; ++i) {
    // Two points at distance 2 have squared distances 0 and 4, row means 2 and grand mean 2. The
    // diagonal becomes 1 and the other cell -1, the products of coordinates 1 and -1.
    for (int j = i; j < n; ++j) G[i][j] = -0.5 * (G[i][j] - mean[i] - mean[j] + grand);
  }
}

void GowerMatrixCentering(int n, double** D, double** G, bool squareFirst) {
  HandleEventInfoWhere("GowerMatrixCentering");
  if (n <= 0) return;
  MapUpperMirrored(n, D, G, [squareFirst](double d) { return squareFirst ? d * d : d; });
  Dim1<double> mean(n);
  const double total = SymmetricRowMeans(n, G, mean);
  const double grand = total / (static_cast<double>(n) * n);
  for (int i = 0; i < n; ++i) {
    // The two means are subtracted in opposite order in mirrored cells, so G[i][j] and G[j][i] may
    // differ in their last bits.
    for (int j = 0; j < n; ++j) G[i][j] = -0.5 * (G[i][j] - mean[i] - mean[j] + grand);
  }
}

// --- classes and frequencies -----------------------------------------------------

void ClassesDefinition(int n, double* x, double* c, int k, double lo, double hi) {
  HandleEventInfoWhere("ClassesDefinition");
  if (k < 1) return;
  for (int i = 0; i < n; ++i) c[i] = ClassOf(x[i], k, lo, hi, true);
}

void Classes(int n, double* x, double* c, int k) {
  HandleEventInfoWhere("Classes");
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    // Comparisons with NaN are false, so NaN entries leave both bounds alone.
    if (x[i] < lo) lo = x[i];
    if (x[i] > hi) hi = x[i];
  }
  ClassesDefinition(n, x, c, k, lo, hi);
}

void ClassesDefinitionMV(int n, double* x, double* c, int k, double lo, double hi) {
  HandleEventInfoWhere("ClassesDefinitionMV");
  if (k < 1) return;
  for (int i = 0; i < n; ++i) {
    const double v = x[i];
    // A bound that is itself -999 makes -999 an ordinary value, which then gets an end class.
    if (IsMissing(v) && v != lo && v != hi) {
      c[i] = MissingValue;
    } else {
      c[i] = ClassOf(v, k, lo, hi, false);
    }
  }
}

void ClassesMV(int n, double* x, double* c, int k) {
  HandleEventInfoWhere("ClassesMV");
  double lo = std::numeric_limits<double>::max();
  double hi = -std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) {
    // Counted as a value, -999 would become lo and stretch the classes: for -999, 2 and 6 the
    // bounds must be 2 and 6. If every entry is missing, lo stays above hi, but no entry is
    // classed with them.
    if (IsMissing(x[i])) continue;
    if (x[i] < lo) lo = x[i];
    if (x[i] > hi) hi = x[i];
  }
  ClassesDefinitionMV(n, x, c, k, lo, hi);
}

void FreqDistribution(int n, double* x, int* f, int k, double* upper) {
  HandleEventInfoWhere("FreqDistribution");
  if (k < 1) return;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    if (x[i] < lo) lo = x[i];
    if (x[i] > hi) hi = x[i];
  }
  for (int j = 0; j < k; ++j) f[j] = 0;
  for (int i = 0; i < n; ++i) {
    const double c = ClassOf(x[i], k, lo, hi, false);
    // Without this skip a NaN entry would index f at -1000.
    if (c == MissingValue) continue;
    ++f[static_cast<int>(c) - 1];
  }
  if (upper != nullptr) {
    // With lo = 2, hi = 10 and k = 4 the bounds are 4, 6, 8 and 10; an entry of 4 is counted in
    // class 1, the class it closes.
    for (int j = 0; j < k; ++j) upper[j] = (j + 1) * (hi - lo) / k + lo;
  }
}

// --- extremes --------------------------------------------------------------------

int maxVector(int n, int* x) {
  HandleEventInfoWhere("maxVector");
  int m = -2147483647;
  for (int i = 0; i < n; ++i) {
    if (x[i] > m) m = x[i];
  }
  return m;
}

int maxVectorInt(int n, int* x) {
  HandleEventInfoWhere("maxVectorInt");
  int m = INT_MIN;
  for (int i = 0; i < n; ++i) {
    if (x[i] > m) m = x[i];
  }
  return m;
}

int minVector(int n, int* x) {
  HandleEventInfoWhere("minVector");
  int m = INT_MAX;
  for (int i = 0; i < n; ++i) {
    if (x[i] < m) m = x[i];
  }
  return m;
}

int minVectorInt(int n, int* x) {
  HandleEventInfoWhere("minVectorInt");
  return minVector(n, x);
}

double maxVector(int n, double* x) {
  HandleEventInfoWhere("maxVector");
  double m = -std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) {
    if (x[i] > m) m = x[i];
  }
  return m;
}

double minVector(int n, double* x) {
  HandleEventInfoWhere("minVector");
  double m = std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) {
    if (x[i] < m) m = x[i];
  }
  return m;
}

int MaxVectorWhich(int n, double* x) {
  HandleEventInfoWhere("MaxVectorWhich");
  int at = -1;
  for (int i = 0; i < n; ++i) {
    // A NaN taken as the first candidate would never be replaced, since every comparison with it
    // is false.
    if (std::isnan(x[i])) continue;
    if (at < 0 || x[i] > x[at]) at = i;
  }
  return at < 0 ? 0 : at;
}

int MinVectorWhich(int n, double* x) {
  HandleEventInfoWhere("MinVectorWhich");
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (std::isnan(x[i])) continue;
    if (at < 0 || x[i] < x[at]) at = i;
  }
  // A vector of only NaN also gives 0, so the result alone does not show that a smallest entry
  // exists.
  return at < 0 ? 0 : at;
}
