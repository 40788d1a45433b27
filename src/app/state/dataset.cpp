#include "app/state/dataset.h"

#include "app/state/saved_settings.h"

SessionData dataset;

void SelectCurrentPartitions() {
  const bool partOk = dataset.whichPart >= 0 && dataset.whichPart < kMaxPartitions &&
                      dataset.nGroupsP.size() == kMaxPartitions && dataset.groupRelP.rows() == kMaxPartitions &&
                      dataset.grLabelP.extent(0) == kMaxPartitions;
  dataset.nGroups = partOk ? dataset.nGroupsP[dataset.whichPart] : 0;
  dataset.groupRel = partOk ? dataset.groupRelP[dataset.whichPart] : nullptr;
  dataset.grLabel = partOk ? dataset.grLabelP[dataset.whichPart] : nullptr;

  const bool cstOk = dataset.whichCstPart >= 0 && dataset.whichCstPart < kMaxPartitions &&
                     dataset.nGroupsCstP.size() == kMaxPartitions &&
                     dataset.groupCstP.rows() == kMaxPartitions &&
                     dataset.grCstLabelP.extent(0) == kMaxPartitions;
  dataset.nCstGroups = cstOk ? dataset.nGroupsCstP[dataset.whichCstPart] : 0;
  dataset.groupCst = cstOk ? dataset.groupCstP[dataset.whichCstPart] : nullptr;
  dataset.grCstLabel = cstOk ? dataset.grCstLabelP[dataset.whichCstPart] : nullptr;
}

void FreeGlobals1() {
  saved.whichTolvak = "NULL";
  saved.whichEnvTolvak = "NULL";
  saved.hasHier = saved.hasCstRese = saved.hasCstClus = saved.hasNRese = saved.hasPRese = saved.hasProbN = saved.hasRo = saved.hasProbRo = 0;
  saved.hasEnvRese = saved.hasScores = saved.hasReClus = saved.hasAOCScor = saved.hasEnvScores = saved.hasEnvRank = 0;
  saved.hasRoVelComplexPROB = saved.hasRoVelComplex = saved.hasVelocity = saved.hasComplexity = 0;
  dataset.nPart = 0;
  dataset.nGroups = 0;
  dataset.nPartCst = 0;
  dataset.nCstGroups = 0;
  dataset.whichLevelGrCST = 1;
}

void FreeGlobals2() {
  // Each owner releases the extents it was made with; absent arrays are empty
  // owners and releasing them touches nothing.
  dataset.chLabel = {};
  dataset.reLabel = {};
  dataset.grLabelP = {};
  dataset.grCstLabelP = {};
  dataset.nchor = {};
  dataset.weight = {};
  dataset.weight_OTUs = {};
  dataset.chtype = {};
  dataset.traitGroups = {};
  dataset.chrange = {};
  dataset.onsta = {};
  dataset.ncst = {};
  dataset.rcst = {};
  dataset.nGrPoly = {};
  dataset.cadat = {};
  dataset.csm_Float = {};
  dataset.env = {};
  dataset.envLabel = {};
  dataset.envVarType = {};
  dataset.relSelect = {};
  dataset.eVarSelect = {};
  dataset.nGroupsP = {};
  dataset.groupRelP = {};
  dataset.partLabel = {};
  dataset.nGroupsCstP = {};
  dataset.whichLevelGrCstP = {};
  dataset.groupCstP = {};
  dataset.partCstLabel = {};
  dataset.partition_OTUs = {};
  dataset.spp = {};
  dataset.sppRelMap = {};
  dataset.cstSppMap = {};
  dataset.phylogenyRese = {};
  dataset.phylogenyData = {};
  dataset.phylogenyVarType = {};
  dataset.hasPhylogeny = false;
  dataset.hasTraitGroups = false;
  dataset.groupRel = nullptr;
  dataset.grLabel = nullptr;
  dataset.groupCst = nullptr;
  dataset.grCstLabel = nullptr;
}
