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
#include <string>

#include "lib/core/dim.h"

// --- fixed by the dialog ---------------------------------------------------------
extern int reseCSTopt;             // resemblance between OTUs: 1 Gower, 2 Euclidean
extern bool optRndTests;           // the permutation tests are run
extern bool optWeightedNullModel;  // the null model weights OTUs by their frequency
extern bool optCoVariable;         // a co-variable enters the analysis

// --- OTU types -------------------------------------------------------------------
extern bool OTUsTypesAreSpecies;  // the types are the species of the data set

// --- congruence and resemblance between communities --------------------------------
extern int opt_ro;  // 1 matrix correlation, 2 Procrustes, 3 RV, 4 regression, 5 pseudo-F
extern int whichObj;             // 'r' communities, 'c' OTU types
extern char opt_MatrixCorr;      // 'm' Mantel, 'r' Rd
extern bool squareDistMatrixOpt;  // dissimilarities squared before the Rd correlation

// --- OTU selection and scaling ------------------------------------------------------
extern bool restrictRaoWithinOpt;  // fuzzy weighting and diversity within the selected OTUs
extern bool keepAdditivity;        // deselected OTUs dropped without rescaling
extern bool optUnitTotalAdjust2;   // W standardized to unit community totals

// --- phylogeny -----------------------------------------------------------------------
extern bool includePhylogeny;
extern Dim1<int> partition_OTUs_Phyl;  // taxa of the OTUs, tcst entries (1-based labels)
extern int nTaxa;                      // distinct labels of partition_OTUs_Phyl
extern int fuzzyPhyl;                  // 1: fuzzy belonging of OTUs to taxa

// --- permutation test ------------------------------------------------------------------
extern int niter;                        // iterations, the observed data counting as one
extern int optTaxaSiteShuffle;           // 't' taxa shuffle, 's' site shuffle
extern int optRestrictPermutNullModel;   // 0 unrestricted, 1 within nesting groups
extern Dim1<int> nestingMembershipOTUs;  // nesting group of each OTU (restriction 1)
extern bool doBootstrapOpt;              // bootstrap sample of communities per permutation
extern int seedOpt;                      // 1 seed from the clock, 2 typed by the user
extern std::uint32_t rseed;              // seed of the random generator

// --- printout and result file ----------------------------------------------------------
extern int printDetail;          // 1: intermediate matrices in the report
extern std::string tolvakMode;   // open mode of the result file: "w" or "a" (at most 3 chars)
extern bool runMacro;            // macro replay: an existing result file is appended silently

// --- trait ranking -----------------------------------------------------------------------
// Ranking criterion (codes of opt_structInfo); the functional analysis uses 9.
extern int opt_struct;
