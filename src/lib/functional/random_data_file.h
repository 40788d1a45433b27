// The random-data file of the functional permutation test: the observed
// matrices and statistics of every pass (the observed data, and each bootstrap
// sample) and, for every iteration, the permuted matrices, the null statistics
// and the running counts.  The file is for inspection only; nothing reads it
// back, and writing it changes no value of the test.
//
// Matrices are written tab-separated with 6 significant digits, resemblance
// matrices between communities as their lower half (diagonal included),
// one-column vectors as one row, permutation lists as one row of integers.
// Resemblance matrices between communities are written only under opt_ro 1.
// A write error on the file raises fatal code 3.
#pragma once

#include <cstdio>

#include "lib/functional/test_record.h"

// Significant digits of every matrix in the file.
inline constexpr int kRandomDataDigits = 6;

// The observed block of one pass of the observed statistics.  block 1 (after
// the phylogenetic statistics): B, W, T, then under opt_ro 1 DT, DE and TE,
// under opt_ro 2 or 3 E and TE, then U and the observed XT, XE and XE.T.
// block 2 (after the beta-diversity contributions): Sb and R (DR under
// opt_ro 1), the distances and residuals of V (DV under opt_ro 1), and with
// the phylogeny Sf and Rf (DRf under opt_ro 1).  Other block numbers write
// nothing.  Writes to in.rndDataFile; nothing when it is null.  Matches
// ObservedBlockWriter.
void WriteObservedRandomDataBlock(int block, const PermTest_FunctionalPhyl_Correl_Input& in,
                                  const FunctionalPhyl_Stats_Lib_Input& work);

// The matrices of one iteration of the test, as the iteration blocks print
// them.  The pointers are set once before the loop; the matrices they point
// to are refilled by every iteration.  Under the site shuffle Brnd, Urnd,
// Qrnd, Srnd and Sf_rnd are not read.  Q, P and Rf matrices are read only
// with the phylogeny; the D matrices only under opt_ro 1.
struct RandomDataIteration {
  const int* perm = nullptr;  // the permutation list of the iteration (1-based)
  double** Brnd = nullptr;    // nOTUs x nch
  double** Trnd = nullptr;    // nCommunities x (nch + 2); nch columns printed
  double** DTrnd = nullptr;
  double** Urnd = nullptr;    // nOTUs x nPFT
  double** Xrnd = nullptr;    // nCommunities x nPFT
  double** DXrnd = nullptr;
  double** Qrnd = nullptr;    // nOTUs x nTaxa
  double** Prnd = nullptr;    // nCommunities x nTaxa
  double** DPrnd = nullptr;
  double** Srnd = nullptr;    // nOTUs x nOTUs
  double** Rrnd = nullptr;    // nCommunities x 1
  double** Vn = nullptr;      // nCommunities x 1
  double** DRrnd = nullptr;
  double** DVn = nullptr;
  double** Sf_rnd = nullptr;  // nOTUs x nOTUs
  double** Rf_rnd = nullptr;  // nCommunities x 1
  double** DRf_rnd = nullptr;
  const double* nullStat = nullptr;  // [kNumWorkStatistics] null values of the iteration
  const double* count = nullptr;     // [kNumWorkStatistics] running counts
};

// The T, X, P, R and Rf blocks of iteration it (0-based), in that order; the
// P and Rf blocks only with the phylogeny.  The shuffle is
// in.optTaxaSiteShuffle ('s' site shuffle, anything else the taxa shuffle).
// Writes to in.rndDataFile; nothing when it is null.
void WriteIterationRandomDataBlocks(int it, const PermTest_FunctionalPhyl_Correl_Input& in,
                                    const RandomDataIteration& data);
