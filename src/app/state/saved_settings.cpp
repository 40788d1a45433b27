#include "app/state/saved_settings.h"

// Start-up values: every result name "NULL", every flag and option 0, as
// before any analysis of the session has run.

std::string whichEnvRese = "NULL", whichEnvScores = "NULL", whichEnvRank = "NULL",
            whichHier = "NULL", whichCstRese = "NULL", whichNRese = "NULL", whichPRese = "NULL",
            whichRo = "NULL", whichProbRo = "NULL", whichScores = "NULL", whichProbN = "NULL",
            whichReClus = "NULL", whichCstClus = "NULL", whichAOCScor = "NULL",
            whichComplexity = "NULL", whichVelocity = "NULL", whichRoVelComplex = "NULL";
std::string whichTolvak = "NULL", whichEnvTolvak = "NULL";

int hasEnvRese = 0, hasEnvScores = 0, hasEnvRank = 0, hasHier = 0, hasCstRese = 0, hasNRese = 0,
    hasPRese = 0, hasRo = 0, hasProbRo = 0, hasScores = 0, hasProbN = 0, hasReClus = 0,
    hasCstClus = 0, hasAOCScor = 0, hasVegOrdiCorrel = 0, hasEnvOrdiCorrel = 0,
    hasComplexity = 0, hasVelocity = 0, hasRoVelComplex = 0, hasRoVelComplexPROB = 0;

int isHierarchical = 0;
int traitBasedOpt = 0;
int rese_opt = 0;
int partOpt = 0;
int fuzzy = 0;
double fuzziness = 0.0;
int poolCSTopt = 0;
int clusMethPoolCSTs = 0;

int optEnvStruct = 0, reseCstOpt = 0;
int reseTypeOrd = 0, reseTypeClus = 0, reseTypeEv = 0, reseTypeRnd = 0, reseTypeERank = 0,
    cohe = 0, groupDissMeth = 0, empir_opt = 0, keepRichness = 0;
int whichPartAOC = 0, whichPartCstAOC = 0;
int doDistrib = 0;
int adjacentRelOpt = 0, whichLevelCst = 0;
int envVecTrOpt = 0;
