// The options of one functional analysis that the settings dialog writes and
// the functional analysis, the trait ranking and the simulation study read.
//
// Options kept in the track file (isHierarchical, traitBasedOpt, rese_opt,
// partOpt, fuzzy, fuzziness, poolCSTopt, clusMethPoolCSTs, reseCstOpt,
// whichLevelCst) live in app/state/saved_settings.h; the selections and
// partitions the dialog fills (partition_OTUs, relSelect, eVarSelect, weight,
// weight_OTUs, nchor, nGrPoly) belong to the session data set
// (app/state/dataset.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "lib/core/dim.h"

// --- fixed by the dialog ---------------------------------------------------------
struct AnalysisSettings {
  int reseCSTopt = 1;                 // resemblance between OTUs: 1 Gower, 2 Euclidean
  bool optRndTests = true;            // the permutation tests are run
  bool optWeightedNullModel = false;  // the null model weights OTUs by their frequency
  bool optCoVariable = false;         // a co-variable enters the analysis

  // --- OTU types -------------------------------------------------------------------
  bool OTUsTypesAreSpecies = false;  // the types are the species of the data set

  // --- congruence and resemblance between communities --------------------------------
  int opt_ro = 1;             // 1 matrix correlation, 2 Procrustes, 3 RV, 4 regression, 5 pseudo-F
  int whichObj = 'r';         // 'r' communities, 'c' OTU types
  char opt_MatrixCorr = 'm';  // 'm' Mantel, 'r' Rd
  bool squareDistMatrixOpt = false;  // dissimilarities squared before the Rd correlation

  // --- OTU selection and scaling ------------------------------------------------------
  bool restrictRaoWithinOpt = false;  // fuzzy weighting and diversity within the selected OTUs
  bool keepAdditivity = true;         // deselected OTUs dropped without rescaling
  bool optUnitTotalAdjust2 = false;   // W standardized to unit community totals

  // --- phylogeny -----------------------------------------------------------------------
  bool includePhylogeny = false;
  Dim1<int> partition_OTUs_Phyl;  // taxa of the OTUs, tcst entries (1-based labels)
  int nTaxa = 0;                  // distinct labels of partition_OTUs_Phyl
  int fuzzyPhyl = 0;              // 1: fuzzy belonging of OTUs to taxa

  // --- permutation test ------------------------------------------------------------------
  int niter = 1;                       // iterations, the observed data counting as one
  int optTaxaSiteShuffle = 't';        // 't' taxa shuffle, 's' site shuffle
  int optRestrictPermutNullModel = 0;  // 0 unrestricted, 1 within nesting groups
  Dim1<int> nestingMembershipOTUs;     // nesting group of each OTU (restriction 1)
  bool doBootstrapOpt = false;         // bootstrap sample of communities per permutation
  int seedOpt = 1;                     // 1 seed from the clock, 2 typed by the user
  std::uint32_t rseed = 0;             // seed of the random generator

  // --- printout and result file ----------------------------------------------------------
  int printDetail = 0;           // 1: intermediate matrices in the report
  std::string tolvakMode = "w";  // open mode of the result file: "w" or "a" (at most 3 chars)
  bool runMacro = false;         // macro replay: an existing result file is appended silently

  // --- trait ranking -----------------------------------------------------------------------
  // Ranking criterion (codes of opt_structInfo); the functional analysis uses 9.
  int opt_struct = 9;
  int rankingAlgorithm = 2;            // 2: all trait combinations (1, stepwise, is a label only)
  int printRankIntermedResults = 'n';  // 'y' / 'n': every scored subset in the report
  std::string whichChorder;            // report file: sessionName + the criterion's file name

  // --- the ranking machinery the functional analysis is laid out on ---------------
  // W is scaled to unit community totals before community-weighted means and
  // Rao entropy (always true after the functional analysis has run).
  bool optUnitTotalAdjust1 = true;
  // Length of the ranking machinery's top list (100 after an analysis).
  int nKeepTrack = 100;
  // Subset sizes and numbers of types scanned by the ranking machinery; the
  // functional analysis sets each pair to one value.
  int nMinTraitsChRank = 1, nMaxTraitsChRank = 1;
  int nMinCSTGroupsChRank = 2, nMaxCSTGroupsChRank = 2;
  // Random-data file of the last test: sessionName + rndDataExt.
  std::string whichRndData;
  // Calendar time at which the test of the running analysis started.
  std::time_t time0 = 0;
};

extern AnalysisSettings analysis;
