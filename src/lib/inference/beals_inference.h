// Per-OTU permutation tests of Beals-smoothed composition.
//
// W: c communities x s OTUs, -999 for a missing value.  For OTU i a community
// is a presence where W > 0 and an absence where W is exactly 0; a -999 cell
// is neither.  E is the smoothing of W that leaves the target OTU out (the
// observed smoothed values), F the one that includes it; an OTU's eligible
// communities are those whose value is not -999 and whose F value is not 0
// (within one unit in the last place of single precision).  Each permutation
// of OTU i shuffles its column among its eligible communities only
// (RndListSelect); presence and absence marks move with it.
//
// The observed statistic and P = hits / N (the observed value counted as a
// hit; a random value almost equal to or above the observed one is a hit)
// go to stats[i] and P[i].  A mean or median over an empty set of
// communities is 0; an undefined random statistic (NaN) counts as a hit
// against an undefined observed one.  The conditional type is that of BealsSmoothing (0, 1,
// 2; any other raises fatal code 1).
//
// The OTUs are tested in parallel, in contiguous blocks, one per thread of
// the program's team.  Draws from the program-wide generator and the
// progress line take turns in a fixed round-robin order of the threads, so a
// seed and a thread count reproduce the results.
#pragma once

// Mean of E at presences - mean at absences; each permutation re-smooths the
// whole permuted matrix.
void BealsTest(int c, int s, int N, double** W, double* stats, double* P, int type);

// The same statistic; each permutation re-smooths only the permuted OTU from
// the stored conditional matrix.
void BealsTest_Partial(int c, int s, int N, double** W, double* stats, double* P, int type);

// statistic 1: median of E at presences - median at absences; 2: the mean
// difference; re-smoothing of the permuted OTU with the unit-sum option.
// Another statistic raises fatal code 1.
void BealsTest_Partial(int c, int s, int N, double** W, double* stats, double* P, int type,
                       bool unitSum, int statistic);

// Pearson correlation between the OTU's column of W and of E over its
// eligible communities; re-smoothing of the permuted OTU only.  The final
// flag is not read.
void BealsTestBSA(int c, int s, int N, double** W, double* stats, double* P, int type, bool);
