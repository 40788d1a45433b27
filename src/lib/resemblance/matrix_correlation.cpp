// Mantel, Rd, RV and Procrustes correlations, their dispatcher and the
// further comparisons of two resemblance matrices.
#include "lib/resemblance/matrix_correlation.h"

#include <algorithm>
#include <cmath>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/progress.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"
#include "lib/stats/descriptive.h"
#include "lib/stats/ranks.h"

// Measures how well two matrices over the same objects agree, by correlating resemblance cells,
// comparing cross-product matrices or rotating one configuration onto the other.
// MatrixCorrelationLib picks the measure from a one-letter kind, and a MatrixCorrelationWorkspace
// lends numbered scratch matrices so that repeated calls can reuse memory. For repeated 'm' and
// 'r' correlations, PreparedMatrix and PreparedSecondMatrix keep the centring, means and sums of
// squares of one side, leaving the sum of cross products to compute. They must be prepared first,
// they hold pointers to the caller's matrices, and they fall back on the full routines when
// missing cells or differing settings rule out the short way.
double** MatrixCorrelationWorkspace::Matrix(int slot, int rows, int cols) {
  Dim2<double>& b = buffers_[slot];
  const DimExtent wantRows = std::max<DimExtent>(rows, 1);
  const DimExtent wantCols = std::max<DimExtent>(cols, 1);
  // A buffer grows but does not shrink: a 5 x 10 slot asked for 8 x 3 becomes 8 x 10. When it is
  // large enough it comes back with its old contents, so the caller must fill every cell it reads.
  // A later request for the same slot may replace or overwrite a matrix still in use, so matrices
  // needed together must have different slots.
  if (b.get() == nullptr || b.rows() < wantRows || b.cols() < wantCols) {
    b.reset(std::max(wantRows, b.rows()), std::max(wantCols, b.cols()));
  }
  return b;
}

namespace {

// Pearson correlation of the pairs (a, b) that visit(f) hands to f, in the
// same order on both passes: the means first, then the three sums of
// products of deviations.  0 when there is no pair, when either series is
// constant (its sum of squares is 0 in exact arithmetic, whatever rounding
// leaves of the deviations) or when either sum of squares is 0.
template <class Visit>
double PearsonOfPairs(Visit visit) {
  double sumA = 0.0, sumB = 0.0, firstA = 0.0, firstB = 0.0;
  long long m = 0;
  bool constantA = true, constantB = true;
  visit([&](double a, double b) {
    // Constancy is tested against the first value rather than through the sum of squares, because
    // a rounded mean can leave tiny nonzero deviations in a constant series and produce a
    // meaningless correlation.
    if (m == 0) {
      firstA = a;
      firstB = b;
    } else {
      if (a != firstA) constantA = false;
      if (b != firstB) constantB = false;
    }
    sumA += a;
    sumB += b;
    ++m;
  });
  // This return also keeps the means below from dividing by zero when no pair was visited.
  if (m == 0 || constantA || constantB) return 0.0;
  const double meanA = sumA / static_cast<double>(m);
  const double meanB = sumB / static_cast<double>(m);
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  visit([&](double a, double b) {
    const double da = a - meanA;
    const double db = b - meanB;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  });
  if (saa == 0.0 || sbb == 0.0) return 0.0;
  return sab / std::sqrt(saa * sbb);
}

// True when every column of A (rows x cols) is constant over its present
// values (a column without present values included): its centred form is 0
// in exact arithmetic.
bool WithoutVariation(int rows, int cols, double** A) {
  // One varying column is enough to return false. With no columns or no rows the answer is true,
  // so callers treat an empty matrix like a constant one.
  for (int j = 0; j < cols; ++j) {
    bool seen = false;
    double first = 0.0;
    for (int i = 0; i < rows; ++i) {
      const double v = A[i][j];
      if (IsMissing(v)) continue;
      if (!seen) {
        first = v;
        seen = true;
      } else if (v != first) {
        return false;
      }
    }
  }
  return true;
}

// Pairs i < j of the upper triangles of A and B.
template <class F>
void ForUpperPairs(int n, double** A, double** B, F f) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) f(A[i][j], B[i][j]);
}

// The core of the Procrustes forms with the first matrix given: objects as
// rows, F (n x pf) first, S (n x ps) second, m = max(pf, ps).  Returns the
// coefficient; U, s and V receive the decomposition of C = F'S / (n - 1)
// (m x m, zero beyond pf rows and ps columns), and Sstd (n x m, zero beyond
// ps columns) the standardized second matrix.  ok is false when a matrix
// has no variation or the decomposition fails (the coefficient is then 0).
double ProcrustesFull(int n, int pf, int ps, double** F, double** S, Dim2<double>& Sstd,
                      Dim2<double>& U, Dim1<double>& s, Dim2<double>& V, bool& ok) {
  const int m = std::max(pf, ps);
  // The outputs get their sizes before any early return, so a caller that sees ok false still
  // holds matrices of the expected shape.
  Sstd.reset(n, m);
  U.reset(m, m);
  s.reset(m);
  V.reset(m, m);
  ok = false;
  // n < 2 must be caught here because C is divided by n - 1 below. Matrices without variation are
  // stopped before their standardization.
  if (n < 2 || m == 0 || WithoutVariation(n, pf, F) || WithoutVariation(n, ps, S)) return 0.0;
  Dim2<double> Ft(pf, n);
  TransposeMatrix(n, pf, F, Ft);
  CenterRowsMV(pf, n, Ft, Ft);
  GowerStandardizationRows(pf, n, Ft);
  CenterColsMV(n, ps, S, Sstd);
  GowerStandardizationCols(n, ps, Sstd);
  // The product fills the pf x ps corner alone; the remaining rows and columns must be zero for
  // the padded square decomposition. With pf = 2 and ps = 5, C is 5 x 5 and its last three rows
  // are padding.
  Dim2<double> C(m, m);
  MatrixProd(pf, n, n, ps, Ft, Sstd, C);
  ScalarMatrixProd(m, m, 1.0 / (n - 1), C, C);
  if (!SingValueDecomp(m, m, C, U, s, V)) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < m; ++k) sum += s[k];
  ok = true;
  return sum;
}

// R (rows x m) = scale * Z H with Z (rows x m) and H = V U' (m x m).
void RotateAndScale(int rows, int m, double scale, double** Z, double** U, double** V,
                    double** R) {
  // H[k][j] carries column k of the second configuration to column j of the first. It is formed
  // once, so that each row of Z needs a single product with it. R must not share storage with Z,
  // since a row of Z is still read after R[i][0] has been written.
  Dim2<double> H(m, m);
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j) {
      double h = 0.0;
      for (int l = 0; l < m; ++l) h += V[k][l] * U[j][l];
      H[k][j] = h;
    }
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < m; ++j) {
      double v = 0.0;
      for (int k = 0; k < m; ++k) v += Z[i][k] * H[k][j];
      R[i][j] = scale * v;
    }
}

// RV coefficient with the product chosen by missingEmpty (-999 or 0 for an
// empty cell).
double RVcoeffWith(int n, int p, int q, double** X, double** Y, bool missingEmpty,
                   MatrixCorrelationWorkspace& work) {
  if (WithoutVariation(n, p, X) || WithoutVariation(n, q, Y)) return 0.0;
  // Builds the n x n matrix of cross products between objects. As its size does not depend on the
  // number of columns, X and Y may have different widths. Each call takes three consecutive slots,
  // 0 to 2 for X and 3 to 5 for Y, so S1 is still intact when S2 is built.
  auto gram = [&](int cols, double** A, int slot) {
    double** centred = work.Matrix(slot, n, cols);
    double** transposed = work.Matrix(slot + 1, cols, n);
    double** S = work.Matrix(slot + 2, n, n);
    CenterColsMV(n, cols, A, centred);
    TransposeMatrix(n, cols, centred, transposed);
    if (missingEmpty) {
      MatrixProdMV(n, cols, cols, n, centred, transposed, S);
    } else {
      MatrixProd(n, cols, cols, n, centred, transposed, S);
    }
    return S;
  };
  double** S1 = gram(p, X, 0);
  double** S2 = gram(q, Y, 3);
  const double d1 = vecProd(n, S1, S1);
  const double d2 = vecProd(n, S2, S2);
  // The two squared norms are the divisor of the coefficient, so a zero in either ends with 0
  // instead of a division by zero.
  if (d1 == 0.0 || d2 == 0.0) return 0.0;
  return vecProd(n, S1, S2) / std::sqrt(d1 * d2);
}

}  // namespace

// --- dispatcher and the four matrix correlations ---------------------------------

double MatrixCorrelationLib(int n, int p, int q, double** X, double** Y, double** DX,
                            double** DY, bool squareFirst, char kind,
                            MatrixCorrelationWorkspace& work) {
  HandleEventInfoWhere("MatrixCorrelationLib");
  switch (kind) {
    case 'm':
      return MatrixCorr(n, DX, DY);
    case 'p':
      return ProcrustesCoeff(n, p, q, X, Y, work);
    case 'r':
      return RdMatrixCorr(n, DX, DY, squareFirst, work);
    case 'v':
      return RVcoeff(n, p, q, X, Y, work);
    default:
      return 0.0;
  }
}

double MatrixCorrelationLib(int n, int p, int q, double** X, double** Y, double** DX,
                            double** DY, bool squareFirst, char kind) {
  // The scratch memory lasts for this one call. A loop over many matrices should pass its own
  // workspace to the other overload.
  MatrixCorrelationWorkspace work;
  return MatrixCorrelationLib(n, p, q, X, Y, DX, DY, squareFirst, kind, work);
}

namespace {

// Visits the cells a correlation of the kind reads: the strict upper triangle
// of M for 'm', every cell for 'r'.
template <class F>
void ForVisitedCells(int n, char kind, double** M, F f) {
  // This order defines the cell numbering of the prepared arrays. For n = 4 kind 'm' visits (0,1),
  // (0,2), (0,3), (1,2), (1,3), (2,3), so cell (1,2) has index 3. Changing the order here means
  // changing it in CorrelateCells and in the row segments of PreparedMatrix too.
  for (int i = 0; i < n; ++i)
    for (int j = kind == 'm' ? i + 1 : 0; j < n; ++j) f(M[i][j]);
}

}  // namespace

void PreparedSecondMatrix::Prepare(int n, double** DY, char kind, bool squareFirst) {
  // Cleared first, so that arguments rejected below cannot leave an earlier preparation marked as
  // valid.
  prepared_ = false;
  if ((kind != 'm' && kind != 'r') || n <= 0 || DY == nullptr) return;
  n_ = n;
  kind_ = kind;
  squareFirst_ = squareFirst;
  // The pointer is kept, not a copy of the matrix. DY must stay alive and unchanged as long as
  // this object is used, because the fallback routines read it again.
  DY_ = DY;
  const DimExtent cells = static_cast<DimExtent>(n) * n;
  if (present_.size() != cells) {
    present_.reset(cells);
    deviation_.reset(cells);
  }
  double** B = DY;
  if (kind == 'r') {
    if (centred_.rows() != static_cast<DimExtent>(n)) centred_.reset(n, n);
    GowerMatrixCentering(n, DY, centred_, squareFirst);
    B = centred_;
  }
  // The same sums, in the same order, as the full routine's over B.
  double sum = 0.0, first = 0.0;
  long long m = 0, k = 0;
  constant_ = true;
  ForVisitedCells(n, kind, B, [&](double b) {
    const bool present = !IsMissing(b);
    // The index advances for missing cells as well, so that position k keeps matching the visiting
    // order. The array holds raw values for now, as the mean is not known until the pass ends.
    present_[k] = present ? 1 : 0;
    deviation_[k++] = b;
    if (!present) return;
    if (m == 0)
      first = b;
    else if (b != first)
      constant_ = false;
    sum += b;
    ++m;
  });
  count_ = m;
  mean_ = m > 0 ? sum / static_cast<double>(m) : 0.0;
  sumOfSquares_ = 0.0;
  // Second pass: present values become deviations from the mean. Missing cells keep their raw
  // code, so readers must consult present_ unless they know that no cell is missing.
  for (long long c = 0; c < k; ++c) {
    if (!present_[c]) continue;
    const double db = deviation_[c] - mean_;
    deviation_[c] = db;
    sumOfSquares_ += db * db;
  }
  prepared_ = true;
}

template <class Cell, class Full>
double PreparedSecondMatrix::CorrelateCells(int n, Cell cell, Full full) const {
  // The cells of the first matrix that the kind visits, in its order.
  auto visit = [&](auto f) {
    // Must number the cells exactly as ForVisitedCells does, since k indexes present_ and
    // deviation_ in both passes.
    for (int i = 0; i < n; ++i)
      for (int j = kind_ == 'm' ? i + 1 : 0; j < n; ++j) f(cell(i, j));
  };
  double sumA = 0.0, firstA = 0.0;
  long long m = 0, k = 0;
  bool constantA = true, complete = true;
  visit([&](double a) {
    // A cell missing on the second side is left out whatever the first side holds, just as the
    // full routine leaves it out.
    if (!present_[k++]) return;
    // A cell missing here but present on the second side would change the set of pairs behind the
    // stored mean and sum of squares. Those sums are then useless, and the full routine has to
    // start again from the original matrices.
    if (IsMissing(a)) complete = false;
    if (m == 0)
      firstA = a;
    else if (a != firstA)
      constantA = false;
    sumA += a;
    ++m;
  });
  if (!complete) return full();
  if (m == 0 || constantA || constant_) return 0.0;
  const double meanA = sumA / static_cast<double>(m);
  double sab = 0.0, saa = 0.0;
  // The second pass numbers the cells from 0 again. The second side contributes its stored
  // deviations, so the cross products and the first side's squares are the sums left to
  // accumulate.
  k = 0;
  visit([&](double a) {
    const long long c = k++;
    if (!present_[c]) return;
    const double da = a - meanA;
    sab += da * deviation_[c];
    saa += da * da;
  });
  if (saa == 0.0 || sumOfSquares_ == 0.0) return 0.0;
  return sab / std::sqrt(saa * sumOfSquares_);
}

double PreparedSecondMatrix::Correlate(int n, double** DX, MatrixCorrelationWorkspace& work) const {
  auto full = [&] {
    return kind_ == 'm' ? MatrixCorr(n, DX, DY_) : RdMatrixCorr(n, DX, DY_, squareFirst_, work);
  };
  if (!prepared_ || n != n_) return full();
  double** A = DX;
  if (kind_ == 'r') {
    // The fallback centres into slot 0 too, which does no harm because it starts again from DX. DX
    // itself must not lie in slot 0 or 1 of this workspace for kind 'r'.
    A = work.Matrix(0, n, n);
    GowerMatrixCentering(n, DX, A, squareFirst_);
  }
  return CorrelateCells(n, [A](int i, int j) { return A[i][j]; }, full);
}

double PreparedSecondMatrix::CorrelatePermuted(int n, double** S, const int* list,
                                               MatrixCorrelationWorkspace& work) const {
  auto copied = [&] {
    // The permuted copy is passed on as the first matrix, so its slot must differ from slots 0 and
    // 1, where the 'r' centring writes while the copy is still needed.
    double** M = work.Matrix(kPermutedSlot, n, n);
    for (int i = 0; i < n; ++i) {
      // The list holds 1-based object numbers, and rows and columns are permuted alike. With list
      // = {3, 1, 2}, cell (0,1) reads S[2][0].
      const double* row = S[list[i] - 1];
      for (int j = 0; j < n; ++j) M[i][j] = row[list[j] - 1];
    }
    return Correlate(n, M, work);
  };
  // For 'm' the permuted cells can be read straight from S, which saves building an n x n matrix
  // for each permutation. Kind 'r' needs a whole matrix to centre, so it takes the copy.
  if (!prepared_ || n != n_ || kind_ != 'm') return copied();
  return CorrelateCells(
      n, [S, list](int i, int j) { return S[list[i] - 1][list[j] - 1]; }, copied);
}

void PreparedMatrix::Prepare(int n, double** D, char kind, bool squareFirst) {
  prepared_ = false;
  if ((kind != 'm' && kind != 'r') || n <= 0 || D == nullptr) return;
  n_ = n;
  kind_ = kind;
  squareFirst_ = squareFirst;
  // D is kept by pointer and must outlive this object unchanged: the fallbacks of the correlation
  // functions go back to it.
  D_ = D;
  if (kind == 'r') {
    if (centred_.rows() != static_cast<DimExtent>(n)) centred_.reset(n, n);
    GowerMatrixCentering(n, D, centred_, squareFirst);
  }
  // The sums of the full routine over the visited cells, in its order; the
  // sum of the squared deviations only when no cell is missing (the
  // correlations fall back on the full routine otherwise).
  double sum = 0.0, first = 0.0;
  long long m = 0;
  complete_ = true;
  constant_ = true;
  mean_ = 0.0;
  // Walks the visited cells as contiguous stretches of rows. Missing cells are counted in m as
  // well, so count_ is the number of visited cells, and complete_ tells whether all of them are
  // usable.
  ForRowSegments([&](const double* row, int length, long long) {
    for (int t = 0; t < length; ++t) {
      const double a = row[t];
      if (IsMissing(a)) complete_ = false;
      if (m == 0)
        first = a;
      else if (a != first)
        constant_ = false;
      sum += a;
      ++m;
    }
  });
  count_ = m;
  prepared_ = true;
  // With a missing cell, sumOfSquares_ is not refreshed and may be left over from an earlier
  // matrix. Every use of it must therefore be preceded by a check of complete_.
  if (!complete_) return;
  const double mean = m > 0 ? sum / static_cast<double>(m) : 0.0;
  mean_ = mean;
  double ss = 0.0;
  ForRowSegments([&](const double* row, int length, long long) {
    for (int t = 0; t < length; ++t) {
      const double d = row[t] - mean;
      ss += d * d;
    }
  });
  sumOfSquares_ = ss;
}

// Equal counts prove that the second side has no missing cell: A.count_ covers all visited cells,
// while count_ covers the present ones. For n = 4 and kind 'm', A has 6, and a second side with
// one gap has 5 and is refused. This is what allows the fast loops to skip present_.
bool PreparedSecondMatrix::Fast(const PreparedMatrix& A) const {
  return prepared_ && A.prepared_ && A.n_ == n_ && A.kind_ == kind_ &&
         A.squareFirst_ == squareFirst_ && A.complete_ && count_ == A.count_;
}

// Joins a sum of cross products to the two stored sums of squares. The zero test comes before the
// division, so a side without spread gives 0.
double PreparedSecondMatrix::FromProducts(const PreparedMatrix& A, double sab) const {
  if (A.sumOfSquares_ == 0.0 || sumOfSquares_ == 0.0) return 0.0;
  return sab / std::sqrt(A.sumOfSquares_ * sumOfSquares_);
}

double PreparedSecondMatrix::Correlate(const PreparedMatrix& A,
                                       MatrixCorrelationWorkspace& work) const {
  if (!Fast(A)) return Correlate(A.n_, A.D_, work);
  // Every visited cell is present on both sides: the pairs of the full pass,
  // in its order, the first side's sums those of its own preparation.
  if (A.count_ == 0 || A.constant_ || constant_) return 0.0;
  const double* db = deviation_;
  const double mean = A.mean_;
  double sab = 0.0;
  A.ForRowSegments([&](const double* row, int length, long long c) {
    // c is the position of the segment's first cell in the visiting order, so b[t] is the
    // deviation of the same cell as row[t].
    const double* b = db + c;
    for (int t = 0; t < length; ++t) sab += (row[t] - mean) * b[t];
  });
  return FromProducts(A, sab);
}

void CorrelateSides(const PreparedMatrix& A, const PreparedSecondMatrix* const* sides, int count,
                    double* r, MatrixCorrelationWorkspace& work) {
  // Holds the indices of sides waiting for a shared pass over A. Reading A once for up to four
  // sides replaces a pass for each. The indices are kept because skipped sides leave gaps, and
  // each result must land in its own place in r.
  int group[4];
  int grouped = 0;
  const double mean = A.mean_;
  auto flush = [&] {
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    if (grouped == 4) {
      const double *b0 = sides[group[0]]->deviation_, *b1 = sides[group[1]]->deviation_;
      const double *b2 = sides[group[2]]->deviation_, *b3 = sides[group[3]]->deviation_;
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      A.ForRowSegments([&](const double* row, int length, long long c) {
        const double *p0 = b0 + c, *p1 = b1 + c, *p2 = b2 + c, *p3 = b3 + c;
        for (int t = 0; t < length; ++t) {
          const double a = row[t] - mean;
          s0 += a * p0[t];
          s1 += a * p1[t];
          s2 += a * p2[t];
          s3 += a * p3[t];
        }
      });
      s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
    } else if (grouped == 2 || grouped == 3) {
      const double *b0 = sides[group[0]]->deviation_, *b1 = sides[group[1]]->deviation_;
      // A group of two lets b2 repeat b1 so that one loop serves both sizes. The surplus sum s2 is
      // not used, because the results are written for the first grouped entries alone.
      const double* b2 = grouped == 3 ? sides[group[2]]->deviation_ : b1;
      double s0 = 0.0, s1 = 0.0, s2 = 0.0;
      A.ForRowSegments([&](const double* row, int length, long long c) {
        const double *p0 = b0 + c, *p1 = b1 + c, *p2 = b2 + c;
        for (int t = 0; t < length; ++t) {
          const double a = row[t] - mean;
          s0 += a * p0[t];
          s1 += a * p1[t];
          s2 += a * p2[t];
        }
      });
      s[0] = s0, s[1] = s1, s[2] = s2;
    } else if (grouped == 1) {
      const double* b0 = sides[group[0]]->deviation_;
      double s0 = 0.0;
      A.ForRowSegments([&](const double* row, int length, long long c) {
        const double* p0 = b0 + c;
        for (int t = 0; t < length; ++t) s0 += (row[t] - mean) * p0[t];
      });
      s[0] = s0;
    }
    for (int g = 0; g < grouped; ++g) r[group[g]] = sides[group[g]]->FromProducts(A, s[g]);
    grouped = 0;
  };
  for (int k = 0; k < count; ++k) {
    const PreparedSecondMatrix& side = *sides[k];
    // A side that does not fit the fast path is solved at once and stays out of the group, so one
    // incomplete matrix does not slow down the others.
    if (!side.Fast(A)) {
      r[k] = side.Correlate(A, work);
    } else if (A.count_ == 0 || A.constant_ || side.constant_) {
      r[k] = 0.0;
    } else {
      group[grouped++] = k;
      if (grouped == 4) flush();
    }
  }
  // Solves the last partial group. Six fast sides make one group of four in the loop and leave two
  // for this call; with nothing waiting it does no work.
  flush();
}

double CorrelatePrepared(const PreparedMatrix& A, const PreparedMatrix& B,
                         MatrixCorrelationWorkspace& work) {
  if (!A.prepared_ || !B.prepared_ || A.n_ != B.n_ || A.kind_ != B.kind_ ||
      A.squareFirst_ != B.squareFirst_ || !A.complete_ || !B.complete_)
    return MatrixCorrelationLib(A.n_, 0, 0, nullptr, nullptr, A.D_, B.D_, A.squareFirst_,
                                A.kind_, work);
  if (A.count_ == 0 || A.constant_ || B.constant_) return 0.0;
  // Both have the same visited cells, row by row.
  double** cellsA = A.Cells();
  double** cellsB = B.Cells();
  const double ma = A.mean_, mb = B.mean_;
  const int n = A.n_;
  double sab = 0.0;
  for (int i = 0; i < n; ++i) {
    const int j0 = A.kind_ == 'm' ? i + 1 : 0;
    const double* a = cellsA[i];
    const double* b = cellsB[i];
    // Neither side stores deviations, unlike PreparedSecondMatrix, so both means are subtracted
    // here. No missing test is needed because both sides were found complete above.
    for (int j = j0; j < n; ++j) sab += (a[j] - ma) * (b[j] - mb);
  }
  if (A.sumOfSquares_ == 0.0 || B.sumOfSquares_ == 0.0) return 0.0;
  return sab / std::sqrt(A.sumOfSquares_ * B.sumOfSquares_);
}

double MatrixCorr(int n, double** A, double** B) {
  HandleEventInfoWhere("MatrixCorr");
  return PearsonOfPairs([&](auto f) {
    ForUpperPairs(n, A, B, [&](double a, double b) {
      // A pair is dropped when either value is missing, so both means are taken over the pairs
      // common to the two matrices rather than over each matrix by itself.
      if (!IsMissing(a) && !IsMissing(b)) f(a, b);
    });
  });
}

double RdMatrixCorr(int n, double** D1, double** D2, bool squareFirst,
                    MatrixCorrelationWorkspace& work) {
  HandleEventInfoWhere("RdMatrixCorr");
  if (n <= 0) return 0.0;
  // The two centred matrices are needed together and so use different slots. D1 and D2 must not be
  // slots 0 or 1 of the same workspace.
  double** G1 = work.Matrix(0, n, n);
  double** G2 = work.Matrix(1, n, n);
  GowerMatrixCentering(n, D1, G1, squareFirst);
  GowerMatrixCentering(n, D2, G2, squareFirst);
  return PearsonOfPairs([&](auto f) {
    // Unlike MatrixCorr this takes the whole square, the diagonal and both triangles, because
    // centring gives the diagonal values of its own.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (!IsMissing(G1[i][j]) && !IsMissing(G2[i][j])) f(G1[i][j], G2[i][j]);
  });
}

double RdMatrixCorr(int n, double** D1, double** D2, bool squareFirst) {
  MatrixCorrelationWorkspace work;
  return RdMatrixCorr(n, D1, D2, squareFirst, work);
}

double RVcoeff(int n, int p, int q, double** X, double** Y, MatrixCorrelationWorkspace& work) {
  HandleEventInfoWhere("RVcoeff");
  return RVcoeffWith(n, p, q, X, Y, true, work);
}

double RVcoeff(int n, int p, int q, double** X, double** Y) {
  MatrixCorrelationWorkspace work;
  return RVcoeff(n, p, q, X, Y, work);
}

double RVcoeff_OLD(int n, int p, int q, double** X, double** Y) {
  HandleEventInfoWhere("RVcoeff_OLD");
  MatrixCorrelationWorkspace work;
  return RVcoeffWith(n, p, q, X, Y, false, work);
}

// With A and B the same matrix this is its squared norm; with two different ones it is the inner
// product that RVcoeffWith divides by those norms.
double vecProd(int n, double** A, double** B) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) sum += A[i][j] * B[i][j];
  return sum;
}

double ProcrustesCoeff(int n, int p, int q, double** X, double** Y,
                       MatrixCorrelationWorkspace& work) {
  HandleEventInfoWhere("ProcrustesCoeff");
  // The narrower matrix goes first; C = A'B is then narrow x wide.  Its
  // singular values are those of the m x m matrix padded with zero rows,
  // less the zeros, so the decomposition is made of C' (wide x narrow).
  const bool xFirst = q >= p;
  double** first = xFirst ? X : Y;
  double** second = xFirst ? Y : X;
  const int narrow = xFirst ? p : q;
  const int wide = xFirst ? q : p;
  if (n < 2 || narrow == 0 || WithoutVariation(n, narrow, first) ||
      WithoutVariation(n, wide, second))
    return 0.0;
  // Slots 0 to 6 are all distinct because several of these matrices are in use at the same moment,
  // for instance At and B while C is formed.
  double** At = work.Matrix(0, narrow, n);
  TransposeMatrix(n, narrow, first, At);
  CenterRowsMV(narrow, n, At, At);
  GowerStandardizationRows(narrow, n, At);
  double** B = work.Matrix(1, n, wide);
  CenterColsMV(n, wide, second, B);
  GowerStandardizationCols(n, wide, B);
  double** C = work.Matrix(2, narrow, wide);
  MatrixProd(narrow, n, n, wide, At, B, C);
  double** Ct = work.Matrix(3, wide, narrow);
  TransposeMatrix(narrow, wide, C, Ct);
  ScalarMatrixProd(wide, narrow, 1.0 / (n - 1), Ct, Ct);
  double** U = work.Matrix(4, wide, narrow);
  double** V = work.Matrix(5, narrow, narrow);
  // A one-row matrix serves as the vector of singular values, so that it too comes from the
  // workspace.
  double* s = work.Matrix(6, 1, narrow)[0];
  if (!SingValueDecomp(wide, narrow, Ct, U, s, V)) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < narrow; ++k) sum += s[k];
  return sum;
}

double ProcrustesCoeff(int n, int p, int q, double** X, double** Y) {
  MatrixCorrelationWorkspace work;
  return ProcrustesCoeff(n, p, q, X, Y, work);
}

double ProcrustesCoeff(int n, int p, int q, double** X, double** Y, double** R) {
  HandleEventInfoWhere("ProcrustesCoeff");
  const int m = std::max(p, q);
  Dim2<double> Ystd, U, V;
  Dim1<double> s;
  bool ok = false;
  // The padded square form is needed here because U and V must cover all m columns of R; the
  // overloads without R need just the singular values.
  const double coefficient = ProcrustesFull(n, p, q, X, Y, Ystd, U, s, V, ok);
  if (!ok) {
    // R has n rows and m = max(p, q) columns, so the caller must allocate the wider of the two
    // widths. On failure it is cleared and holds no leftovers.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) R[i][j] = 0.0;
    return 0.0;
  }
  // R is the standardized Y turned towards the standardized X and multiplied by the coefficient.
  // It is therefore on the standardized scale, not in the units of X; ProcrustesAdj gives a fit in
  // those units.
  RotateAndScale(n, m, coefficient, Ystd, U, V, R);
  return coefficient;
}

double ProcrustesCoeff_T(int n, int p, int q, double** X, double** Y, double** R) {
  HandleEventInfoWhere("ProcrustesCoeff_T");
  // Here the q objects are the columns, X being n x q and Y p x q. With n = 2, p = 5 and q = 40
  // the work is done on 40 rows, and R must be 5 x 40.
  const int m = std::max(n, p);
  Dim2<double> Xt(q, n), Yt(q, p), Rt(q, m);
  TransposeMatrix(n, q, X, Xt);
  TransposeMatrix(p, q, Y, Yt);
  const double coefficient = ProcrustesCoeff(q, n, p, Xt, Yt, Rt);
  TransposeMatrix(q, m, Rt, R);
  return coefficient;
}

int ProcrustesAdj(int n, int p, int q, double** X, double** Y, double** fitted,
                  double* residuals) {
  HandleEventInfoWhere("ProcrustesAdj");
  const int m = std::max(p, q);
  // Column means of X over the present values, and X centred through its
  // transpose.
  Dim2<double> Xt(p, n);
  TransposeMatrix(n, p, X, Xt);
  // One entry for each fitted column. Those from p on have no column of X behind them and must
  // stay 0, since all m of them are added to the fit.
  Dim1<double> mean(m);
  for (int j = 0; j < p; ++j) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i)
      if (!IsMissing(Xt[j][i])) {
        sum += Xt[j][i];
        ++count;
      }
    mean[j] = count > 0 ? sum / count : 0.0;
  }
  // Overwrites Xt in place, so the means above have to be taken first.
  CenterRowsMV(p, n, Xt, Xt);
  Dim2<double> Yc(n, m);
  CenterColsMV(n, q, Y, Yc);
  Dim2<double> C(m, m), U(m, m), V(m, m);
  Dim1<double> s(m);
  MatrixProd(p, n, n, q, Xt, Yc, C);
  // Stays 0 when the decomposition fails or Y has no variation. The fitted matrix then consists of
  // the column means of X.
  double scale = 0.0;
  if (m > 0 && SingValueDecomp(m, m, C, U, s, V)) {
    double traceS = 0.0;
    for (int k = 0; k < m; ++k) traceS += s[k];
    double traceY = 0.0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < q; ++k)
        if (!IsMissing(Yc[i][k])) traceY += Yc[i][k] * Yc[i][k];
    // The sum of singular values over the sum of squares of the centred Y is the scale that
    // minimizes the squared residuals once the rotation is fixed. Unlike the coefficient forms, no
    // standardization takes place, so the fit keeps the units of X.
    if (traceY > 0.0) scale = traceS / traceY;
  }
  RotateAndScale(n, m, scale, Yc, U, V, fitted);
  // Moves the rotated, centred Y to the centre of X, which completes the translation, rotation and
  // scaling.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) fitted[i][j] += mean[j];
  if (residuals != nullptr) {
    for (int j = 0; j < m; ++j) {
      double ss = 0.0;
      for (int i = 0; i < n; ++i) {
        // When Y is wider than X, the extra fitted columns are compared with 0, as if X had been
        // padded. residuals holds m sums, one for each fitted column, and may be null when they
        // are not wanted.
        const double d = (j < p ? X[i][j] : 0.0) - fitted[i][j];
        ss += d * d;
      }
      residuals[j] = ss;
    }
  }
  return 0;
}

int ProcrustesAdjT(int n, int p, int q, double** X, double** Y, double** fitted,
                   double* residuals) {
  HandleEventInfoWhere("ProcrustesAdjT");
  // After the transposition n and p are the column counts, so fitted needs m x q cells and
  // residuals, if given, m entries.
  const int m = std::max(n, p);
  Dim2<double> Xt(q, n), Yt(q, p), Ft(q, m);
  TransposeMatrix(n, q, X, Xt);
  TransposeMatrix(p, q, Y, Yt);
  ProcrustesAdj(q, n, p, Xt, Yt, Ft, residuals);
  TransposeMatrix(q, m, Ft, fitted);
  return 0;
}

double ProcrustesCoeff_OLD(int n, int p, double** X, double** Y) {
  HandleEventInfoWhere("ProcrustesCoeff_OLD");
  Dim2<double> fitted(n, std::max(p, 1));
  // Passing p for both widths makes the fit exactly p columns wide, so X and fitted can be
  // compared cell by cell.
  ProcrustesAdj(n, p, p, X, Y, fitted, nullptr);
  Dim2<double> Xc(n, std::max(p, 1));
  CenterColsMV(n, p, X, Xc);
  double residual = 0.0, total = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const double d = X[i][j] - fitted[i][j];
      residual += d * d;
      total += Xc[i][j] * Xc[i][j];
    }
  if (total == 0.0) return 0.0;
  // A distance rather than a correlation: a perfect fit gives 0 and a residual equal to the total
  // gives 2. A ratio of 0.36 gives 2 * (1 - 0.8) = 0.4.
  return 2.0 * (1.0 - std::sqrt(1.0 - residual / total));
}

// --- further comparisons of two resemblance matrices -----------------------------

double SQMatrixDeviations(int n, int m, double** A, double** B) {
  // Identical matrices give 1, and the value falls without a lower bound as they part: n = 2 with
  // a squared sum of 1 gives 0.75. All n x m cells count, the diagonal included, and n must be
  // positive because it divides the sum.
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const double d = A[i][j] - B[i][j];
      sum += d * d;
    }
  return 1.0 - sum / (2.0 * n);
}

double SumAbsMatrixDeviations(int n, int m, double** A, double** B) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) sum += std::fabs(A[i][j] - B[i][j]);
  return 1.0 - sum / (2.0 * n);
}

double MatrixStressKruskal(int n, double** A, double** B) {
  // The squared differences are set against the squared means of the two values. A single pair of
  // 1 and 3 gives 4 over 4, a stress of 1. The result -1 lies outside the range of a square root
  // and marks a zero denominator, as with n < 2.
  double num = 0.0, den = 0.0;
  ForUpperPairs(n, A, B, [&](double a, double b) {
    num += (a - b) * (a - b);
    const double h = (a + b) / 2.0;
    den += h * h;
  });
  if (den == 0.0) return -1.0;
  return std::sqrt(num / den);
}

double MatrixAbsValDist(int n, double** A, double** B) {
  double sum = 0.0;
  ForUpperPairs(n, A, B, [&](double a, double b) { sum += std::fabs(a - b); });
  return sum;
}

double MatrixEudDist(int n, double** A, double** B) {
  double sum = 0.0;
  ForUpperPairs(n, A, B, [&](double a, double b) { sum += (a - b) * (a - b); });
  return sum == 0.0 ? 0.0 : std::sqrt(sum);
}

double MatrixDist(int n, double** A, double** B) {
  const int pairs = n > 1 ? n * (n - 1) / 2 : 0;
  Dim1<double> a(pairs), b(pairs);
  int t = 0;
  ForUpperPairs(n, A, B, [&](double x, double y) {
    // Values are rounded to single precision before they are normalized, so differences below that
    // precision disappear. Each upper triangle becomes one vector; for n = 4 it has 6 entries and
    // t ends at 6.
    a[t] = static_cast<float>(x);
    b[t] = static_cast<float>(y);
    ++t;
  });
  NormalizeVector(pairs, a, a);
  NormalizeVector(pairs, b, b);
  double sum = 0.0;
  for (int k = 0; k < pairs; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(sum);
}

double MatrixCov(int n, double** A, double** B) {
  const long long pairs = n > 1 ? static_cast<long long>(n) * (n - 1) / 2 : 0;
  // The divisor is pairs - 1, so at least two pairs are needed, which means n of 3 or more.
  if (pairs < 2) return 0.0;
  double sumA = 0.0, sumB = 0.0;
  ForUpperPairs(n, A, B, [&](double a, double b) {
    sumA += a;
    sumB += b;
  });
  const double meanA = sumA / static_cast<double>(pairs);
  const double meanB = sumB / static_cast<double>(pairs);
  double sab = 0.0;
  ForUpperPairs(n, A, B, [&](double a, double b) { sab += (a - meanA) * (b - meanB); });
  return sab / static_cast<double>(pairs - 1);
}

double MatrixStress(int n, double** A, double** B) {
  const double r = MatrixCorr(n, A, B);
  // The square drops the sign: correlations of 1 and -1 both give 0. A constant matrix has
  // correlation 0 and so gives the largest stress, 1.
  return 1.0 - r * r;
}

double PartialMatrixCorr(int n, double** A, double** B, double** C) {
  HandleEventInfoWhere("PartialMatrixCorr");
  // Takes each pair without a missing test, so the three matrices must be complete. That also
  // means all three correlations rest on the same pairs.
  auto allPairs = [n](double** P, double** Q) {
    return PearsonOfPairs([&](auto f) { ForUpperPairs(n, P, Q, f); });
  };
  const double rAB = allPairs(A, B);
  const double rAC = allPairs(A, C);
  const double rBC = allPairs(B, C);
  const double restAC = 1.0 - rAC * rAC;
  const double restBC = 1.0 - rBC * rBC;
  // When C nearly determines A or B, the divisor approaches 0 and the quotient would be mostly
  // rounding error, so the result is 0.
  if (restAC <= 1e-9 || restBC <= 1e-9) return 0.0;
  // With rAB = 0.72, rAC = 0.6 and rBC = 0.8 this is (0.72 - 0.48) / (0.8 * 0.6) = 0.5.
  return (rAB - rAC * rBC) / (std::sqrt(restAC) * std::sqrt(restBC));
}

namespace {
// Pairs kept by the double-zero adjusted forms.
template <class F>
void ForAdjustedPairs(int n, double** A, double** B, F f) {
  ForUpperPairs(n, A, B, [&](double a, double b) {
    if (IsMissing(a) || IsMissing(b)) return;
    // Both values must be practically 0 for the pair to go. A pair of 0 and 0.3 stays, since it
    // shows a difference between the matrices.
    if (std::fabs(a) < 1e-6 && std::fabs(b) < 1e-6) return;
    f(a, b);
  });
}
}  // namespace

double MatrixCorrAdj(int n, double** A, double** B) {
  HandleEventInfoWhere("MatrixCorrAdj");
  return PearsonOfPairs([&](auto f) { ForAdjustedPairs(n, A, B, f); });
}

// Returns the sum of cross products and hands back both sums of squares, so that the caller can
// combine them. The value returned over sqrt(ssA * ssB) is the correlation of MatrixCorrAdj, apart
// from its zero cases.
double MatrixProdMomentAdj(int n, double& ssA, double& ssB, double** A, double** B) {
  double sumA = 0.0, sumB = 0.0;
  long long m = 0;
  ForAdjustedPairs(n, A, B, [&](double a, double b) {
    sumA += a;
    sumB += b;
    ++m;
  });
  // Set before the early return, so the caller gets defined sums even when no pair is kept.
  ssA = ssB = 0.0;
  if (m == 0) return 0.0;
  const double meanA = sumA / static_cast<double>(m);
  const double meanB = sumB / static_cast<double>(m);
  double sab = 0.0;
  ForAdjustedPairs(n, A, B, [&](double a, double b) {
    sab += (a - meanA) * (b - meanB);
    ssA += (a - meanA) * (a - meanA);
    ssB += (b - meanB) * (b - meanB);
  });
  return sab;
}

double MatrixRankCorr(int n, double** A, double** B) {
  HandleEventInfoWhere("MatrixRankCorr");
  const int pairs = n > 1 ? n * (n - 1) / 2 : 0;
  if (pairs < 2) return 0.0;
  Dim2<double> values(2, pairs), ranks(2, pairs);
  int t = 0;
  ForUpperPairs(n, A, B, [&](double a, double b) {
    values[0][t] = a;
    values[1][t] = b;
    ++t;
  });
  RankRowsAdj(2, pairs, values, ranks);
  double sumSq = 0.0;
  for (int k = 0; k < pairs; ++k) {
    const double d = ranks[0][k] - ranks[1][k];
    sumSq += d * d;
  }
  // A double keeps the cube from overflowing an int, which 2000 pairs would already do. Three
  // pairs ranked in opposite order have squared differences summing to 8 and give 1 - 48 / 24 =
  // -1.
  const double N = pairs;
  return 1.0 - 6.0 * sumSq / (N * N * N - N);
}

double MatrixCos(int n, double** A, double** B) {
  // Nothing is centred, unlike in MatrixCorr, so matrices that differ by a positive factor give 1,
  // while adding a constant to one of them changes the result.
  double ab = 0.0, aa = 0.0, bb = 0.0;
  ForUpperPairs(n, A, B, [&](double a, double b) {
    ab += a * b;
    aa += a * a;
    bb += b * b;
  });
  if (aa == 0.0 || bb == 0.0) return 0.0;
  return ab / std::sqrt(aa * bb);
}
