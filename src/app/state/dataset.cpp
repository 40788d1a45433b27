#include "app/state/dataset.h"

#include "app/state/saved_settings.h"

SessionData dataset;

void SelectCurrentPartitions() {
  const bool partOk = whichPart >= 0 && whichPart < kMaxPartitions &&
                      nGroupsP.size() == kMaxPartitions && groupRelP.rows() == kMaxPartitions &&
                      grLabelP.extent(0) == kMaxPartitions;
  nGroups = partOk ? nGroupsP[whichPart] : 0;
  groupRel = partOk ? groupRelP[whichPart] : nullptr;
  grLabel = partOk ? grLabelP[whichPart] : nullptr;

  const bool cstOk = whichCstPart >= 0 && whichCstPart < kMaxPartitions &&
                     nGroupsCstP.size() == kMaxPartitions &&
                     groupCstP.rows() == kMaxPartitions &&
                     grCstLabelP.extent(0) == kMaxPartitions;
  nCstGroups = cstOk ? nGroupsCstP[whichCstPart] : 0;
  groupCst = cstOk ? groupCstP[whichCstPart] : nullptr;
  grCstLabel = cstOk ? grCstLabelP[whichCstPart] : nullptr;
}

void FreeGlobals1() {
  whichTolvak = "NULL";
  whichEnvTolvak = "NULL";
  hasHier = hasCstRese = hasCstClus = hasNRese = hasPRese = hasProbN = hasRo = hasProbRo = 0;
  hasEnvRese = hasScores = hasReClus = hasAOCScor = hasEnvScores = hasEnvRank = 0;
  hasRoVelComplexPROB = hasRoVelComplex = hasVelocity = hasComplexity = 0;
  nPart = 0;
  nGroups = 0;
  nPartCst = 0;
  nCstGroups = 0;
  whichLevelGrCST = 1;
}

void FreeGlobals2() {
  // Each owner releases the extents it was made with; absent arrays are empty
  // owners and releasing them touches nothing.
  chLabel = {};
  reLabel = {};
  grLabelP = {};
  grCstLabelP = {};
  nchor = {};
  weight = {};
  weight_OTUs = {};
  chtype = {};
  traitGroups = {};
  chrange = {};
  onsta = {};
  ncst = {};
  rcst = {};
  nGrPoly = {};
  cadat = {};
  csm_Float = {};
  env = {};
  envLabel = {};
  envVarType = {};
  relSelect = {};
  eVarSelect = {};
  nGroupsP = {};
  groupRelP = {};
  partLabel = {};
  nGroupsCstP = {};
  whichLevelGrCstP = {};
  groupCstP = {};
  partCstLabel = {};
  partition_OTUs = {};
  spp = {};
  sppRelMap = {};
  cstSppMap = {};
  phylogenyRese = {};
  phylogenyData = {};
  phylogenyVarType = {};
  hasPhylogeny = false;
  hasTraitGroups = false;
  groupRel = nullptr;
  grLabel = nullptr;
  groupCst = nullptr;
  grCstLabel = nullptr;
}
