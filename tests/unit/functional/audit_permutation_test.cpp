// Independent check of the functional permutation test on tiny data sets.
//
// A deliberately plain re-implementation of the Mantel statistics r(TE),
// r(XE) and r(XE.T) and of their null distributions lives in this file:
// T = W B with unit-length columns, X = W0 U, Euclidean distances between
// communities, the Pearson correlation of the upper triangles, the
// first-order partial correlation, and the count "null at or beyond the
// compared value" with one single-precision unit in the last place.  The
// random lists are drawn here with gsl_rng_uniform_int from the same seeded
// generator, in the order the test draws them (the bootstrap list, then the
// shuffle).  The test's observed values, P-values (exactly), null means and
// effect sizes (to 1e-12) must agree with it.
#include <gsl/gsl_rng.h>
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/core/numeric.h"
#include "lib/functional/permutation_inference.h"
#include "lib/random/random_generator.h"
#include "synthetic_community_data.h"
#include "support/null_quantiles.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

Matrix Zeros(int rows, int cols) { return Matrix(rows, std::vector<double>(cols, 0.0)); }

Matrix Copy(double** M, int rows, int cols) {
  Matrix out = Zeros(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[i][j] = M[i][j];
  return out;
}

// --- plain statistics ---------------------------------------------------------

// T[i][j] = sum over OTUs k of W[i][k] B[src[k]][j] w[k] for the selected
// traits (no missing values in these data), then every column scaled to unit
// length over all communities.
Matrix CommunityTraits(const Matrix& W, const Matrix& B, const std::vector<int>& src,
                       const std::vector<int>& chSelect, const std::vector<int>& w) {
  const int n = static_cast<int>(W.size()), m = static_cast<int>(B.size());
  const int p = static_cast<int>(B[0].size());
  Matrix T = Zeros(n, p);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      if (chSelect[j] != 1) continue;
      for (int k = 0; k < m; ++k) T[i][j] += W[i][k] * B[src[k]][j] * w[k];
    }
  for (int j = 0; j < p; ++j) {
    double ss = 0;
    for (int i = 0; i < n; ++i) ss += T[i][j] * T[i][j];
    const double norm = std::sqrt(ss);
    for (int i = 0; i < n; ++i) T[i][j] /= norm;
  }
  return T;
}

// X[i][t] = sum over k of W0[i][k] U[src[k]][t] g, g = 1 when OTU k or type t
// is selected, else 0 (the unrestricted pooled product).  The columns are
// types, not OTUs: every type takes part, so its weight is 1 whatever the
// weight of the OTU that shares its index.
Matrix PooledTypes(const Matrix& W0, const Matrix& U, const std::vector<int>& src,
                   const std::vector<int>& w) {
  const int n = static_cast<int>(W0.size()), m = static_cast<int>(U.size());
  const int g = static_cast<int>(U[0].size());
  const std::vector<int> typeWeight(g, 1);
  Matrix X = Zeros(n, g);
  for (int i = 0; i < n; ++i)
    for (int t = 0; t < g; ++t)
      for (int k = 0; k < m; ++k)
        if (w[k] == 1 || typeWeight[t] == 1) X[i][t] += W0[i][k] * U[src[k]][t];
  return X;
}

Matrix Euclidean(const Matrix& A) {
  const int n = static_cast<int>(A.size());
  Matrix D = Zeros(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double s = 0;
      for (size_t k = 0; k < A[a].size(); ++k) s += (A[a][k] - A[b][k]) * (A[a][k] - A[b][k]);
      D[a][b] = std::sqrt(s);
    }
  return D;
}

// Pearson correlation of the pairs a < b of two distance matrices.
double Mantel(const Matrix& A, const Matrix& B) {
  const int n = static_cast<int>(A.size());
  std::vector<double> x, y;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) x.push_back(A[a][b]), y.push_back(B[a][b]);
  double mx = 0, my = 0;
  for (size_t k = 0; k < x.size(); ++k) mx += x[k], my += y[k];
  mx /= static_cast<double>(x.size());
  my /= static_cast<double>(y.size());
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    sxy += (x[k] - mx) * (y[k] - my);
    sxx += (x[k] - mx) * (x[k] - mx);
    syy += (y[k] - my) * (y[k] - my);
  }
  if (sxx == 0 || syy == 0) return 0;
  return sxy / std::sqrt(sxx * syy);
}

double Partial(double rxy, double rxz, double ryz) {
  if (std::fabs(rxz - 1) < 1e-9 || std::fabs(ryz - 1) < 1e-9) return 0;
  return (rxy - rxz * ryz) / (std::sqrt(1 - rxz * rxz) * std::sqrt(1 - ryz * ryz));
}

// The null value reaches the compared one: above it, or equal to within one
// unit in the last place of single precision (on absolute values when asked).
bool Reaches(double null, double compared, bool absolute) {
  const double a = absolute ? std::fabs(null) : null;
  const double b = absolute ? std::fabs(compared) : compared;
  return a > b || AlmostEqual2sComplement(null, compared, 1, absolute);
}

// --- plain random lists, drawn from the program's generator r -----------------

unsigned long Uniform(unsigned long m) { return gsl_rng_uniform_int(r, m); }

void Shuffle(std::vector<int>& list, int n) {
  for (int i = 0; i + 1 < n; ++i) std::swap(list[i], list[i + Uniform(n - i)]);
}

// The selected positions receive a random permutation of their own numbers.
void ShuffleSelected(std::vector<int>& perm, const std::vector<int>& flags) {
  std::vector<int> pos;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i] == 1) pos.push_back(static_cast<int>(i) + 1);
  const int m = static_cast<int>(pos.size());
  std::vector<int> pi(m);
  for (int j = 0; j < m; ++j) pi[j] = j + 1;
  Shuffle(pi, m);
  for (int j = 0; j < m; ++j) perm[pos[j] - 1] = pos[pi[j] - 1];
}

std::vector<int> Bootstrap(int n) {
  std::vector<int> out(n);
  for (int i = 0; i < n; ++i) out[i] = 1 + static_cast<int>(Uniform(n));
  return out;
}

// --- the reference test -------------------------------------------------------

enum RefStat { kTE, kXE, kXET, kNumRef };

struct Sample {
  Matrix W, W0, DE, T, X, DT, DX;
  double stat[kNumRef];
};

struct Reference {
  double observed[kNumRef];
  double count[kNumRef];
  std::vector<double> nulls[kNumRef];
  std::vector<double> boot[kNumRef];
  int ties[kNumRef] = {};  // nulls that count without lying above the compared value
};

struct RefData {
  Matrix W, W0, B, U, DE;
  std::vector<int> chSelect, w, nesting;
  bool weighted = false, nested = false, om = false;
  int n = 0, m = 0;
};

RefData FromRecord(const PermTest_FunctionalPhyl_Correl_Input& in) {
  RefData d;
  d.n = in.nCommunities;
  d.m = in.nOTUs;
  d.W = Copy(in.W, d.n, d.m);
  d.W0 = Copy(in.W0, d.n, d.m);
  d.B = Copy(in.B, d.m, in.nch);
  d.U = Copy(in.U, d.m, in.nPFT);
  d.DE = Copy(in.DE, d.n, d.n);
  d.chSelect.assign(in.chSelect, in.chSelect + in.nch);
  d.w.assign(in.weight_OTUs, in.weight_OTUs + d.m);
  d.nesting.assign(in.nestingMembershipOTUs, in.nestingMembershipOTUs + d.m);
  d.weighted = in.optWeightedNullModel;
  d.nested = in.optRestrictPermutNullModel == 1;
  d.om = in.oneMatrixPermPartialCorr;
  return d;
}

// The three statistics of a sample; for a null sample under the option that
// permutes only the first matrix of a partial statistic, the covariate T of
// XE.T (in XT and TE) is that of the current sample fixed.
void Statistics(Sample& s, const Sample* fixedT = nullptr) {
  s.DT = Euclidean(s.T);
  s.DX = Euclidean(s.X);
  s.stat[kTE] = Mantel(s.DT, s.DE);
  s.stat[kXE] = Mantel(s.DX, s.DE);
  const Matrix& DTc = fixedT != nullptr ? fixedT->DT : s.DT;
  const double TEc = fixedT != nullptr ? fixedT->stat[kTE] : s.stat[kTE];
  s.stat[kXET] = Partial(s.stat[kXE], Mantel(s.DX, DTc), TEc);
}

Sample Observe(const RefData& d, const Matrix& W, const Matrix& W0, const Matrix& DE) {
  std::vector<int> identity(d.m);
  for (int k = 0; k < d.m; ++k) identity[k] = k;
  Sample s;
  s.W = W, s.W0 = W0, s.DE = DE;
  s.T = CommunityTraits(W, d.B, identity, d.chSelect, d.w);
  s.X = PooledTypes(W0, d.U, identity, d.w);
  Statistics(s);
  return s;
}

// The test re-done by hand: niter - 1 iterations of (bootstrap list), shuffle,
// null statistics, counting against the current sample.
Reference RunReference(const RefData& d, int niter, char shuffle, bool twoTailed,
                       bool bootstrap, unsigned long seed) {
  InitRndNumberGenerator(seed);
  const Sample data = Observe(d, d.W, d.W0, d.DE);
  Reference ref;
  for (int k = 0; k < kNumRef; ++k) ref.observed[k] = data.stat[k], ref.count[k] = 1;
  const bool site = shuffle == 's';
  std::vector<int> list(site ? d.n : d.m);
  for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<int>(i) + 1;
  if (!site && d.weighted) {
    // One entry per occurrence, community by community.
    list.clear();
    for (int i = 0; i < d.n; ++i)
      for (int j = 0; j < d.m; ++j)
        if (d.W0[i][j] > 0) list.push_back(j + 1);
  }
  std::vector<int> eligible(d.w);  // every U row is complete in these data
  for (int it = 0; it + 1 < niter; ++it) {
    Sample cur = data;
    if (bootstrap) {
      const std::vector<int> b = Bootstrap(d.n);
      Matrix W = Zeros(d.n, d.m), W0 = Zeros(d.n, d.m), DE = Zeros(d.n, d.n);
      for (int i = 0; i < d.n; ++i) {
        W[i] = d.W[b[i] - 1];
        W0[i] = d.W0[b[i] - 1];
        for (int j = 0; j < d.n; ++j) DE[i][j] = d.DE[b[i] - 1][b[j] - 1];
      }
      cur = Observe(d, W, W0, DE);
      for (int k = 0; k < kNumRef; ++k) ref.boot[k].push_back(cur.stat[k]);
    }
    Sample null;
    null.DE = cur.DE;
    if (site) {
      Shuffle(list, d.n);
      null.T = null.X = Matrix(d.n);
      for (int i = 0; i < d.n; ++i) null.T[i] = cur.T[list[i] - 1], null.X[i] = cur.X[list[i] - 1];
    } else {
      if (d.weighted) {
        Shuffle(list, static_cast<int>(list.size()));
      } else if (d.nested) {
        // Within each nesting group, ascending labels, from 1..m afresh.
        for (int k = 0; k < d.m; ++k) list[k] = k + 1;
        std::vector<int> labels(d.nesting);
        std::sort(labels.begin(), labels.end());
        labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
        for (int label : labels) {
          std::vector<int> members(d.m);
          for (int k = 0; k < d.m; ++k) members[k] = d.nesting[k] == label ? 1 : 0;
          ShuffleSelected(list, members);
        }
      } else {
        ShuffleSelected(list, eligible);
      }
      std::vector<int> src(d.m);
      for (int k = 0; k < d.m; ++k) src[k] = list[k] - 1;
      null.T = CommunityTraits(cur.W, d.B, src, d.chSelect, d.w);
      null.X = PooledTypes(cur.W0, d.U, src, d.w);
    }
    Statistics(null, d.om ? &cur : nullptr);
    for (int k = 0; k < kNumRef; ++k) {
      const bool absolute = twoTailed && k == kXET;
      if (Reaches(null.stat[k], cur.stat[k], absolute)) {
        ref.count[k] += 1;
        const double a = absolute ? std::fabs(null.stat[k]) : null.stat[k];
        if (!(a > (absolute ? std::fabs(cur.stat[k]) : cur.stat[k]))) ++ref.ties[k];
      }
      ref.nulls[k].push_back(null.stat[k]);
    }
  }
  return ref;
}

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

double StandardizedEffect(double observed, const std::vector<double>& v) {
  const double mean = Mean(v);
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return (observed - mean) / std::sqrt(ss / static_cast<double>(v.size() - 1));
}

// The asymmetry-based P-value: the observed value counts as one of its own
// nulls; upper tail, or (two-sided) the tail on the observed side of the
// median, doubled.
double AsymmetryP(double observed, const std::vector<double>& v, bool twoSided) {
  const double median = Quantile(v, 0.5);
  const bool upper = !twoSided || observed >= median;
  double hits = 1;
  for (double x : v) hits += upper ? Reaches(x, observed, false) : Reaches(observed, x, false);
  if (twoSided) hits *= 2;
  return hits / static_cast<double>(v.size() + 1);
}

double MedianEffect(double observed, const std::vector<double>& v) {
  const double median = Quantile(v, 0.5);
  return observed >= median ? (observed - median) / (Quantile(v, 0.84135) - median)
                            : (observed - median) / (median - Quantile(v, 0.15865));
}

// Order A and order B positions of TE, XE and XE.T.
constexpr int kOrderA[kNumRef] = {1, 0, 2};
constexpr int kOrderB[kNumRef] = {0, 1, 2};
const char* const kName[kNumRef] = {"TE", "XE", "XE.T"};

// Runs the program's test on the record and compares it with the reference,
// which it returns.
Reference ExpectAgreement(SyntheticCommunityData& d, unsigned long seed) {
  PermTest_FunctionalPhyl_Correl_Input& in = d.in;
  const RefData data = FromRecord(in);
  // One thread: these tiny products gain nothing from a team, and the
  // results do not depend on it.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  InitRndNumberGenerator(seed);
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&in));
  omp_set_num_threads(threads);
  const unsigned long nextAfterTest = gsl_rng_get(r);
  const Reference ref = RunReference(data, in.niter, static_cast<char>(in.optTaxaSiteShuffle),
                                     in.twoTailedTest, in.doBootstrapOpt, seed);
  EXPECT_EQ(gsl_rng_get(r), nextAfterTest) << "the test drew as many numbers as the reference";
  for (int k = 0; k < kNumRef; ++k) {
    SCOPED_TRACE(kName[k]);
    EXPECT_NEAR(in.ro[kOrderA[k]], ref.observed[k], 1e-12);
    EXPECT_EQ(in.pValue[kOrderA[k]], ref.count[k] / in.niter);
    if (in.niter < 2) continue;
    const int b = kOrderB[k];
    if (in.nonParametricSES_opt) {
      EXPECT_NEAR(in.expected[b], Quantile(ref.nulls[k], 0.5), 1e-12);
      EXPECT_NEAR(in.SES[b], MedianEffect(ref.observed[k], ref.nulls[k]), 1e-12);
    } else {
      EXPECT_NEAR(in.expected[b], Mean(ref.nulls[k]), 1e-12);
      EXPECT_NEAR(in.SES[b], StandardizedEffect(ref.observed[k], ref.nulls[k]), 1e-12);
    }
    EXPECT_EQ(in.pValueAsym[b], AsymmetryP(ref.observed[k], ref.nulls[k], k == kXET));
    const std::vector<double>& limits = in.doBootstrapOpt ? ref.boot[k] : ref.nulls[k];
    EXPECT_NEAR(in.LL[kOrderB[k]], Quantile(limits, 0.025), 1e-12);
    EXPECT_NEAR(in.UL[kOrderB[k]], Quantile(limits, 0.975), 1e-12);
  }
  return ref;
}

// Six communities, five OTUs, two traits, two environmental variables.
SyntheticSizes Tiny(double signal = 0.7, unsigned seed = 3) {
  SyntheticSizes s;
  s.communities = 6;
  s.otus = 5;
  s.traits = 2;
  s.env = 2;
  s.signal = signal;
  s.seed = seed;
  return s;
}

struct Scenario {
  const char* name;
  char shuffle;
  bool twoTailed, bootstrap, nonParametric;
  int niter;
  double signal;
  unsigned dataSeed;
  unsigned long rngSeed;
};

class AuditMantel : public ::testing::TestWithParam<Scenario> {};

TEST_P(AuditMantel, ObservedValuesPValuesAndNullSummariesMatchAPlainRecomputation) {
  const Scenario sc = GetParam();
  SyntheticCommunityData d(Tiny(sc.signal, sc.dataSeed));
  d.in.niter = sc.niter;
  d.in.optTaxaSiteShuffle = sc.shuffle;
  d.in.twoTailedTest = sc.twoTailed;
  d.in.doBootstrapOpt = sc.bootstrap;
  d.in.nonParametricSES_opt = sc.nonParametric;
  ExpectAgreement(d, sc.rngSeed);
}

// 5 OTUs (120 orders) and 6 communities (720 orders) with 150 to 400
// iterations: the null values repeat, and ties with the observed value occur.
INSTANTIATE_TEST_SUITE_P(
    Audit, AuditMantel,
    ::testing::Values(Scenario{"TaxaShuffle", 't', false, false, false, 300, 0.7, 3, 11},
                      Scenario{"TaxaShuffleNoSignal", 't', false, false, true, 400, 0.0, 5, 12},
                      Scenario{"SiteShuffle", 's', false, false, false, 300, 0.7, 3, 13},
                      Scenario{"SiteShuffleNoSignal", 's', false, false, true, 400, 0.0, 5, 14},
                      Scenario{"TaxaShuffleTwoTailed", 't', true, false, false, 300, 0.0, 7, 15},
                      Scenario{"SiteShuffleTwoTailed", 's', true, false, false, 300, 0.0, 7, 16},
                      Scenario{"TaxaShuffleBootstrap", 't', false, true, false, 150, 0.7, 3, 17},
                      Scenario{"SiteShuffleBootstrap", 's', false, true, true, 150, 0.7, 3, 18},
                      Scenario{"OneIteration", 't', false, false, false, 1, 0.7, 3, 19}),
    [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

// The two-tailed option counts the partial XE.T by absolute value and only
// it: on data with a negative observed XE.T, the P-value of XE.T changes and
// those of TE and XE do not.
TEST(AuditMantel, TwoTailedCountingChangesOnlyThePartialStatistic) {
  for (unsigned seed = 1; seed < 40; ++seed) {
    SyntheticCommunityData d(Tiny(0.0, seed));
    d.in.niter = 200;
    ExpectAgreement(d, 21);
    if (d.in.ro[2] >= -0.1) continue;
    const double oneTailed[3] = {d.in.pValue[0], d.in.pValue[1], d.in.pValue[2]};
    d.in.twoTailedTest = true;
    ExpectAgreement(d, 21);
    EXPECT_EQ(d.in.pValue[0], oneTailed[0]);
    EXPECT_EQ(d.in.pValue[1], oneTailed[1]);
    // A negative observed value: by absolute value far fewer nulls reach it.
    EXPECT_LT(d.in.pValue[2], oneTailed[2]);
    return;
  }
  FAIL() << "no data set with a negative XE.T";
}

// The other taxa shuffles and the option that permutes only the first matrix
// of the partial statistics.
TEST(AuditMantel, WeightedNestedAndOneMatrixShufflesMatchThePlainRecomputation) {
  struct Case {
    bool weighted, nested, om;
    char shuffle;
  } cases[] = {{true, false, false, 't'}, {false, true, false, 't'}, {false, false, true, 't'},
               {true, false, true, 't'},  {false, false, true, 's'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weighted << c.nested << c.om << c.shuffle);
    SyntheticCommunityData d(Tiny(0.5, 9));
    d.in.niter = 250;
    d.in.optWeightedNullModel = c.weighted;
    d.in.optRestrictPermutNullModel = c.nested ? 1 : 0;
    d.in.oneMatrixPermPartialCorr = c.om;
    d.in.optTaxaSiteShuffle = c.shuffle;
    ExpectAgreement(d, 61);
  }
}

// A deselected OTU: its traits enter neither the observed nor the null T, it
// keeps its place in the free taxa shuffle, and the observed and null
// statistics are formed over the same OTUs.
TEST(AuditMantel, DeselectedOtuIsLeftOutOfObservedAndNullStatisticsAlike) {
  for (char shuffle : {'t', 's'}) {
    SCOPED_TRACE(shuffle);
    SyntheticCommunityData d(Tiny(0.7, 3));
    d.weight_OTUs[2] = 0;
    d.in.niter = 300;
    d.in.optTaxaSiteShuffle = shuffle;
    ExpectAgreement(d, 31);
    // Its trait values do not matter at all.
    const std::vector<double> p(d.in.pValue, d.in.pValue + 3), ro(d.in.ro, d.in.ro + 3);
    d.B[2][0] += 5, d.B[2][1] -= 3;
    InitRndNumberGenerator(31);
    PermTest_FunctionalPhyl_Correl(&d.in);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(d.in.pValue[k], p[k]);
      EXPECT_EQ(d.in.ro[k], ro[k]);
    }
  }
}

// Under the matrix correlation the community selection (used by the pseudo-F
// test) takes no part: the observed T and every null T are scaled over the
// same communities, all of them, and the results are those of the plain
// recomputation over every community.
TEST(AuditMantel, CommunitySelectionLeavesObservedAndNullOverTheSameCommunities) {
  for (char shuffle : {'t', 's'}) {
    SCOPED_TRACE(shuffle);
    SyntheticCommunityData d(Tiny(0.7, 3));
    d.relSelect[1] = 0;
    d.relSelect[4] = 0;
    d.in.niter = 300;
    d.in.optTaxaSiteShuffle = shuffle;
    ExpectAgreement(d, 41);
    for (int i = 0; i < d.in.nCommunities; ++i)
      for (int j = 0; j < d.in.nch; ++j) EXPECT_NE(d.in.T[i][j], -999.0);
  }
}

// A value equal to the observed one up to one single-precision unit counts:
// under the site shuffle the identity order reproduces the observed
// statistics, so with few communities every P-value is above 1 / niter.
TEST(AuditMantel, TiesWithTheObservedValueCount) {
  SyntheticSizes s = Tiny(0.7, 3);
  s.communities = 3;
  SyntheticCommunityData d(s);
  d.in.niter = 60;
  d.in.optTaxaSiteShuffle = 's';
  const Reference ref = ExpectAgreement(d, 51);
  // Three communities have six orders; about a sixth of the nulls are ties.
  for (int k : {kTE, kXE}) {
    EXPECT_GT(ref.ties[k], 4) << kName[k];
    EXPECT_GT(d.in.pValue[kOrderA[k]], 5.0 / 60) << kName[k];
  }
}

}  // namespace
