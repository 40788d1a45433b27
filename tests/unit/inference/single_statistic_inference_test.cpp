// Tests of the single-statistic permutation tests.
#include "lib/inference/single_statistic_inference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lib/core/dim.h"
#include "lib/random/random_generator.h"
#include "lib/resemblance/rao.h"

namespace {

Dim2<double> Line(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  Dim2<double> D(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) D[i][j] = std::fabs(x[i] - x[j]);
  return D;
}

std::string ReadAll(FILE* f) {
  std::rewind(f);
  std::string text;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(ch));
  return text;
}

// Three objects: the permutations of the objects give all six orders of the
// three pair values; with A = B only the identity (r = 1) and the reversal
// (r = -1) reach |r| = 1, so P tends to 2/6 (1/6 without absolute values).
TEST(ProbMantel, AbsoluteCorrelationsCount) {
  Dim2<double> A(3, 3), B(3, 3);
  A[0][1] = B[0][1] = 1;
  A[0][2] = B[0][2] = 2;
  A[1][2] = B[1][2] = 3;
  InitRndNumberGenerator(7);
  double r = 0;
  double P = ProbMantel(3, 3001, A, B, &r);
  EXPECT_NEAR(r, 1.0, 1e-12);
  EXPECT_GT(P, 0.30);
  EXPECT_LT(P, 0.37);
}

TEST(ProbMantel, OneIterationGivesOne) {
  Dim2<double> A = Line({0, 1, 3, 7}), B = Line({0, 2, 3, 9});
  double r = 0;
  EXPECT_EQ(ProbMantel(4, 1, A, B, &r), 1.0);
}

TEST(ProbMantel, StrongAssociationIsSignificant) {
  Dim2<double> A = Line({0, 1, 3, 7, 12, 13, 20}), B = Line({0, 1.1, 2.9, 7.2, 12, 13.5, 19});
  InitRndNumberGenerator(11);
  double r = 0;
  double P = ProbMantel(7, 500, A, B, &r);
  EXPECT_GT(r, 0.9);
  EXPECT_LT(P, 0.05);
}

// Two OTUs per community: the statistic is the mean over communities of
// (d W_j W_k + d W_k W_j) / 2.  R is mirrored in place and the report
// carries the header and one block per permutation.
TEST(ProbLimitingSimilarity, ObservedStatisticAndReport) {
  Dim2<double> R(3, 3), W(2, 3);
  R[0][1] = 2;
  R[0][2] = 5;
  R[1][2] = 1;
  W[0][0] = W[0][1] = 1;  // OTUs 1 and 2: d = 2
  W[1][1] = W[1][2] = 1;  // OTUs 2 and 3: d = 1
  FILE* f = std::tmpfile();
  InitRndNumberGenerator(3);
  double P = Prob_LimitingSimilarity(4, 3, 2, W, R, true, true, f);
  EXPECT_EQ(R[1][0], 2.0);
  EXPECT_EQ(R[2][1], 1.0);
  EXPECT_GE(P, 0.25);
  EXPECT_LE(P, 1.0);
  std::string text = ReadAll(f);
  std::fclose(f);
  EXPECT_NE(text.find("\nObserved dissimilarity matrix of 3 OTUs:\n"), std::string::npos);
  // community values (2 + 2) / 2 = 2 and (1 + 1) / 2 = 1; mean 1.5
  EXPECT_NE(text.find("\n\nObserved test statistic=\t1.5\n"), std::string::npos);
  EXPECT_NE(text.find("\nIteration 4\tRandom test statistic=\t"), std::string::npos);
}

// Redundancy = diversity - Rao entropy; with the entropy itself as diversity
// the observed redundancy is 0 in every community.  The restriction to the
// OTUs present works when fewer OTUs are present than there are OTUs.
TEST(ProbRedundancy, PerCommunityProbabilities) {
  Dim2<double> R = Line({0, 1, 3, 7});
  Dim2<double> W(2, 4);
  W[0][0] = 2;
  W[0][1] = 1;
  W[1][2] = 1;
  double diversity[2];
  for (int i = 0; i < 2; ++i) diversity[i] = RaoIndex(4, W[i], R, true);
  for (bool restrict : {false, true}) {
    double P[2] = {0, 0};
    InitRndNumberGenerator(5);
    EXPECT_TRUE(Prob_Redundancy(50, 4, 0, 2, diversity, P, R, W, true, false, nullptr, restrict));
    for (double p : P) {
      EXPECT_GE(p, 1.0 / 50);
      EXPECT_LE(p, 1.0);
    }
    // a community with one OTU has entropy 0 under every order: P = 1
    EXPECT_EQ(P[1], 1.0);
  }
  double P[2];
  Prob_Redundancy(1, 4, 0, 2, diversity, P, R, W, true, false, nullptr, false);
  EXPECT_EQ(P[0], 1.0);
}

// ro(XE) and ro(XE.T): with two communities the single-pair similarity
// 1 - |a - b| / max(a, b) is used.
TEST(ProbRoXET, TwoCommunitiesAndManyCommunities) {
  Dim2<double> U(3, 2), W(2, 3), DT(2, 2), DE(2, 2);
  U[0][0] = U[1][1] = U[2][0] = 1;
  W[0][0] = 1;
  W[1][1] = 1;
  W[1][2] = 1;
  DT[0][1] = DT[1][0] = 1;
  DE[0][1] = DE[1][0] = 1;
  double pXE = 0, pXET = 0;
  InitRndNumberGenerator(9);
  FILE* f = std::tmpfile();
  EXPECT_TRUE(Prob_ro_XE_T(5, 3, 2, 2, U, W, 0.5, DT, DE, &pXE, &pXET, 3, true, f));
  std::string text = ReadAll(f);
  std::fclose(f);
  // X rows (1, 0) and (1, 1): Euclidean distance 1 = DE, so ro(XE) = 1
  EXPECT_NE(text.find("Observed ro(XE)=\t1\n"), std::string::npos) << text;
  EXPECT_GE(pXE, 0.2);
  EXPECT_LE(pXET, 1.0);

  // Five communities; one iteration gives 1 in both forms.
  Dim2<double> U5(4, 2), W5(5, 4), DT5 = Line({0, 1, 2, 4, 8}), DE5 = Line({0, 1, 3, 4, 9});
  for (int j = 0; j < 4; ++j) U5[j][j % 2] = 1;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) W5[i][j] = (i + j) % 3;
  Prob_ro_XE_T(1, 4, 2, 5, U5, W5, 0.3, DT5, DE5, &pXE, &pXET, 3, false, nullptr);
  EXPECT_EQ(pXE, 1.0);
  EXPECT_EQ(pXET, 1.0);
  InitRndNumberGenerator(2);
  Prob_ro_XE_T(40, 4, 2, 5, U5, W5, 0.3, DT5, DE5, &pXE, &pXET, 3, false, nullptr, true);
  EXPECT_GE(pXE, 1.0 / 40);
  EXPECT_LE(pXE, 1.0);
}

}  // namespace
