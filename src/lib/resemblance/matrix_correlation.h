// Matrix correlations: the congruence of two resemblance matrices (Mantel
// product-moment correlation, Rd) or of two data matrices (RV coefficient,
// Procrustes correlation), their dispatcher, and a family of further
// comparisons of two resemblance matrices and earlier Procrustes forms.
//
// Resemblance matrices are n x n; the Mantel-type members read the strict
// upper triangle only (pairs i < j), the Rd correlation every cell.  Data
// matrices hold n objects (rows) x p or q variables.  -999 marks a missing
// value.  Inputs are never changed.
//
// A matrix correlation whose value is undefined (a matrix without variation,
// no usable pair, a failed singular value decomposition) is 0, never NaN: a
// NaN statistic would be taken for a significant one by a permutation test.
//
// The routines run inside every iteration of the permutation tests.  Each
// form that needs work matrices has an overload taking a
// MatrixCorrelationWorkspace: the workspace grows to the largest sizes it has
// been asked for and is reused, so a loop allocates only on its first
// iterations.  The forms without a workspace make a local one.
#pragma once

#include "lib/core/dim.h"

// Work matrices kept between calls.  One workspace serves one thread.
class MatrixCorrelationWorkspace {
 public:
  static constexpr int kSlots = 8;
  // Matrix of at least rows x cols cells (slot 0 .. kSlots - 1); its contents
  // are whatever the last user left.
  double** Matrix(int slot, int rows, int cols);

 private:
  Dim2<double> buffers_[kSlots];
};

// The second matrix DY of a series of Mantel ('m') or Rd ('r') correlations
// against one fixed matrix, prepared once: the cells the correlation visits
// (the upper triangle of DY for 'm', every cell of DY centred for 'r'),
// whether each is present, their deviations from their mean and the sum of
// their squares.  Correlate(n, DX, work) gives the bits of
// MatrixCorrelationLib(n, ., ., ., ., DX, DY, squareFirst, kind, work): when
// DX is present wherever DY is, the pairs are those the full routine takes,
// visited in the same order with the same sums; otherwise it calls the full
// routine.  Other kinds are not prepared (Prepared() is false).
class PreparedMatrix;
class PreparedSecondMatrix {
 public:
  void Prepare(int n, double** DY, char kind, bool squareFirst);
  bool Prepared() const { return prepared_; }
  double Correlate(int n, double** DX, MatrixCorrelationWorkspace& work) const;
  // The same value from DX prepared (A.Prepare(n, DX, kind, squareFirst) with
  // this side's n, kind and squareFirst): the bits of Correlate(n, DX,
  // work).  When neither side has a missing cell, one pass over the
  // deviations; otherwise Correlate(n, DX, work) itself.
  double Correlate(const PreparedMatrix& A, MatrixCorrelationWorkspace& work) const;
  // Correlate(n, M, work) for the matrix M[i][j] = S[list[i] - 1][list[j] -
  // 1] (list 1-based), with the same bits: under 'm' read through the list,
  // with no copy, unless a visited cell of M is missing; otherwise M is
  // copied into a matrix of work (a slot no other routine of the workspace
  // uses) and correlated from there.
  double CorrelatePermuted(int n, double** S, const int* list,
                           MatrixCorrelationWorkspace& work) const;

 private:
  friend void CorrelateSides(const PreparedMatrix&, const PreparedSecondMatrix* const*, int,
                             double*, MatrixCorrelationWorkspace&);
  static constexpr int kPermutedSlot = MatrixCorrelationWorkspace::kSlots - 1;
  // The correlation with the first matrix's cells cell(i, j) (the cells the
  // kind visits, in its order); full() when one of them is missing where
  // this side is present.
  template <class Cell, class Full>
  double CorrelateCells(int n, Cell cell, Full full) const;
  // Whether Correlate(A, work) takes the one pass over the deviations.
  bool Fast(const PreparedMatrix& A) const;
  // The value from sab, the sum of the products of the deviations.
  double FromProducts(const PreparedMatrix& A, double sab) const;
  bool prepared_ = false;
  int n_ = 0;
  char kind_ = 0;
  bool squareFirst_ = false;
  double** DY_ = nullptr;
  Dim2<double> centred_;   // 'r': DY centred
  Dim1<char> present_;     // per visited cell
  Dim1<double> deviation_; // per visited cell: value - mean (present cells)
  long long count_ = 0;    // present cells
  double mean_ = 0, sumOfSquares_ = 0;
  bool constant_ = true;
};

// A resemblance matrix of one iteration prepared once for every Mantel ('m')
// or Rd ('r') correlation that reads it: whether a cell the kind visits (as
// PreparedSecondMatrix) is missing, and, when none is, their mean, the sum of
// their squared deviations from it and whether they are constant, each
// summed in the order the full routine sums them.  No copy of the cells is
// kept: every correlation reads them again and forms each deviation as it
// reads it, the bits of a stored one, so the matrix must not change between
// Prepare and the correlations.  Under 'm' only the strict upper triangle is
// read, so D may be an UpperTriangle.  Other kinds are not prepared
// (Prepared() is false).  Nothing is allocated under 'm'; under 'r' once the
// centred matrix has the size of n.
class PreparedMatrix {
 public:
  void Prepare(int n, double** D, char kind, bool squareFirst);
  bool Prepared() const { return prepared_; }
  // No visited cell is missing.
  bool Complete() const { return complete_; }
  int n() const { return n_; }
  double** matrix() const { return D_; }

 private:
  friend class PreparedSecondMatrix;
  friend double CorrelatePrepared(const PreparedMatrix&, const PreparedMatrix&,
                                  MatrixCorrelationWorkspace&);
  friend void CorrelateSides(const PreparedMatrix&, const PreparedSecondMatrix* const*, int,
                             double*, MatrixCorrelationWorkspace&);
  // The matrix whose cells the kind visits: D, or under 'r' D centred.
  double** Cells() const { return kind_ == 'r' ? centred_.get() : D_; }
  // segment(row, length, c) for the visited cells of each row in order: the
  // length cells from row[0] on, c the number of visited cells before them.
  template <class Segment>
  void ForRowSegments(Segment segment) const {
    double** cells = Cells();
    long long c = 0;
    for (int i = 0; i < n_; ++i) {
      const int j0 = kind_ == 'm' ? i + 1 : 0;
      segment(static_cast<const double*>(cells[i] + j0), n_ - j0, c);
      c += n_ - j0;
    }
  }
  bool prepared_ = false, complete_ = false, constant_ = true;
  int n_ = 0;
  char kind_ = 0;
  bool squareFirst_ = false;
  double** D_ = nullptr;
  Dim2<double> centred_;    // 'r': D centred
  long long count_ = 0;     // visited cells
  double mean_ = 0, sumOfSquares_ = 0;
};

// r[s] = sides[s]->Correlate(A, work) for s < count, with the same bits:
// the sides without a missing cell are summed together, up to four in one
// pass over A's deviations (each sum still runs over the cells in order).
void CorrelateSides(const PreparedMatrix& A, const PreparedSecondMatrix* const* sides, int count,
                    double* r, MatrixCorrelationWorkspace& work);

// The correlation of two prepared matrices of one n, kind and squareFirst:
// the bits of MatrixCorrelationLib(n, ., ., ., ., A.matrix(), B.matrix(),
// squareFirst, kind, work) (the same value with the two exchanged).  When
// neither has a missing cell, one pass over the two deviations; otherwise
// the full routine.
double CorrelatePrepared(const PreparedMatrix& A, const PreparedMatrix& B,
                         MatrixCorrelationWorkspace& work);

// Dispatch on the kind: 'm' MatrixCorr(n, DX, DY); 'p' ProcrustesCoeff(n, p,
// q, X, Y); 'r' RdMatrixCorr(n, DX, DY, squareFirst); 'v' RVcoeff(n, p, q, X,
// Y); any other kind 0.  X and Y are read only by 'p' and 'v', DX and DY only
// by 'm' and 'r'; the pair a kind does not read may be null.
double MatrixCorrelationLib(int n, int p, int q, double** X, double** Y, double** DX,
                            double** DY, bool squareFirst, char kind);
double MatrixCorrelationLib(int n, int p, int q, double** X, double** Y, double** DX,
                            double** DY, bool squareFirst, char kind,
                            MatrixCorrelationWorkspace& work);

// Mantel correlation of the strict upper triangles over the pairs at which
// neither value is -999: r = S(a - ma)(b - mb) / sqrt(S(a - ma)^2 S(b - mb)^2).
// 0 when either sum of squares is 0 or either triangle is constant over the
// pairs used (no pair at all included).
double MatrixCorr(int n, double** A, double** B);

// Rd correlation (Omelka and Hudecova): both matrices Gower-centred into full
// n x n matrices (their values squared first when squareFirst is set; the Rd
// then equals the RV coefficient of the data behind Euclidean distances),
// then the Pearson correlation over all n^2 cells at which neither centred
// value is -999; 0 for a zero sum of squares.
double RdMatrixCorr(int n, double** D1, double** D2, bool squareFirst);
double RdMatrixCorr(int n, double** D1, double** D2, bool squareFirst,
                    MatrixCorrelationWorkspace& work);

// RV coefficient (Escoufier): X (n x p) and Y (n x q) column-centred over
// their present values, S1 = Xc Xc', S2 = Yc Yc' (products skipping missing
// terms, an empty cell -999), RV = vecProd(S1, S2) / sqrt(vecProd(S1, S1)
// vecProd(S2, S2)).  0 when a denominator product is 0 or a matrix has no
// variation (every column constant over its present values).
double RVcoeff(int n, int p, int q, double** X, double** Y);
double RVcoeff(int n, int p, int q, double** X, double** Y, MatrixCorrelationWorkspace& work);
// As RVcoeff, with products whose empty cells are 0 instead of -999.
double RVcoeff_OLD(int n, int p, int q, double** X, double** Y);

// Sum over all i, j < n of A[i][j] B[i][j].
double vecProd(int n, double** A, double** B);

// Procrustes correlation (trace): the matrix with fewer columns first (X when
// q >= p), centred and divided by the square root of its total variance (sum
// over its variables of the sum of squares / (n - 1)), likewise the other;
// C = A'B / (n - 1) with A the first and B the second; the result is the sum
// of the singular values of C.  0 when a matrix has no variation or the
// decomposition fails.  Lies in 0..1 for complete data.
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y);
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y,
                       MatrixCorrelationWorkspace& work);
// The same coefficient with X always first and C held as an m x m matrix,
// m = max(p, q).  R (n x m) receives the standardized Y (zero columns beyond
// q) rotated onto the standardized X and multiplied by the coefficient: the
// least-squares Procrustes fit of Y to X.  When the coefficient is 0 because
// a matrix has no variation or the decomposition fails, R is all 0.
double ProcrustesCoeff(int n, int p, int q, double** X, double** Y, double** R);
// The same with the objects as columns: X is n x q, Y is p x q (q objects),
// both centred by rows, divisor q - 1.  R (m x q, m = max(n, p)) receives the
// rotated and scaled standardized Y, variables as rows.
double ProcrustesCoeff_T(int n, int p, int q, double** X, double** Y, double** R);

// Classical Procrustes fit of Y (n x q) onto X (n x p): both column-centred,
// rotation H = V U' from the singular value decomposition U S V' of Xc'Yc
// (held as m x m, m = max(p, q), missing columns 0), scaling b = trace(S) /
// trace(Yc'Yc); fitted (n x m) = b Yc H plus the column means of X (0 beyond
// p).  When residuals is not null, residuals[j] (m entries) = sum over the
// objects of (X[i][j] - fitted[i][j])^2, X being 0 beyond p.  Returns 0.
int ProcrustesAdj(int n, int p, int q, double** X, double** Y, double** fitted,
                  double* residuals);
// The same with the objects as columns: X is n x q, Y is p x q (q objects),
// centred by rows; fitted is m x q (m = max(n, p)), residuals m entries.
int ProcrustesAdjT(int n, int p, int q, double** X, double** Y, double** fitted,
                   double* residuals);
// From ProcrustesAdj of Y (n x p) onto X (n x p): 2 (1 - sqrt(1 - tr(R'R) /
// tr(Xc'Xc))), R = X - fitted, Xc the column-centred X; 0 when X has no
// variation.
double ProcrustesCoeff_OLD(int n, int p, double** X, double** Y);

// --- comparisons of two resemblance matrices (no missing-value test unless
// stated) ------------------------------------------------------------------
// 1 - S(A - B)^2 / (2n) over the n x m cells.
double SQMatrixDeviations(int n, int m, double** A, double** B);
// 1 - S|A - B| / (2n) over the n x m cells.
double SumAbsMatrixDeviations(int n, int m, double** A, double** B);
// sqrt(S(a - b)^2 / S((a + b) / 2)^2) over i < j; -1 when the denominator is 0.
double MatrixStressKruskal(int n, double** A, double** B);
// S|a - b| over i < j.
double MatrixAbsValDist(int n, double** A, double** B);
// sqrt(S(a - b)^2) over i < j.
double MatrixEudDist(int n, double** A, double** B);
// The two upper triangles as vectors, values rounded to single precision,
// each scaled to unit length (a zero vector stays 0), then their Euclidean
// distance.
double MatrixDist(int n, double** A, double** B);
// Covariance of the upper triangles over all N = n(n - 1)/2 pairs, divisor
// N - 1.
double MatrixCov(int n, double** A, double** B);
// 1 - MatrixCorr(n, A, B)^2.
double MatrixStress(int n, double** A, double** B);
// Partial Mantel correlation of A and B given C, from the three correlations
// over all N pairs (a correlation with a zero sum of squares counts as 0):
// (rAB - rAC rBC) / (sqrt(1 - rAC^2) sqrt(1 - rBC^2)); 0 when 1 - rAC^2 or
// 1 - rBC^2 is at most 1e-9.
double PartialMatrixCorr(int n, double** A, double** B, double** C);
// Mantel correlation leaving out, besides -999 pairs, the pairs at which both
// values are below 1e-6 in absolute value (double zeros); 0 as MatrixCorr.
double MatrixCorrAdj(int n, double** A, double** B);
// With the pairs of MatrixCorrAdj: returns S(a - ma)(b - mb) and writes
// S(a - ma)^2 to ssA and S(b - mb)^2 to ssB (all 0 when no pair is left).
double MatrixProdMomentAdj(int n, double& ssA, double& ssB, double** A, double** B);
// Spearman correlation of the upper triangles, both ranked with ties
// averaged: 1 - 6 Sd^2 / (N^3 - N); 0 when N < 2.
double MatrixRankCorr(int n, double** A, double** B);
// S ab / sqrt(S a^2 S b^2) over i < j; 0 when either sum is 0.
double MatrixCos(int n, double** A, double** B);
