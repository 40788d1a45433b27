// z-scores, unit length, unit sums, Hellinger profiles, maximum and range
// scaling, chi-square deviations and the qualitative/quantitative split.
#include "lib/stats/standardize.h"

#include <cmath>
#include <limits>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/progress.h"
#include "lib/stats/line_cells.h"

namespace {

using line_cells::ColOf;
using line_cells::PresentSum;
using line_cells::RowOf;
using line_cells::VecOf;

// z-scores of one line of len cells: mean and sum of squares of the present
// values taken from the input before anything is written (out may be in),
// divisor sqrt(SS / m) or 1 when SS is not > 0.  Missingness is always read
// from the input, so a centred value that happens to equal -999 is not taken
// for a missing one.  When mark(t, present, z) is given it sees every cell.
template <class In, class Out, class Mark>
void ZScoreLine(int len, In in, Out out, Mark mark) {
  int m = 0;
  const double sum = PresentSum(len, in, m);
  if (m == 0) {
    for (int t = 0; t < len; ++t) {
      out(t) = MissingValue;
      mark(t, false, MissingValue);
    }
    return;
  }
  const double mean = sum / m;
  double ss = 0.0;
  for (int t = 0; t < len; ++t) {
    if (!IsMissing(in(t))) ss += (in(t)-mean) * (in(t)-mean);
  }
  const double s = ss > 0.0 ? std::sqrt(ss / m) : 1.0;
  for (int t = 0; t < len; ++t) {
    if (IsMissing(in(t))) {
      out(t) = MissingValue;
      mark(t, false, MissingValue);
    } else {
      out(t) = (in(t)-mean) / s;
      mark(t, true, out(t));
    }
  }
}

void NoMark(int, bool, double) {}

// Unit-sum profile of one line: S = sum of the present values (all values
// when checkMissing is false), 0 counting as 1; each value divided by S, or
// its root taken when hellinger is set.  Missing cells become -999.
template <class In, class Out>
void UnitSumLine(int len, In in, Out out, bool checkMissing, bool hellinger) {
  double s = 0.0;
  for (int t = 0; t < len; ++t) {
    if (!checkMissing || !IsMissing(in(t))) s += in(t);
  }
  if (s == 0.0) s = 1.0;
  for (int t = 0; t < len; ++t) {
    if (checkMissing && IsMissing(in(t))) {
      out(t) = MissingValue;
    } else {
      const double p = in(t) / s;
      out(t) = hellinger ? std::sqrt(p) : p;
    }
  }
}

// Smallest and largest present value of a line by strict comparisons, the
// search starting from the infinities so that every finite value is found.
template <class In>
void PresentRange(int len, In in, double& lo, double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -std::numeric_limits<double>::infinity();
  for (int t = 0; t < len; ++t) {
    const double v = in(t);
    if (IsMissing(v)) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
}

// Range scaling of one line: R = hi - lo over the present values (0 counts
// as 1); present x -> (x - lo) / R, or x / R when subtractLo is false;
// missing -> -999.  The extremes are found before anything is written.
template <class In, class Out>
void RangeLine(int len, In in, Out out, bool subtractLo) {
  double lo, hi;
  PresentRange(len, in, lo, hi);
  double range = hi - lo;
  if (range == 0.0) range = 1.0;
  const double shift = subtractLo ? lo : 0.0;
  for (int t = 0; t < len; ++t) out(t) = IsMissing(in(t)) ? MissingValue : (in(t)-shift) / range;
}

}  // namespace

// --- z-scores ----------------------------------------------------------------

void ZStandardizationRowsMV(int rows, int cols, double** A, double** Z) {
  HandleEventInfoWhere("ZStandardizationRowsMV");
  for (int i = 0; i < rows; ++i) ZScoreLine(cols, RowOf(A, i), RowOf(Z, i), NoMark);
}

void ZStandardizationColsMV(int rows, int cols, double** A, double** Z) {
  HandleEventInfoWhere("ZStandardizationColsMV");
  for (int j = 0; j < cols; ++j) ZScoreLine(rows, ColOf(A, j), ColOf(Z, j), NoMark);
}

void ZStandardizationRowsMV(int rows, int cols, double** A, double** Z, bool mark, double t,
                            int** M) {
  HandleEventInfoWhere("ZStandardizationRowsMV");
  for (int i = 0; i < rows; ++i) {
    ZScoreLine(cols, RowOf(A, i), RowOf(Z, i), [&](int c, bool present, double z) {
      if (mark) M[i][c] = (present && std::fabs(z) > t) ? 1 : 0;
    });
  }
}

void ZStandardizationVectorMV(int n, double* x, double* z, bool mark, double t, int* marks) {
  HandleEventInfoWhere("ZStandardizationVectorMV");
  ZScoreLine(n, VecOf(x), VecOf(z), [&](int c, bool present, double v) {
    if (mark) marks[c] = (present && std::fabs(v) > t) ? 1 : 0;
  });
}

void ZStandardizationRowsMV(int rows, int cols, double* mean, double* sd, double** A, double** Z) {
  HandleEventInfoWhere("ZStandardizationRowsMV");
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (!IsMissing(A[i][j])) Z[i][j] = (A[i][j] - mean[i]) / sd[i];
    }
  }
}

void ZStandardizationColsMV(int rows, int cols, double* mean, double* sd, double** A, double** Z) {
  HandleEventInfoWhere("ZStandardizationColsMV");
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (!IsMissing(A[i][j])) Z[i][j] = (A[i][j] - mean[j]) / sd[j];
    }
  }
}

// --- unit length, unit sum, Hellinger ------------------------------------------

void CorrAdj(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("CorrAdj");
  for (int j = 0; j < cols; ++j) {
    int m = 0;
    const double sum = PresentSum(rows, ColOf(IN, j), m);
    if (m == 0) continue;
    const double mean = sum / m;
    double ss = 0.0;
    for (int i = 0; i < rows; ++i) {
      if (!IsMissing(IN[i][j])) ss += (IN[i][j] - mean) * (IN[i][j] - mean);
    }
    const double length = ss > 0.0 ? std::sqrt(ss) : 1.0;
    for (int i = 0; i < rows; ++i) {
      if (!IsMissing(IN[i][j])) {
        OUT[i][j] = static_cast<double>(static_cast<float>((IN[i][j] - mean) / length));
      }
    }
  }
}

void UnitSumRowsAdjMV(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("UnitSumRowsAdjMV");
  for (int i = 0; i < rows; ++i) UnitSumLine(cols, RowOf(IN, i), RowOf(OUT, i), true, false);
}

void UnitSumColsAdjMV(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("UnitSumColsAdjMV");
  for (int j = 0; j < cols; ++j) UnitSumLine(rows, ColOf(IN, j), ColOf(OUT, j), true, false);
}

void UnitSumRowsAdj(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("UnitSumRowsAdj");
  for (int i = 0; i < rows; ++i) UnitSumLine(cols, RowOf(IN, i), RowOf(OUT, i), false, false);
}

void UnitSumColsAdj(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("UnitSumColsAdj");
  for (int j = 0; j < cols; ++j) UnitSumLine(rows, ColOf(IN, j), ColOf(OUT, j), false, false);
}

void UnitSumVectorAdjMV(int n, double* x, double* y) {
  HandleEventInfoWhere("UnitSumVectorAdjMV");
  UnitSumLine(n, VecOf(x), VecOf(y), true, false);
}

void HellingerRowsAdjMV(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("HellingerRowsAdjMV");
  for (int i = 0; i < rows; ++i) UnitSumLine(cols, RowOf(IN, i), RowOf(OUT, i), true, true);
}

void HellingerColsAdjMV(int rows, int cols, double** OUT, double** IN) {
  HandleEventInfoWhere("HellingerColsAdjMV");
  for (int j = 0; j < cols; ++j) UnitSumLine(rows, ColOf(IN, j), ColOf(OUT, j), true, true);
}

// --- maximum and range ---------------------------------------------------------

void MaxAdjMV(int n, double* x, double* y) {
  HandleEventInfoWhere("MaxAdjMV");
  double largest = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    if (!IsMissing(x[i]) && x[i] > largest) largest = x[i];
  }
  const double divisor = largest > 0.0 ? largest : 1.0;
  for (int i = 0; i < n; ++i) y[i] = IsMissing(x[i]) ? MissingValue : x[i] / divisor;
}

void RangeColsAdjMV(int rows, int cols, double** IN, double** OUT) {
  HandleEventInfoWhere("RangeColsAdjMV");
  for (int j = 0; j < cols; ++j) RangeLine(rows, ColOf(IN, j), ColOf(OUT, j), true);
}

void RangeRowsAdjMV(int rows, int cols, double** IN, double** OUT) {
  HandleEventInfoWhere("RangeRowsAdjMV");
  for (int i = 0; i < rows; ++i) RangeLine(cols, RowOf(IN, i), RowOf(OUT, i), false);
}

// --- chi-square deviations and profile components ------------------------------

void DeviationsExpectationsMV(int rows, int cols, double** IN, double** OUT) {
  HandleEventInfoWhere("DeviationsExpectationsMV");
  Dim1<double> rowSum(rows);
  Dim1<double> colSum(cols);
  double total = 0.0;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const double x = IN[i][j];
      if (IsMissing(x)) continue;
      rowSum[i] += x;
      colSum[j] += x;
      total += x;
    }
  }
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const double x = IN[i][j];
      if (!IsMissing(x) && rowSum[i] > 0.0 && colSum[j] > 0.0) {
        const double rc = rowSum[i] * colSum[j];
        OUT[i][j] = (x * total - rc) / (std::sqrt(rc) * total);
      } else {
        OUT[i][j] = x;
      }
    }
  }
}

void DataPartitionQualQuant(int rows, int cols, double** IN, double** OUT, int type) {
  HandleEventInfoWhere("DataPartitionQualQuant");
  for (int i = 0; i < rows; ++i) {
    double sum = 0.0;
    int m = 0;
    for (int j = 0; j < cols; ++j) {
      if (IN[i][j] > 0.0) {
        sum += IN[i][j];
        ++m;
      }
    }
    const double mean = m > 0 ? sum / m : 0.0;
    for (int j = 0; j < cols; ++j) {
      const double x = IN[i][j];
      if (!(x > 0.0)) {
        OUT[i][j] = 0.0;
      } else if (type == 1) {
        OUT[i][j] = x - mean;
      } else if (type == 2) {
        OUT[i][j] = mean;
      }
    }
  }
}
