// Permutation tests of single statistics: the Mantel test of two
// resemblance matrices, limiting similarity by the mean nearest-neighbour
// trait resemblance within communities, functional redundancy per
// community, and the partial correlation ro(XE.T) by permuting the
// belonging matrix.
//
// Common rule: N counts the observed value as one of the iterations; the hit
// count starts at 1 and N - 1 permutations follow, drawn from the
// program-wide generator; a permutation is a hit when its statistic is
// almost equal to the observed one (one unit in the last place of single
// precision) or beyond it in the direction of the test; P = hits / N.
// With the print flag set, each test writes its intermediate results to the
// report file.
#pragma once

#include <cstdio>

// Mantel test of A and B (n x n; A's upper triangle read).  *r = MatrixCorr
// of the observed matrices; a permutation of A's objects is a hit when
// |r*| >= |r|.  Returns P.
double ProbMantel(int n, int N, double** A, double** B, double* r);

// Mean nearest-neighbour resemblance within communities (W: c x s, R: s x s,
// its upper triangle mirrored into the lower one in place).  A permutation
// of the OTUs in R is a hit when its statistic is larger (dissimilarities)
// or smaller (similarities).  Returns P.
double Prob_LimitingSimilarity(int N, int s, int c, double** W, double** R,
                               bool isDissimilarity, bool print, FILE* report);

// Redundancy of community i = diversity[i] - RaoIndex(s, W[i], R,
// raoOption).  Each permutation reorders R by a shuffled OTU list kept from
// one permutation to the next; a community scores a hit when its random
// redundancy is at least its observed one; P[i] per community.  With
// restrictToPresent the list is the concatenation, community by community,
// of the OTUs present (W > 0) and its first s entries index R; when it has
// fewer than s entries the remaining positions keep their own OTU.  R is
// mirrored in place.  The third argument is not read.  Returns true.
bool Prob_Redundancy(int N, int s, int unused, int c, double* diversity, double* P, double** R,
                     double** W, bool raoOption, bool print, FILE* report,
                     bool restrictToPresent);

// ro(XE) and ro(XE.T) with X = W U (U: s x t, W: c x s), DX the resemblance
// of X's rows (TranslateReseOpt_ZELCOR_VARNEX(reseOpt)), ro(XE) =
// MatrixCorr(c, DE, DX), ro(XT) = MatrixCorr(c, DX, DT) and ro(XE.T) the
// partial correlation given ro(TE).  With two communities each correlation
// is 1 - |a - b| / max(a, b) of the single pair (1 when both are 0); with
// fewer, 0.  Each permutation reorders U's rows; a random value at least the
// observed one is a hit, separately for ro(XE) and ro(XE.T).  The first form
// draws RndList(s); the second shuffles a kept list (RndListSpecified),
// restricted to the OTUs present as in Prob_Redundancy.  Returns true.
bool Prob_ro_XE_T(int N, int s, int t, int c, double** U, double** W, double roTE, double** DT,
                  double** DE, double* P_XE, double* P_XET, int reseOpt, bool print,
                  FILE* report);
bool Prob_ro_XE_T(int N, int s, int t, int c, double** U, double** W, double roTE, double** DT,
                  double** DE, double* P_XE, double* P_XET, int reseOpt, bool print,
                  FILE* report, bool restrictToPresent);
