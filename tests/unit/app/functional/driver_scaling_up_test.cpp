// The scaling-up steps of the functional analysis on small hand-checked data
// sets: OTU deselection and rescaling, Gini-Simpson index, type means with
// missing values, phylogenetic descriptors read as similarities, and the
// test record's resemblance option.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/functional/scaling_up.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"

namespace {

constexpr double kMissing = -999.0;

// One community holding four OTUs with abundances 1, 2, 3, 1.
class ScalingUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataset.tcst = 4;
    dataset.ncsm = 1;
    dataset.nch = 1;
    dataset.nenv = 0;
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    const double w[] = {1, 2, 3, 1};
    for (int j = 0; j < dataset.tcst; ++j) dataset.cadat[j][0] = w[j];
    dataset.weight_OTUs = Dim1<int>(dataset.tcst);
    for (int j = 0; j < dataset.tcst; ++j) dataset.weight_OTUs[j] = 1;
    dataset.nGrPoly = Dim1<int>(1);
    dataset.nGrPoly[0] = 2;
    analysis.keepAdditivity = true;
    analysis.optUnitTotalAdjust2 = true;
    saved.partOpt = 0;
    analysis.restrictRaoWithinOpt = false;
    analysis.includePhylogeny = false;
  }
};

TEST_F(ScalingUpTest, GiniSimpsonAndRichnessOfOneCommunity) {
  ScalingUpData d;
  AllocateScalingUp(d);
  BuildCompositions(d);
  ScaleCompositions(d);
  GiniSimpson(d);
  EXPECT_EQ(d.richness[0], 4);
  // 1 - (1 + 4 + 9 + 1) / 49
  EXPECT_NEAR(d.D[0], 34.0 / 49.0, 1e-12);
}

// Deselecting OTU 4: W0 always loses its column; W loses it and is rescaled
// only when the scale of the full OTU set is kept.
TEST_F(ScalingUpTest, DeselectedOtuInWAndW0) {
  struct Case {
    bool keepAdditivity;
    double w[4];
    double w0[4];
  };
  const Case cases[] = {
      {true, {1 / 7.0, 2 / 7.0, 3 / 7.0, 1 / 7.0}, {1 / 6.0, 2 / 6.0, 3 / 6.0, 0}},
      {false, {1 / 6.0, 2 / 6.0, 3 / 6.0, 0}, {1 / 6.0, 2 / 6.0, 3 / 6.0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepAdditivity);
    analysis.keepAdditivity = c.keepAdditivity;
    dataset.weight_OTUs[3] = 0;
    ScalingUpData d;
    AllocateScalingUp(d);
    EXPECT_TRUE(d.someExcluded);
    EXPECT_EQ(d.scaleKept, !c.keepAdditivity);
    BuildCompositions(d);
    ScaleCompositions(d);
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(d.W[0][j], c.w[j], 1e-12) << j;
      EXPECT_NEAR(d.W0[0][j], c.w0[j], 1e-12) << j;
      EXPECT_EQ(d.W2[0][j], dataset.cadat[j][0]) << "Beals input stays untouched";
    }
  }
}

TEST(TypeMeans, MissingValuesLeaveTheMeanOfThePresentMembers) {
  // Types {0, 1} and {2}; trait 0 has a missing value in type 0, trait 1 is
  // missing for every member of type 1.
  Dim2<double> Uc(3, 2), B(3, 2), means(2, 2);
  Uc[0][0] = Uc[1][0] = 1;
  Uc[2][1] = 1;
  B[0][0] = 4;
  B[1][0] = kMissing;
  B[2][0] = 7;
  B[0][1] = 1;
  B[1][1] = 3;
  B[2][1] = kMissing;
  TypeMeans(3, 2, 2, Uc, B, means);
  EXPECT_EQ(means[0][0], 4.0);
  EXPECT_EQ(means[0][1], 2.0);
  EXPECT_EQ(means[1][0], 7.0);
  EXPECT_EQ(means[1][1], kMissing);

  Dim1<int> sizes(2);
  TypeSizes(3, 2, Uc, sizes);
  EXPECT_EQ(sizes[0], 2);
  EXPECT_EQ(sizes[1], 1);
}

// Descriptors become Gower similarities and are read as similarities: two
// OTUs with the same descriptors are identical (dissimilarity 0), so a
// community holding only them has no phylogenetic entropy.
TEST_F(ScalingUpTest, PhylogeneticDescriptorsAreSimilarities) {
  dataset.tcst = 3;
  dataset.ncsm = 1;
  dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  dataset.cadat[0][0] = 1;
  dataset.cadat[1][0] = 1;
  dataset.weight_OTUs = Dim1<int>(dataset.tcst);
  for (int j = 0; j < dataset.tcst; ++j) dataset.weight_OTUs[j] = 1;
  analysis.includePhylogeny = true;
  dataset.phylogenyMatrixType = 2;
  dataset.nClados = 1;
  dataset.phylogenyData = Dim2<double>(dataset.tcst, dataset.nClados);
  dataset.phylogenyData[0][0] = dataset.phylogenyData[1][0] = 1;
  dataset.phylogenyData[2][0] = 0;
  dataset.phylogenyVarType = Dim1<int>(dataset.nClados);
  dataset.phylogenyVarType[0] = 1;
  dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  analysis.nTaxa = 2;
  analysis.partition_OTUs_Phyl = Dim1<int>(dataset.tcst);
  analysis.partition_OTUs_Phyl[0] = analysis.partition_OTUs_Phyl[1] = 1;
  analysis.partition_OTUs_Phyl[2] = 2;
  analysis.fuzzyPhyl = 1;
  prefs.sqrtDissimOpt_RaoPhyl = false;
  saved.rese_opt = 6;

  ScalingUpData d;
  AllocateScalingUp(d);
  BuildCompositions(d);
  ScaleCompositions(d);
  BuildPhylogeny(d);
  EXPECT_FALSE(d.SfDiss);
  EXPECT_EQ(dataset.phylogenyRese[0][1], 1.0);
  EXPECT_NEAR(d.Rf[0], 0.0, 1e-12);
  // OTUs 1 and 2 belong wholly to their own taxon.
  EXPECT_NEAR(d.Q[0][0], 1.0, 1e-6);
  EXPECT_NEAR(d.P[0][0], 1.0, 1e-6);
  analysis.partition_OTUs_Phyl = Dim1<int>();
  analysis.includePhylogeny = false;
}

// Measures 2 to 4 never ask the resemblance function between communities;
// the test record then carries the Euclidean distance, never an undefined
// option.  Measures 1 and 5 keep the user's choice.
TEST_F(ScalingUpTest, RecordResemblanceOption) {
  struct Case {
    int opt_ro;
    int rese_opt;
    int expected;
  };
  const Case cases[] = {{2, 0, 6}, {3, 0, 6}, {4, 0, 6}, {3, 10, 10}, {1, 10, 10}, {5, 6, 6}};
  dataset.relSelect = Dim1<int>(dataset.ncsm);
  dataset.relSelect[0] = 1;
  for (const Case& c : cases) {
    analysis.opt_ro = c.opt_ro;
    saved.rese_opt = c.rese_opt;
    ScalingUpData d;
    AllocateScalingUp(d);
    ScalingUpRecord holder(d);
    EXPECT_EQ(holder.record().rese_opt, c.expected) << c.opt_ro << " " << c.rese_opt;
  }
}

// The community selection reaches the test only under the analysis of
// variance; the correlation measures compare observed and permuted
// statistics over all communities.
TEST_F(ScalingUpTest, RecordCommunitySelection) {
  dataset.ncsm = 2;
  dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  dataset.relSelect = Dim1<int>(dataset.ncsm);
  dataset.relSelect[0] = 1;
  dataset.relSelect[1] = 0;
  for (int measure : {1, 2, 3, 4, 5}) {
    analysis.opt_ro = measure;
    saved.rese_opt = 6;
    ScalingUpData d;
    AllocateScalingUp(d);
    ScalingUpRecord holder(d);
    EXPECT_EQ(holder.record().relSelect[0], 1);
    EXPECT_EQ(holder.record().relSelect[1], measure == 5 ? 0 : 1) << measure;
  }
}

// DE by the kind of the environment, against distances computed here: the
// plain Euclidean distance for one unit; for different units and for binary
// variables only the Euclidean distance after centring every column and
// scaling it to unit length (binary variables are not compared by Gower).
TEST(EnvironmentResemblance, EuclideanDistancesByTheKindOfTheEnvironment) {
  const double E[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  struct Case {
    int kind, type;
    bool standardized;
  };
  const Case cases[] = {{1, 3, false}, {2, 3, true}, {4, 1, true}};
  dataset.ncsm = 3;
  dataset.nenv = 2;
  dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
  for (int i = 0; i < dataset.ncsm; ++i)
    for (int v = 0; v < dataset.nenv; ++v) dataset.env[i][v] = E[i][v];
  dataset.eVarSelect = Dim1<int>(dataset.nenv);
  dataset.envVarType = Dim1<int>(dataset.nenv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    dataset.optEnvVarType = c.kind;
    dataset.temEnvQual = 0;
    for (int v = 0; v < dataset.nenv; ++v) dataset.eVarSelect[v] = 1, dataset.envVarType[v] = c.type;
    double Z[3][2];
    for (int v = 0; v < dataset.nenv; ++v) {
      double mean = 0, ss = 0;
      for (int i = 0; i < dataset.ncsm; ++i) mean += E[i][v] / dataset.ncsm;
      for (int i = 0; i < dataset.ncsm; ++i) ss += (E[i][v] - mean) * (E[i][v] - mean);
      for (int i = 0; i < dataset.ncsm; ++i)
        Z[i][v] = c.standardized ? (E[i][v] - mean) / std::sqrt(ss) : E[i][v];
    }
    ScalingUpData d;
    d.nEnvSel = dataset.nenv;
    d.Ep = Dim2<double>(dataset.ncsm, dataset.nenv);
    d.Egroups = Dim2<double>(dataset.ncsm, dataset.nenv);
    d.EpType = Dim1<int>(dataset.nenv);
    d.DE = Dim2<double>(dataset.ncsm, dataset.ncsm);
    SelectEnvironment(d);
    EnvironmentResemblance(d);
    for (int a = 0; a < dataset.ncsm; ++a)
      for (int b = 0; b < dataset.ncsm; ++b) {
        const double dist = std::hypot(Z[a][0] - Z[b][0], Z[a][1] - Z[b][1]);
        // The standardized values are rounded to single precision.
        EXPECT_NEAR(d.DE[a][b], dist, 1e-6) << a << " " << b;
      }
  }
  dataset.nenv = 0;
  dataset.env = Dim2<double>();
}

}  // namespace
