#include "app/state/analysis_options.h"

int reseCSTopt = 1;
bool optRndTests = true;
bool optWeightedNullModel = false;
bool optCoVariable = false;

bool OTUsTypesAreSpecies = false;

int opt_ro = 1;
int whichObj = 'r';
char opt_MatrixCorr = 'm';
bool squareDistMatrixOpt = false;

bool restrictRaoWithinOpt = false;
bool keepAdditivity = true;
bool optUnitTotalAdjust2 = false;

bool includePhylogeny = false;
Dim1<int> partition_OTUs_Phyl;
int nTaxa = 0;
int fuzzyPhyl = 0;

int niter = 1;
int optTaxaSiteShuffle = 't';
int optRestrictPermutNullModel = 0;
Dim1<int> nestingMembershipOTUs;
bool doBootstrapOpt = false;
int seedOpt = 1;
std::uint32_t rseed = 0;

int printDetail = 0;
std::string tolvakMode = "w";
bool runMacro = false;

int opt_struct = 9;
