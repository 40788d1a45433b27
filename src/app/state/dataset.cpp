#include "app/state/dataset.h"

#include "app/state/saved_settings.h"

int tcst = 0;
int ncsm = 0;
int nch = 0;
int nenv = 0;
int nSpp = 0;
int nClados = 0;

Dim2<double> csm_Float;
Dim2<double> cadat;
Dim2<double> env;
Dim2<double> phylogenyRese;
Dim2<double> phylogenyData;

Dim2<char> chLabel;
Dim2<char> reLabel;
Dim2<char> envLabel;
Dim2<char> spp;

Dim1<int> chtype;
Dim1<int> onsta;
Dim1<double> chrange;
Dim1<int> traitGroups;
Dim1<double> weight;
Dim1<int> nchor;
Dim1<int> nGrPoly;
Dim1<int> rcst;
bool hasTraitGroups = false;

Dim1<int> weight_OTUs;
Dim1<int> partition_OTUs;

Dim1<int> relSelect;
Dim1<int> ncst;

Dim1<int> envVarType;
Dim1<int> eVarSelect;

int optEnvVarType = 0;
int temEnvBin = 0, temEnvQual = 0, temEnvQuant = 0;

Dim2<char> cstSppMap;
Dim2<char> sppRelMap;

bool hasPhylogeny = false;
int phylogenyMatrixType = 0;
Dim1<int> phylogenyVarType;

int nPart = 0;
Dim2<char> partLabel;
Dim1<int> nGroupsP;
Dim2<int> groupRelP;
Dim3<char> grLabelP;
int whichPart = 0;
int nGroups = 0;
int* groupRel = nullptr;
char** grLabel = nullptr;

int nPartCst = 0;
Dim2<char> partCstLabel;
Dim1<int> nGroupsCstP;
Dim2<int> groupCstP;
Dim3<char> grCstLabelP;
Dim1<int> whichLevelGrCstP;
int whichCstPart = 0;
int nCstGroups = 0;
int* groupCst = nullptr;
char** grCstLabel = nullptr;
int whichLevelGrCST = 1;

std::string dataName;
std::string envName;
std::string whichSpp;
std::string whichFormda;
double ca_code[7] = {0, 0, 0, 0, 0, 0, 0};
int SMWSize = 1;
int emptyReleves = 0;
int dirtyOrig = 0;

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
