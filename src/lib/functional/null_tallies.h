// The null distributions of the permutation test: the tally of one
// statistic and its summary after the loop (exposed for their own tests), and
// the null values that one iteration yields, kept apart until they are
// tallied in iteration order.
#pragma once

#include <cstddef>
#include <limits>

#include "lib/core/dim.h"

// The null distribution of one statistic: the running count (1 for the
// observed data), the sum and sum of squares of the null values and, when
// storage is given, the null values themselves.
class NullTally {
 public:
  NullTally() = default;
  // values: room for the null values (null when they need not be kept).
  explicit NullTally(double* values) : values_(values) {}

  // Counts the null value against the compared value and collects it.
  void Add(double nullValue, double compared, bool absolute);

  double count() const { return count_; }
  double sum() const { return sum_; }
  double sumOfSquares() const { return sumSq_; }
  // Null values that are numbers (those in the sums and the stored values).
  std::size_t valid() const { return valid_; }
  double* values() const { return values_; }

 private:
  double* values_ = nullptr;
  double count_ = 1;
  double sum_ = 0;
  double sumSq_ = 0;
  std::size_t valid_ = 0;
};

// What a null distribution gives a statistic after the loop.
struct NullSummary {
  double pValue;         // count / niter
  double mean;           // sum / valid
  double ses;            // SES(observed, sum of squares, sum, valid)
  double median;
  double sesMedian;      // SES_median(observed, median, q 15.865 %, q 84.135 %)
  double lower;          // 2.5 % quantile of the null values
  double upper;          // 97.5 % quantile
  double pValueAsym;     // Pvalue(valid, sorted values, observed, median, tail)
};

// Sorts the stored values of the tally in place and summarises them for the
// observed value.  tailCode is the side of the asymmetry-based P-value
// (PvalueSideCode).  With no valid null value every entry but pValue is NaN
// and no library routine sees the empty list; a NaN observed value gives NaN
// for pValue, ses, sesMedian and pValueAsym.
NullSummary SummariseNullTally(NullTally& tally, double observed, int niter, int tailCode);

// The 2.5 % and 97.5 % quantiles of the first n values, after leaving out
// those that are not a number and sorting the rest in place; NaN for both
// when no value is left.
void SortedLimits(double* values, std::size_t n, double* lower, double* upper);

namespace permutation_parts {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One null value of an iteration: the tally it goes to, the value and the
// value it is compared with.
struct NullValue {
  int tally;
  double value;
  double compared;
};

// The null values one iteration yields, in the order the serial loop tallied
// them; room for one value per tally.
struct IterationOutcome {
  NullValue* values = nullptr;
  int count = 0;
  void Add(int tally, double value, double compared) { values[count++] = {tally, value, compared}; }
};

// Tallies of one array of scalar results (regression or pseudo-F), one per
// cell, the cells of a matrix row by row; first is the number of the first
// cell among all the tallies of the test.
struct ScalarTallies {
  Dim1<NullTally> cells;
  int rows = 0, cols = 0, first = 0;
  void Reset(int r, int c) {
    rows = r;
    cols = c;
    cells.reset(static_cast<DimExtent>(r) * c);
    for (DimExtent k = 0; k < cells.size(); ++k) cells[k] = NullTally();
  }
  NullTally& at(int i, int j) { return cells[static_cast<std::size_t>(i) * cols + j]; }
  int index(int i, int j) const { return first + i * cols + j; }
};

}  // namespace permutation_parts
