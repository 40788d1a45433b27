// The matrices of the trait-subset searches: those built once per search
// from the loaded data set and the options (E and DE, the compositions W0 and
// W1, Y and DY, the phylogenetic Q, P and DP, B' and the partial Gower
// similarities), held in RankingData and only read while subsets are scored,
// and the work matrices every scored subset refills (T, DT, SO, U, X, DX, R,
// DR, S, DS), held in a RankingWork, one for each thread that scores subsets.
// Everything is allocated before the search, so a subset costs no allocation.
//
// n communities (ncsm), N OTUs (tcst), p traits (nch), q selected
// environmental variables, g OTU types, t taxa; -999 marks a missing value.
#pragma once

#include <cstdio>

#include "app/functional/scaling_up.h"
#include "lib/core/dim.h"
#include "lib/inference/partial.h"
#include "lib/resemblance/matrix_correlation.h"

struct RankingData {
  int n = 0, N = 0, p = 0, q = 0, g = 0, t = 0;

  // Environment and compositions, built by the functional analysis' own
  // steps: site.Ep (n x q, standardized for the kinds that need it), site.DE,
  // site.W0 (W transposed, unit totals with optUnitTotalAdjust2) and site.W
  // (W1: unit totals).
  ScalingUpData site;
  Dim2<double> Y, DY;

  // Phylogeny.
  bool phylogenyIsDissimilarity = false;
  Dim2<double> Q, P, DP;

  // Traits.
  Dim2<double> Bp;  // B with the columns of unweighted traits set to 0
  Dim1<int> chtypeCopy;
  Dim1<double> chrangeCopy, weightCopy;
  Dim3<double> partial;  // N x N x p

  // The enumeration: the subset vector (p entries, the k chosen trait
  // numbers, then the others) and its selection flags.
  Dim1<int> subset, select;

  // The crisp belonging of the OTU types, the size of each type and the
  // average trait matrix (g x p): the same for every subset.
  Dim2<double> Ucrisp;
  Dim1<int> groupSizes;
  Dim2<double> typeMeans;
};

// The work of scoring one subset: its trait numbers and flags, copied from
// the enumeration, and every matrix built from them.
struct RankingWork {
  Dim1<int> subset;  // p entries: the k chosen trait numbers first
  Dim1<int> select;  // p flags
  Dim2<double> Traw, T, DT;
  Dim2<double> SO;
  Dim2<double> U, X, DX;
  Dim2<double> R, DR;  // R: n x 1
  Dim2<double> S, DS;  // S: n x 1
  Dim2<double> residualsP, residualsX;  // only withResiduals

  MatrixCorrelationWorkspace corr;
  PartialMatrixCorrelationWorkspace partialCorr;
};

// Sizes and every array (Y only with withY, Q, P and DP only with withP).
void AllocateRanking(RankingData& d, bool withY, bool withP);
// The matrices of one work record (the residual matrices of the structures
// file only withResiduals).
void AllocateRankingWork(const RankingData& d, RankingWork& w, bool withResiduals);
// E of the selected variables and DE (nothing without environmental data).
void RankingEnvironment(RankingData& d);
// W0 and W1.
void RankingCompositions(RankingData& d);
// Y = Beals smoothing of W0, DY by rese_opt.
void RankingSmoothing(RankingData& d);
// RangeStates on the session's chrange, the working copies of the trait
// vectors and B'.
void RankingTraits(RankingData& d);
// The partial Gower similarities (reseCSTopt 1).
void RankingPartialSimilarities(RankingData& d);
// Q, P and DP.  Phylogenetic descriptors are first turned into Gower
// similarities in phylogenyRese, as the functional analysis does; only
// scaled distances are dissimilarities.
void RankingPhylogeny(RankingData& d);

// Selection flags of the first k entries of d.subset whose weight is above 0;
// returns the number of flags set.
int RankingSelect(RankingData& d, int k);
// T = W1 * B' over the selected columns into Traw and, normalized to unit
// column length, T; DT (Euclidean) when withDT.
void RankingCommunityTraits(const RankingData& d, RankingWork& w, bool withDT);
// SO: the mean partial similarity over the selected traits, full symmetric.
void RankingOTUSimilarity(const RankingData& d, RankingWork& w);
// U (fuzzy with fuzzy 3, crisp otherwise) and X = W0 * U (with tenArgument
// the pairwise term weights of restrictRaoWithinOpt, the types weighted 1;
// else the nine-argument weighted product).
void RankingTypes(const RankingData& d, RankingWork& w, bool tenArgument);
// R: Rao entropy of every community over the OTUs (dissimilarity 1 - SO).
void RankingRao(const RankingData& d, RankingWork& w);
// S: the dark diversity of every community, and DS.
void RankingDarkDiversity(const RankingData& d, RankingWork& w);

// Matrix correlation of A (n x pa, dissimilarities DA) and B (n x pb, DB) by
// opt_MatrixCorr, with the work matrices of `work`.
double RankingCorr(MatrixCorrelationWorkspace& work, int n, double** A, int pa, double** DA,
                   double** B, int pb, double** DB);

// --- structures file ------------------------------------------------------------
// A resemblance matrix: its computed upper triangle printed as a lower half
// (the matrix is transposed in place and back).
void StructResemblance(FILE* f, int n, double** M);
// Any other matrix, aligned, then "\n".
void StructMatrix(FILE* f, int rows, int cols, double** M);
// The labels of traits[0 .. k-1] (1-based numbers), "%s\t" each.
void PrintTraitLabels(FILE* f, int k, const int* traits);
