// Crisp and fuzzy belonging of objects to groups, and the grouping of
// identical objects.  Expected fuzzy values are worked out by hand from the
// definition: the mean similarity of an object to a group's members, each set
// of identical members counted once, rows scaled to unit sum.
#include "support/team_forms.h"
#include "lib/groups/belonging.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"

namespace {

constexpr double kMissing = MissingValue;

// A full n x n matrix from its upper triangle with the diagonal (row by row);
// the lower triangle is filled with a value the routine must overwrite.
Dim2<double> FromUpper(int n, const std::vector<double>& upper) {
  Dim2<double> S(n, n);
  size_t t = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) S[i][j] = j >= i ? upper[t++] : 0.123;
  return S;
}

void ExpectRows(double** U, const std::vector<std::vector<double>>& expected) {
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t g = 0; g < expected[i].size(); ++g)
      EXPECT_NEAR(U[i][g], expected[i][g], 1e-12) << "row " << i << " group " << g;
}

class ThreadCount {
 public:
  explicit ThreadCount(int n) : saved_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~ThreadCount() { omp_set_num_threads(saved_); }

 private:
  int saved_;
  TeamsOnSmallData teams_;
};

TEST(CrispBelonging, ColumnsFollowAscendingLabels) {
  int labels[] = {5, 2, 5};
  Dim2<double> U(3, 2);
  EXPECT_TRUE(CrispBelonging(3, 2, labels, U));
  ExpectRows(U, {{0, 1}, {1, 0}, {0, 1}});
}

TEST(CrispBelonging, NullLabelsMakeEveryObjectItsOwnGroup) {
  Dim2<double> U(3, 3);
  U[0][1] = 7;  // stale content is cleared
  EXPECT_TRUE(CrispBelonging(3, 3, nullptr, U));
  ExpectRows(U, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
}

TEST(CrispBelonging, MoreColumnsThanGroupsLeavesTheExtraColumnsEmpty) {
  int labels[] = {0, 4};
  Dim2<double> U(2, 3);
  EXPECT_TRUE(CrispBelonging(2, 3, labels, U));
  ExpectRows(U, {{1, 0, 0}, {0, 1, 0}});
}

TEST(FuzzyBelonging, OwnGroupsGiveScaledMirroredSimilaritiesAndKeepMissingCells) {
  Dim2<double> S = FromUpper(3, {1, 0.5, kMissing, /**/ 1, 0.25, /**/ 1});
  Dim2<double> U(3, 3);
  ASSERT_TRUE(FuzzyBelonging(3, 3, S, nullptr, U, false));
  ExpectRows(U, {{2.0 / 3, 1.0 / 3, kMissing}, {2.0 / 7, 4.0 / 7, 1.0 / 7}, {kMissing, 0.2, 0.8}});
  EXPECT_EQ(S[1][0], 0.5);  // the upper triangle is copied into the lower one
  EXPECT_EQ(S[2][0], kMissing);
  EXPECT_EQ(S[2][1], 0.25);
}

// Objects 1, 2 and 4 of group 1 are pairwise identical; group 2 (objects 3, 5,
// 6) has no identical pair.  Object 1 represents the trio, objects 2 and 4
// stand in for it in their own rows.
Dim2<double> TrioSimilarities() {
  return FromUpper(6, {1, 1, 0.2, 1, 0.4, 0.6,  //
                       1, 0.3, 1, 0.5, 0.7,     //
                       1, 0.25, 0.8, 0.5,       //
                       1, 0.45, 0.65,           //
                       1, 0.9,                  //
                       1});
}
const std::vector<std::vector<double>> kTrioExpected = {
    {5.0 / 7, 2.0 / 7},     // 1 | (0.2 + 0.4 + 0.6) / 3
    {2.0 / 3, 1.0 / 3},     // own diagonal 1 | (0.3 + 0.5 + 0.7) / 3
    {6.0 / 29, 23.0 / 29},  // 0.2 (object 1 alone) | (1 + 0.8 + 0.5) / 3
    {20.0 / 29, 9.0 / 29},  // own diagonal 1 | (0.25 + 0.45 + 0.65) / 3
    {4.0 / 13, 9.0 / 13},   // 0.4 | (0.8 + 1 + 0.9) / 3
    {3.0 / 7, 4.0 / 7},     // 0.6 | (0.5 + 0.9 + 1) / 3
};

TEST(FuzzyBelonging, IdenticalTrioAcrossThreadBlocksIsCountedOnceForAnyThreadCount) {
  int labels[] = {1, 1, 2, 1, 2, 2};
  std::vector<double> reference;
  for (int threads : {1, 2, 3, 4, 6, 8, 15}) {
    SCOPED_TRACE(threads);
    ThreadCount tc(threads);
    Dim2<double> S = TrioSimilarities();
    Dim2<double> U(6, 2);
    ASSERT_TRUE(FuzzyBelonging(6, 2, S, labels, U, false));
    ExpectRows(U, kTrioExpected);
    std::vector<double> flat;
    for (int i = 0; i < 6; ++i) flat.insert(flat.end(), U[i], U[i] + 2);
    if (reference.empty()) reference = flat;
    EXPECT_EQ(std::memcmp(flat.data(), reference.data(), flat.size() * sizeof(double)), 0);
  }
}

TEST(FuzzyBelonging, ManyIdenticalObjectsGiveTheSameBytesWithOneThreadAndMany) {
  // 40 objects on a line with 7 distinct positions: many identical sets, in
  // three interleaved groups, one pair of them missing.
  const int n = 40, k = 3;
  auto build = [&]() {
    Dim2<double> S(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) S[i][j] = 1.0 - 0.1 * std::abs(i * 5 % 7 - j * 5 % 7);
    S[3][17] = kMissing;
    return S;
  };
  std::vector<int> labels(n);
  for (int i = 0; i < n; ++i) labels[i] = 10 - i % 3;
  std::vector<double> reference;
  for (int threads : {1, 2, 3, 5, 8, 16, 40}) {
    SCOPED_TRACE(threads);
    ThreadCount tc(threads);
    Dim2<double> S = build();
    Dim2<double> U(n, k);
    ASSERT_TRUE(FuzzyBelonging(n, k, S, labels.data(), U, false));
    std::vector<double> flat;
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int g = 0; g < k; ++g) sum += U[i][g];
      EXPECT_NEAR(sum, 1.0, 1e-12);
      flat.insert(flat.end(), U[i], U[i] + k);
    }
    if (reference.empty()) reference = flat;
    EXPECT_EQ(std::memcmp(flat.data(), reference.data(), flat.size() * sizeof(double)), 0);
  }
}

TEST(FuzzyBelonging, IdenticalObjectsInDifferentGroupsAreNotMerged) {
  int labels[] = {1, 2};
  Dim2<double> S = FromUpper(2, {1, 1, 1});
  Dim2<double> U(2, 2);
  ASSERT_TRUE(FuzzyBelonging(2, 2, S, labels, U, false));
  ExpectRows(U, {{0.5, 0.5}, {0.5, 0.5}});
}

TEST(FuzzyBelonging, DissimilarityZeroMarksIdenticalAndCellsAverageOneMinusD) {
  int labels[] = {1, 1, 2};
  Dim2<double> D = FromUpper(3, {0, 0, 0.4, /**/ 0, 0.6, /**/ 0});
  Dim2<double> U(3, 2);
  ASSERT_TRUE(FuzzyBelonging(3, 2, D, labels, U, true));
  // Row 1: 1 | 0.6.  Row 2 (stands in for 1): 1 | 0.4.  Row 3: 0.6 (object 1 alone) | 1.
  ExpectRows(U, {{1 / 1.6, 0.6 / 1.6}, {1 / 1.4, 0.4 / 1.4}, {0.6 / 1.6, 1 / 1.6}});
}

TEST(FuzzyBelonging, OneUlpFromOneStillCountsAsIdentical) {
  int labels[] = {1, 1, 2};
  const double nearOne = static_cast<double>(std::nextafter(1.0f, 0.0f));
  Dim2<double> S = FromUpper(3, {1, nearOne, 0.5, /**/ 1, 0.5, /**/ 1});
  Dim2<double> U(3, 2);
  ASSERT_TRUE(FuzzyBelonging(3, 2, S, labels, U, false));
  // Object 2 marked: object 3's cell for group 1 is its similarity to object 1 alone.
  EXPECT_NEAR(U[2][0], 0.5 / 1.5, 1e-12);
}

TEST(FuzzyBelonging, RefusesANumberOfGroupsThatIsNotTheNumberOfLabels) {
  int labels[] = {1, 2, 2};
  Dim2<double> S = FromUpper(3, {1, 0.5, 0.5, 1, 0.5, 1});
  for (int k : {1, 3}) {
    Dim2<double> U(3, 3);
    U[0][0] = 42;
    EXPECT_FALSE(FuzzyBelonging(3, k, S, labels, U, false));
    EXPECT_EQ(U[0][0], 42);
    EXPECT_EQ(S[1][0], 0.123);  // nothing written
  }
}

struct IdenticalsCase {
  const char* name;
  std::vector<std::pair<int, int>> hits;  // 1-based pairs at the target value
  bool dissimilarity;
  std::vector<int> labels;
  int groups;
};

TEST(ClusterIdenticals, JoinsObjectsAtTheTargetValue) {
  const IdenticalsCase cases[] = {
      {"chain 1-2-3", {{1, 2}, {2, 3}}, false, {1, 1, 1}, 1},
      {"only 1-3", {{1, 3}}, false, {1, 2, 1}, 2},
      {"dissimilarity 2-4", {{2, 4}}, true, {1, 2, 3, 2}, 3},
      {"later match overwrites", {{1, 4}, {2, 4}}, false, {1, 2, 3, 2}, 3},
      {"none", {}, false, {1, 2, 3}, 3},
  };
  for (const IdenticalsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.labels.size());
    Dim2<double> R(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) R[i][j] = c.dissimilarity ? 0.5 : 0.9;
    for (auto [a, b] : c.hits) R[a - 1][b - 1] = c.dissimilarity ? 0.0 : 1.0;
    std::vector<int> labels(static_cast<size_t>(n));
    int k = -1;
    ClusterIdenticals(n, R, labels.data(), &k, c.dissimilarity);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(k, c.groups);
  }
}

}  // namespace
