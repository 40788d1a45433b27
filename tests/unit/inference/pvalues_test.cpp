// Effect sizes and permutation P-values, checked against values worked out by
// hand.
#include "lib/inference/pvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/core/fatal.h"

namespace {

// Checks Pvalue, SES and SES_median on inputs small enough to work out on paper. The Pvalue cases
// form a table run by one loop, while rejected sides are seen through the thrown FatalError and
// the text on stderr. SES takes running sums instead of the null values themselves.
struct PvalueCase {
  const char* name;
  std::vector<double> nulls;
  double observed;
  double expected;
  int side;
  double p;
};

TEST(Pvalue, TailsAndTwoSidedTable) {
  const std::vector<double> quarter = {0.1, 0.2, 0.3, 0.4};
  const double justAbove = static_cast<double>(std::nextafter(0.3f, 1.0f));
  const double twoAbove = static_cast<double>(std::nextafter(std::nextafter(0.3f, 1.0f), 1.0f));
  const PvalueCase cases[] = {
      {"upper", quarter, 0.35, 0.25, 1, 2.0 / 5},
      {"lower", quarter, 0.35, 0.25, -1, 4.0 / 5},
      {"two-sided, observed above expected", quarter, 0.35, 0.25, 0, 4.0 / 5},
      {"two-sided, observed below expected: not capped", quarter, 0.35, 0.375, 0, 8.0 / 5},
      {"null equal to observed counts upper", quarter, 0.3, 0.25, 1, 3.0 / 5},
      {"null equal to observed counts lower", quarter, 0.3, 0.25, -1, 4.0 / 5},
      {"observed above every null, upper", quarter, 9.0, 0.25, 1, 1.0 / 5},
      {"observed above every null, lower", quarter, 9.0, 0.25, -1, 1.0},
      {"no null values, one-sided", {}, 0.5, 0.0, 1, 1.0},
      {"no null values, two-sided", {}, 0.5, 0.0, 0, 2.0},
      // 0.3 lies one float ulp below the observed value: still "at" it.
      {"one ulp below counts upper", quarter, justAbove, 0.25, 1, 3.0 / 5},
      {"two ulps below does not", quarter, twoAbove, 0.25, 1, 2.0 / 5},
      {"negative values, lower", {-0.4, -0.3, -0.2, -0.1}, -0.25, 0.0, -1, 3.0 / 5},
  };
  for (const PvalueCase& c : cases) {
    std::vector<double> nulls = c.nulls;
    EXPECT_DOUBLE_EQ(Pvalue(static_cast<int>(nulls.size()), nulls.data(), c.observed, c.expected,
                            c.side),
                     c.p)
        << c.name;
  }
}

TEST(Pvalue, UndefinedSideIsFatalCodeOne) {
  double nulls[] = {0.1, 0.2};
  for (int side : {2, -2}) {
    // ADD_FAILURE does not leave the test, so this capture is still closed below when Pvalue
    // returns.
    testing::internal::CaptureStderr();
    try {
      Pvalue(2, nulls, 0.1, 0.1, side);
      ADD_FAILURE() << "returned for side " << side;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Undefined one- or two-sided option in function P-value!\n");
  }
}

// Arguments are observed value, sum of squares, sum and count. Nulls 1, 2, 3 have variance (14 - 6
// * 6 / 3) / 2 = 1, so 4 scores (4 - 2) / 1 = 2.
TEST(SES, DistanceFromNullMeanInSampleStandardDeviations) {
  EXPECT_DOUBLE_EQ(SES(2, 14, 6, 3), 0.0);  // nulls 1, 2, 3
  EXPECT_DOUBLE_EQ(SES(4, 14, 6, 3), 2.0);
  EXPECT_DOUBLE_EQ(SES(0, 14, 6, 3), -2.0);
  // nulls 1 and 3: mean 2, sd sqrt(2)
  EXPECT_DOUBLE_EQ(SES(4, 10, 4, 2), std::sqrt(2.0));
}

TEST(SES, NoNumberWithoutSpreadOrWithFewerThanTwoNulls) {
  EXPECT_TRUE(std::isnan(SES(1.0, 1.0, 1.0, 1)));
  EXPECT_TRUE(std::isnan(SES(1.0, 0.0, 0.0, 0)));
  EXPECT_TRUE(std::isnan(SES(1.0, 12.0, 6.0, 3)));  // nulls 2, 2, 2
  EXPECT_TRUE(std::isnan(SES(1.0, 0.0, 0.0, 5)));   // all zero
  // Ten nulls of 0.1: the sums carry rounding errors, the spread is still none.
  double q = 0, s = 0;
  // Rounding may leave a tiny non-zero variance here, and dividing by its root would give a huge
  // score instead of NaN.
  for (int i = 0; i < 10; ++i) {
    q += 0.1 * 0.1;
    s += 0.1;
  }
  EXPECT_TRUE(std::isnan(SES(0.2, q, s, 10)));
}

// Above the median 1 the divisor is 2 - 1, below it 1 - 0.5, so 3 scores 2 and 0 scores -2.
TEST(SES_median, ScalesByTheQuantileOnTheObservedSide) {
  EXPECT_DOUBLE_EQ(SES_median(1, 1, 0.5, 2), 0.0);
  EXPECT_DOUBLE_EQ(SES_median(3, 1, 0.5, 2), 2.0);
  EXPECT_DOUBLE_EQ(SES_median(0, 1, 0.5, 2), -2.0);
}

}  // namespace
