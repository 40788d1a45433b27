// Trait resemblance between OTUs in two stages, the distance between
// communities by the user's resemblance code, and small routines on per-trait
// vectors.
//
// Stage one (once per analysis): the partial Gower similarity of every pair of
// OTUs for every single trait, already multiplied by the trait's weight.
// Stage two (once per trait subset): the mean of those partial values over the
// traits of the subset.  Only cells [i][j] with j >= i (diagonal included) are
// written by either stage; callers that need the lower triangle mirror it.
//
// -999 marks a missing datum and a pair that cannot be compared.  Type codes:
// 1 binary, 2 nominal, 3 quantitative, 4 ordinal.
#pragma once

// partial is nOTUs x nOTUs x nTraits (allocated and released by the caller);
// B is nOTUs x nTraits and is not changed (ordinal traits are ranked in a work
// copy).  partial[i][j][t] (j >= i) receives the weighted partial similarity of
// OTUs i and j on trait t rounded to single precision, or -999.
// countDoubleAbsence is the double-absence mode of binary traits (the
// preference of the same name: 1 a shared absence is a match, 0 it is not
// comparable).
void gower_similarityPartial(int nTraits, double** B, int nOTUs, double*** partial, int* types,
                             double* ranges, double* weights, int countDoubleAbsence);

// S[i][j] (j >= i) = mean of the partial values that are not -999 over the
// traits with flags[t] == 1; -999 when there is none.  No allocation.
void gower_similarityAverage(int nTraits, int nOTUs, double*** partial, double** S, int* flags);
// S[i][j] (j >= i) = sum of the partial values that are not -999 over the
// traits with weights[t] > 0, divided by the sum of those traits' weights;
// -999 when that sum is not positive.  No allocation.
void gower_similarityAverage(int nTraits, int nOTUs, double*** partial, double** S,
                             double* weights);

// Distances between the rows of A (nRows x nCols) into D (nRows x nRows) by the
// resemblance code: 6 and 7 Euclidean distance over the present values; 8 and
// 9 city-block distance over the present values; 10 chord distance (rows
// scaled to unit length over their present values, then Euclidean).  D is
// full and symmetric with a zero diagonal for these codes; any other code
// leaves D unchanged.
void NominalReseNonHier(int nRows, int nCols, double** A, double** D, int reseOpt);

// Permutes the four vectors of n entries in place: new[i] = old[order[i] - 1]
// (order holds 1-based positions).  A null vector is skipped.
void ReorderVectors(int n, int* order, int* a, int* b, double* c, double* d);
// As ReorderVectors, and in each of the nStrings texts (two characters per
// trait, 2n characters) moves the code of trait order[j] into position j.
void Reorder(int n, int nStrings, int* order, int* a, char** codes, int* b, double* c, double* d);

// True when some type is 2 (nominal); false for n = 0.
bool HasQualitTrait(int n, int* types);
// True when some trait with flags[t] == 1 has type 2.
bool HasQualitTraitSelect(int n, int* types, int* flags);
