// The analysis options, result-file names and result-present flags that the
// track file keeps between runs of a session.
//
// The functional-analysis settings dialog sets the analysis options
// (isHierarchical, traitBasedOpt, rese_opt, partOpt, fuzzy, fuzziness,
// poolCSTopt, clusMethPoolCSTs) and the functional-analysis entry whichHier
// and hasHier; every other value here is only carried from the track file to
// these variables and back ("kept").
#pragma once

#include <string>

// Result-file names; "NULL" when unset.
extern std::string whichEnvRese, whichEnvScores, whichEnvRank, whichHier, whichCstRese,
    whichNRese, whichPRese, whichRo, whichProbRo, whichScores, whichProbN, whichReClus,
    whichCstClus, whichAOCScor, whichComplexity, whichVelocity, whichRoVelComplex;
// Result files of the running analysis; reset to "NULL" at the end of a session.
extern std::string whichTolvak, whichEnvTolvak;

// Result-present flags (0/1).
extern int hasEnvRese, hasEnvScores, hasEnvRank, hasHier, hasCstRese, hasNRese, hasPRese, hasRo,
    hasProbRo, hasScores, hasProbN, hasReClus, hasCstClus, hasAOCScor, hasVegOrdiCorrel,
    hasEnvOrdiCorrel, hasComplexity, hasVelocity, hasRoVelComplex, hasRoVelComplexPROB;

// Analysis options of the functional analysis.
extern int isHierarchical;    // 1 hierarchical analysis, 0 single level
extern int traitBasedOpt;     // 1 trait-based scaling-up
extern int rese_opt;          // resemblance function between communities (1 to 10)
extern int partOpt;           // data partition: 0 none, 1 quantitative, 2 qualitative component
extern int fuzzy;             // belonging of OTUs to types: 0 crisp, 3 fuzzy
extern double fuzziness;      // fuzziness of the belonging
extern int poolCSTopt;        // 1 monothetic, 2 polythetic types
extern int clusMethPoolCSTs;  // clustering method of the types (0: the user's partition)

// Kept values.
extern int optEnvStruct, reseCstOpt;
extern int reseTypeOrd, reseTypeClus, reseTypeEv, reseTypeRnd, reseTypeERank, cohe,
    groupDissMeth, empir_opt, keepRichness;
extern int whichPartAOC, whichPartCstAOC;
extern int doDistrib;
extern int adjacentRelOpt, whichLevelCst;
extern int envVecTrOpt;  // read from an integer standing right after the tag; never written
