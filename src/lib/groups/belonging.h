// Belonging of objects to groups: the crisp and fuzzy belonging matrices U of
// n objects to the k groups of a label vector, and the grouping of objects
// that their resemblance marks as identical.
//
// Groups are taken in ascending order of label: column g of U is the group
// with the g-th smallest distinct label.  A null label vector makes every
// object its own group (labels 1..n).  U is n x k, allocated by the caller.
#pragma once

// U[i][g] = 1 for the group of object i, 0 elsewhere.  Returns true.
bool CrispBelonging(int n, int k, int* labels, double** U);

// U[i][g] = the mean similarity of object i to the members of group g (each
// set of identical members of a group counted once), rows scaled to unit sum
// over their defined cells; -999 where a cell has no data.  S (n x n) holds
// similarities, or dissimilarities (similarity = 1 - S) when isDissimilarity
// is set; its upper triangle and diagonal are read and the upper triangle is
// copied into the lower one.  Two members of one group are identical when
// their similarity equals 1 within one unit in the last place of single
// precision.  Runs two parallel loops over row blocks; the result does not
// depend on the number of threads.  Returns false, writing nothing, when k is
// not the number of distinct labels.
bool FuzzyBelonging(int n, int k, double** S, int* labels, double** U, bool isDissimilarity);

// labels[i] = i + 1, then for p < j (both ascending) labels[j] = labels[p]
// whenever R[p][j] is exactly 1 (similarities) or 0 (dissimilarities); the
// labels are then renumbered 1..k in ascending order of their values and *k
// receives the number of groups.
void ClusterIdenticals(int n, double** R, int* labels, int* k, bool isDissimilarity);
