// Sums of squares of groups of objects computed straight from a dissimilarity
// matrix (no coordinates), contrasts between sets of groups, a two-or-more
// factor partition of the total sum of squares, group statistics and the test
// statistics of the randomization MANOVA (pseudo-F sum, likelihood-ratio
// sum, MRPP, ANOSIM).
//
// D is n x n; only its strict upper triangle (i < j) is read unless stated
// otherwise.  With alreadySquared the values are squared dissimilarities;
// without it each value is squared before use.
//
// The sum of squares of a set S of objects is
//   Q(S) = (sum over pairs i < j of S of d^2(i, j)) / |S|   (0 for |S| = 0),
// for Euclidean distances the sum of squared deviations from the centroid.
//
// Member vectors: int[n] (an object takes part where the entry is 1) or
// bool[n] (true takes part).  Labels: int[n] group labels; routines that
// index by label expect 1..k.  Contrast coefficients: one int per group, the
// coefficient of label L at position L - 1 (positive, negative or zero).
#pragma once

// Q of the members.
double WithinGrSqDissim(int n, double** D, int* members, bool alreadySquared);
double WithinGrSqDissim(int n, double** D, bool* members, bool alreadySquared);
// Q of all n objects.
double SumSqDissim(int n, double** D, bool alreadySquared);

// *Qt = Q(all members); returns Qb = Qt minus the sum of Q over the groups
// (labels) of the members, also written to *Qb.  Null members: every object.
double BetweenGrSqDissim(int n, double** D, int* labels, double* Qb, double* Qt, int* members,
                         bool alreadySquared);

// Sum of squares between the two sides of a contrast: Q(objects whose group
// has a non-zero coefficient) - Q(positive side) - Q(negative side).
double GrContrastSqDissim(int n, double** D, int* labels, int* coefficients, bool alreadySquared);
// The same; *within receives Q(positive side) + Q(negative side).
double GrContrastSS(int n, double** D, int* labels, int* coefficients, bool alreadySquared,
                    double* within);
// The same from three member vectors: sides[0] both sides, sides[1] the
// positive side, sides[2] the negative side.
double GrContrastSS(int n, double** D, int** sides, bool alreadySquared, double* within);
double GrContrastSS(int n, double** D, bool** sides, bool alreadySquared, double* within);

// result (k x k, labels 1..k): result[a][a] = Q(group a + 1); for a < b,
// result[a][b] = Q(a and b together) - Q(a) - Q(b).  The lower triangle is not
// written.
void BetweenGrSSPairwise(int n, double** D, double** result, int* labels, int k,
                         bool alreadySquared);

// *Qt = Q(all objects), *Qb = *Qt - sum of Q over the g group masks (g x n).
// With computeContrasts, for each of the c contrasts (masks[c][0..2] x n):
// results[c][0] = Q(mask 0) - (Q(mask 1) + Q(mask 2)) and
// results[c][2] = Q(mask 1) + Q(mask 2); results[c][1] is not written.
void GroupSqDissimQZ3(int n, double** D, bool alreadySquared, int g, bool** groupMasks,
                      bool*** contrastMasks, double* Qb, double* Qt, int c, double** results,
                      bool computeContrasts);
void GroupSqDissimQZ3(int n, double** D, bool alreadySquared, int g, int** groupMasks,
                      int*** contrastMasks, double* Qb, double* Qt, int c, double** results,
                      bool computeContrasts);

// Partition of the sum of squares of the members (int, 1 = takes part; null:
// all) by f factors (labels[f][n]).  D holds squared dissimilarities
// (squared true; its upper triangle is mirrored) or cross products turned
// into squared distances.  Outputs:
//   Qfactor[a][a]   Qb of factor a;   Qfactor[a][b], a < b, the interaction
//                   Qb(cells of a and b crossed) - Qb(a) - Qb(b), or the
//                   largest finite double when that is negative;
//   *QbCells        Qb of the cells (objects equal in every factor);
//   *within         total - *QbCells;   *total  Q of the members;
//   contrastResults[a][c] the Q of contrast c of factor a, whose coefficients
//                   are coefficients[a][c] (nContrasts[a] contrasts; null
//                   nContrasts: none);
//   *onePerCell     every cell holds one object: row 0 of Qfactor (its
//                   diagonal included) is then 0;
//   *cellsMissing   fewer cells than the product of the level counts while
//                   not every object is a cell of its own.
void Manova(int n, double** D, int f, int** labels, int* members, double* QbCells,
            double** Qfactor, double* within, double* total, int* nContrasts,
            int*** coefficients, double** contrastResults, bool squared, bool* onePerCell,
            bool* cellsMissing);

// For groups a < b (labels 1..k), adds to result[a-1][b-1] the mean of the
// dissimilarities between the members of a and those of b (read from the
// upper triangle); nothing is added when a group is empty.  The caller
// clears result.
void CentroidDist(int n, double** D, int* labels, int k, double** result);
// Mean of D[i][j] over the member pairs i < j with different labels (0 when
// there is none).
double AverageDissim(int n, double** D, int* labels, int* members);
// Mean of the upper triangle of R (0 for n < 2).
double AverageResemblance(int n, double** R);
// For every ordered pair (A, B) of different groups among the members and
// every member of A, the smallest dissimilarity to a member of B; returns the
// mean of these values (0 when there is a single group).
double NearNeighDist(int n, double** D, int* labels, int* members);

// Residuals of data (n x p) from level means.  levels[a][i] is the level
// label of object i in factor a; nLevels[a] the number of levels and
// levelLabels[a][0..nLevels[a]-1] their labels; used holds 1-based factor
// numbers.  type 1: x - mean of the object's level of factor used[0];
// type 2: x - the level means of factors used[0], used[1] + the grand mean;
// type 3: x - the level means of factors used[0..2] + twice the grand mean
// (each level mean holds the grand mean once).  Other types write nothing.
void Residuals(int n, int p, int f, int** levels, int* nLevels, int** levelLabels, double** data,
               double** result, int type, int* used);

// Test statistics over the groups 1..g, g the number of leading labels
// (1, 2, ...) that have members; objects with other labels take no part.
// Sum over the p variables of the pseudo-F (B / (g - 1)) / (W / (n - g)) of
// every variable with a within sum of squares W > 0; 0 when g < 2.
double F_SUM(int n, int p, int* labels, double** data);
// Sum over the variables with W > 0 of n ln(T / W).
double LR_IND(int n, int p, int* labels, double** data);
// MRPP over groups 1..g: each group's mean pair value (d; sqrt(d) when D is
// squared and squared values are not wanted; d^2 when D is plain and they are
// wanted), weighted by n_a / n, or by (n_a - 1) / (n - g) with squared values.
double MRPP(int n, int g, int* labels, double** D, bool squaredGiven, bool useSquared);
// ANOSIM R = (r_B - r_W) / (M / 2), M = n(n - 1) / 2, from the ranks of the
// upper triangle of D (D itself when ranksGiven): r_B the mean rank between
// groups, r_W within groups (0 with no pair).  The second argument is not
// read.
double ANOSIM(int n, int unused, int* labels, double** D, bool ranksGiven);
