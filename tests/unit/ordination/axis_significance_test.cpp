// Tests of the eigenvalue and axis criteria and their permutation tests.
#include "lib/ordination/axis_significance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/dim.h"
#include "lib/ordination/ordination.h"
#include "lib/random/random_generator.h"
#include "lib/resemblance/dispatcher.h"

namespace {

TEST(AxisCriteria, BrokenStickRvdimPseudoF) {
  EXPECT_DOUBLE_EQ(BrokenStick(1, 2), 0.75);
  EXPECT_DOUBLE_EQ(BrokenStick(2, 2), 0.25);
  EXPECT_DOUBLE_EQ(BrokenStick(1, 3), (1 + 0.5 + 1.0 / 3) / 3);
  double l3[] = {5, 2, 0.7};
  EXPECT_DOUBLE_EQ(RVDIM(3, 3, l3), 1.0);
  EXPECT_DOUBLE_EQ(RVDIM(3, 1, l3), 5 / std::sqrt(25 + 4 + 0.49));
  double l4[] = {4, 2, 1, 1};
  EXPECT_DOUBLE_EQ(PseudoF_eig(4, 1, l4), 4.0 / 3.0);
}

TEST(AxisCriteria, Bartlett) {
  double equal[] = {2, 2, 2};
  EXPECT_NEAR(Bartlett_u(0, 1, equal, 20, 3), 0.0, 1e-12);
  // lambda (4, 1), n = 10: u = (10 - 15/6)(2 ln 2.5 - ln 4)
  double l[] = {4, 1};
  double u = 7.5 * (2 * std::log(2.5) - std::log(4.0));
  EXPECT_NEAR(Bartlett_u(0, 1, l, 10, 2), u, 1e-12);
  // q = 2, k = 1: 2 degrees of freedom, Q = exp(-u / 2)
  EXPECT_NEAR(Bartlett_uProb(2, 1, l, 10, 2), std::exp(-u / 2), 1e-12);
  // a non-positive eigenvalue counts 1e-10 and ln 1e-10
  double z[] = {1, 0};
  double s = 1 + 1e-10;
  double expected = (10 - 15.0 / 6) * (2 * std::log(s / 2) - (0 + std::log(1e-10)));
  EXPECT_NEAR(Bartlett_u(0, 1, z, 10, 2), expected, 1e-9);
  EXPECT_EQ(Bartlett_uProb(1, 1, l, 10, 2), 1.0);  // no degree of freedom
}

TEST(AxisCriteria, CompareLambda) {
  double a = 3, b = 2, counter = 4;
  EXPECT_EQ(CompareLambda(&a, &b, &counter), 5.0);
  EXPECT_EQ(counter, 5.0);
  double small = 1;
  EXPECT_EQ(CompareLambda(&small, &b, &counter), 1.0);
  EXPECT_EQ(counter, 5.0);
}

TEST(AxisCriteria, ScoreCorrelations) {
  Dim2<double> scores(2, 4), rows(2, 4), cols(4, 2), r1(2, 2), r2(2, 2);
  for (int j = 0; j < 4; ++j) {
    scores[0][j] = j + 1;
    scores[1][j] = (j % 2) ? 1 : -1;
    rows[0][j] = cols[j][0] = 2 * (j + 1);
    rows[1][j] = cols[j][1] = 4 - j;
  }
  ScoreCorrComp(2, 4, scores, rows, 2, 1, 1, r1);  // only the first score row
  EXPECT_NEAR(r1[0][0], 1.0, 1e-12);
  EXPECT_NEAR(r1[1][0], -1.0, 1e-12);
  ScoreCorrComp(2, 4, scores, cols, 2, 2, 5, r2);
  EXPECT_NEAR(r2[0][0], 1.0, 1e-12);
  EXPECT_NEAR(r2[1][0], -1.0, 1e-12);
}

// The permutation tests append to "Tolvak.txt" in the working folder: they
// run in a temporary folder.
class AxisPermutation : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char pattern[] = "/tmp/axis_significance_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::string Report() {
    std::ifstream f("Tolvak.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::filesystem::path old_, dir_;
};

// Three variables that rise together over ten objects: the first principal
// coordinate carries nearly all the variation; shuffling each column on its
// own destroys it, so its eigenvalue is significant.
TEST_F(AxisPermutation, EigenvaluesOfStructuredData) {
  const int n = 10, p = 3, m = 3;
  Dim2<double> data(n, p), R(n, n), V(n, n), scores(n, n);
  for (int i = 0; i < n; ++i) {
    data[i][0] = i;
    data[i][1] = 2 * i + (i % 3) * 0.1;
    data[i][2] = i + (i % 2) * 0.2;
  }
  Dim2<double> copy(n, p);
  CopyMatrix(n, p, data, copy);
  ResemblanceLib(n, p, copy, R, 1, 3, nullptr, 0, 0, 0, false);
  double lambda[n + 1] = {};
  int nAxes = 0;
  bool ok = true;
  OrdinationLib_D(n, p, copy, R, V, scores, &nAxes, lambda, &ok, 1, 3, 1);
  double Peig[m], Ppseudo[m];
  int meanAtLeast[m];
  InitRndNumberGenerator(21);
  EigenPermutation_D(n, p, n, p, m, 200, data, nullptr, lambda, 1, 0, 0, 0, 1, 3, nullptr, 0, 0,
                     false, Peig, Ppseudo, meanAtLeast, 'y', 6);
  EXPECT_LT(Peig[0], 0.05);
  EXPECT_EQ(meanAtLeast[0], 0);
  for (int k = 0; k < m; ++k) {
    EXPECT_GE(Ppseudo[k], 1.0 / 200);
    EXPECT_LE(Ppseudo[k], 1.0);
  }
  std::string text = Report();
  EXPECT_NE(text.find("Test criterion: eigenvalue itself (ter Braak 1988), pseudo-F ratio (ter "
                      "Braak 1988)\n"),
            std::string::npos);
  EXPECT_NE(text.find("Number of permutations: 200\n"), std::string::npos);
  EXPECT_NE(text.find("Iteration: 200\n"), std::string::npos);

  EigenPermutation_D(n, p, n, p, m, 1, data, nullptr, lambda, 1, 0, 0, 0, 1, 3, nullptr, 0, 0,
                     false, Peig, Ppseudo, meanAtLeast, 'n', 6);
  for (int k = 0; k < m; ++k) {
    EXPECT_EQ(Peig[k], 1.0);
    EXPECT_EQ(Ppseudo[k], 1.0);
    EXPECT_EQ(meanAtLeast[k], 0);
  }
}

TEST_F(AxisPermutation, RvdimObservedAndProbabilities) {
  const int n = 6, p = 2, m = 2;
  Dim2<double> data(n, p), scores(m, n), loadings(m, p);
  for (int i = 0; i < n; ++i) {
    scores[0][i] = i - 2.5;
    scores[1][i] = (i % 2) ? 0.5 : -0.5;
    data[i][0] = scores[0][i];
    data[i][1] = scores[1][i];
  }
  loadings[0][0] = loadings[1][1] = 1;
  double lambda[] = {17.5, 1.5};
  double rv[m], P[m];
  InitRndNumberGenerator(4);
  RVDIMPermutation_D(n, p, m, 1, data, loadings, scores, lambda, 1, 0, 0, 0, 1, 1, nullptr, 0, 0,
                     false, rv, P, 'n', 6);
  EXPECT_DOUBLE_EQ(rv[0], 17.5 / std::sqrt(17.5 * 17.5 + 1.5 * 1.5));
  EXPECT_DOUBLE_EQ(rv[1], 1.0);
  EXPECT_EQ(P[0], 1.0);
  EXPECT_EQ(P[1], 1.0);
  RVDIMPermutation_D(n, p, m, 30, data, loadings, scores, lambda, 1, 0, 0, 0, 1, 1, nullptr, 0, 0,
                     false, rv, P, 'y', 6);
  for (double x : P) {
    EXPECT_GE(x, 1.0 / 30);
    EXPECT_LE(x, 1.0);
  }
  // The last residual (layer 2 alone) has rank 1: its permuted ordination
  // returns one axis, which is below axis 2, so no permutation is effective
  // for axis 2 and P = (1 + 0) / (1 + 0).  The first residual has rank 2
  // in all 29 permutations (a column of six distinct values is never
  // proportional to one of two values): 29 effective ones.
  EXPECT_EQ(P[1], 1.0);
  std::string text = Report();
  EXPECT_NE(text.find("Test criterion: RVDIM (Dray 2008)\n"), std::string::npos);
  EXPECT_NE(text.find("Matrix of residuals corresponding to dimension 2:\n"), std::string::npos);
  EXPECT_NE(text.find("Number of effective permutations for each axis (specified number = 30 "
                      "permutations):\nAxis 1:\t30\nAxis 2:\t1\n"),
            std::string::npos)
      << text.substr(text.find("Number of effective"));
}

}  // namespace
