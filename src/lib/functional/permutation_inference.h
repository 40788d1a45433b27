// The permutation and bootstrap test of the functional analysis: the observed
// statistics, then niter - 1 iterations, each optionally drawing a bootstrap
// sample of communities (recomputing every statistic on it) and then one null
// data set by the taxa shuffle or the site shuffle; counts of null values
// reaching the compared value give the P-values, the collected null values
// the effect sizes, expected values, limits and asymmetry-based P-values.
//
// Random draws, in every iteration and in this order: the bootstrap list
// (with bootstrap resampling), then the shuffle of the permutation list.
// Nothing else draws, so a seed of the generator r reproduces the whole test.
//
// The draws are made on the calling thread, a block of iterations at a time;
// the iterations of a block are then evaluated on the OpenMP team (each
// thread with matrices of its own) and their null values tallied in
// iteration order, so every result is the same for any number of threads.
// The test runs on the calling thread alone when the random-data file is
// written or when it is called from a thread of another team.
#pragma once

#include <cstddef>

#include "lib/core/dim.h"
#include "lib/functional/null_tallies.h"
#include "lib/functional/test_record.h"

// Runs the test on the record (see test_record.h for its fields) and writes
// the results into it.  Returns true.
//
// P-values are count / niter, the count starting at 1 for the observed data.
// A null value counts when IsLargerThanOrEqual(null, compared, 1, abs) holds,
// abs being twoTailedTest for the partial statistics; the compared value is
// the statistic of the current sample (the observed data, or this iteration's
// bootstrap sample).  A null value that is not a number, or a compared value
// that is not a number, counts as reaching it; null values that are not a
// number are left out of the sums and the quantiles.
//
// Results that have no data are NaN: with niter 1 every P-value is 1 and the
// effect sizes, expected values, limits and asymmetry P-values are NaN; a
// statistic whose observed value is NaN has NaN for its P-value, effect size
// and asymmetry P-value; the statistics that are not computed (the eleven
// phylogenetic ones without the phylogeny, all 23 under opt_ro 4 and 5) have
// NaN results; BF under the site shuffle has no null values (the OTU-level
// matrices are not permuted) and only its observed value.
//
// With doBootstrapOpt every iteration resamples the communities of W0, W, Y,
// E, DE, DY, richness (and Egroups when given) into copies of its own; the
// record's inputs are never written.
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* in);

// dst[0 .. nRows - 1][0 .. nCols - 1] = 0, then column by column
// src[list[r] - 1][j] is copied into dst[r][k] for r = 0 .. nSel - 1, k
// counting the copied columns.  Mode 0 copies every column; mode 1 only the
// columns in which some selected row is not 0, and stores their number in
// *keptCount (when keptCount is not null).  list holds 1-based row numbers.
void GetData(int nRows, int nSel, int nCols, int* keptCount, double** src, double** dst,
             int* list, int mode);

// ---------------------------------------------------------------------------
// Building blocks of the test, exposed for their own tests.

// Eligibility flags of the free taxa shuffle: OTU j is shuffled (flag 1) when
// weight_OTUs[j] is 1 and its row of U, and of Q when Q is given, holds no
// missing value (-999); every other OTU keeps its place (flag 0).
void TaxaShuffleEligibility(int nOTUs, const int* weight_OTUs, double** U, int nPFT, double** Q,
                            int nTaxa, int* flags);

// Occurrence list of the weighted taxa shuffle: for each community i and each
// OTU j, in order, with W0[i][j] > 0, the value j + 1.  Returns the number of
// occurrences.  list must hold nCommunities * nOTUs entries.
std::size_t OccurrenceList(int nCommunities, int nOTUs, double** W0, int* list);
