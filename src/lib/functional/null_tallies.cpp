/*
 * Collects the null values of a statistic and turns them into a P-value, effect sizes and limits.
 * Add takes one null value at a time; SummariseNullTally then reads the totals and, when the
 * values were stored, their quantiles. SortedLimits works on a bare array and needs no tally.
 */
#include "lib/functional/null_tallies.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <cmath>

#include "lib/core/numeric.h"
#include "lib/inference/pvalues.h"

using permutation_parts::kNaN;

void NullTally::Add(double nullValue, double compared, bool absolute) {
  const bool isNumber = !std::isnan(nullValue);
  // NaN on either side counts as reaching the compared value, which can only raise the P-value.
  if (!isNumber || std::isnan(compared) || IsLargerThanOrEqual(nullValue, compared, 1, absolute))
    count_ += 1;
  if (!isNumber) return;
  sum_ += nullValue;
  sumSq_ += nullValue * nullValue;
  if (values_ != nullptr) values_[valid_] = nullValue;
  ++valid_;
}

NullSummary SummariseNullTally(NullTally& tally, double observed, int niter, int tailCode) {
  NullSummary s{};
  // The count starts at 1 for the observed data, so niter includes it: 49 of 999 null values
  // reaching it give 50 / 1000 = 0.05.
  s.pValue = tally.count() / niter;
  s.mean = s.ses = s.median = s.sesMedian = s.lower = s.upper = s.pValueAsym = kNaN;
  const std::size_t n = tally.valid();
  if (n > 0) {
    s.mean = tally.sum() / static_cast<double>(n);
    s.ses = SES(observed, tally.sumOfSquares(), tally.sum(), static_cast<int>(n));
    double* v = tally.values();
    if (v != nullptr) {
      // The GSL median and quantile routines require ascending data.
      gsl_sort(v, 1, n);
      s.median = gsl_stats_median_from_sorted_data(v, 1, n);
      const double q15 = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.15865);
      const double q84 = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.84135);
      s.lower = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.025);
      s.upper = gsl_stats_quantile_from_sorted_data(v, 1, n, 0.975);
      s.sesMedian = SES_median(observed, s.median, q15, q84);
      if (!std::isnan(observed))
        s.pValueAsym = Pvalue(static_cast<int>(n), v, observed, s.median, tailCode);
    }
  }
  if (std::isnan(observed)) s.pValue = s.ses = s.sesMedian = s.pValueAsym = kNaN;
  return s;
}

void SortedLimits(double* values, std::size_t n, double* lower, double* upper) {
  std::size_t kept = 0;
  // kept never passes i, so compacting in place loses no unread value: {3, NaN, 1} becomes {3, 1},
  // with limits 1.05 and 2.95.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(values[i])) values[kept++] = values[i];
  if (kept == 0) {
    *lower = *upper = kNaN;
    return;
  }
  gsl_sort(values, 1, kept);
  *lower = gsl_stats_quantile_from_sorted_data(values, 1, kept, 0.025);
  *upper = gsl_stats_quantile_from_sorted_data(values, 1, kept, 0.975);
}
