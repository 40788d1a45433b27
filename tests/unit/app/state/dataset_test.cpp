#include <gtest/gtest.h>

#include "app/state/dataset.h"
#include "app/state/saved_settings.h"

namespace {

// Builds the arrays a loaded data set has, for the current sizes.
void MakeArrays(bool withEnv, bool withSpecies, bool withPhylogeny) {
  dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
  dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
  dataset.reLabel = Dim2<char>(dataset.ncsm, kLabelRoom);
  dataset.chtype = Dim1<int>(dataset.nch);
  dataset.relSelect = Dim1<int>(dataset.ncsm);
  dataset.groupRelP = Dim2<int>(kMaxPartitions, dataset.ncsm);
  dataset.grLabelP = Dim3<char>(kMaxPartitions, dataset.ncsm, kGroupLabelRoom);
  dataset.nGroupsP = Dim1<int>(kMaxPartitions);
  dataset.groupCstP = Dim2<int>(kMaxPartitions, dataset.tcst);
  dataset.grCstLabelP = Dim3<char>(kMaxPartitions, dataset.tcst, kGroupLabelRoom);
  dataset.nGroupsCstP = Dim1<int>(kMaxPartitions);
  if (withEnv) {
    dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
    dataset.envLabel = Dim2<char>(dataset.nenv, kLabelRoom);
  }
  if (withSpecies) {
    dataset.spp = Dim2<char>(dataset.nSpp, kLabelRoom);
    dataset.cstSppMap = Dim2<char>(dataset.tcst, dataset.nSpp + 1);
  }
  dataset.hasPhylogeny = withPhylogeny;
  if (withPhylogeny) dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  dataset.hasTraitGroups = true;
}

// The release uses the extents the arrays were made with: lowering the sizes
// afterwards (as trimming OTUs or selecting communities does) must neither
// leak the dropped rows nor free rows that do not exist (the sanitizer build
// checks both).
TEST(DataSetRelease, FreesWithTheExtentsOfAllocationAfterSizesChanged) {
  dataset.tcst = 5;
  dataset.ncsm = 4;
  dataset.nch = 3;
  dataset.nenv = 2;
  dataset.nSpp = 2;
  MakeArrays(true, true, true);
  dataset.tcst = 2;
  dataset.ncsm = 9;
  dataset.nenv = 0;  // E stays allocated: released all the same
  dataset.ReleaseArrays();
  EXPECT_EQ(dataset.csm_Float.get(), nullptr);
  EXPECT_EQ(dataset.env.get(), nullptr);
  EXPECT_EQ(dataset.spp.get(), nullptr);
  EXPECT_EQ(dataset.phylogenyRese.get(), nullptr);
  EXPECT_FALSE(dataset.hasPhylogeny);
  EXPECT_FALSE(dataset.hasTraitGroups);
  EXPECT_EQ(dataset.groupRel, nullptr);
  EXPECT_EQ(dataset.grCstLabel, nullptr);
  EXPECT_EQ(dataset.tcst, 2);  // the sizes keep their values
}

TEST(DataSetRelease, DataSetWithoutOptionalBlocksAndRepeatedRelease) {
  dataset.tcst = 3;
  dataset.ncsm = 2;
  dataset.nch = 1;
  dataset.nenv = 0;
  dataset.nSpp = 0;
  MakeArrays(false, false, false);
  dataset.ReleaseArrays();
  dataset.ReleaseArrays();  // an empty data set: nothing to touch
  EXPECT_EQ(dataset.cadat.get(), nullptr);
}

TEST(DataSetRelease, ClearSessionResultsResetsResultStateAndPartitionCounts) {
  saved.whichTolvak = "aTolvak.txt";
  saved.whichEnvTolvak = "anEnvTolvak.txt";
  saved.hasHier = saved.hasComplexity = saved.hasEnvRese = saved.hasRoVelComplexPROB = 1;
  saved.hasVegOrdiCorrel = 1;  // not one of the flags of a session's results
  dataset.nPart = 3;
  dataset.nGroups = 2;
  dataset.nPartCst = 1;
  dataset.nCstGroups = 4;
  dataset.whichLevelGrCST = 3;
  ClearSessionResults();
  EXPECT_EQ(saved.whichTolvak, "NULL");
  EXPECT_EQ(saved.whichEnvTolvak, "NULL");
  EXPECT_EQ(saved.hasHier + saved.hasComplexity + saved.hasEnvRese + saved.hasRoVelComplexPROB, 0);
  EXPECT_EQ(saved.hasVegOrdiCorrel, 1);
  EXPECT_EQ(dataset.nPart + dataset.nGroups + dataset.nPartCst + dataset.nCstGroups, 0);
  EXPECT_EQ(dataset.whichLevelGrCST, 1);
  saved.hasVegOrdiCorrel = 0;
}

TEST(DataSetPartitions, CurrentPartitionFollowsTheIndexAndRefusesOneOutOfRange) {
  dataset.tcst = 2;
  dataset.ncsm = 3;
  dataset.nch = 1;
  MakeArrays(false, false, false);
  dataset.nGroupsP[4] = 2;
  dataset.whichPart = 4;
  dataset.nGroupsCstP[0] = 1;
  dataset.whichCstPart = 0;
  SelectCurrentPartitions();
  EXPECT_EQ(dataset.nGroups, 2);
  EXPECT_EQ(dataset.groupRel, dataset.groupRelP[4]);
  EXPECT_EQ(dataset.grLabel, dataset.grLabelP[4]);
  EXPECT_EQ(dataset.nCstGroups, 1);
  EXPECT_EQ(dataset.groupCst, dataset.groupCstP[0]);
  dataset.whichPart = 10;
  SelectCurrentPartitions();
  EXPECT_EQ(dataset.nGroups, 0);
  EXPECT_EQ(dataset.groupRel, nullptr);
  dataset.ReleaseArrays();
  dataset.whichPart = 0;
}

}  // namespace
