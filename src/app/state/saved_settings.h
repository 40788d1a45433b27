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

// The results of the running session: the result files of the running
// analysis and the result-present flags (0/1) that the end of a session
// clears; a default SessionResults is the state before any analysis ran.
struct SessionResults {
  std::string whichTolvak = "NULL", whichEnvTolvak = "NULL";
  int hasEnvRese = 0, hasEnvScores = 0, hasEnvRank = 0, hasHier = 0, hasCstRese = 0, hasNRese = 0,
      hasPRese = 0, hasRo = 0, hasProbRo = 0, hasScores = 0, hasProbN = 0, hasReClus = 0,
      hasCstClus = 0, hasAOCScor = 0, hasComplexity = 0, hasVelocity = 0, hasRoVelComplex = 0,
      hasRoVelComplexPROB = 0;
};

struct SavedSettings : SessionResults {
  // Result-file names; "NULL" when unset.
  std::string whichEnvRese = "NULL", whichEnvScores = "NULL", whichEnvRank = "NULL",
              whichHier = "NULL", whichCstRese = "NULL", whichNRese = "NULL", whichPRese = "NULL",
              whichRo = "NULL", whichProbRo = "NULL", whichScores = "NULL", whichProbN = "NULL",
              whichReClus = "NULL", whichCstClus = "NULL", whichAOCScor = "NULL",
              whichComplexity = "NULL", whichVelocity = "NULL", whichRoVelComplex = "NULL";
  // Result-present flags (0/1) that the end of a session keeps.
  int hasVegOrdiCorrel = 0, hasEnvOrdiCorrel = 0;

  // Analysis options of the functional analysis.
  int isHierarchical = 0;    // 1 hierarchical analysis, 0 single level
  int traitBasedOpt = 0;     // 1 trait-based scaling-up
  int rese_opt = 0;          // resemblance function between communities (1 to 10)
  int partOpt = 0;           // data partition: 0 none, 1 quantitative, 2 qualitative component
  int fuzzy = 0;             // belonging of OTUs to types: 0 crisp, 3 fuzzy
  double fuzziness = 0.0;    // fuzziness of the belonging
  int poolCSTopt = 0;        // 1 monothetic, 2 polythetic types
  int clusMethPoolCSTs = 0;  // clustering method of the types (0: the user's partition)

  // Kept values.
  int optEnvStruct = 0, reseCstOpt = 0;
  int reseTypeOrd = 0, reseTypeClus = 0, reseTypeEv = 0, reseTypeRnd = 0, reseTypeERank = 0,
      cohe = 0, groupDissMeth = 0, empir_opt = 0, keepRichness = 0;
  int whichPartAOC = 0, whichPartCstAOC = 0;
  int doDistrib = 0;
  int adjacentRelOpt = 0, whichLevelCst = 0;
  int envVecTrOpt = 0;  // read from an integer standing right after the tag; never written
};

extern SavedSettings saved;
