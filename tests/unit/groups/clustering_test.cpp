// Tests of the agglomerative clusterings and the dendrogram cuts.  Fusion
// heights are worked out by hand from the definitions of the methods.
#include "lib/groups/clustering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "lib/core/dim.h"

namespace {

// The n - 1 records of a clustering of n objects with m observations, with
// every array a record needs.
class Records {
 public:
  explicit Records(int n, int m = 1)
      : n_(n), recs_(n > 1 ? n - 1 : 0), members_(n, n), e1_(n, 2), e2_(n, 2), s1_(n, m), s2_(n, m) {
    for (std::size_t f = 0; f < recs_.size(); ++f) {
      recs_[f] = clusterReport{};
      recs_[f].members = members_[f];
      recs_[f].eigvec1 = e1_[f];
      recs_[f].eigvec2 = e2_[f];
      recs_[f].scores1 = s1_[f];
      recs_[f].scores2 = s2_[f];
    }
  }
  clusterReport* get() { return recs_.data(); }
  clusterReport& operator[](int f) { return recs_[f]; }
  std::vector<int> Members(int f) const {
    return std::vector<int>(recs_[f].members, recs_[f].members + recs_[f].nMembers);
  }
  // Sets record f by hand.
  void Set(int f, double level, std::vector<int> members) {
    recs_[f].level = level;
    recs_[f].nMembers = static_cast<int>(members.size());
    for (std::size_t t = 0; t < members.size(); ++t) recs_[f].members[t] = members[t];
  }

 private:
  int n_;
  std::vector<clusterReport> recs_;
  Dim2<int> members_;
  Dim2<double> e1_, e2_, s1_, s2_;
};

// A symmetric n x n matrix from its upper triangle listed row by row.
Dim2<double> Upper(int n, std::vector<double> values) {
  Dim2<double> M(n, n);
  std::size_t t = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) M[i][j] = M[j][i] = values[t++];
  return M;
}

std::vector<int> Cut(int n, int k, Records& r, int method) {
  std::vector<int> labels(n);
  GetClusterPartitionNew(n, k, labels.data(), r.get(), method);
  return labels;
}

TEST(LinkageCluster, ThreeObjectExample) {
  auto D = Upper(3, {1, 2, 2});
  Records r(3);
  LinkageCluster(3, D, r.get(), true, false, 1, true);
  EXPECT_EQ(r[0].level, 1);
  EXPECT_EQ(r.Members(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(r[0].lastMember, 1);
  EXPECT_EQ(r[1].level, 2);
  EXPECT_EQ(r.Members(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r[1].lastMember, 2);
}

TEST(LinkageCluster, TiesGoToTheFirstPairInScanOrder) {
  auto D = Upper(4, {1, 5, 5, 5, 5, 1});  // d12 = d34 = 1
  Records r(4);
  LinkageCluster(4, D, r.get(), true, false, 2, true);
  EXPECT_EQ(r.Members(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(r.Members(1), (std::vector<int>{3, 4}));
  EXPECT_EQ(r.Members(2), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(r[2].lastMember, 2);
  EXPECT_EQ(r[2].level, 5);
}

struct HeightCase {
  int method;
  double l2, l3;
};

TEST(LinkageCluster, FusionHeightsOfEachMethodByHand) {
  // d12 = 1, d13 = 2, d14 = 6, d23 = 3, d24 = 8, d34 = 10: {1,2} at 1, then 3
  // joins, then 4 joins a group of three (so UPGMA and WPGMA differ).
  const HeightCase cases[] = {
      {1, 2.0, 6.0},    // single: min(2, 3); min(6, 8, 10)
      {2, 3.0, 10.0},   // complete: max(2, 3); max(6, 8, 10)
      {4, 2.5, 8.0},    // UPGMA: (2 + 3) / 2; (6 + 8 + 10) / 3
      {5, 2.5, 8.5},    // WPGMA: (2 + 3) / 2; ((6 + 8) / 2 + 10) / 2
  };
  for (const auto& c : cases) {
    auto D = Upper(4, {1, 2, 6, 3, 8, 10});
    Records r(4);
    LinkageCluster(4, D, r.get(), true, false, c.method, true);
    EXPECT_EQ(r[0].level, 1) << c.method;
    EXPECT_EQ(r[1].level, c.l2) << c.method;
    EXPECT_EQ(r[2].level, c.l3) << c.method;
    EXPECT_EQ(r.Members(1), (std::vector<int>{1, 2, 3})) << c.method;
    EXPECT_EQ(D[0][1], 1);  // worked on a copy
    EXPECT_EQ(D[2][3], 10);
  }
}

TEST(LinkageCluster, SimilaritiesFuseTheLargestAndInPlaceOverwritesR) {
  auto S = Upper(4, {9, 8, 4, 7, 2, 0});  // 10 - d of the case above
  Records r(4);
  LinkageCluster(4, S, r.get(), false, false, 1, false);
  EXPECT_EQ(r[0].level, 9);
  EXPECT_EQ(r[1].level, 8);
  EXPECT_EQ(r[2].level, 4);
  EXPECT_EQ(S[0][1], 4);  // the working matrix was R itself
  EXPECT_EQ(S[1][0], 9);  // the lower triangle is not touched
}

TEST(LinkageCluster, SquareRootLevels) {
  auto D = Upper(3, {4, 16, 16});
  Records r(3);
  LinkageCluster(3, D, r.get(), true, true, 1, true);
  EXPECT_EQ(r[0].level, 2);
  EXPECT_EQ(r[1].level, 4);
  Records a(3);
  LinkageCluster(3, D, a.get(), true, true, 4, true);  // roots taken before averaging
  EXPECT_EQ(a[1].level, 4);
}

TEST(SumSqCluster, TwoObjects) {
  auto D = Upper(2, {2});
  Records r(2);
  SumSqCluster(2, D, r.get(), false);
  EXPECT_EQ(r[0].criterion, 2);
  EXPECT_EQ(r[0].level, 2);
  EXPECT_EQ(r[0].branchA, 2);
  EXPECT_EQ(r[0].branchB, 2);
  EXPECT_EQ(r[0].nMembers, 2);
}

TEST(SumSqCluster, ThreePointsOnALine) {
  // Points 0, 1, 3: {1,2} with criterion 1/2 and within SS 1/2; then 3 joins
  // at centroid distance 2.5: criterion 2 * 6.25 / 3, within SS 42 / 9.
  auto D = Upper(3, {1, 3, 2});
  Records r(3);
  SumSqCluster(3, D, r.get(), false);
  EXPECT_EQ(r[0].criterion, 0.5);
  EXPECT_EQ(r[0].level, 0.5);
  EXPECT_FLOAT_EQ(r[1].criterion, 12.5 / 3);
  EXPECT_FLOAT_EQ(r[1].level, 42.0 / 9);
  EXPECT_EQ(r[1].level, static_cast<float>(r[1].level));  // rounded to single precision
  EXPECT_NEAR(r[1].branchA, 42.0 / 9 - 0.5, 1e-6);
  EXPECT_NEAR(r[1].branchB, 42.0 / 9, 1e-6);
  EXPECT_EQ(D[0][2], 3);  // D is not changed
  // Already squared input gives the same fusions.
  auto D2 = Upper(3, {1, 9, 4});
  Records s(3);
  SumSqCluster(3, D2, s.get(), true);
  EXPECT_EQ(s[1].level, r[1].level);
}

TEST(SumSqClusterRestrained, OnlyAdjacentPairsFuseAndNoneLeftFallsBack) {
  auto D = Upper(3, {1, 3, 2});
  Dim2<int> adj(3, 3);
  adj[0][2] = adj[1][2] = 1;  // 1 and 2 are not neighbours
  Records r(3);
  SumSqClusterRestrained(3, D, adj, r.get(), false);
  EXPECT_EQ(r.Members(0), (std::vector<int>{2, 3}));
  EXPECT_EQ(r[0].level, 2.0);
  EXPECT_EQ(r.Members(1), (std::vector<int>{1, 2, 3}));
  EXPECT_NEAR(r[1].level, 42.0 / 9, 1e-12);  // double precision
  EXPECT_EQ(adj[0][1], 0);                    // the caller's adjacency is kept
  Dim2<int> none(3, 3);
  Records s(3);
  SumSqClusterRestrained(3, D, none, s.get(), false);
  EXPECT_EQ(s.Members(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(s[1].nMembers, 3);
}

TEST(AvLinkCluster, ListOfLevelsSizesAndMembers) {
  auto D = Upper(3, {1, 2, 2});
  std::vector<double> list(16, -1);
  AvLinkCluster(3, D, list.data(), true, false);
  // Centroid of {1,2} to 3: sqrt(0.5 * 4 + 0.5 * 4 - 0.25 * 1).
  const double expected[] = {1, 2, 1, 2, std::sqrt(3.75), 3, 1, 2, 3};
  for (int t = 0; t < 9; ++t) EXPECT_NEAR(list[t], expected[t], 1e-12) << t;
  EXPECT_EQ(list[9], -1);
}

struct CutCase {
  int k;
  std::vector<int> labels;
};

TEST(GetClusterPartitionNew, CutsOfTheThreeAndFourObjectExamples) {
  auto D3 = Upper(3, {1, 2, 2});
  Records r3(3);
  LinkageCluster(3, D3, r3.get(), true, false, 1, true);
  const CutCase three[] = {{3, {1, 2, 3}}, {1, {1, 1, 1}}, {2, {1, 1, 2}}, {0, {1, 1, 1}}, {9, {1, 2, 3}}};
  for (const auto& c : three) EXPECT_EQ(Cut(3, c.k, r3, 1), c.labels) << c.k;
  auto D4 = Upper(4, {1, 5, 5, 5, 5, 1});
  Records r4(4);
  LinkageCluster(4, D4, r4.get(), true, false, 1, true);
  const CutCase four[] = {{4, {1, 2, 3, 4}}, {3, {1, 1, 2, 3}}, {2, {1, 1, 2, 2}}, {1, {1, 1, 1, 1}}};
  for (const auto& c : four) EXPECT_EQ(Cut(4, c.k, r4, 1), c.labels) << c.k;
}

TEST(GetClusterPartitionNew, SumOfSquaresLevelsBelowAPartStillGiveKGroups) {
  // The last fusion's level (3) lies below that of one of its parts (5).
  Records r(4);
  r.Set(0, 5, {1, 2});
  r.Set(1, 1, {3, 4});
  r.Set(2, 3, {1, 2, 3, 4});
  for (int k = 1; k <= 4; ++k) {
    std::vector<int> labels = Cut(4, k, r, 3);
    EXPECT_EQ(std::set<int>(labels.begin(), labels.end()).size(), static_cast<std::size_t>(k));
  }
  EXPECT_EQ(Cut(4, 3, r, 3), (std::vector<int>{1, 2, 3, 3}));  // lowest level first
  EXPECT_EQ(Cut(4, 2, r, 3), (std::vector<int>{1, 1, 2, 2}));
  // Equal levels keep fusion order.
  Records t(4);
  t.Set(0, 1, {3, 4});
  t.Set(1, 1, {1, 2});
  t.Set(2, 2, {3, 4, 1, 2});
  EXPECT_EQ(Cut(4, 3, t, 3), (std::vector<int>{1, 2, 3, 3}));
}

TEST(GetClusterPartition, LevelAndWhichForms) {
  Records r(4);
  r.Set(0, 1, {1, 2});
  r.Set(1, 1.5, {3, 4});
  r.Set(2, 5, {1, 2, 3, 4});
  std::vector<int> labels(4);
  EXPECT_EQ(GetClusterPartition(4, 2, labels.data(), r.get()), 2);
  EXPECT_EQ(labels, (std::vector<int>{1, 1, 2, 2}));
  double level = -1;
  GetClusterPartitionLevel(4, 4, labels.data(), &level, r.get(), 1);
  EXPECT_EQ(level, 0);
  GetClusterPartitionLevel(4, 2, labels.data(), &level, r.get(), 1);
  EXPECT_EQ(level, 1.5);
  GetClusterPartitionLevel(4, 1, labels.data(), &level, r.get(), 3);
  EXPECT_EQ(level, 5);
  int which[2];
  GetClusterPartitionWhich(4, 3, labels.data(), which, r.get());
  EXPECT_EQ(labels, (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(which[0], 2);  // object 4 in two groups: group 2
  EXPECT_EQ(which[1], 3);  // in three groups: group 3
}

TEST(TrimRese, RepresentativesReadFromTheUpperTriangle) {
  Dim2<double> R(3, 3);
  R[0][1] = 0.5;
  R[0][2] = 0.25;
  R[1][2] = 0.75;
  R[0][0] = R[1][1] = R[2][2] = 1;
  std::vector<int> labels = {2, 2, 1};  // label 1 is object 3, label 2 object 1
  Dim2<double> Rk(2, 2);
  TrimRese(3, 2, labels.data(), R, Rk);
  EXPECT_EQ(Rk[0][0], 1);
  EXPECT_EQ(Rk[0][1], 0.25);
  EXPECT_EQ(Rk[1][1], 1);
}

TEST(HierFactorial, SmallerEigenvalueIsOneMinusAbsR) {
  const double s = 1.0 / std::sqrt(2.0);
  std::vector<double> x = {s, -s, 0}, y = {s, 0, -s}, z = {-s, s, 0};
  double l1, l2, p[2], q[2];
  HierFactorialEigen(3, x.data(), y.data(), &l1, &l2, p, q);  // r = 0.5
  EXPECT_NEAR(l1, 1.5, 1e-12);
  EXPECT_NEAR(l2, 0.5, 1e-12);
  EXPECT_NEAR(std::fabs(p[0]), s, 1e-12);
  HierFactorialEigen(3, x.data(), z.data(), nullptr, &l2, nullptr, nullptr);  // r = -1
  EXPECT_NEAR(l2, 0.0, 1e-12);
}

TEST(HierFactorial, ClusteringJoinsTheMostCorrelatedPairFirst) {
  Dim2<double> data(3, 4);
  const double rows[3][4] = {{1, 2, 3, 4}, {1, 2, 3, 5}, {2, 1, 2, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) data[i][j] = rows[i][j];
  Records r(3, 4);
  HierFactorialClustering(3, 4, data, r.get());
  const double r12 = 6.5 / std::sqrt(5.0 * 8.75);
  EXPECT_EQ(r.Members(0), (std::vector<int>{1, 2}));
  EXPECT_NEAR(r[0].level, 1 - r12, 1e-12);
  EXPECT_NEAR(r[0].criterion, 1 + r12, 1e-12);
  EXPECT_EQ(r.Members(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(data[1][3], 5);  // the data are not changed
  // Scores are the projections of the centred unit rows on the eigenvector.
  double norm = 0;
  for (int o = 0; o < 4; ++o) norm += r[0].scores1[o] * r[0].scores1[o];
  EXPECT_NEAR(norm, 1 + r12, 1e-12);
}

TEST(NewickFormat, NestingSeparatorsAndBranchLengths) {
  auto D3 = Upper(3, {1, 2, 2});
  Records r3(3);
  LinkageCluster(3, D3, r3.get(), true, false, 1, true);
  EXPECT_EQ(NewickFormat(3, r3.get(), 0, nullptr, false, false), "((1,2),3)");
  auto D4 = Upper(4, {1, 5, 5, 5, 5, 1});
  Records r4(4);
  LinkageCluster(4, D4, r4.get(), true, false, 1, true);
  EXPECT_EQ(NewickFormat(4, r4.get(), 0, nullptr, false, false), "((1,2),(3,4))");
  auto D = Upper(3, {1, 3, 2});
  Records s(3);
  SumSqCluster(3, D, s.get(), false);
  char a[] = "a", b[] = "b", c[] = "c";
  char* labels[] = {a, b, c};
  EXPECT_EQ(NewickFormat(3, s.get(), 0, labels, true, false), "((a:0.5,b:0.5): 4.16667,c:4.66667)");
}

TEST(NewNode, ValueAndNullLinks) {
  auto node = NewNode(7);
  EXPECT_EQ(node->value, 7);
  EXPECT_EQ(node->parent, nullptr);
  EXPECT_EQ(node->left, nullptr);
  EXPECT_EQ(node->right, nullptr);
}

}  // namespace
