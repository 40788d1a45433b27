#include <gtest/gtest.h>

#include "app/state/dataset.h"
#include "app/state/saved_settings.h"

namespace {

// Builds the arrays a loaded data set has, for the current sizes.
void MakeArrays(bool withEnv, bool withSpecies, bool withPhylogeny) {
  csm_Float = Dim2<double>(tcst, nch);
  cadat = Dim2<double>(tcst, ncsm);
  chLabel = Dim2<char>(nch, kLabelRoom);
  reLabel = Dim2<char>(ncsm, kLabelRoom);
  chtype = Dim1<int>(nch);
  relSelect = Dim1<int>(ncsm);
  groupRelP = Dim2<int>(kMaxPartitions, ncsm);
  grLabelP = Dim3<char>(kMaxPartitions, ncsm, kGroupLabelRoom);
  nGroupsP = Dim1<int>(kMaxPartitions);
  groupCstP = Dim2<int>(kMaxPartitions, tcst);
  grCstLabelP = Dim3<char>(kMaxPartitions, tcst, kGroupLabelRoom);
  nGroupsCstP = Dim1<int>(kMaxPartitions);
  if (withEnv) {
    env = Dim2<double>(ncsm, nenv);
    envLabel = Dim2<char>(nenv, kLabelRoom);
  }
  if (withSpecies) {
    spp = Dim2<char>(nSpp, kLabelRoom);
    cstSppMap = Dim2<char>(tcst, nSpp + 1);
  }
  hasPhylogeny = withPhylogeny;
  if (withPhylogeny) phylogenyRese = Dim2<double>(tcst, tcst);
  hasTraitGroups = true;
}

// The release uses the extents the arrays were made with: lowering the sizes
// afterwards (as trimming OTUs or selecting communities does) must neither
// leak the dropped rows nor free rows that do not exist (the sanitizer build
// checks both).
TEST(DataSetRelease, FreesWithTheExtentsOfAllocationAfterSizesChanged) {
  tcst = 5;
  ncsm = 4;
  nch = 3;
  nenv = 2;
  nSpp = 2;
  MakeArrays(true, true, true);
  tcst = 2;
  ncsm = 9;
  nenv = 0;  // E stays allocated: released all the same
  FreeGlobals2();
  EXPECT_EQ(csm_Float.get(), nullptr);
  EXPECT_EQ(env.get(), nullptr);
  EXPECT_EQ(spp.get(), nullptr);
  EXPECT_EQ(phylogenyRese.get(), nullptr);
  EXPECT_FALSE(hasPhylogeny);
  EXPECT_FALSE(hasTraitGroups);
  EXPECT_EQ(groupRel, nullptr);
  EXPECT_EQ(grCstLabel, nullptr);
  EXPECT_EQ(tcst, 2);  // the sizes keep their values
}

TEST(DataSetRelease, DataSetWithoutOptionalBlocksAndRepeatedRelease) {
  tcst = 3;
  ncsm = 2;
  nch = 1;
  nenv = 0;
  nSpp = 0;
  MakeArrays(false, false, false);
  FreeGlobals2();
  FreeGlobals2();  // an empty data set: nothing to touch
  EXPECT_EQ(cadat.get(), nullptr);
}

TEST(DataSetRelease, FreeGlobals1ResetsResultStateAndPartitionCounts) {
  whichTolvak = "aTolvak.txt";
  whichEnvTolvak = "anEnvTolvak.txt";
  hasHier = hasComplexity = hasEnvRese = hasRoVelComplexPROB = 1;
  hasVegOrdiCorrel = 1;  // not one of the flags of a session's results
  nPart = 3;
  nGroups = 2;
  nPartCst = 1;
  nCstGroups = 4;
  whichLevelGrCST = 3;
  FreeGlobals1();
  EXPECT_EQ(whichTolvak, "NULL");
  EXPECT_EQ(whichEnvTolvak, "NULL");
  EXPECT_EQ(hasHier + hasComplexity + hasEnvRese + hasRoVelComplexPROB, 0);
  EXPECT_EQ(hasVegOrdiCorrel, 1);
  EXPECT_EQ(nPart + nGroups + nPartCst + nCstGroups, 0);
  EXPECT_EQ(whichLevelGrCST, 1);
  hasVegOrdiCorrel = 0;
}

TEST(DataSetPartitions, CurrentPartitionFollowsTheIndexAndRefusesOneOutOfRange) {
  tcst = 2;
  ncsm = 3;
  nch = 1;
  MakeArrays(false, false, false);
  nGroupsP[4] = 2;
  whichPart = 4;
  nGroupsCstP[0] = 1;
  whichCstPart = 0;
  SelectCurrentPartitions();
  EXPECT_EQ(nGroups, 2);
  EXPECT_EQ(groupRel, groupRelP[4]);
  EXPECT_EQ(grLabel, grLabelP[4]);
  EXPECT_EQ(nCstGroups, 1);
  EXPECT_EQ(groupCst, groupCstP[0]);
  whichPart = 10;
  SelectCurrentPartitions();
  EXPECT_EQ(nGroups, 0);
  EXPECT_EQ(groupRel, nullptr);
  FreeGlobals2();
  whichPart = 0;
}

}  // namespace
