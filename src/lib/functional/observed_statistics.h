// The observed statistics of the functional permutation test: for one data
// set (the observed data or a bootstrap sample) the community matrices T, X,
// P, the Rao entropies R and Rf, the beta-diversity contribution V, their
// resemblance matrices between communities, and the 32 working statistics.
#pragma once

#include "lib/functional/test_record.h"

// Reads the in fields of the test record and refills the work record.  The
// regression (opt_ro 4) and pseudo-F (opt_ro 5) results go to
// work->resultTargets, or to the record's own arrays when that is null.
// Congruence measures: 1 matrix correlation of the kind opt_MatrixCorr ('m'
// Mantel or 'r' Rd), 2 Procrustes, 3 RV coefficient; the kind used for 2 and
// 3 is 'p' and 'v' whatever opt_MatrixCorr holds.  Without environmental
// variables (nEnv 0) the statistics that involve E are NaN: they carry no
// result.  When printIntermediate is set and rndDataFile is open,
// work->writeObservedBlock (when set) writes block 1 after the phylogenetic
// statistics and block 2 after the beta-diversity contributions.
// rese_opt below 1 writes "Undefined resemblance option!\n" on the error
// stream and raises fatal code 1 (T is already computed then).  Returns true.
bool FunctionalPhyl_Stats_Lib(PermTest_FunctionalPhyl_Correl_Input* in,
                              FunctionalPhyl_Stats_Lib_Input* work);
