// Coefficients built on the 2 x 2 counts of two presence-absence rows.
#include "lib/resemblance/binary_coefficients.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/stats/labels.h"

namespace {

// The comparison is exact, so 0.5, 2, NaN and the missing value all fail; an abundance of 2 is
// left out, not taken as a presence.
bool IsBinaryState(double v) { return v == 0.0 || v == 1.0; }

// Held as doubles so that the quotients below are not integer divisions and the four-factor
// product of MeanSquareContingency cannot overflow an int.
struct Counts {
  double a, b, c, d;
};

Counts PairCounts(int p, double* x, double* y) {
  int a = 0, b = 0, c = 0, d = 0;
  JointFreq(p, x, y, &a, &b, &c, &d);
  return {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
          static_cast<double>(d)};
}

// Applies f to the counts of every pair j >= i and stores the result in S[i][j].
template <class F>
void ForUpperPairs(int n, int p, double** A, double** S, F f) {
  // The diagonal goes through f as well: a row paired with itself has b = c = 0. S must not share
  // storage with A, because rows of A are read again after cells of S are written.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) S[i][j] = f(PairCounts(p, A[i], A[j]));
}

}  // namespace

// The counts are reset first, so p = 0 gives four zeros. For x = 1 1 0 0 -999 and y = 1 0 1 0 1
// each count ends at 1.
void JointFreq(int p, double* x, double* y, int* a, int* b, int* c, int* d) {
  *a = *b = *c = *d = 0;
  for (int k = 0; k < p; ++k) {
    // One unusable value drops the position for both rows, so a + b + c + d may be below p and may
    // differ from pair to pair.
    if (!IsBinaryState(x[k]) || !IsBinaryState(y[k])) continue;
    if (x[k] == 1.0) {
      if (y[k] == 1.0)
        ++*a;
      else
        ++*b;
    } else {
      if (y[k] == 1.0)
        ++*c;
      else
        ++*d;
    }
  }
}

void Jaccard(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double den = k.a + k.b + k.c;
    return den > 0 ? k.a / den : 0.0;
  });
}

void JaccardDissimilarity(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double den = k.a + k.b + k.c;
    // The fallback of 1 matches the 0 of Jaccard, so the two coefficients stay complementary even
    // for two rows without a 1.
    return den > 0 ? (k.b + k.c) / den : 1.0;
  });
}

void JaccardTurnover(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    // With a = 2, b = 3, c = 1 the smaller count is 1 and the result is 2 / 4 = 0.5.
    double mn = std::min(k.b, k.c);
    double den = k.a + 2 * mn;
    return den > 0 ? 2 * mn / den : MissingValue;
  });
}

void JaccardNestedness(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double mn = std::min(k.b, k.c), mx = std::max(k.b, k.c);
    double den1 = k.a + k.b + k.c, den2 = k.a + 2 * mn;
    // One row without any 1 is enough to make den2 zero: a = 0, b = 3, c = 0 gives -999 here
    // although the dissimilarity is 1. Where both denominators are positive, turnover and
    // nestedness add up to JaccardDissimilarity: for a = 2, b = 3, c = 1, 1/2 + 1/6 = 2/3.
    if (den1 <= 0 || den2 <= 0) return MissingValue;
    return (mx - mn) / den1 * (k.a / den2);
  });
}

void Sorensen(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double den = 2 * k.a + k.b + k.c;
    return den > 0 ? 2 * k.a / den : 0.0;
  });
}

void SorensenDissimilarity(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double den = 2 * k.a + k.b + k.c;
    return den > 0 ? (k.b + k.c) / den : 1.0;
  });
}

void SorensenTurnover(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double mn = std::min(k.b, k.c);
    double den = k.a + mn;
    return den > 0 ? mn / den : MissingValue;
  });
}

void SorensenNestedness(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double mn = std::min(k.b, k.c), mx = std::max(k.b, k.c);
    double den1 = 2 * k.a + k.b + k.c, den2 = k.a + mn;
    // The same split as in the Jaccard family: for a = 2, b = 3, c = 1 turnover 1/3 and nestedness
    // 2/8 * 2/3 = 1/6 add up to the dissimilarity 4/8.
    if (den1 <= 0 || den2 <= 0) return MissingValue;
    return (mx - mn) / den1 * (k.a / den2);
  });
}

// Note: the literature's Sokal & Michener coefficient is the simple matching
// (a + d) / (a + b + c + d); this program's coefficient of that name is
// a / (a + b + c + d) (Russell & Rao's form), and it is kept so.
void SokalMichener(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double den = k.a + k.b + k.c + k.d;
    // The diagonal is the share of 1s among the row's counted positions, not 1: the row 1 1 0 0
    // gives 0.5.
    return den > 0 ? k.a / den : 0.0;
  });
}

void Ochiai(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    double den = std::sqrt((k.a + k.b) * (k.a + k.c));
    return den > 0 ? k.a / den : 0.0;
  });
}

void MeanSquareContingency(int n, int p, double** A, double** S) {
  ForUpperPairs(n, p, A, S, [](Counts k) {
    // A factor is zero as soon as one row is constant over the counted positions, so such a row
    // scores 0 even with itself. Squaring num drops the sign: exactly opposite rows score 1, like
    // identical ones.
    double den = (k.a + k.b) * (k.c + k.d) * (k.a + k.c) * (k.b + k.d);
    double num = k.a * k.d - k.b * k.c;
    return den > 0 ? num * num / den : 0.0;
  });
}

void SimpleMatching(int n, int p, double** A, double** S) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      // Counted here and not through ForUpperPairs, because JointFreq would drop values other than
      // 0 and 1. Rows 3 3 2 and 3 1 -999 give 1 / 2.
      int both = 0, equal = 0;
      for (int k = 0; k < p; ++k) {
        if (A[i][k] == MissingValue || A[j][k] == MissingValue) continue;
        ++both;
        if (A[i][k] == A[j][k]) ++equal;
      }
      S[i][j] = both > 0 ? static_cast<double>(equal) / both : 0.0;
    }
}

double BetaSOR(int n, int p, double** A, int* groups, double* out) {
  // Group index (0-based, ascending label order) of every row.
  int nGroups = (groups != nullptr && n == 0) ? 0 : 1;
  // Without groups no element is assigned below, so the buffer has to start as zeros for every row
  // to fall in group 0.
  Dim1<int> groupOf(n > 0 ? n : 1);
  if (groups != nullptr && n > 0) {
    Dim1<int> labels(n);
    CountGroupsNew(n, groups, &nGroups, labels);
    // The binary search needs the labels in ascending order: groups 7 3 7 with labels 3 7 give the
    // indices 1 0 1.
    for (int i = 0; i < n; ++i)
      groupOf[i] = static_cast<int>(std::lower_bound(labels.get(), labels.get() + nGroups,
                                                     groups[i]) -
                                    labels.get());
  }
  std::vector<double> sumMin(nGroups, 0.0), sumMax(nGroups, 0.0), sumRich(nGroups, 0.0);
  std::vector<int> total(nGroups, 0);

  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (groupOf[i] != groupOf[j]) continue;
      int a, bij, bji, d;
      JointFreq(p, A[i], A[j], &a, &bij, &bji, &d);  // c of (i, j) is b of (j, i)
      sumMin[groupOf[i]] += std::min(bij, bji);
      sumMax[groupOf[i]] += std::max(bij, bji);
    }
  // The values themselves are added, which equals the number of presences only for 0/1 data.
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k)
      if (A[i][k] != MissingValue) sumRich[groupOf[i]] += A[i][k];
  for (int g = 0; g < nGroups; ++g)
    for (int k = 0; k < p; ++k)
      for (int i = 0; i < n; ++i)
        if (groupOf[i] == g && A[i][k] != MissingValue && A[i][k] > 0) {
          // A variable counts once per group, at the first row that holds a positive value.
          ++total[g];
          break;
        }

  auto beta = [&](int g) {
    double turnover = sumMin[g] + sumMax[g];
    // Rows 1 1 0 and 0 1 1 have min = max = 1, four presences and three occupied variables: 2 / (2
    // * (4 - 3) + 2) = 0.5, the pairwise Sorensen dissimilarity.
    double den = 2 * (sumRich[g] - total[g]) + turnover;
    return den > 0 ? turnover / den : MissingValue;
  };
  if (groups == nullptr) return beta(0);
  for (int g = 0; g < nGroups; ++g) out[g] = beta(g);
  return 0.0;
}
