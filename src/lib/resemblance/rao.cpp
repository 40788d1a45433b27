// Rao's quadratic entropy.
#include "lib/resemblance/rao.h"

#include <cmath>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"

namespace {

constexpr double kSqrtTolerance = 1e-6;

// Dissimilarity of a pair from its resemblance value; false when the pair
// must count as having no resemblance.
bool PairDissimilarity(double value, bool isDissimilarity, bool sqrtOpt, double* f) {
  double arg = isDissimilarity ? value : 1.0 - value;
  if (!sqrtOpt) {
    *f = arg;
    return true;
  }
  if (arg < 0) {
    if (arg <= -kSqrtTolerance) return false;
    arg = 0.0;
  }
  *f = std::sqrt(arg);
  return true;
}

double PairWeight(int* sel, bool bothSelected, int i, int j) {
  if (sel == nullptr) return 1.0;
  if (bothSelected) return static_cast<double>(sel[i] * sel[j]);
  return (sel[i] == 1 || sel[j] == 1) ? 1.0 : 0.0;
}

double SingleCommunity(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt,
                       int* sel, bool bothSelected) {
  double t = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] != MissingValue) t += x[i];
  UpperToLowerMatrix(n, D);
  if (!(t > 0)) return 0.0;
  double q = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] == MissingValue) continue;
    for (int j = 0; j < n; ++j) {
      if (x[j] == MissingValue || D[i][j] == MissingValue) continue;
      double f;
      if (!PairDissimilarity(D[i][j], isDissimilarity, sqrtOpt, &f)) continue;
      q += PairWeight(sel, bothSelected, i, j) * (x[i] / t) * (x[j] / t) * f;
    }
  }
  return q;
}

}  // namespace

double RaoIndex(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt) {
  return SingleCommunity(n, x, D, isDissimilarity, sqrtOpt, nullptr, false);
}

double RaoIndex(int n, double* x, double** D, bool isDissimilarity) {
  return SingleCommunity(n, x, D, isDissimilarity, !isDissimilarity, nullptr, false);
}

double RaoIndex_Weight(int n, double* x, double** D, bool isDissimilarity, int* sel,
                       bool bothSelected) {
  return SingleCommunity(n, x, D, isDissimilarity, !isDissimilarity, sel, bothSelected);
}

double RaoIndex_Weight(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt,
                       int* sel, bool bothSelected) {
  return SingleCommunity(n, x, D, isDissimilarity, sqrtOpt, sel, bothSelected);
}

namespace {

// Below this magnitude a product of a pair factor and two abundances stays
// finite, so a zero abundance gives an exact signed zero term.
constexpr double kSkipBound = 1e100;

bool Bounded(double v) { return std::fabs(v) < kSkipBound; }

// Pair kinds in the workspace table.
constexpr signed char kPairCounted = 0;   // enters q and a with its factor
constexpr signed char kPairNoResemblance = 1;  // enters b only

// The factor PairWeight * f of every pair j < k and its kind; false when a
// factor is too large for zero terms to be skipped.
bool BuildPairTable(int nOTU, double** D, bool isDissimilarity, bool sqrtOpt, int* sel,
                    bool bothSelected, RaoWorkspace& work) {
  bool bounded = true;
  for (int j = 0; j < nOTU; ++j) {
    double* factor = work.factor[j];
    signed char* kind = work.kind[j];
    for (int k = j + 1; k < nOTU; ++k) {
      double f;
      if (D[j][k] == MissingValue || !PairDissimilarity(D[j][k], isDissimilarity, sqrtOpt, &f)) {
        kind[k] = kPairNoResemblance;
        factor[k] = 0.0;
        continue;
      }
      kind[k] = kPairCounted;
      factor[k] = PairWeight(sel, bothSelected, j, k) * f;
      if (!Bounded(factor[k])) bounded = false;
    }
  }
  return bounded;
}

// The sums of one community over the pairs of its nonzero abundances, in the
// order of the full loop (j ascending, then k > j ascending).  The left-out
// terms hold a zero abundance: each is an exact signed zero, and a sum that
// starts at +0 never becomes -0, so adding it would change nothing.
void SparseCommunity(const double* p, const int* idx, int count, const RaoWorkspace& work,
                     double* q, double* a, double* b) {
  double sq = 0, sa = 0, sb = 0;
  for (int u = 0; u < count; ++u) {
    const int j = idx[u];
    const double pj = p[j];
    const double* factor = work.factor[j];
    const signed char* kind = work.kind[j];
    for (int v = u + 1; v < count; ++v) {
      const int k = idx[v];
      const double pk = p[k];
      sb += pj * pk;
      if (kind[k] != kPairCounted) continue;
      sq += factor[k] * pj * pk;
      sa += pj * pk;
    }
  }
  *q = sq;
  *a = sa;
  *b = sb;
}

}  // namespace

void RaoWorkspace::Reserve(int nOTU) {
  if (nOTU <= capacity_) return;
  factor.reset(nOTU, nOTU);
  kind.reset(nOTU, nOTU);
  scaled.reset(nOTU);
  index.reset(nOTU);
  capacity_ = nOTU;
}

bool RaoIndex_Weight_Matrix(int nComm, int nOTU, double** W, double** D, double* R,
                            bool isDissimilarity, bool sqrtOpt, int* sel, bool bothSelected,
                            bool unitSumRows) {
  RaoWorkspace work;
  return RaoIndex_Weight_Matrix(nComm, nOTU, W, D, R, isDissimilarity, sqrtOpt, sel, bothSelected,
                                unitSumRows, work);
}

bool RaoIndex_Weight_Matrix(int nComm, int nOTU, double** W, double** D, double* R,
                            bool isDissimilarity, bool sqrtOpt, int* sel, bool bothSelected,
                            bool unitSumRows, RaoWorkspace& work) {
  if (nOTU <= 0) {
    for (int i = 0; i < nComm; ++i) R[i] = 0;
    return true;
  }
  work.Reserve(nOTU);
  const bool tableBounded =
      BuildPairTable(nOTU, D, isDissimilarity, sqrtOpt, sel, bothSelected, work);
  double* scaled = work.scaled;
  int* idx = work.index;
  for (int i = 0; i < nComm; ++i) {
    double* p = W[i];
    if (unitSumRows) {
      double sum = 0;
      for (int j = 0; j < nOTU; ++j)
        if (W[i][j] != MissingValue) sum += W[i][j];
      for (int j = 0; j < nOTU; ++j) {
        if (W[i][j] == MissingValue)
          scaled[j] = MissingValue;
        else
          scaled[j] = sum > 0 ? W[i][j] / sum : 0.0;
      }
      p = scaled;
    }
    // The present nonzero abundances; zeros may be left out when every
    // present abundance is bounded.
    bool bounded = tableBounded;
    int count = 0;
    for (int j = 0; j < nOTU; ++j) {
      if (p[j] == MissingValue) continue;
      if (!Bounded(p[j])) bounded = false;
      if (p[j] != 0.0) idx[count++] = j;
    }
    double q = 0, a = 0, b = 0;
    if (bounded) {
      SparseCommunity(p, idx, count, work, &q, &a, &b);
    } else {
      for (int j = 0; j < nOTU; ++j) {
        if (p[j] == MissingValue) continue;
        for (int k = j + 1; k < nOTU; ++k) {
          if (p[k] == MissingValue) continue;
          b += p[j] * p[k];
          if (work.kind[j][k] != kPairCounted) continue;
          q += work.factor[j][k] * p[j] * p[k];
          a += p[j] * p[k];
        }
      }
    }
    if (a > 0 && b > 0) q *= b / a;
    R[i] = 2 * q;
  }
  return true;
}
