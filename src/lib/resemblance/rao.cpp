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
  capacity_ = indexCapacity_ = nOTU;
}

void RaoWorkspace::ReserveIndex(int nOTU) {
  if (nOTU <= indexCapacity_) return;
  index.reset(nOTU);
  indexCapacity_ = nOTU;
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

void PreparedRao::PrepareResemblance(int nOTU, double** D, bool isDissimilarity, bool sqrtOpt,
                                     int* sel, bool bothSelected) {
  nOTU_ = nOTU < 0 ? 0 : nOTU;
  sel_ = sel;
  bothSelected_ = bothSelected;
  unitWeights_ = true;
  bool binaryWeights = true;
  if (sel != nullptr)
    for (int j = 0; j < nOTU_; ++j) {
      if (sel[j] != 1) unitWeights_ = false;
      if (sel[j] != 0 && sel[j] != 1) binaryWeights = false;
    }
  if (factor_.rows() != static_cast<DimExtent>(nOTU_)) {
    factor_.reset(nOTU_, nOTU_);
    counted_.reset(nOTU_, nOTU_);
  }
  allCounted_ = true;
  bool bounded = true;
  for (int a = 0; a < nOTU_; ++a)
    for (int b = 0; b < nOTU_; ++b) {
      if (a == b) continue;
      double f = 0.0;
      const bool counted =
          D[a][b] != MissingValue && PairDissimilarity(D[a][b], isDissimilarity, sqrtOpt, &f);
      counted_[a][b] = counted ? 1 : 0;
      factor_[a][b] = counted ? f : 0.0;
      if (!counted) allCounted_ = false;
      if (counted && !Bounded(f)) bounded = false;
    }
  // With weights 0 or 1 a factor is 0 or the dissimilarity itself.
  factorsBounded_ = bounded && binaryWeights;
}

void PreparedRao::PrepareCommunities(int nComm, double** W, bool unitSumRows) {
  nComm_ = nComm < 0 ? 0 : nComm;
  const int n = nOTU_;
  DimExtent present = 0;
  for (int i = 0; i < nComm_; ++i)
    for (int j = 0; j < n; ++j)
      if (W[i][j] != MissingValue) ++present;
  // Room for the present abundances and, after them, the nonzero ones.
  if (position_.size() < 2 * present || position_.size() == 0) {
    position_.reset(2 * present > 0 ? 2 * present : 1);
    value_.reset(2 * present > 0 ? 2 * present : 1);
  }
  if (presentFirst_.size() != static_cast<DimExtent>(nComm_) + 1) {
    presentFirst_.reset(static_cast<DimExtent>(nComm_) + 1);
    nonzeroFirst_.reset(static_cast<DimExtent>(nComm_) + 1);
    rowBounded_.reset(nComm_ > 0 ? nComm_ : 1);
    sparseSum_.reset(nComm_ > 0 ? nComm_ : 1);
    fullSum_.reset(nComm_ > 0 ? nComm_ : 1);
  }
  DimExtent t = 0;
  for (int i = 0; i < nComm_; ++i) {
    double sum = 0;
    if (unitSumRows)
      for (int j = 0; j < n; ++j)
        if (W[i][j] != MissingValue) sum += W[i][j];
    presentFirst_[i] = static_cast<int>(t);
    bool bounded = true;
    for (int j = 0; j < n; ++j) {
      if (W[i][j] == MissingValue) continue;
      const double p = unitSumRows ? (sum > 0 ? W[i][j] / sum : 0.0) : W[i][j];
      if (!Bounded(p)) bounded = false;
      position_[t] = j;
      value_[t++] = p;
    }
    const DimExtent presentEnd = t;
    nonzeroFirst_[i] = static_cast<int>(t);
    for (DimExtent e = presentFirst_[i]; e < presentEnd; ++e)
      if (value_[e] != 0.0) {
        position_[t] = position_[e];
        value_[t++] = value_[e];
      }
    rowBounded_[i] = bounded ? 1 : 0;
    // The sums of the pair products, over the nonzero and over all present
    // abundances, in the order of the routine's loops.
    auto pairSum = [&](DimExtent from, DimExtent to) {
      double b = 0;
      for (DimExtent u = from; u < to; ++u)
        for (DimExtent v = u + 1; v < to; ++v) b += value_[u] * value_[v];
      return b;
    };
    sparseSum_[i] = pairSum(nonzeroFirst_[i], t);
    fullSum_[i] = pairSum(presentFirst_[i], presentEnd);
  }
  presentFirst_[nComm_] = static_cast<int>(t);
  nonzeroFirst_[nComm_] = static_cast<int>(t);
}

void PreparedRao::Compute(const int* list, double* R, RaoWorkspace& work) const {
  if (nOTU_ <= 0) {
    for (int i = 0; i < nComm_; ++i) R[i] = 0;
    return;
  }
  // Whether the table of the reordered matrix is bounded; found from the
  // pairs themselves only when the weights can scale a factor.
  bool tableBounded = factorsBounded_;
  if (!tableBounded) {
    tableBounded = true;
    for (int j = 0; j < nOTU_ && tableBounded; ++j)
      for (int k = j + 1; k < nOTU_; ++k) {
        const int a = list[j] - 1, b = list[k] - 1;
        if (counted_[a][b] && !Bounded(PairWeight(sel_, bothSelected_, j, k) * factor_[a][b])) {
          tableBounded = false;
          break;
        }
      }
  }
  work.ReserveIndex(nOTU_);
  int* mapped = work.index;
  for (int i = 0; i < nComm_; ++i) {
    // The nonzero abundances when the routine would take them alone, else
    // every present one.
    const bool sparse = tableBounded && rowBounded_[i] != 0;
    const int from = sparse ? nonzeroFirst_[i] : presentFirst_[i];
    const int to = sparse ? presentFirst_[i + 1] : nonzeroFirst_[i];
    const int count = to - from;
    const int* pos = position_.get() + from;
    const double* p = value_.get() + from;
    for (int v = 0; v < count; ++v) mapped[v] = list[pos[v]] - 1;
    double q = 0, a = 0;
    for (int u = 0; u < count; ++u) {
      const double pj = p[u];
      const double* factor = factor_[mapped[u]];
      const signed char* counted = counted_[mapped[u]];
      if (unitWeights_ && allCounted_) {
        for (int v = u + 1; v < count; ++v) q += factor[mapped[v]] * pj * p[v];
        continue;
      }
      for (int v = u + 1; v < count; ++v) {
        const int m = mapped[v];
        if (!counted[m]) continue;
        const double f =
            unitWeights_ ? factor[m] : PairWeight(sel_, bothSelected_, pos[u], pos[v]) * factor[m];
        q += f * pj * p[v];
        a += pj * p[v];
      }
    }
    // Over pairs that all have a resemblance the sum of the counted products
    // is the sum of all of them.
    const double b = sparse ? sparseSum_[i] : fullSum_[i];
    if (allCounted_) a = b;
    if (a > 0 && b > 0) q *= b / a;
    R[i] = 2 * q;
  }
}
