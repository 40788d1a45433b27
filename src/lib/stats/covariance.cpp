// Centring, normalising, cross products, covariances and correlations.
#include "lib/stats/covariance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/stats/labels.h"
#include "lib/stats/line_cells.h"

namespace {

bool HasMissing(int rows, int cols, double** A) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (IsMissing(A[i][j])) return true;
    }
  }
  return false;
}

// Norm used by the normalising steps: a norm of 0 leaves the values as they
// are.
double UnitDivisor(double sumOfSquares) {
  const double norm = std::sqrt(sumOfSquares);
  return norm == 0.0 ? 1.0 : norm;
}

using line_cells::ColOf;
using line_cells::PresentSum;
using line_cells::RowOf;

// Scaling of a centred line by sqrt(m - 1), m its count of present values:
// none, in double precision, or with the root taken in single precision.
enum class Scale { kNone, kDouble, kFloat };

// Centres the present values of a line of len cells on their mean (out may
// be in); missing cells become -999.
template <class In, class Out>
void CentreLineMV(int len, In in, Out out, Scale scale) {
  int m = 0;
  const double sum = PresentSum(len, in, m);
  const double mean = sum / m;
  double divisor = 1.0;
  // For 1, 2, 3 the mean is 2 and m is 3, so the divisor is sqrt(2) and the results are about
  // -0.707, 0, 0.707. Their squares add up to 1, which is the sample variance.
  if (scale == Scale::kDouble) divisor = std::sqrt(static_cast<double>(m - 1));
  if (scale == Scale::kFloat) divisor = static_cast<double>(std::sqrt(static_cast<float>(m - 1)));
  // Mean and divisor are settled before the first write, and each cell is read before its own slot
  // is written, which is what lets out be the same line as in.
  for (int t = 0; t < len; ++t) {
    if (IsMissing(in(t))) {
      out(t) = MissingValue;
    } else if (scale == Scale::kNone) {
      out(t) = in(t) - mean;
    } else {
      out(t) = (in(t) - mean) / divisor;
    }
  }
}

// Divides the present values of a line by their norm (0 counts as 1);
// missing cells become -999.
template <class In, class Out>
void NormalizeLineMV(int len, In in, Out out) {
  // The norm needs the whole sum before any cell is replaced, hence two passes. For 3, 4, -999 the
  // sum is 25 and the norm 5, giving 0.6, 0.8, -999.
  double ss = 0.0;
  for (int t = 0; t < len; ++t) {
    if (!IsMissing(in(t))) ss += in(t) * in(t);
  }
  const double norm = UnitDivisor(ss);
  for (int t = 0; t < len; ++t) out(t) = IsMissing(in(t)) ? MissingValue : in(t) / norm;
}

// Pairwise-complete Pearson correlation over the positions t < n for which
// use(t) holds: means over those positions, then each centred value divided
// by its root sum of squares before the products are summed.  NaN when the
// count or a variance is 0 (an empty sum is not reported as r = 0).
template <class X, class Y, class Use>
double PairwisePearson(int n, X x, Y y, Use use) {
  // All three passes apply the same use(t), so the means, the sums of squares and the products
  // rest on one set of positions. Filtering x and y apart would give means that do not belong to
  // the pairs.
  int m = 0;
  double sx = 0.0, sy = 0.0;
  for (int t = 0; t < n; ++t) {
    if (!use(t)) continue;
    ++m;
    sx += x(t);
    sy += y(t);
  }
  if (m == 0) return std::nan("");
  const double mx = sx / m;
  const double my = sy / m;
  double ssx = 0.0, ssy = 0.0;
  for (int t = 0; t < n; ++t) {
    if (!use(t)) continue;
    ssx += (x(t) - mx) * (x(t) - mx);
    ssy += (y(t) - my) * (y(t) - my);
  }
  // No branch for a zero variance is needed: when ssx is 0, each centred x is 0 as well, and 0 / 0
  // in the last loop carries NaN into r. The same holds for y.
  const double rx = std::sqrt(ssx);
  const double ry = std::sqrt(ssy);
  double r = 0.0;
  for (int t = 0; t < n; ++t) {
    if (!use(t)) continue;
    r += ((x(t) - mx) / rx) * ((y(t) - my) / ry);
  }
  return r;
}

// Turns a cross product and its two diagonal entries into r: 3 with diagonals 4 and 9 gives 3 /
// sqrt(36) = 0.5. The negated test also sends a NaN diagonal to 0, and the clamp removes the small
// excess that rounding can leave beyond 1 or -1.
double CorrelationFromCross(double cij, double cii, double cjj) {
  if (!(cii > 0.0 && cjj > 0.0)) return 0.0;
  double r = cij / std::sqrt(cii * cjj);
  if (r > 1.0) r = 1.0;
  if (r < -1.0) r = -1.0;
  return r;
}

}  // namespace

// --- centring ------------------------------------------------------------------

void CenterRows(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i) {
    double sum = 0.0;
    for (int j = 0; j < cols; ++j) sum += A[i][j];
    const double mean = sum / cols;
    for (int j = 0; j < cols; ++j) B[i][j] = A[i][j] - mean;
  }
}

void CenterCols(int rows, int cols, double** A, double** B) {
  for (int j = 0; j < cols; ++j) {
    double sum = 0.0;
    for (int i = 0; i < rows; ++i) sum += A[i][j];
    const double mean = sum / rows;
    for (int i = 0; i < rows; ++i) B[i][j] = A[i][j] - mean;
  }
}

void CenterRowsMV(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i) CentreLineMV(cols, RowOf(A, i), RowOf(B, i), Scale::kNone);
}

void CenterColsMV(int rows, int cols, double** A, double** B) {
  for (int j = 0; j < cols; ++j) CentreLineMV(rows, ColOf(A, j), ColOf(B, j), Scale::kNone);
}

// With the divisor split evenly over both rows, the products of two results sum to their
// covariance. That holds when both rows have the same m, which is why CovarianceMV uses this step
// for complete data.
void CenterRowsCovMV(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i) CentreLineMV(cols, RowOf(A, i), RowOf(B, i), Scale::kDouble);
}

void CenterColsCovMV(int rows, int cols, double** A, double** B) {
  for (int j = 0; j < cols; ++j) CentreLineMV(rows, ColOf(A, j), ColOf(B, j), Scale::kFloat);
}

// Works column by column in two passes: the first collects a sum and a count per group, the second
// subtracts the group's mean. With labels 1, 1, 2 and a column 2, 4, 7 the means are 3 and 7 and
// the deviations -1, 1, 0.
int DeviationsGroupMeansMV(int rows, int cols, double** A, double** B, int* groups) {
  int k = 0;
  CountGroupsNew(rows, groups, &k, nullptr);
  // k distinct labels all within 1..k are exactly the labels 1..k.
  for (int i = 0; i < rows; ++i) {
    // The labels index the arrays below directly, so an out-of-range label has to be turned away
    // before they are used.
    if (groups[i] < 1 || groups[i] > k) return 1;
  }
  Dim1<double> sum(k + 1);
  Dim1<int> count(k + 1);
  Dim1<double> mean(k + 1);
  for (int j = 0; j < cols; ++j) {
    for (int g = 0; g <= k; ++g) {
      sum[g] = 0.0;
      count[g] = 0;
    }
    for (int i = 0; i < rows; ++i) {
      if (!IsMissing(A[i][j])) {
        sum[groups[i]] += A[i][j];
        ++count[groups[i]];
      }
    }
    // The 0 for an empty group is a placeholder: all its cells in this column are missing, so the
    // next loop writes -999 for them and does not read it.
    for (int g = 1; g <= k; ++g) mean[g] = count[g] > 0 ? sum[g] / count[g] : 0.0;
    for (int i = 0; i < rows; ++i) {
      B[i][j] = IsMissing(A[i][j]) ? MissingValue : A[i][j] - mean[groups[i]];
    }
  }
  return 0;
}

// --- normalising ---------------------------------------------------------------

void NormalizeRows(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i) {
    double ss = 0.0;
    for (int j = 0; j < cols; ++j) ss += A[i][j] * A[i][j];
    const double norm = UnitDivisor(ss);
    for (int j = 0; j < cols; ++j) B[i][j] = A[i][j] / norm;
  }
}

void NormalizeMatrixRows(int rows, int cols, double** A, double** B) {
  NormalizeRows(rows, cols, A, B);
}

void NormalizeCols(int rows, int cols, double** A, double** B) {
  for (int j = 0; j < cols; ++j) {
    double ss = 0.0;
    for (int i = 0; i < rows; ++i) ss += A[i][j] * A[i][j];
    const double norm = UnitDivisor(ss);
    for (int i = 0; i < rows; ++i) B[i][j] = A[i][j] / norm;
  }
}

void NormalizeRowsMV(int rows, int cols, double** A, double** B) {
  for (int i = 0; i < rows; ++i) NormalizeLineMV(cols, RowOf(A, i), RowOf(B, i));
}

void NormalizeColsMV(int rows, int cols, double** A, double** B) {
  for (int j = 0; j < cols; ++j) NormalizeLineMV(rows, ColOf(A, j), ColOf(B, j));
}

void NormalizeColsSelectedRowsMV(int rows, int cols, double** A, double** B, int* sel) {
  for (int j = 0; j < cols; ++j) {
    // Unselected rows stay out of the norm as well as out of the result: 3, 4, 5 with sel 1, 1, 0
    // has norm 5 and gives 0.6, 0.8, -999.
    double ss = 0.0;
    for (int i = 0; i < rows; ++i) {
      if (sel[i] == 1 && !IsMissing(A[i][j])) ss += A[i][j] * A[i][j];
    }
    const double norm = UnitDivisor(ss);
    for (int i = 0; i < rows; ++i) {
      B[i][j] = (sel[i] == 1 && !IsMissing(A[i][j])) ? A[i][j] / norm : MissingValue;
    }
  }
}

double CenterVector(int n, double* x, double* y) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[i];
  const double mean = sum / n;
  for (int i = 0; i < n; ++i) y[i] = x[i] - mean;
  return mean;
}

void NormalizeVector(int n, double* x, double* y) {
  double ss = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!IsMissing(x[i])) ss += x[i] * x[i];
  }
  const double norm = UnitDivisor(ss);
  for (int i = 0; i < n; ++i) {
    // When y is x, a missing entry keeps its -999 through this skip; with a separate y, that slot
    // keeps whatever it held before.
    if (!IsMissing(x[i])) y[i] = x[i] / norm;
  }
}

// --- cross products and covariances -------------------------------------------------

void CrossProductMV(int rows, int cols, double** A, double** C) {
  // The test is made once, so a single -999 switches every pair of rows to the pairwise product.
  // Rows of A are still read after the first cells of C are written, hence C needs its own
  // storage.
  const bool pairwise = HasMissing(rows, cols, A);
  for (int i = 0; i < rows; ++i) {
    for (int j = i; j < rows; ++j) {
      C[i][j] = C[j][i] = pairwise ? CrossProduct2VecMV(cols, A[i], A[j])
                                   : CrossProduct2Vec(cols, A[i], A[j]);
    }
  }
}

double CrossProduct2Vec(int n, double* x, double* y) { return VectorProd(n, x, y); }

double CrossProduct2VecMV(int n, double* x, double* y) { return VectorProdMV(n, x, y); }

void Covariance(int rows, int cols, double** A, double** C) {
  Dim1<double> mean(rows);
  for (int i = 0; i < rows; ++i) {
    double sum = 0.0;
    for (int k = 0; k < cols; ++k) sum += A[i][k];
    mean[i] = sum / cols;
  }
  for (int i = 0; i < rows; ++i) {
    for (int j = i; j < rows; ++j) {
      double sum = 0.0;
      for (int k = 0; k < cols; ++k) sum += (A[i][k] - mean[i]) * (A[j][k] - mean[j]);
      C[i][j] = C[j][i] = sum / (cols - 1);
    }
  }
}

// The means cover the complete pairs, not each vector's own present values, so the same row can
// have a different mean against each partner. One complete pair gives 0 / 0 = NaN.
double Covariance2VecMV(int n, double* x, double* y) {
  int m = 0;
  double sx = 0.0, sy = 0.0;
  for (int i = 0; i < n; ++i) {
    if (IsMissing(x[i]) || IsMissing(y[i])) continue;
    ++m;
    sx += x[i];
    sy += y[i];
  }
  const double mx = sx / m;
  const double my = sy / m;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (IsMissing(x[i]) || IsMissing(y[i])) continue;
    sum += (x[i] - mx) * (y[i] - my);
  }
  return sum / (m - 1);
}

void CovarianceMV(int rows, int cols, double** A, double** C) {
  if (HasMissing(rows, cols, A)) {
    for (int i = 0; i < rows; ++i) {
      for (int j = i; j < rows; ++j) C[i][j] = C[j][i] = Covariance2VecMV(cols, A[i], A[j]);
    }
    return;
  }
  Dim2<double> centred(rows, cols);
  CenterRowsCovMV(rows, cols, A, centred);
  CrossProductMV(rows, cols, centred, C);
}

// --- correlations --------------------------------------------------------------

double Correlation2VecMV(int n, double* x, double* y) {
  return PairwisePearson(
      n, [x](int t) { return x[t]; }, [y](int t) { return y[t]; },
      [x, y](int t) { return !IsMissing(x[t]) && !IsMissing(y[t]); });
}

double Correlation2VecMV(int n, int* x, double* y) {
  return PairwisePearson(
      n, [x](int t) { return static_cast<double>(x[t]); }, [y](int t) { return y[t]; },
      [x, y](int t) { return !IsMissing(x[t]) && !IsMissing(y[t]); });
}

double Correlation2VecSelectMV(int n, double* x, double* y, int* sel) {
  return PairwisePearson(
      n, [x](int t) { return x[t]; }, [y](int t) { return y[t]; },
      [x, y, sel](int t) { return sel[t] == 1 && !IsMissing(x[t]) && !IsMissing(y[t]); });
}

double Correlation2SelectedVecMV(int n, bool rowA, int iA, double** A, bool rowB, int iB,
                                 double** B) {
  Dim1<double> x(n);
  Dim1<double> y(n);
  for (int t = 0; t < n; ++t) {
    x[t] = rowA ? A[iA][t] : A[t][iA];
    y[t] = rowB ? B[iB][t] : B[t][iB];
  }
  return Correlation2VecMV(n, x.get(), y.get());
}

// The steps depend on their order: the norm must be taken from centred values for the final
// product to be r. If all deviations of a vector are 0, its norm counts as 1 and the result is 0,
// where Correlation2VecMV gives NaN.
double Correlation2Vec(int n, double* x, double* y) {
  Dim1<double> cx(n);
  Dim1<double> cy(n);
  CenterVector(n, x, cx);
  CenterVector(n, y, cy);
  NormalizeVector(n, cx, cx);
  NormalizeVector(n, cy, cy);
  return CrossProduct2Vec(n, cx, cy);
}

void CorrelationMV(int rows, int cols, double** A, double** R) {
  if (HasMissing(rows, cols, A)) {
    for (int i = 0; i < rows; ++i) {
      for (int j = i; j < rows; ++j) R[i][j] = Correlation2VecMV(cols, A[i], A[j]);
    }
    return;
  }
  Dim2<double> work(rows, cols);
  CenterRowsMV(rows, cols, A, work);
  NormalizeRowsMV(rows, cols, work, work);
  CrossProductMV(rows, cols, work, R);
}

void CorrelationPartition(int p, int q, int n, double** A, double** R) {
  Dim2<double> work(p + q, n);
  // Each row is standardised over its own present values before pairs are formed, so with missing
  // data the result can differ from Correlation2VecMV, which takes means and norms over the common
  // positions. For p = 2 and q = 3, R[0][1] relates row 1 to row 2.
  CenterRowsMV(p + q, n, A, work);
  NormalizeRowsMV(p + q, n, work, work);
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < q; ++j) R[j][i] = CrossProduct2VecMV(n, work[i], work[p + j]);
  }
}

double Correlation2Matrices(int ra, int rb, int ca, int cb, double** A, double** B) {
  if (ra != rb || ca != cb) {
    std::fputs("Matrix dimensions do not match.\n", stderr);
    ExitProgram(1);
  }
  // The cells are walked as one long vector, t / ca giving the row and t % ca the column: with ca
  // = 4, t = 6 is row 1, column 2.
  return PairwisePearson(
      ra * ca, [A, ca](int t) { return A[t / ca][t % ca]; },
      [B, ca](int t) { return B[t / ca][t % ca]; },
      [A, B, ca](int t) { return !IsMissing(A[t / ca][t % ca]) && !IsMissing(B[t / ca][t % ca]); });
}

void Correlation(int n, double** C, double** R) {
  // Off-diagonal cells first: R may be C, and they read its diagonal.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) R[i][j] = CorrelationFromCross(C[i][j], C[i][i], C[j][j]);
  }
  for (int i = 0; i < n; ++i) R[i][i] = 1.0;
}

void CorrelationNeighbours(int n, double** C, double** R, int s) {
  if (s > 0) {
    // For n = 5 and s = 2, j runs from 0 to 2 and fills (0,2), (1,3) and (2,4). The diagonal is
    // overwritten afterwards because these cells read it when R is C.
    for (int j = 0; j < n - s; ++j) {
      R[j][j + s] = CorrelationFromCross(C[j][j + s], C[j][j], C[j + s][j + s]);
    }
  }
  for (int i = 0; i < n; ++i) R[i][i] = 1.0;
}
