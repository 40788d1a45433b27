// Rao's quadratic entropy of communities.
//
// x: abundances of the n OTUs in one community; W: communities x OTUs; -999
// marks a missing value, which is skipped.  D: n x n OTU resemblance, either
// dissimilarities d (isDissimilarity) or similarities s counted as 1 - s.
// With the square-root option the dissimilarity of a pair is sqrt(d) or
// sqrt(1 - s).  Square-root arguments within 1e-6 below 0 (float-rounded
// similarities slightly above 1) are taken as 0; a more negative argument
// makes the pair count as one without a resemblance.
//
// OTU selection sel (1 = selected): with bothSelected the weight of a pair is
// sel_i * sel_j, otherwise 1 when at least one of the two is selected, else 0.
#pragma once

#include "lib/core/dim.h"

// Entropy of one community over all ordered pairs (i = j included).  The
// upper triangle of D is first copied into its lower triangle (D changes).
double RaoIndex(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt);
// As above with the square root always for similarities, never for
// dissimilarities.
double RaoIndex(int n, double* x, double** D, bool isDissimilarity);
// Weighted forms; the six-argument form takes its square roots as the
// four-argument RaoIndex.
double RaoIndex_Weight(int n, double* x, double** D, bool isDissimilarity, int* sel,
                       bool bothSelected);
double RaoIndex_Weight(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt,
                       int* sel, bool bothSelected);

// Entropy of every community (row of W) into R[nComm], reading only the upper
// triangle of D, which is left unchanged.  unitSumRows: each row is first
// divided by the sum of its present values (a row summing to 0 or less counts
// as all 0).  Pairs without a resemblance are credited with the mean
// dissimilarity of the pairs with one.  Returns true.
bool RaoIndex_Weight_Matrix(int nComm, int nOTU, double** W, double** D, double* R,
                            bool isDissimilarity, bool sqrtOpt, int* sel, bool bothSelected,
                            bool unitSumRows);

// Work arrays of RaoIndex_Weight_Matrix, grown on demand and kept between
// calls: the pair factors of the resemblance matrix of the call, and one
// row of abundances.
class RaoWorkspace {
 public:
  // Every array for nOTU OTUs (the direct computation).
  void Reserve(int nOTU);
  // The index alone (the prepared computation reads nothing else).
  void ReserveIndex(int nOTU);

  Dim2<double> factor;      // factor[j][k], j < k: pair weight times dissimilarity
  Dim2<signed char> kind;   // kind[j][k], j < k: whether the pair has a resemblance
  Dim1<double> scaled;      // a row divided by its sum
  Dim1<int> index;          // columns of the nonzero present abundances

 private:
  int capacity_ = 0, indexCapacity_ = 0;
};

// As above, with the work arrays of the caller (nothing is allocated once
// they are large enough).  Both forms give the same bits.
bool RaoIndex_Weight_Matrix(int nComm, int nOTU, double** W, double** D, double* R,
                            bool isDissimilarity, bool sqrtOpt, int* sel, bool bothSelected,
                            bool unitSumRows, RaoWorkspace& work);

// Rao's entropy of fixed communities for a series of resemblance matrices
// that are one matrix D with its OTUs reordered (a shuffle of the OTUs):
// D_l[j][k] = D[l[j] - 1][l[k] - 1] for a 1-based list l.  What does not
// depend on the order is found once: the dissimilarity of every pair of D
// (both triangles, since a reordering reads either), whether every pair has
// a resemblance, and per community its present abundances (divided by the
// row sum when asked), the nonzero ones and the sum of their pair products.
// Each Compute then only forms the pair factors of the reordered matrix.
class PreparedRao {
 public:
  // D is nOTU x nOTU, every cell but the diagonal read; sel (one per
  // position, may be null) and bothSelected as for RaoIndex_Weight_Matrix.
  // sel is read again by Compute.
  void PrepareResemblance(int nOTU, double** D, bool isDissimilarity, bool sqrtOpt, int* sel,
                          bool bothSelected);
  // The communities (rows of W, nOTU columns); after PrepareResemblance.
  void PrepareCommunities(int nComm, double** W, bool unitSumRows);
  // R[i] for the matrix reordered by list (nOTU entries): the bits of
  // RaoIndex_Weight_Matrix(nComm, nOTU, W, D_l, R, isDissimilarity, sqrtOpt,
  // sel, bothSelected, unitSumRows).  Nothing is allocated once work has
  // room for nOTU.
  void Compute(const int* list, double* R, RaoWorkspace& work) const;

 private:
  int nOTU_ = 0, nComm_ = 0;
  int* sel_ = nullptr;
  bool bothSelected_ = false;
  bool unitWeights_ = true;    // every pair weight is exactly 1
  bool allCounted_ = true;     // every pair of D has a resemblance
  bool factorsBounded_ = true; // every factor of every reordering is bounded
  Dim2<double> factor_;        // dissimilarity of the pair (a, b) of D
  Dim2<signed char> counted_;  // whether (a, b) has a resemblance
  // Per community: its present abundances (positions and values, zeros
  // included) first, then among them the nonzero ones.
  Dim1<int> presentFirst_, nonzeroFirst_, position_;
  Dim1<double> value_;
  Dim1<char> rowBounded_;
  Dim1<double> sparseSum_, fullSum_;  // sums of the pair products
};
