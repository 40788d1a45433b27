// Tests of the per-OTU permutation tests of Beals-smoothed composition.
#include "lib/inference/beals_inference.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/random/random_generator.h"
#include "lib/resemblance/beals.h"

namespace {

constexpr int kC = 10, kS = 5;

// OTUs 1 and 2 always together, OTU 3 with them in half of the communities,
// OTU 4 present nowhere, OTU 5 with one missing cell.
Dim2<double> Composition() {
  const double rows[kC][kS] = {{1, 1, 1, 0, 1}, {2, 1, 0, 0, 0}, {1, 3, 1, 0, 1},
                               {0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, -999},
                               {1, 2, 0, 0, 1}, {0, 0, 1, 0, 0}, {3, 1, 1, 0, 0},
                               {0, 0, 0, 0, 1}};
  Dim2<double> W(kC, kS);
  for (int i = 0; i < kC; ++i)
    for (int j = 0; j < kS; ++j) W[i][j] = rows[i][j];
  return W;
}

using Runner = void (*)(int, int, int, double**, double*, double*, int);

void Partial(int c, int s, int N, double** W, double* st, double* P, int type) {
  BealsTest_Partial(c, s, N, W, st, P, type);
}
void PartialMedian(int c, int s, int N, double** W, double* st, double* P, int type) {
  BealsTest_Partial(c, s, N, W, st, P, type, false, 1);
}
void Bsa(int c, int s, int N, double** W, double* st, double* P, int type) {
  BealsTestBSA(c, s, N, W, st, P, type, false);
}

const Runner kRunners[] = {BealsTest, Partial, PartialMedian, Bsa};

// The observed mean difference from the smoothing that leaves the target
// out, computed here from its definition.
TEST(BealsTests, ObservedMeanDifference) {
  Dim2<double> W = Composition(), E(kC, kS);
  BealsSmoothing(kC, kS, W, W, E, false, 1);
  std::vector<double> st(kS), P(kS);
  BealsTest(kC, kS, 1, W, st.data(), P.data(), 1);
  for (int j : {0, 2}) {
    double sp = 0, sa = 0;
    int np = 0, na = 0;
    for (int k = 0; k < kC; ++k) {
      if (W[k][j] > 0) sp += E[k][j], ++np;
      if (W[k][j] == 0) sa += E[k][j], ++na;
    }
    EXPECT_NEAR(st[j], sp / np - sa / na, 1e-12) << j;
  }
  for (double p : P) EXPECT_EQ(p, 1.0);  // N = 1
}

// Every form: P within [1/N, 1]; an OTU with no eligible community keeps its
// order, so every random statistic equals the observed one and P = 1.
TEST(BealsTests, ProbabilitiesAndIdentityForAbsentOtu) {
  Dim2<double> W = Composition();
  for (Runner run : kRunners) {
    std::vector<double> st(kS), P(kS);
    InitRndNumberGenerator(17);
    run(kC, kS, 40, W, st.data(), P.data(), 1);
    for (double p : P) {
      EXPECT_GE(p, 1.0 / 40);
      EXPECT_LE(p, 1.0);
    }
    EXPECT_EQ(P[3], 1.0);
  }
}

// A seed and a thread count reproduce the results.
TEST(BealsTests, ReproducibleForSeedAndThreads) {
  Dim2<double> W = Composition();
  const int saved = omp_get_max_threads();
  for (int threads : {1, 3}) {
    omp_set_num_threads(threads);
    std::vector<double> st1(kS), P1(kS), st2(kS), P2(kS);
    InitRndNumberGenerator(99);
    BealsTest_Partial(kC, kS, 60, W, st1.data(), P1.data(), 0);
    InitRndNumberGenerator(99);
    BealsTest_Partial(kC, kS, 60, W, st2.data(), P2.data(), 0);
    EXPECT_EQ(P1, P2) << threads;
    EXPECT_EQ(st1, st2) << threads;
  }
  // One thread per OTU block or all OTUs in one block: the draws of a
  // single thread are the serial sequence.
  omp_set_num_threads(1);
  std::vector<double> a(kS), Pa(kS);
  InitRndNumberGenerator(5);
  BealsTest(kC, kS, 30, W, a.data(), Pa.data(), 1);
  omp_set_num_threads(saved);
  std::vector<double> b(kS), Pb(kS);
  InitRndNumberGenerator(5);
  omp_set_num_threads(1);
  BealsTest(kC, kS, 30, W, b.data(), Pb.data(), 1);
  omp_set_num_threads(saved);
  EXPECT_EQ(Pa, Pb);
}

TEST(BealsTests, UndefinedOptionsAreFatal) {
  Dim2<double> W = Composition();
  std::vector<double> st(kS), P(kS);
  EXPECT_THROW(BealsTest(kC, kS, 2, W, st.data(), P.data(), 5), FatalError);
  EXPECT_THROW(BealsTest_Partial(kC, kS, 2, W, st.data(), P.data(), 1, false, 3), FatalError);
}

}  // namespace
