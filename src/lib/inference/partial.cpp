// Partial correlations, partial matrix correlations, nearest-neighbour
// statistics, communalities and local contributions to beta diversity.
#include "lib/inference/partial.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
#include "lib/ordination/pca_regression.h"
#include "lib/random/permutation_lists.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"
#include "lib/stats/ranks.h"

double PartialCorrelation(double rxy, double rxz, double ryz) {
  HandleEventInfoWhere("PartialCorrelation");
  // This tolerance test catches only values near +1. For rxz = -1 it passes, restXZ becomes 0, and
  // the second guard returns 0.
  if (AlmostEqual_Tolerance(rxz, 1.0, 1e-9) || AlmostEqual_Tolerance(ryz, 1.0, 1e-9)) return 0.0;
  const double restXZ = 1.0 - rxz * rxz;
  const double restYZ = 1.0 - ryz * ryz;
  // A correlation rounded past 1 makes the remainder negative, so this return also keeps std::sqrt
  // from producing NaN.
  if (restXZ <= 1e-9 || restYZ <= 1e-9) return 0.0;
  // With all three correlations at 0.5 this is (0.5 - 0.25) / 0.75 = 0.333.
  return (rxy - rxz * ryz) / (std::sqrt(restXZ) * std::sqrt(restYZ));
}

// --- partial matrix correlation ----------------------------------------------------

namespace {

double CoefficientOf(int type, int n, int p, int q, double** X, double** Y,
                     MatrixCorrelationWorkspace& work) {
  if (type == 2) return ProcrustesCoeff(n, p, q, X, Y, work);
  if (type == 3) return RVcoeff(n, p, q, X, Y, work);
  return 0.0;
}

}  // namespace

// Works in two passes over the blocks, one to count the used columns and one to copy them. Both
// passes must apply the same selection test, or the copy would no longer match the width of C.
double PartialMatrixCorrelation(int n, int p, int q, double** X, double** Y, int type,
                                double factor, std::span<const CovariateBlock> blocks,
                                PartialMatrixCorrelationWorkspace& work) {
  HandleEventInfoWhere("PartialMatrixCorrelation");
  int total = 0;
  for (const CovariateBlock& b : blocks)
    for (int k = 0; k < b.columns; ++k)
      if (b.selection == nullptr || b.selection[k] == 1) ++total;
  // Returning here skips the regression and leaves the covariate matrices untouched, so X and Y go
  // to the coefficient as they are.
  if (total == 0) return CoefficientOf(type, n, p, q, X, Y, work.correlation);

  // The first argument tells the matrices of this workspace apart. C, XY, res, resX and resY need
  // different numbers because their contents overlap in use, and the coefficient gets its own
  // workspace so that it cannot overwrite the residuals.
  double** C = work.covariates.Matrix(0, n, total);
  int at = 0;
  // A block of 3 columns with selection {1, 0, 1} followed by a block of 2 with a null selection
  // gives total = 4: columns 0 and 2 of the first land in C[.][0] and C[.][1], the second block in
  // C[.][2] and C[.][3].
  for (const CovariateBlock& b : blocks)
    for (int k = 0; k < b.columns; ++k) {
      if (b.selection != nullptr && b.selection[k] != 1) continue;
      for (int i = 0; i < n; ++i) C[i][at] = b.matrix[i][k];
      ++at;
    }
  // X and Y side by side are regressed once: every response column has its
  // own fit on the same components, so the residuals are those of the two
  // separate regressions, and the components are found once.
  double** XY = work.covariates.Matrix(1, n, p + q);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) XY[i][j] = X[i][j];
    for (int j = 0; j < q; ++j) XY[i][p + j] = Y[i][j];
  }
  double** res = work.covariates.Matrix(2, n, p + q);
  if (PCA_Regression_ResidualsSelect(n, p + q, total, XY, C, res, nullptr, 2, factor) == 0)
    return 0.0;
  double** resX = work.covariates.Matrix(3, n, p);
  double** resY = work.covariates.Matrix(4, n, q);
  // Undoes the side-by-side layout: residual columns 0 to p - 1 belong to X, columns p to p + q -
  // 1 to Y.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) resX[i][j] = res[i][j];
    for (int j = 0; j < q; ++j) resY[i][j] = res[i][p + j];
  }
  return CoefficientOf(type, n, p, q, resX, resY, work.correlation);
}

// Builds a workspace for a single call. A loop over many permutations does better to keep one per
// thread and call the other overload.
double PartialMatrixCorrelation(int n, int p, int q, double** X, double** Y, int type,
                                double factor, std::span<const CovariateBlock> blocks) {
  PartialMatrixCorrelationWorkspace work;
  return PartialMatrixCorrelation(n, p, q, X, Y, type, factor, blocks, work);
}

// --- nearest-neighbour cross-referenced distance ---------------------------------

bool NNCRD(int n, double** D, double** T, double* out) {
  // Finds the smallest distance of the row first, then averages T over the cells equal to it. For
  // i = 0 with D = {0, 2, 2, 5} and T = {0, 4, -999, 9}, the neighbours are 1 and 2, the missing T
  // is dropped, and out[0] = 4.
  HandleEventInfoWhere("NNCRD");
  for (int i = 0; i < n; ++i) {
    double nearest = DBL_MAX;
    for (int j = 0; j < n; ++j) {
      if (j == i || IsMissing(D[i][j])) continue;
      if (D[i][j] < nearest) nearest = D[i][j];
    }
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < n; ++k) {
      // Exact comparison is sound because nearest was copied from a cell of this same row, so tied
      // minima match bit for bit.
      if (k == i || IsMissing(D[i][k]) || D[i][k] != nearest || IsMissing(T[i][k])) continue;
      sum += T[i][k];
      ++count;
    }
    out[i] = count > 0 ? sum / count : MissingValue;
  }
  return true;
}

// Stores the neighbour lists end to end, with first_ marking where each begins. For n = 3 and
// distances d01 = 1, d02 = 1, d12 = 3, list_ is {1, 2, 0, 0} and first_ is {0, 2, 3, 4}.
void NearestNeighbours::Prepare(int n, double** D) {
  n_ = n;
  if (first_.size() != static_cast<DimExtent>(n) + 1) first_.reset(static_cast<DimExtent>(n) + 1);
  // Ties can give an object up to n - 1 neighbours, so n * n entries are enough for the worst
  // case. The list is replaced only when too small, and a smaller n reuses it.
  if (list_.size() < static_cast<DimExtent>(n) * n) list_.reset(static_cast<DimExtent>(n) * n);
  int at = 0;
  for (int i = 0; i < n; ++i) {
    first_[i] = at;
    double nearest = DBL_MAX;
    for (int j = 0; j < n; ++j) {
      if (j == i || IsMissing(D[i][j])) continue;
      if (D[i][j] < nearest) nearest = D[i][j];
    }
    for (int k = 0; k < n; ++k)
      if (k != i && !IsMissing(D[i][k]) && D[i][k] == nearest) list_[at++] = k;
  }
  // The closing entry lets ApplyWith read first_[i + 1] for the last object too.
  first_[n] = at;
}

// Visits the neighbours in the ascending order Prepare stored, which is the order NNCRD sums in,
// so the rounding is the same. Missing T values are tested here because they depend on T, not on
// the D given to Prepare.
template <class Cell>
void NearestNeighbours::ApplyWith(int n, double* out, Cell cell) const {
  // Bounded by the prepared size as well, so entries of out from n_ onwards are left unchanged.
  for (int i = 0; i < n && i < n_; ++i) {
    double sum = 0.0;
    int count = 0;
    for (int u = first_[i]; u < first_[i + 1]; ++u) {
      const double t = cell(i, list_[u]);
      if (IsMissing(t)) continue;
      sum += t;
      ++count;
    }
    out[i] = count > 0 ? sum / count : MissingValue;
  }
}

void NearestNeighbours::Apply(int n, double** T, double* out) const {
  ApplyWith(n, out, [T](int i, int k) { return T[i][k]; });
}

void NearestNeighbours::ApplyUpper(int n, double** T, double* out) const {
  // Swaps the indices when k < i. The case k == i cannot arise, since Prepare leaves each object
  // out of its own list.
  ApplyWith(n, out, [T](int i, int k) { return k > i ? T[i][k] : T[k][i]; });
}

// --- general partial correlation ---------------------------------------------------

double PartialCorrelation_GeneralProc(int /*unused*/, double** R, int x, int y, int m,
                                      int* controls) {
  HandleEventInfoWhere("PartialCorrelation_GeneralProc");
  // The diagonal of R is taken as 1 here and in C, so its stored values are not read. With m = 0
  // the result is simply R[x][y].
  double a00 = 1.0, a11 = 1.0, a10 = R[x][y];
  if (m > 0) {
    Dim2<double> C(m, m), Cinv(m, m);
    for (int k = 0; k < m; ++k)
      for (int l = 0; l < m; ++l) C[k][l] = k == l ? 1.0 : R[controls[k]][controls[l]];
    if (!MatrixInverse(m, m, C, Cinv)) return std::numeric_limits<double>::infinity();
    // B C^-1 B' for the rows of x and y.
    for (int k = 0; k < m; ++k)
      for (int l = 0; l < m; ++l) {
        const double bx = R[x][controls[k]], by = R[y][controls[k]];
        const double cx = R[x][controls[l]], cy = R[y][controls[l]];
        a00 -= bx * Cinv[k][l] * cx;
        a11 -= by * Cinv[k][l] * cy;
        // One control z gives Cinv = 1, hence a10 = rxy - ryz * rxz, a00 = 1 - rxz^2 and a11 = 1 -
        // ryz^2, the first-order formula. Three correlations of 0.5 again give 0.25 / 0.75 =
        // 0.333.
        a10 -= by * Cinv[k][l] * cx;
      }
  }
  return a10 / std::sqrt(a00 * a11);
}

// --- communalities -------------------------------------------------------------------

bool Communality(int v, int n, double** data, double* h, int* used) {
  HandleEventInfoWhere("Communality");
  *used = 0;
  // Filled first, so that variables dropped from the inversion keep the missing mark.
  for (int i = 0; i < v; ++i) h[i] = MissingValue;
  if (v <= 0) return true;
  Dim1<int> positives(v), ascending(v), order(v);
  for (int i = 0; i < v; ++i)
    for (int t = 0; t < n; ++t)
      if (data[i][t] > 0.0) ++positives[i];
  IndexVector(v, positives, ascending);
  // IndexVector gives 1-based positions in ascending order, so reading from the end and
  // subtracting 1 puts the most frequent variable first. Counts {2, 5, 3} give ascending {1, 3, 2}
  // and order {1, 2, 0}.
  for (int i = 0; i < v; ++i) order[i] = ascending[v - 1 - i] - 1;

  Dim2<double> ordered(v, n);
  for (int i = 0; i < v; ++i)
    for (int t = 0; t < n; ++t) ordered[i][t] = data[order[i]][t];
  CenterRowsCovMV(v, n, ordered, ordered);

  Dim2<double> S(v, v), Sinv(v, v);
  // Each failed inversion drops the last ordered variable, the one with the fewest positive
  // values, and S is rebuilt for the rest.
  for (int L = v; L >= 1; --L) {
    CrossProductMV(L, n, ordered, S);
    if (MatrixInverse(L, L, S, Sinv)) {
      *used = L;
      break;
    }
  }
  // Maps the place i back to the variable order[i]. For two variables correlated at 0.6, S[i][i] *
  // Sinv[i][i] = 1 / (1 - 0.36) = 1.5625 and h = 0.36. With a single variable the product is 1 and
  // h is 0.
  for (int i = 0; i < *used; ++i) h[order[i]] = 1.0 - 1.0 / (S[i][i] * Sinv[i][i]);
  return true;
}

// --- local contributions to beta diversity ----------------------------------------

bool LCBD(int n, double** D, double* out, bool alreadySquared) {
  HandleEventInfoWhere("LCBD");
  if (n <= 0) return true;
  Dim2<double> G(n, n);
  DissToCenterProdMatrix(n, D, G, alreadySquared);
  double total = 0.0;
  for (int k = 0; k < n; ++k) total += G[k][k];
  // A diagonal of {2, 1, 1} gives the shares 0.5, 0.25 and 0.25.
  for (int i = 0; i < n; ++i) out[i] = total == 0.0 ? MissingValue : G[i][i] / total;
  return true;
}

// --- nearest-neighbour resemblance within communities -----------------------------

double NearNeigAvgTraitResemblance_WithinCommunity(int s, int c, double** W, double** R,
                                                   bool isDissimilarity, bool mirror,
                                                   int* richness) {
  HandleEventInfoWhere("NearNeigAvgTraitResemblance_WithinCommunity");
  // The search below reads R[j][k] on both sides of the diagonal, so R must be full. A caller that
  // has already mirrored it passes false.
  if (mirror) UpperToLowerMatrix(s, R);
  double sumCommunities = 0.0;
  int communities = 0;
  for (int g = 0; g < c; ++g) {
    int rich = 0;
    if (richness != nullptr) {
      rich = richness[g];
    } else {
      for (int j = 0; j < s; ++j)
        if (W[g][j] > 0.0) ++rich;
    }
    if (rich < 2) continue;
    double sum = 0.0;
    for (int j = 0; j < s; ++j) {
      if (W[g][j] == 0.0) continue;
      int best = -1;
      // Starting similarities at 0 with a strict comparison means that an OTU whose similarities
      // are all 0 finds no neighbour and is skipped below.
      double bestValue = isDissimilarity ? static_cast<double>(FLT_MAX) : 0.0;
      for (int k = 0; k < s; ++k) {
        if (k == j || W[g][k] == 0.0) continue;
        if (isDissimilarity ? R[j][k] < bestValue : R[j][k] > bestValue) {
          bestValue = R[j][k];
          best = k;
        }
      }
      if (best < 0) continue;
      // For a resemblance of 0.4 and weights 2 and 3 the term is 2.4 as a dissimilarity and 0.067
      // as a similarity.
      sum += isDissimilarity ? R[j][best] * W[g][j] * W[g][best]
                             : R[j][best] / (W[g][j] * W[g][best]);
    }
    // Divides by the richness, not by the number of OTUs that found a neighbour, so an OTU without
    // one still lowers the mean.
    sumCommunities += sum / rich;
    ++communities;
  }
  return communities > 0 ? sumCommunities / communities : MissingValue;
}

// --- nearest-neighbour matching of two sets -----------------------------------------

namespace {

// The repeated random-order greedy matching; writes the best trial's
// partners to best (may be null) and returns its sum.
double NearestMatching(int n, double** D, int* best) {
  if (n <= 0) return 0.0;
  // (int)(100 log10(n!)): lgamma keeps it finite for every n.
  const int patience = static_cast<int>(100.0 * std::lgamma(n + 1.0) / std::log(10.0));
  Dim1<int> order(n), partner(n), index(n);
  Dim1<bool> taken(n);
  Dim1<double> candidates(n);
  double bestSum = 0.0;
  bool first = true;
  int failures = 0;
  // For n = 3, log10(6) = 0.778 and patience is 77. For n = 1 patience is 0, and the first flag is
  // what makes the one trial run. An equal sum counts as a failure, and the number of draws taken
  // from the generator depends on the data.
  while (first || failures < patience) {
    RndList(n, order);
    for (int k = 0; k < n; ++k) taken[k] = false;
    double sum = 0.0;
    for (int t = 0; t < n; ++t) {
      const int i = order[t] - 1;
      int m = 0;
      for (int k = 0; k < n; ++k) {
        if (taken[k]) continue;
        candidates[m] = D[i][n + k];
        index[m] = k;
        ++m;
      }
      // The free objects are packed into candidates, and index maps the position found back to k.
      // With object 1 of 3 taken, index is {0, 2}, so position 1 means k = 2. Step t leaves n - t
      // objects free, so m is at least 1.
      const int k = index[MinVectorWhich(m, candidates)];
      taken[k] = true;
      partner[i] = k;
      sum += D[i][n + k];
    }
    // The first trial is accepted whatever its sum, because bestSum = 0 is not yet a real result.
    if (first || sum < bestSum) {
      bestSum = sum;
      if (best != nullptr)
        for (int i = 0; i < n; ++i) best[i] = partner[i];
      failures = 0;
    } else {
      ++failures;
    }
    first = false;
  }
  return bestSum;
}

}  // namespace

double NearNeigSSq(int n, double** D) {
  HandleEventInfoWhere("NearNeigSSq");
  return NearestMatching(n, D, nullptr);
}

double NearNeigSSqWhich(int n, double** D, int* matching) {
  HandleEventInfoWhere("NearNeigSSqWhich");
  return NearestMatching(n, D, matching);
}

double NearNeigAvgCentroid(int n, double** D, int* weights) {
  HandleEventInfoWhere("NearNeigAvgCentroid");
  if (n <= 0) return 0.0;
  Dim1<int> partner(n);
  // The matching is chosen on the unweighted dissimilarities; the weights enter only in the sum
  // below.
  NearestMatching(n, D, partner);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const int c = partner[i];
    const double wi = weights[i], wc = weights[n + c];
    // Weights 2 and 3 with a dissimilarity of 1.2 give 5 * 1.2 / 6 = 1. The weights must be
    // nonzero.
    sum += (wi + wc) * D[i][n + c] / (wi * wc);
  }
  return sum / n;
}
