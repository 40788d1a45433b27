// Gower similarity over mixed variable types and the Legendre & Chodorowski
// similarity.
#include "lib/resemblance/gower.h"

#include <cmath>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/stats/ranks.h"

namespace {

// Scores how alike the rows of a matrix are when its columns mix presence/absence, nominal,
// quantitative and ordinal variables. GowerMV and GowerMVOpt settle the range of each variable,
// then hand over to GowerPairs, which divides the weighted matches of a pair by the total weight
// of its comparable variables. GowerMVPartial_dAbsences instead writes the term of one variable
// for all pairs, without dividing by the weights. LegendreChodorowski has its own pair loop and
// uses no ranges. Ranking ordinal values overwrites the caller's data, and it must come before the
// range is measured.
enum VariableType { kBinary = 1, kNominal = 2, kQuantitative = 3, kOrdinal = 4 };

// Largest minus smallest present value of value(0..n-1); 0 when none is
// present.
template <class Value>
double PresentRange(int n, Value value) {
  // The first present value sets both bounds, so the initial zeros do not enter the result: the
  // values 5 and 9 give 4, not 9.
  bool any = false;
  double lo = 0, hi = 0;
  for (int i = 0; i < n; ++i) {
    double v = value(i);
    if (v == MissingValue) continue;
    if (!any || v < lo) lo = v;
    if (!any || v > hi) hi = v;
    any = true;
  }
  return any ? hi - lo : 0.0;
}

double ColumnRange(int n, double** X, int k) {
  return PresentRange(n, [X, k](int i) { return X[i][k]; });
}

double VectorRange(int n, double* x) {
  return PresentRange(n, [x](int i) { return x[i]; });
}

// The weight shrinks linearly with the difference: w = 1, x = 3, y = 5 and range = 10 give 0.8. A
// range of 0 means that the present values are all equal, so the pair scores its full weight and
// the division is avoided.
double QuantitativeScore(double w, double x, double y, double range) {
  return range > 0 ? w * (1.0 - std::fabs(x - y) / range) : w;
}

// The pair loop shared by the two full forms.  ordinalAsQuantitative: ordinal
// variables are compared as quantitative ones (their ranks); otherwise they are
// ignored.  countDoubleAbsence: a shared 0 on a binary variable is a match.
void GowerPairs(int n, int p, int* types, double** X, double** S, double* ranges,
                double* weights, bool ordinalAsQuantitative, bool countDoubleAbsence) {
  for (int i = 0; i < n; ++i) {
    S[i][i] = 1.0;
    for (int j = i + 1; j < n; ++j) {
      double num = 0, den = 0;
      for (int k = 0; k < p; ++k) {
        double x = X[i][k], y = X[j][k];
        if (x == MissingValue || y == MissingValue) continue;
        double w = weights ? weights[k] : 1.0;
        switch (types[k]) {
          case kBinary:
            // This break leaves the switch before den grows, so a shared absence drops out of the
            // average instead of counting as a mismatch.
            if (!countDoubleAbsence && x == 0.0 && y == 0.0) break;
            den += w;
            if (x == y) num += w;
            break;
          case kNominal:
            den += w;
            if (x == y) num += w;
            break;
          case kOrdinal:
            if (!ordinalAsQuantitative) break;
            [[fallthrough]];
          case kQuantitative:
            den += w;
            num += QuantitativeScore(w, x, y, ranges[k]);
            break;
          default:
            break;
        }
      }
      // A pair without a comparable variable gets 0, never what the matrix
      // held before.
      S[i][j] = den > 0 ? num / den : 0.0;
      S[j][i] = S[i][j];
    }
  }
}

}  // namespace

void GowerMV(int n, int p, int* types, double** X, double** S, double* ranges, double* weights) {
  Dim1<double> computed;
  if (ranges == nullptr) {
    computed.reset(p);
    // Ranges of other types are left alone because GowerPairs, called below with
    // ordinalAsQuantitative false, reads ranges[k] for quantitative variables alone.
    for (int k = 0; k < p; ++k)
      if (types[k] == kQuantitative) computed[k] = ColumnRange(n, X, k);
    ranges = computed;
  }
  GowerPairs(n, p, types, X, S, ranges, weights, false, false);
}

void GowerMVOpt(int n, int p, int* types, double** X, double** S, double* /*ranges*/,
                double* weights, int countDoubleAbsence) {
  Dim1<double> column(n);
  Dim1<double> ranges(p);
  for (int k = 0; k < p; ++k) {
    if (types[k] == kOrdinal) {
      // The ranking works on a contiguous vector, so the column is copied out and its ranks are
      // copied back over X. The caller's matrix is changed.
      for (int i = 0; i < n; ++i) column[i] = X[i][k];
      RankVectorAdjMV(n, column, column);
      for (int i = 0; i < n; ++i) X[i][k] = column[i];
    }
    // Must follow the ranking: the range of an ordinal variable is that of its ranks, the values
    // GowerPairs will compare.
    if (types[k] == kQuantitative || types[k] == kOrdinal) ranges[k] = ColumnRange(n, X, k);
  }
  GowerPairs(n, p, types, X, S, ranges, weights, true, countDoubleAbsence == 1);
}

double GowerMVPartial_dAbsences(int n, int type, double* x, double** S, double range,
                                double weight, int doubleAbsenceMode) {
  if (type == kOrdinal) {
    RankVectorAdjMV(n, x, x);
    range = static_cast<float>(VectorRange(n, x));
  } else if (type == kQuantitative && range == 0) {
    range = static_cast<float>(VectorRange(n, x));
  }
  if (weight < 0) weight = 1.0;

  double last = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double a = x[i], b = x[j];
      bool present = a != MissingValue && b != MissingValue;
      bool comparable = false;
      double d = 0.0;
      switch (type) {
        case kBinary:
          if (!present) break;
          // In mode 0 two presences score the weight, a presence against an absence is comparable
          // with score 0, and two absences stay not comparable.
          if (doubleAbsenceMode == 0) {
            if (a == b && a != 0.0) {
              comparable = true;
              d = weight;
            } else if (a != b) {
              comparable = true;
            }
          } else if (doubleAbsenceMode == 1) {
            comparable = true;
            if (a == b) d = weight;
          }
          break;
        case kNominal:
          if (!present) break;
          comparable = true;
          if (a == b) d = weight;
          break;
        case kQuantitative:
        case kOrdinal:
          if (!present) break;
          comparable = true;
          d = QuantitativeScore(weight, a, b, range);
          break;
        default:
          break;
      }
      // A comparable mismatch is stored as 0 and differs from a missing term. The weight test
      // turns the whole variable into missing values when the weight is 0.
      double value = (weight > 0 && comparable) ? static_cast<double>(static_cast<float>(d))
                                                : MissingValue;
      S[i][j] = S[j][i] = value;
      last = value;
    }
  return last;
}

// The per-variable term is the program's own form of the coefficient,
// 2 (k + 1 - d) / (d k + 2k + 2) for |x - y| = d <= k, kept as it is.
void LegendreChodorowski(int n, int p, double** A, double** S, double* weights, double k) {
  for (int i = 0; i < n; ++i) {
    S[i][i] = 1.0;
    for (int j = i + 1; j < n; ++j) {
      double num = 0, den = 0;
      for (int v = 0; v < p; ++v) {
        double w = weights ? weights[v] : 1.0;
        if (w <= 0) continue;
        double x = A[i][v], y = A[j][v];
        // Besides missing values this skips pairs whose sum is not positive, which for abundances
        // means a double zero, before den grows.
        if (x == MissingValue || y == MissingValue || x + y <= 0) continue;
        den += w;
        double d = std::fabs(x - y);
        // Equal positive values score 1; with k = 2 and d = 1 the term is 2 * 2 / 8 = 0.5. If one
        // value is 0 or d exceeds k the term is 0, but the weight is already in den and lowers the
        // similarity.
        if (x * y > 0 && d <= k) num += w * 2.0 * (k + 1.0 - d) / (d * k + 2.0 * k + 2.0);
      }
      S[i][j] = den > 0 ? static_cast<double>(static_cast<float>(num / den)) : MissingValue;
      S[j][i] = S[i][j];
    }
  }
}

void Cleanup(int n, double** S) {
  // The strict upper triangle is left as it was, so a symmetric S keeps each pair once.
  for (int i = 0; i < n; ++i) {
    S[i][i] = 1.0;
    for (int j = 0; j < i; ++j) S[i][j] = 0.0;
  }
}
