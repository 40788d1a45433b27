// Ranks with averaged ties, sort orders and the matrix percentile.
#include "lib/stats/ranks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/matrix_fixture.h"

namespace {

using namespace matrix_test;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Ranks, AveragedTiesByBothMethods) {
  struct Case {
    std::vector<double> x, ranks;
  };
  // Tied values share the mean of the places they fill: in 10, 20, 20, 5 the two 20s hold places 3
  // and 4, so both get 3.5.
  const std::vector<Case> cases = {
      {{10, 20, 20, 5}, {2, 3.5, 3.5, 1}},
      {{7, 7, 7}, {2, 2, 2}},
      {{4}, {1}},
      {{3, 1, 2, 1, 3, 3}, {5, 1.5, 3, 1.5, 5, 5}},
      // NaN ranks after every number; NaNs are not tied with one another.
      {{kNaN, 1, kNaN, 0}, {3, 2, 4, 1}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    // The results start at kUnwritten, so an entry that a routine skipped would show as a
    // mismatch.
    std::vector<double> x = c.x, r(n, kUnwritten), d(n, kUnwritten);
    RankVectorAdj(n, x.data(), r.data());
    RankVectorDAdj(n, x.data(), d.data());
    ExpectVector(r.data(), c.ranks, 0.0);
    ExpectVector(d.data(), c.ranks, 0.0);
    // Inputs are kept; in place gives the same ranks.
    for (int i = 0; i < n; ++i) {
      // NaN compares unequal even to itself, so an untouched NaN would fail the equality check.
      if (!std::isnan(c.x[i])) {
        EXPECT_EQ(x[i], c.x[i]);
      }
    }
    // This call overwrites x, so it has to come after the check that the inputs are kept.
    RankVectorAdj(n, x.data(), x.data());
    ExpectVector(x.data(), c.ranks, 0.0);
  }
}

TEST(Ranks, CountingEqualsSortingOnRandomDataWithTies) {
  std::mt19937 gen(2024);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(gen() % 40);
    // Between 1 and 8 levels spaced 0.5 apart, from -1.0 up to 2.5 at most, for up to 40 entries:
    // ties are frequent, and certain once n exceeds the number of levels.
    const int levels = 1 + static_cast<int>(gen() % 8);
    std::vector<double> x(n), r(n), d(n);
    for (double& v : x) v = static_cast<double>(gen() % levels) * 0.5 - 1.0;
    RankVectorAdj(n, x.data(), r.data());
    RankVectorDAdj(n, x.data(), d.data());
    for (int i = 0; i < n; ++i) ASSERT_EQ(r[i], d[i]) << "round " << round << " entry " << i;
    // The ranks of n values always sum to n(n+1)/2.
    double sum = 0.0;
    for (double v : r) sum += v;
    // Averaging a tie keeps the sum of the places it covers. The sum is exact because averaged
    // ranks are multiples of 0.5.
    EXPECT_EQ(sum, n * (n + 1) / 2.0);
  }
}

TEST(Ranks, RowsRankedIndependently) {
  Dim2<double> A = MakeMatrix({{10, 20, 20, 5}, {1, 1, 2, 0}});
  Dim2<double> R = Filled(2, 4);
  Dim2<double> D = Filled(2, 4);
  RankRowsAdj(2, 4, A, R);
  RankRowsDAdj(2, 4, A, D);
  // In the second row 0 is first, the two 1s share places 2 and 3 for 2.5, and 2 is fourth.
  const Rows expected = {{2, 3.5, 3.5, 1}, {2.5, 2.5, 4, 1}};
  ExpectMatrix(R, expected, 0.0);
  ExpectMatrix(D, expected, 0.0);
  ExpectMatrix(A, {{10, 20, 20, 5}, {1, 1, 2, 0}}, 0.0);
}

TEST(Ranks, MissingValuesAndValuesBelowTheCode) {
  struct Case {
    std::vector<double> x, ranks;
  };
  const std::vector<Case> cases = {
      {{3, kMiss, 1, 3, kMiss}, {2.5, kMiss, 1, 2.5, kMiss}},
      // Present values below -999 rank among the present values.
      {{-2000, kMiss, 5, -1500}, {1, kMiss, 3, 2}},
      {{kMiss, kMiss}, {kMiss, kMiss}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    std::vector<double> x = c.x, r(n, kUnwritten);
    // Missing entries take no place in the ranking and keep their code: 3, 1, 3 are ranked as
    // three values, so 1 gets 1 and the 3s share places 2 and 3.
    RankVectorAdjMV(n, x.data(), r.data());
    ExpectVector(r.data(), c.ranks, 0.0);
    RankVectorAdjMV(n, x.data(), x.data());
    ExpectVector(x.data(), c.ranks, 0.0);
  }
}

TEST(Ranks, UpperTriangleOnly) {
  Dim2<double> D = MakeMatrix({{0, 5, 5}, {-1, 0, 1}, {-1, -1, 0}});
  Dim2<double> R = Filled(3, 3);
  // The three cells above the diagonal, 5, 5 and 1, are ranked together as one list, not row by
  // row.
  RankReseAdj(3, D, R);
  ExpectMatrix(
      R,
      {{kUnwritten, 2.5, 2.5}, {kUnwritten, kUnwritten, 1}, {kUnwritten, kUnwritten, kUnwritten}},
      0.0);
  // In place: the diagonal and the lower triangle keep their values.
  RankReseAdj(3, D, D);
  ExpectMatrix(D, {{0, 2.5, 2.5}, {-1, 0, 1}, {-1, -1, 0}}, 0.0);
}

// These routines return a sort order, not ranks: entry t is the 1-based position in x of the value
// that comes at place t. For 30, 10, 20 that is 2, 3, 1. Ties keep input order and NaNs come last,
// also in input order.
TEST(SortOrders, AscendingAndStableUnderTies) {
  struct Case {
    std::vector<double> x, order, absOrder;
  };
  const std::vector<Case> cases = {
      {{30, 10, 20}, {2, 3, 1}, {2, 3, 1}},
      {{-3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
      {{2, 1, 2, 1}, {2, 4, 1, 3}, {2, 4, 1, 3}},
      {{-1, 1, 0, -1}, {1, 4, 3, 2}, {3, 1, 2, 4}},
      {{kNaN, 5, kNaN, 5}, {2, 4, 1, 3}, {2, 4, 1, 3}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    std::vector<double> o(n), a(n);
    // The parameter is a plain double*, hence the cast. The same case data feeds the next call, so
    // neither routine may change it.
    RankVector(n, const_cast<double*>(c.x.data()), o.data());
    RankVectorAbs(n, const_cast<double*>(c.x.data()), a.data());
    ExpectVector(o.data(), c.order, 0.0);
    ExpectVector(a.data(), c.absOrder, 0.0);
  }
}

TEST(SortOrders, LongVectorsWithManyTiesKeepInputOrder) {
  // Long enough that a quicksort would partition and reorder tied values.
  std::mt19937 gen(11);
  const int n = 500;
  std::vector<double> x(n), o(n);
  std::vector<int> xi(n), oi(n);
  for (int i = 0; i < n; ++i) {
    // Only the four values -2 to 1 occur among 500 entries. x holds the same numbers as xi, so the
    // double and int routines must give the same order.
    xi[i] = static_cast<int>(gen() % 4) - 2;
    x[i] = xi[i];
  }
  RankVector(n, x.data(), o.data());
  IndexVector(n, xi.data(), oi.data());
  for (int t = 1; t < n; ++t) {
    const int prev = static_cast<int>(o[t - 1]) - 1, cur = static_cast<int>(o[t]) - 1;
    // Each step must rise in value or, at equal values, in input position. Such a chain cannot
    // repeat a position, so passing it for every t also shows that the order is a full
    // permutation.
    ASSERT_TRUE(x[prev] < x[cur] || (x[prev] == x[cur] && prev < cur)) << t;
    EXPECT_EQ(oi[t], static_cast<int>(o[t]));
  }
}

TEST(SortOrders, IntIndexVector) {
  int x[] = {3, 1, 3, 1, -5};
  int o[5];
  IndexVector(5, x, o);
  const int expected[] = {5, 2, 4, 1, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(o[i], expected[i]);
}

TEST(Percentile, SmallestValueAboveTheFraction) {
  // The result when no value qualifies: the largest float, widened to double.
  const double none = static_cast<double>(std::numeric_limits<float>::max());
  EXPECT_EQ(none, 3.4028234663852886e38);
  struct Case {
    Rows A;
    double p, expected;
  };
  const std::vector<Case> cases = {
      {{{1, 2}, {3, 4}}, 0.5, 3},  // fractions 0.25 .. 1: the first above 0.5 is 0.75
      {{{1, 2}, {3, 4}}, 0.0, 1},
      {{{1, 2}, {3, 4}}, 1.0, none},
      {{{4, 4}, {1, 4}}, 0.3, 4},  // ties share rank 3: fraction 0.75
      // Missing cells are not counted: three values, fractions 1/3, 2/3, 1.
      {{{1, kMiss}, {3, 4}}, 0.5, 3},
      // and never qualify, even for a fraction below their code.
      {{{1, kMiss}, {3, 4}}, -2000.0, 1},
      {{{kMiss, kMiss}}, 0.5, none},
  };
  for (const auto& c : cases) {
    Dim2<double> A = MakeMatrix(c.A);
    const int rows = static_cast<int>(c.A.size()), cols = static_cast<int>(c.A[0].size());
    // A value's fraction is its rank over the number of present cells, and it must be strictly
    // above p. With p = 1.0 even the largest value, at fraction 1, fails, so the result is none.
    EXPECT_EQ(MatrixPercentile(rows, cols, A, c.p), c.expected) << "p = " << c.p;
  }
}

}  // namespace
