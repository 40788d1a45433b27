// Conditional occurrence probabilities of OTUs and Beals smoothing.
//
// W: composition, nComm x nOTU (communities as rows), -999 for a missing
// value.  C: nOTU x nOTU, C[i][j] the conditional probability of OTU j given
// OTU i.  Conditional types: 0 co-occurrence counts, 1 abundance of the
// conditioning OTU, 2 cross-products; any other type raises fatal code 1.
// A pair (i, j) takes part in community k only where W[k][i] and W[k][j] are
// both present.
//
// Types 0 and 1: every off-diagonal C[i][j] is divided by C[i][i] when that
// is positive, then the diagonal is set to 1 (type 0 gives the number of
// communities with i and j over the number with i).  Type 2: the rows of the
// cross-products are scaled to unit sums (in the forms with unitSum, only when
// unitSum is set).  In the forms with unitSum, the rows of a type 0 or 1
// result are scaled to unit sums when unitSum is set.
#pragma once

void ConditionalProb(int nComm, int nOTU, double** W, double** C);  // type 1
void ConditionalProb(int nComm, int nOTU, double** W, double** C, int type);
void ConditionalProb(int nComm, int nOTU, double** W, double** C, int type, bool unitSum);

// Update of a previous result C after the values of OTU `target` changed:
// only the cells of the target's row and column and the diagonal are counted
// again.  This is exact for types 0 and 1 without unitSum; for type 2, for
// unitSum set, and for a target outside 0..nOTU-1, C is computed in full.
void ConditionalProb(int target, int nComm, int nOTU, double** W, double** C, int type);
void ConditionalProb(int target, int nComm, int nOTU, double** W, double** C, int type,
                     bool unitSum);

// Beals smoothing Y (nComm x nOTU) of W with the conditional matrix counted
// from Wprob (callers pass the same matrix twice).  S is W with unit row sums.
// Target included: Y = S C.  Target excluded: the diagonal of C is set to 0
// and Y[k][j] = sum_i S[k][i] / (1 - S[k][j]) G[i][j], 0 when S[k][j] is 1,
// with G = C, or the odds C / (1 - C) for type 2 (seven-argument form) or for
// unitSum set (eight-argument form).  A missing W[k][j] leaves the divisor at
// 1; a cell without any present term is -999.
void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y,
                    bool includeTarget);  // type 1
void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y,
                    bool includeTarget, int type);
void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y,
                    bool includeTarget, int type, bool unitSum);

// Smoothing with a stored conditional matrix, for tests that change one OTU at
// a time.  useStored false: Y is computed whole (target excluded: diagonal of
// C set to 0, rows rescaled for type 2 / unitSum, Y = S C, then every Y[k][j]
// divided by 1 - S[k][j]) and C is copied into Cstored when given.
// useStored true: Y must hold the result of the call that filled Cstored, for
// the data before OTU `target` changed; C is brought up to date for the target
// and the terms of Y that the target affects are replaced.  With the target
// excluded, types 0 and 1 and no unitSum, the target's column of Y then equals
// a full recomputation (the other columns are not brought up to date); in
// every other case Y is recomputed in full.  Cstored is not changed.
void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y, bool useStored,
                    int target, double** Cstored, bool includeTarget, int type);
void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y, bool useStored,
                    int target, double** Cstored, bool includeTarget, int type, bool unitSum);
