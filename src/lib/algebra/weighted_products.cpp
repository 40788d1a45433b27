#include "lib/algebra/weighted_products.h"

#include <omp.h>

#include <cmath>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/parallel.h"

namespace {

enum class TermWeight { kInner, kProduct, kEither };

// Columns handled together: the inner index runs over a row of U for a tile of
// columns at a time, so U is read row-wise.  Each cell still sums its terms in
// ascending k, exactly as a cell-by-cell loop would.
constexpr int kTile = 64;

// w holds the weights of the rows of U (the OTUs), wCols those of its
// columns; kInner reads only w.
template <TermWeight mode>
inline double Weight(const int* w, const int* wCols, int k, int j) {
  if constexpr (mode == TermWeight::kInner) {
    return static_cast<double>(w[k]);
  } else if constexpr (mode == TermWeight::kProduct) {
    return static_cast<double>(w[k] * wCols[j]);
  } else {
    return (w[k] == 1 || wCols[j] == 1) ? 1.0 : 0.0;
  }
}

// True when no cell of U (rows x cols) is infinite or not a number.
bool AllFinite(int rows, int cols, double** U) {
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < cols; ++j)
      if (!std::isfinite(U[k][j])) return false;
  return true;
}

bool AnyMissing(int rows, int cols, double** U) {
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < cols; ++j)
      if (IsMissing(U[k][j])) return true;
  return false;
}

// A tile of selected columns of a finite U without missing values.  Every
// term of a present weight is present, so each column's present weight is
// the sum of the present W[i][k] in ascending k, which is rowWeight itself;
// a column has a present term when the row has a present weight.  Zero
// weights add exact zeros and are left out; so are the terms of weight g = 0
// (kEither with w[k] != 1 and wCols[j] != 1).  Each column sums its terms in
// ascending k, each term formed as a * b * g.
template <TermWeight mode>
void CompleteTile(int c1, int j0, int width, const double* wRow, double** U, const int* w,
                  const int* wCols, double rowWeight, double* x) {
  double sum[kTile];
  double g[kTile];  // kEither: 1 where wCols[j] == 1, else 0
  int wCol[kTile];
  for (int t = 0; t < width; ++t) {
    sum[t] = 0.0;
    wCol[t] = mode == TermWeight::kInner ? 0 : wCols[j0 + t];
    g[t] = wCol[t] == 1 ? 1.0 : 0.0;
  }
  bool anyPresent = false;
  for (int k = 0; k < c1; ++k) {
    const double a = wRow[k];
    if (IsMissing(a)) continue;
    anyPresent = true;
    if (a == 0.0) continue;
    const double* u = U[k] + j0;
    if constexpr (mode == TermWeight::kInner) {
      const double wk = static_cast<double>(w[k]);
      for (int t = 0; t < width; ++t) sum[t] += a * u[t] * wk;
    } else if constexpr (mode == TermWeight::kProduct) {
      const int wk = w[k];
      for (int t = 0; t < width; ++t) sum[t] += a * u[t] * static_cast<double>(wk * wCol[t]);
    } else if (w[k] == 1) {
      for (int t = 0; t < width; ++t) sum[t] += a * u[t] * 1.0;
    } else {
      for (int t = 0; t < width; ++t)
        if (wCol[t] == 1) sum[t] += a * u[t] * g[t];
    }
  }
  for (int t = 0; t < width; ++t) {
    const int j = j0 + t;
    if (!anyPresent)
      x[j] = MissingValue;
    else if (rowWeight > 0.0)
      x[j] = sum[t] / (rowWeight / rowWeight);
    else
      x[j] = sum[t];
  }
}

template <TermWeight mode>
void AdjustedRow(int i, int c1, int c2, double** W, double** U, double** X, const int* sel,
                 const int* w, const int* wCols, bool skipZero, bool complete) {
  const double* wRow = W[i];
  double* x = X[i];
  double rowWeight = 0.0;
  for (int k = 0; k < c1; ++k)
    if (!IsMissing(wRow[k])) rowWeight += wRow[k];

  double sum[kTile];
  double presentWeight[kTile];
  int present[kTile];
  bool selected[kTile];
  for (int j0 = 0; j0 < c2; j0 += kTile) {
    const int width = c2 - j0 < kTile ? c2 - j0 : kTile;
    for (int t = 0; t < width; ++t) {
      sum[t] = 0.0;
      presentWeight[t] = 0.0;
      present[t] = 0;
      selected[t] = sel == nullptr || sel[j0 + t] == 1;
    }
    bool allSelected = true;
    for (int t = 0; t < width; ++t) allSelected = allSelected && selected[t];
    if (complete && allSelected) {
      CompleteTile<mode>(c1, j0, width, wRow, U, w, wCols, rowWeight, x);
      continue;
    }
    bool skippedZero = false;
    for (int k = 0; k < c1; ++k) {
      const double a = wRow[k];
      if (IsMissing(a)) continue;
      // With a finite U a zero weight adds a signed zero to sums that start
      // at +0 and so can never be -0: the sums are unchanged.  Only its
      // presence is still needed, below.
      if (skipZero && a == 0.0) {
        skippedZero = true;
        continue;
      }
      const double* u = U[k] + j0;
      for (int t = 0; t < width; ++t) {
        const double b = u[t];
        if (!selected[t] || IsMissing(b)) continue;
        sum[t] += a * b * Weight<mode>(w, wCols, k, j0 + t);
        presentWeight[t] += a;
        ++present[t];
      }
    }
    if (skippedZero)
      for (int t = 0; t < width; ++t) {
        if (!selected[t] || present[t] != 0) continue;
        for (int k = 0; k < c1 && present[t] == 0; ++k)
          if (wRow[k] == 0.0 && !IsMissing(U[k][j0 + t])) present[t] = 1;
      }
    for (int t = 0; t < width; ++t) {
      const int j = j0 + t;
      if (!selected[t]) {
        x[j] = 0.0;
      } else if (present[t] == 0) {
        x[j] = MissingValue;
      } else if (presentWeight[t] > 0.0) {
        x[j] = sum[t] / (presentWeight[t] / rowWeight);
      } else {
        x[j] = sum[t];
      }
    }
  }
}

template <TermWeight mode>
void AdjustedProduct(int r1, int c1, int c2, double** W, double** U, double** X, const int* sel,
                     const int* w, const int* wCols, const WeightedProductFactor& known) {
  const bool skipZero = known.finite;
  const bool complete = known.complete;
  const bool team = ParallelPays(static_cast<double>(r1) * c1 * c2);
#pragma omp parallel default(none) \
    shared(r1, c1, c2, W, U, X, sel, w, wCols, skipZero, complete) if (team)
  {
    const int threads = omp_get_num_threads();
    const int me = omp_get_thread_num();
    const int base = r1 / threads;
    const int extra = r1 % threads;
    const int first = me < extra ? me * (base + 1) : me * base + extra;
    const int count = me < extra ? base + 1 : base;
    for (int i = first; i < first + count; ++i)
      AdjustedRow<mode>(i, c1, c2, W, U, X, sel, w, wCols, skipZero, complete);
  }
}

}  // namespace

int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w) {
  if (c1 != r2) return 1;
  AdjustedProduct<TermWeight::kInner>(r1, c1, c2, W, U, X, sel, w, nullptr,
                                      CheckWeightedProductFactor(c1, c2, U));
  return 0;
}

int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w, bool restrictWithin) {
  if (c2 > r2) return 1;
  return MatrixProdSelectMV_Adjust_Weight(r1, c1, r2, c2, W, U, X, sel, w, restrictWithin, w);
}

int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w, bool restrictWithin,
                                     const int* wColumns) {
  if (c1 != r2 || wColumns == nullptr) return 1;
  return MatrixProdSelectMV_Adjust_Weight(r1, c1, r2, c2, W, U, X, sel, w, restrictWithin, wColumns,
                                          CheckWeightedProductFactor(c1, c2, U));
}

WeightedProductFactor CheckWeightedProductFactor(int rows, int cols, double** U) {
  WeightedProductFactor f;
  f.finite = AllFinite(rows, cols, U);
  f.complete = f.finite && !AnyMissing(rows, cols, U);
  return f;
}

int MatrixProdSelectMV_Adjust_Weight(int r1, int c1, int r2, int c2, double** W, double** U,
                                     double** X, int* sel, int* w, bool restrictWithin,
                                     const int* wColumns, const WeightedProductFactor& known) {
  if (c1 != r2 || wColumns == nullptr) return 1;
  if (restrictWithin)
    AdjustedProduct<TermWeight::kProduct>(r1, c1, c2, W, U, X, sel, w, wColumns, known);
  else
    AdjustedProduct<TermWeight::kEither>(r1, c1, c2, W, U, X, sel, w, wColumns, known);
  return 0;
}

void PreparedWeightRows::Prepare(int r1, int c1, double** W, const int* w) {
  r1_ = r1 < 0 ? 0 : r1;
  c1_ = c1 < 0 ? 0 : c1;
  W_ = W;
  w_ = const_cast<int*>(w);
  DimExtent count = 0;
  for (int i = 0; i < r1_; ++i)
    for (int k = 0; k < c1_; ++k)
      if (!IsMissing(W[i][k]) && W[i][k] != 0.0) ++count;
  if (terms_.size() < count || terms_.size() == 0) terms_.reset(count > 0 ? count : 1);
  if (first_.size() != static_cast<DimExtent>(r1_) + 1) {
    first_.reset(static_cast<DimExtent>(r1_) + 1);
    rowWeight_.reset(r1_ > 0 ? r1_ : 1);
    anyPresent_.reset(r1_ > 0 ? r1_ : 1);
  }
  int t = 0;
  for (int i = 0; i < r1_; ++i) {
    first_[i] = t;
    double weight = 0.0;
    bool any = false;
    for (int k = 0; k < c1_; ++k) {
      const double a = W[i][k];
      if (IsMissing(a)) continue;
      weight += a;
      any = true;
      if (a != 0.0) terms_[t++] = {k, w[k], a};
    }
    rowWeight_[i] = weight;
    anyPresent_[i] = any ? 1 : 0;
  }
  first_[r1_] = t;
}

namespace {

// sum[t] += a[0] * u[0][t], then a[1] * u[1][t], ..., for the terms
// handled together in one pass over the tile (each cell still adds them one
// by one in their order); built for AVX2 as well as for the baseline,
// without contraction.
__attribute__((target_clones("avx2", "default"))) void AddUnitTerms(int terms, const double* a,
                                                                    const double* const* u,
                                                                    int width, double* sum) {
  if (terms == 4) {
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    const double *u0 = u[0], *u1 = u[1], *u2 = u[2], *u3 = u[3];
    for (int t = 0; t < width; ++t) {
      double s = sum[t];
      s += a0 * u0[t];
      s += a1 * u1[t];
      s += a2 * u2[t];
      s += a3 * u3[t];
      sum[t] = s;
    }
    return;
  }
  for (int e = 0; e < terms; ++e) {
    const double ae = a[e];
    const double* ue = u[e];
    for (int t = 0; t < width; ++t) sum[t] += ae * ue[t];
  }
}

// CompleteTile from prepared terms: one row's tile of columns j0 .. j0 +
// width - 1 of a finite U without missing values, every column selected.
// The terms are the row's present nonzero weights in ascending k, the ones
// CompleteTile adds; a term of weight g exactly 1 adds a * u (a * u * 1 is
// a * u bit for bit).
template <TermWeight mode>
void PreparedTile(const PreparedWeightRows::Term* terms, int count, double** U, int j0, int width,
                  const int* wCols, double* sum) {
  int wCol[kTile];
  bool unitColumns = true;
  for (int t = 0; t < width; ++t) {
    sum[t] = 0.0;
    wCol[t] = mode == TermWeight::kInner ? 1 : wCols[j0 + t];
    unitColumns = unitColumns && wCol[t] == 1;
  }
  // Runs of up to four terms of weight 1 go through the tile together.
  auto unit = [&](int e) {
    if constexpr (mode == TermWeight::kProduct)
      return terms[e].weight == 1 && unitColumns;
    else if constexpr (mode == TermWeight::kEither)
      return terms[e].weight == 1 || unitColumns;
    else
      return terms[e].weight == 1;
  };
  double runA[4];
  const double* runU[4];
  for (int e = 0; e < count; ++e) {
    if (unit(e)) {
      int r = 0;
      while (r < 4 && e + r < count && unit(e + r)) {
        runA[r] = terms[e + r].a;
        runU[r] = U[terms[e + r].k] + j0;
        ++r;
      }
      AddUnitTerms(r, runA, runU, width, sum);
      e += r - 1;
      continue;
    }
    const double a = terms[e].a;
    const int wk = terms[e].weight;
    const double* u = U[terms[e].k] + j0;
    // The terms whose weight is not 1 for every column of the tile.
    if constexpr (mode == TermWeight::kInner) {
      const double g = static_cast<double>(wk);
      for (int t = 0; t < width; ++t) sum[t] += a * u[t] * g;
    } else if constexpr (mode == TermWeight::kProduct) {
      for (int t = 0; t < width; ++t) sum[t] += a * u[t] * static_cast<double>(wk * wCol[t]);
    } else {
      for (int t = 0; t < width; ++t)
        if (wCol[t] == 1) sum[t] += a * u[t];
    }
  }
}

// A cell of the prepared product from its tile sum and the sum of the row's
// present weights (a row with a present weight).
inline double PreparedCell(double sum, double weight) {
  return weight > 0.0 ? sum / (weight / weight) : sum;
}

template <TermWeight mode>
void PreparedProduct(const PreparedWeightRows::Term* terms, const int* first,
                     const double* rowWeight, const char* anyPresent, int r1, int c2, double** U,
                     double** X, const int* wCols, double work) {
  const bool team = ParallelPays(work);
#pragma omp parallel default(none) \
    shared(terms, first, rowWeight, anyPresent, r1, c2, U, X, wCols) if (team)
  {
    const int threads = omp_get_num_threads();
    const int me = omp_get_thread_num();
    const int base = r1 / threads;
    const int extra = r1 % threads;
    const int begin = me < extra ? me * (base + 1) : me * base + extra;
    const int count = me < extra ? base + 1 : base;
    double sum[kTile];
    for (int i = begin; i < begin + count; ++i) {
      double* x = X[i];
      const double weight = rowWeight[i];
      for (int j0 = 0; j0 < c2; j0 += kTile) {
        const int width = c2 - j0 < kTile ? c2 - j0 : kTile;
        PreparedTile<mode>(terms + first[i], first[i + 1] - first[i], U, j0, width, wCols, sum);
        for (int t = 0; t < width; ++t) {
          const int j = j0 + t;
          x[j] = anyPresent[i] == 0 ? MissingValue : PreparedCell(sum[t], weight);
        }
      }
    }
  }
}

bool AllSelected(int c2, const int* sel) {
  if (sel == nullptr) return true;
  for (int j = 0; j < c2; ++j)
    if (sel[j] != 1) return false;
  return true;
}

}  // namespace

static_assert(PreparedWeightRows::kColumnBlock == kTile, "a block of columns is one tile");

bool PreparedWeightRows::ColumnsApply(int r2, const int* wColumns,
                                      const WeightedProductFactor& known) const {
  if (c1_ != r2 || wColumns == nullptr || !known.complete) return false;
  for (int i = 0; i < r1_; ++i)
    if (anyPresent_[i] == 0) return false;
  return true;
}

void PreparedWeightRows::ProductColumns(double** U, bool restrictWithin, const int* wColumns,
                                        int j0, int width, double* columns) const {
  // The tile of PreparedProduct for each row, and its cells as it writes them.
  double sum[kTile];
  const std::size_t stride = static_cast<std::size_t>(r1_);
  for (int i = 0; i < r1_; ++i) {
    const Term* terms = terms_.get() + first_[i];
    const int count = first_[i + 1] - first_[i];
    if (restrictWithin)
      PreparedTile<TermWeight::kProduct>(terms, count, U, j0, width, wColumns, sum);
    else
      PreparedTile<TermWeight::kEither>(terms, count, U, j0, width, wColumns, sum);
    const double weight = rowWeight_[i];
    for (int t = 0; t < width; ++t)
      columns[static_cast<std::size_t>(t) * stride + i] = PreparedCell(sum[t], weight);
  }
}

int MatrixProdSelectMV_Adjust_Weight(const PreparedWeightRows& W, int r2, int c2, double** U,
                                     double** X, int* sel, const WeightedProductFactor& known) {
  if (W.c1_ != r2) return 1;
  if (!known.complete || !AllSelected(c2, sel)) {
    AdjustedProduct<TermWeight::kInner>(W.r1_, W.c1_, c2, W.W_, U, X, sel, W.w_, nullptr, known);
    return 0;
  }
  PreparedProduct<TermWeight::kInner>(W.terms_, W.first_, W.rowWeight_, W.anyPresent_, W.r1_, c2, U,
                                      X, nullptr, static_cast<double>(W.r1_) * W.c1_ * c2);
  return 0;
}

int MatrixProdSelectMV_Adjust_Weight(const PreparedWeightRows& W, int r2, int c2, double** U,
                                     double** X, int* sel, bool restrictWithin, const int* wColumns,
                                     const WeightedProductFactor& known) {
  if (W.c1_ != r2 || wColumns == nullptr) return 1;
  if (!known.complete || !AllSelected(c2, sel))
    return MatrixProdSelectMV_Adjust_Weight(W.r1_, W.c1_, r2, c2, W.W_, U, X, sel, W.w_,
                                            restrictWithin, wColumns, known);
  const double work = static_cast<double>(W.r1_) * W.c1_ * c2;
  if (restrictWithin)
    PreparedProduct<TermWeight::kProduct>(W.terms_, W.first_, W.rowWeight_, W.anyPresent_, W.r1_,
                                          c2, U, X, wColumns, work);
  else
    PreparedProduct<TermWeight::kEither>(W.terms_, W.first_, W.rowWeight_, W.anyPresent_, W.r1_, c2,
                                         U, X, wColumns, work);
  return 0;
}
