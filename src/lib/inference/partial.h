// Partial and nearest-neighbour statistics: the first-order partial
// correlation, the partial matrix correlation of two data matrices given
// blocks of covariates, the nearest-neighbour cross-referenced distance
// (NNCRD) of each object, and the library-only general partial correlation,
// communalities, local contributions to beta diversity, mean nearest-
// neighbour resemblance within communities and nearest-neighbour matching of
// two sets of objects.
//
// Matrices are row-pointer arrays with the objects (communities) as rows;
// indices are 0-based; -999 marks a missing value.
#pragma once

#include "lib/core/dim.h"

#include <span>

#include "lib/resemblance/matrix_correlation.h"

// r(xy.z) = (rxy - rxz ryz) / (sqrt(1 - rxz^2) sqrt(1 - ryz^2)); 0 when rxz
// or ryz lies within 1e-9 of 1, or when 1 - rxz^2 or 1 - ryz^2 is at most
// 1e-9 (r = -1 and values rounded beyond +-1 included).
double PartialCorrelation(double rxy, double rxz, double ryz);

// One block of covariates: `columns` columns of `matrix` (objects x
// columns); a column is used when selection[column] == 1, every column when
// selection is null.
struct CovariateBlock {
  int columns = 0;
  int* selection = nullptr;
  double** matrix = nullptr;
};

// Work matrices of PartialMatrixCorrelation, kept between calls (one per
// thread): they grow to the largest sizes asked for and are reused.
struct PartialMatrixCorrelationWorkspace {
  MatrixCorrelationWorkspace covariates;   // the covariate matrix and the residuals
  MatrixCorrelationWorkspace correlation;  // the coefficient's own work
};

// Partial matrix correlation of X (n x p) and Y (n x q) given the blocks:
// the used columns of the blocks, in order, form the covariate matrix C;
// X and Y are replaced by their residuals on the principal components of the
// correlation matrix of C (PCA_Regression_ResidualsSelect, type 2, with the
// regression factor); then type 2 gives ProcrustesCoeff and type 3 RVcoeff
// of the two residual matrices, any other type 0.  With no used covariate
// column the coefficient is that of X and Y themselves.  0 when the
// regression fails.  X and Y are regressed together (one set of components,
// each column its own fit), which gives the residuals of two separate
// regressions.
double PartialMatrixCorrelation(int n, int p, int q, double** X, double** Y, int type,
                                double factor, std::span<const CovariateBlock> blocks);
double PartialMatrixCorrelation(int n, int p, int q, double** X, double** Y, int type,
                                double factor, std::span<const CovariateBlock> blocks,
                                PartialMatrixCorrelationWorkspace& work);

// Nearest-neighbour cross-referenced distance: for each object i the nearest
// neighbours in D (n x n, full) are the j != i with the smallest present
// D[i][j] (ties all kept), and out[i] is the mean of the present T[i][k]
// over them; -999 when i has no neighbour with a present distance (n = 1
// included) or no such T.  Missing distances are never neighbours.  Returns
// true.
bool NNCRD(int n, double** D, double** T, double* out);

// The nearest neighbours of NNCRD for one D, found once and applied to any
// number of T: Apply(n, T, out) gives the bits of NNCRD(n, D, T, out).
class NearestNeighbours {
 public:
  void Prepare(int n, double** D);
  void Apply(int n, double** T, double* out) const;
  // The same for a symmetric T read through its upper triangle alone (T[i][k]
  // taken from T[k][i] when k < i): the bits of Apply for a T whose lower
  // triangle mirrors the upper, so T may be an UpperTriangle.
  void ApplyUpper(int n, double** T, double* out) const;

 private:
  template <class Cell>
  void ApplyWith(int n, double* out, Cell cell) const;
  int n_ = 0;
  Dim1<int> first_;      // [n + 1]: neighbours of i are list_[first_[i] .. first_[i + 1] - 1]
  Dim1<int> list_;       // neighbours in ascending order
};

// Partial correlation of variables x and y given the m variables in
// controls, from the correlation matrix R: with A the 2 x 2 correlations of
// x and y, B their 2 x m correlations with the controls and C the m x m
// correlations among the controls, M = A - B C^-1 B' and the result is
// M[1][0] / sqrt(M[0][0] M[1][1]); +infinity when C is singular.  The first
// argument is not read.
double PartialCorrelation_GeneralProc(int unused, double** R, int x, int y, int m,
                                      int* controls);

// Communalities of v variables (rows of data, n observations each): the
// variables ordered by their count of positive values, most first (ties in
// reverse order of position), centred for covariances; the largest L = v,
// v - 1, ..., 1 whose cross-product matrix S of the first L ordered
// variables can be inverted gives used = L (0 when none can).  h[variable] =
// 1 - 1 / (S[i][i] S^-1[i][i]) for the first `used` ordered variables (i its
// place in the order), -999 for the others.  Returns true.
bool Communality(int v, int n, double** data, double* h, int* used);

// Local contributions to beta diversity: G = the Gower-centred matrix of the
// dissimilarities D (upper triangle read; squared first unless
// alreadySquared), out[i] = G[i][i] / sum of the diagonal; -999 for every
// object when that sum is 0.  Returns true.
bool LCBD(int n, double** D, double* out, bool alreadySquared);

// Mean nearest-neighbour resemblance of the OTUs present in a community.  W
// is c communities x s OTUs, R the s x s resemblance of the OTUs
// (dissimilarities when isDissimilarity, else similarities; its upper
// triangle is first copied into its lower one when mirror is set, changing
// R).  Richness per community is given or, when null, the count of W > 0.
// For each community with richness >= 2, each OTU j with W != 0 takes among
// the other OTUs k with W != 0 the nearest (smallest dissimilarity, search
// from the largest float; largest similarity, search from 0; the first wins
// ties) and adds R[j][k] W[j] W[k] (dissimilarities) or R[j][k] / (W[j]
// W[k]) (similarities); an OTU without a nearest one adds nothing.  The
// community's value is its sum / richness; the result is the mean over the
// communities with richness >= 2, -999 when there is none.
double NearNeigAvgTraitResemblance_WithinCommunity(int s, int c, double** W, double** R,
                                                   bool isDissimilarity, bool mirror,
                                                   int* richness);

// Nearest-neighbour matching of two sets of n objects; D[i][n + k] is the
// dissimilarity between object i of the first set and object k of the
// second.  A trial takes the first set in the order of RndList(n) and gives
// each object the nearest second-set object not yet taken (the first
// smallest); its value is the sum of the dissimilarities taken.  Trials
// repeat until T consecutive trials bring no strictly smaller sum, T =
// (int)(100 log10(n!)), computed in double precision through lgamma.
// Draws from the program-wide generator.
double NearNeigSSq(int n, double** D);
// The same; matching[i] receives the 0-based second-set partner of first-set
// object i in the best trial.
double NearNeigSSqWhich(int n, double** D, int* matching);
// The mean over the first set of (w_i + w'_c) D[i][n + c] / (w_i w'_c) for
// the best trial, c the partner of i, weights[0 .. n-1] the weights of the
// first set and weights[n .. 2n-1] those of the second.  0 when n = 0.
double NearNeigAvgCentroid(int n, double** D, int* weights);
