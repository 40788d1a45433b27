// The phylogenetic signal BF of the functional analysis under the RV and
// Procrustes measures, from the loaded data to the test's results, against a
// plain recomputation.
//
// The phylogeny is given as distances between five OTUs that are points of a
// plane, so its principal coordinates F reproduce the centred cross products
// G of the points exactly: F F' = G.  Both measures then follow from G with
// no ordination at all: with Bc the column-centred B (unit-length columns),
// RV = <Bc Bc', G> / sqrt(<Bc Bc', Bc Bc'> <G, G>) and Procrustes = (sum of
// the singular values of Bc' F) / sqrt(tr(Bc' Bc) tr(G)), where the singular
// values are the square roots of the eigenvalues of the 2 x 2 matrix
// M = Bc' G Bc: their sum is sqrt(tr M + 2 sqrt(det M)).  A null value is the
// same statistic with G[l[i]][l[j]] for the taxa-shuffle list l, drawn here
// from the program's seeded generator as the test draws it.
#include <gsl/gsl_rng.h>
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "app/functional/scaling_up.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "lib/functional/permutation_inference.h"
#include "lib/random/random_generator.h"
#include "support/null_quantiles.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr int kOtus = 5;
constexpr int kCommunities = 4;
constexpr int kTraits = 2;

// Phylogenetic positions of the OTUs (the distances are those of the plane).
constexpr double kPoint[kOtus][2] = {{0, 0}, {0.25, 0}, {0, 0.5}, {0.75, 0.25}, {0.5, 0.75}};
constexpr double kTrait[kOtus][kTraits] = {{1, 4}, {2, 1}, {4, 3}, {3, 5}, {5, 2}};
constexpr double kAbundance[kOtus][kCommunities] = {
    {3, 0, 1, 2}, {1, 2, 0, 1}, {0, 4, 2, 1}, {2, 1, 3, 0}, {1, 1, 1, 5}};

// G = Pc Pc' with Pc the column-centred points.
Matrix CentredCrossProducts() {
  double mean[2] = {0, 0};
  for (const auto& p : kPoint) mean[0] += p[0] / kOtus, mean[1] += p[1] / kOtus;
  Matrix G(kOtus, std::vector<double>(kOtus, 0));
  for (int i = 0; i < kOtus; ++i)
    for (int j = 0; j < kOtus; ++j)
      for (int a = 0; a < 2; ++a) G[i][j] += (kPoint[i][a] - mean[a]) * (kPoint[j][a] - mean[a]);
  return G;
}

// B with unit-length columns, then column-centred.
Matrix CentredUnitTraits() {
  Matrix B(kOtus, std::vector<double>(kTraits, 0));
  for (int t = 0; t < kTraits; ++t) {
    double ss = 0, mean = 0;
    for (int i = 0; i < kOtus; ++i) ss += kTrait[i][t] * kTrait[i][t];
    for (int i = 0; i < kOtus; ++i) mean += kTrait[i][t] / std::sqrt(ss) / kOtus;
    for (int i = 0; i < kOtus; ++i) B[i][t] = kTrait[i][t] / std::sqrt(ss) - mean;
  }
  return B;
}

// BF of the OTU order l (0-based: row i of F is that of OTU l[i]).
double Signal(int optRo, const std::vector<int>& l) {
  const Matrix G0 = CentredCrossProducts();
  const Matrix B = CentredUnitTraits();
  Matrix G(kOtus, std::vector<double>(kOtus));
  for (int i = 0; i < kOtus; ++i)
    for (int j = 0; j < kOtus; ++j) G[i][j] = G0[l[i]][l[j]];
  if (optRo == 3) {
    double sbg = 0, sbb = 0, sgg = 0;
    for (int i = 0; i < kOtus; ++i)
      for (int j = 0; j < kOtus; ++j) {
        double s = 0;
        for (int t = 0; t < kTraits; ++t) s += B[i][t] * B[j][t];
        sbg += s * G[i][j];
        sbb += s * s;
        sgg += G[i][j] * G[i][j];
      }
    return sbg / std::sqrt(sbb * sgg);
  }
  double M[kTraits][kTraits] = {};
  for (int a = 0; a < kTraits; ++a)
    for (int b = 0; b < kTraits; ++b)
      for (int i = 0; i < kOtus; ++i)
        for (int j = 0; j < kOtus; ++j) M[a][b] += B[i][a] * G[i][j] * B[j][b];
  double trB = 0, trG = 0;
  for (int i = 0; i < kOtus; ++i) {
    trG += G[i][i];
    for (int t = 0; t < kTraits; ++t) trB += B[i][t] * B[i][t];
  }
  const double det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
  return std::sqrt(M[0][0] + M[1][1] + 2 * std::sqrt(det)) / std::sqrt(trB * trG);
}

// The lists of the unrestricted taxa shuffle (every OTU eligible), drawn
// from the program's generator as the test draws them.
std::vector<std::vector<int>> ShuffleLists(unsigned long seed, int count) {
  InitRndNumberGenerator(seed);
  std::vector<std::vector<int>> lists;
  for (int it = 0; it < count; ++it) {
    std::vector<int> l(kOtus);
    for (int i = 0; i < kOtus; ++i) l[i] = i;
    for (int i = 0; i + 1 < kOtus; ++i)
      std::swap(l[i], l[i + gsl_rng_uniform_int(r, static_cast<unsigned long>(kOtus - i))]);
    lists.push_back(l);
  }
  return lists;
}

class PhylogeneticSignal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dataset.tcst = kOtus;
    dataset.ncsm = kCommunities;
    dataset.nch = kTraits;
    dataset.nenv = 1;
    dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    for (int i = 0; i < dataset.tcst; ++i) {
      for (int t = 0; t < dataset.nch; ++t) dataset.csm_Float[i][t] = kTrait[i][t];
      for (int k = 0; k < dataset.ncsm; ++k) dataset.cadat[i][k] = kAbundance[i][k];
    }
    dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
    for (int k = 0; k < dataset.ncsm; ++k) dataset.env[k][0] = 1.5 * k + (k % 2);
    dataset.envVarType = Dim1<int>(dataset.nenv);
    dataset.envVarType[0] = 3;
    dataset.eVarSelect = Dim1<int>(dataset.nenv);
    dataset.eVarSelect[0] = 1;
    dataset.optEnvVarType = 1;
    dataset.chtype = Dim1<int>(dataset.nch);
    dataset.chrange = Dim1<double>(dataset.nch);
    dataset.weight = Dim1<double>(dataset.nch);
    for (int t = 0; t < dataset.nch; ++t) dataset.chtype[t] = 3, dataset.weight[t] = 1;
    dataset.nGrPoly = Dim1<int>(1);
    dataset.nGrPoly[0] = 2;
    dataset.partition_OTUs = Dim1<int>(dataset.tcst);
    dataset.weight_OTUs = Dim1<int>(dataset.tcst);
    analysis.partition_OTUs_Phyl = Dim1<int>(dataset.tcst);
    for (int i = 0; i < dataset.tcst; ++i) {
      dataset.partition_OTUs[i] = i < 2 ? 1 : 2;
      analysis.partition_OTUs_Phyl[i] = i < 3 ? 1 : 2;
      dataset.weight_OTUs[i] = 1;
    }
    dataset.relSelect = Dim1<int>(dataset.ncsm);
    for (int k = 0; k < dataset.ncsm; ++k) dataset.relSelect[k] = 1;

    analysis.includePhylogeny = true;
    dataset.phylogenyMatrixType = 3;
    analysis.nTaxa = 2;
    analysis.fuzzyPhyl = 1;
    dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
    for (int i = 0; i < dataset.tcst; ++i)
      for (int j = 0; j < dataset.tcst; ++j)
        dataset.phylogenyRese[i][j] = std::hypot(kPoint[i][0] - kPoint[j][0], kPoint[i][1] - kPoint[j][1]);

    saved.fuzzy = 0;
    saved.rese_opt = 6;
    analysis.keepAdditivity = true;
    analysis.optUnitTotalAdjust2 = true;
    saved.partOpt = 0;
    analysis.restrictRaoWithinOpt = false;
    prefs.BealsIncludeOpt = false;
    prefs.countDoubleAbsence = 0;
    prefs.saveRndData = 'n';
    analysis.optTaxaSiteShuffle = 't';
    analysis.optWeightedNullModel = false;
    analysis.optRestrictPermutNullModel = 0;
    analysis.doBootstrapOpt = false;
    prefs.twoTailedTest = false;
    prefs.oneMatrixPermPartialCorr = false;
    prefs.nonParametricSES_opt = false;
    analysis.niter = 4;
  }

  void TearDown() override {
    analysis.includePhylogeny = false;
    analysis.partition_OTUs_Phyl = Dim1<int>();
    dataset.phylogenyRese = Dim2<double>();
  }
};

TEST_P(PhylogeneticSignal, ObservedAndNullValuesOfBFUnderRVAndProcrustes) {
  analysis.opt_ro = GetParam();
  ScalingUpData d;
  AllocateScalingUp(d);
  SelectEnvironment(d);
  EnvironmentResemblance(d);
  BuildCompositions(d);
  ScaleCompositions(d);
  SmoothComposition(d);
  GiniSimpson(d);
  BuildPhylogeny(d);
  PrepareTraits(d);
  BuildTypes(d);
  ASSERT_TRUE(d.SfDiss);
  ASSERT_EQ(d.nDims, 2) << "points of a plane have two principal coordinates";

  const unsigned long seed = 11;
  ScalingUpRecord holder(d);
  PermTest_FunctionalPhyl_Correl_Input& in = holder.record();
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  InitRndNumberGenerator(seed);
  ASSERT_TRUE(PermTest_FunctionalPhyl_Correl(&in));
  omp_set_num_threads(threads);
  const unsigned long nextAfterTest = gsl_rng_get(r);

  std::vector<int> identity(kOtus);
  for (int i = 0; i < kOtus; ++i) identity[i] = i;
  const double observed = Signal(analysis.opt_ro, identity);
  std::vector<double> nulls;
  int reached = 1;
  for (const std::vector<int>& l : ShuffleLists(seed, analysis.niter - 1)) {
    nulls.push_back(Signal(analysis.opt_ro, l));
    if (nulls.back() >= observed - 1e-12) ++reached;
  }
  EXPECT_EQ(gsl_rng_get(r), nextAfterTest) << "the replay drew as many numbers as the test";

  // A dissimilarity phylogeny leaves the sign of RV and Procrustes as it is.
  const ReportedStatistic& bf =
      *std::find_if(std::begin(kReportedStatistics), std::end(kReportedStatistics),
                    [](const ReportedStatistic& s) { return s.slot == kStatBF; });
  EXPECT_NEAR(in.ro[bf.orderA], observed, 1e-10);
  double mean = 0;
  for (double v : nulls) mean += v / static_cast<double>(nulls.size());
  EXPECT_NEAR(in.expected[bf.orderB], mean, 1e-10);
  // With three null values the two limits and the mean fix every one of them.
  EXPECT_NEAR(in.LL[bf.orderB], Quantile(nulls, 0.025), 1e-10);
  EXPECT_NEAR(in.UL[bf.orderB], Quantile(nulls, 0.975), 1e-10);
  EXPECT_EQ(in.pValue[bf.orderA], reached / static_cast<double>(analysis.niter));
}

INSTANTIATE_TEST_SUITE_P(Measures, PhylogeneticSignal, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == 2 ? std::string("Procrustes") : std::string("RV");
                         });

}  // namespace
