// Random lists drawn from the program-wide generator r: permutations of 1..n,
// shuffles of a given list, permutations restricted to selected positions or
// to groups, bootstrap lists and the pair permutation induced by permuting
// objects.  Every list holds 1-based object numbers; arrays are 0-based.
//
// Reproducibility is the contract: every routine draws only
// gsl_rng_uniform_int(r, m) ("uniform(m)" below), in exactly the order and
// with exactly the bounds stated, and nothing else.  Groups are taken in
// ascending order of label and members of a group in ascending position.
// When r has not been seeded yet the first draw seeds it with 0 (GSL's
// default seed).
#pragma once

// a + uniform(b - a + 1): a uniform integer in a..b.  Returns a without a
// draw when b <= a.
int RndIntegers(int a, int b);

// out = a random permutation of 1..n: out[i] = i + 1, then for
// i = 0..n-2: j = i + uniform(n - i), exchange out[i] and out[j].
// n - 1 draws (bounds n, n-1, ..., 2); none when n <= 1.
void RndList(int n, int* out);

// The shuffle of RndList applied to list in its current order (not reset).
void RndListSpecified(int n, int* list);

// For i = 0..n-1: j = uniform(n), exchange list[i] and list[j] (n draws).
void RndListPartial(int n, int* list);

// With p(1) < ... < p(m) the 1-based selected positions and pi = RndList(m):
// perm[p(j)] = p(pi(j)).  The selected places receive a permutation of their
// own positions whatever they held; other entries are left alone.
void RndListSelect(int n, int* perm, bool* selection);
// The same; a position is selected when selection[i] == 1.
void RndListSelect(int n, int* perm, int* selection);

// As RndListSelect(int, int*, bool*), except that the permutation pi of the
// m selected positions is drawn (and copied into storedOrder[0..m-1]) only
// when draw is true, and read from storedOrder otherwise.  The j-th
// assignment (j = 1..m) uses member t = orderMap[j-1] (1-based member rank;
// a null map means t = j): perm[p(t)] = p(pi(t)).  Entries of the map or of
// the stored order outside 1..m are skipped.
void RndListSelectSynchronized(int n, int* perm, bool* selection, int* orderMap,
                               int* storedOrder, bool draw);

// out[i] = 1 + uniform(n) for i = 0..n-1 (n draws, with replacement).
void RndListBootstrap(int n, int* out);
// out[i] = 1 + uniform(m) for i = 0..n-1 (n draws from 1..m).
void RndListBootstrapN(int m, int n, int* out);

// The m(m-1)/2 pairs i < j of m objects are numbered 1, 2, ... row by row.
// A permutation pi of the objects is drawn as RndList(m) draws it; out[t] is
// the number of the pair {pi(i), pi(j)} for the t-th pair (i, j).  Writes
// min(nPairs, m(m-1)/2) entries.
void RndListMantelRestricted(int nPairs, int* out, int m);

// Older multi-level restricted permutation over nLevels levels 0..L-1.
// flags[i + 1] belongs to level i: 1 = permute within the groups of level i;
// at level 0 a flag of 0 means the whole set.  nGroups[i] groups at level i,
// labelled groupLabels[i][g] (or g + 1 when groupLabels or its row is null);
// membership[i][obj] is the label of obj's group at level i.  out starts as
// 1..n; pass p = 1..L-1 visits levels L-1-p down to 0, and a visit gives
// each group of the level a fresh permutation of its own positions (as
// RndListSelect), written over what earlier visits wrote.
void RndListNested(int n, int nLevels, int* flags, int* nGroups, int** groupLabels,
                   int** membership, int* out);

// Permutation restricted by the groups of labels (RestrictedPermutationMode):
// 1 within each group; 2 whole groups exchanged (only when all groups have the
// same size); 3 both.  out starts as 1..n; in modes 1 and 3 every group, in
// ascending label order, is permuted by RndListSelect; when two neighbouring
// groups differ in size nothing more is done; in modes 2 and 3
// sigma = RndList(g) and the t-th member of group G receives the value of the
// t-th member of group sigma(G).  Another mode gives 1..n without a draw.
void RndListNestedNew(int n, int* labels, int mode, int* out);
// Mode 3 of the form above.
void RndListNestedNew(int n, int* labels, int* out);

// out = 1..n; when within, every group of factor 1 is permuted among itself
// (as mode 1); when exchange and all groups of factor 2 have the same size,
// whole groups of factor 2 are exchanged (as mode 2, after the first step).
void RndListNestedNew(int n, bool within, int* factor1, bool exchange, int* factor2, int* out);

// As the six-argument form, except that with within and blocksWithinLevels
// set the within-permutation is skipped and, for each level of factor 1 in
// ascending label order, the blocks of factor 2 that have members in that
// level are exchanged among themselves only (their order drawn by
// RndListSelect over the block numbers).  A level whose blocks differ in size
// is left as it is, without a draw.
void RndListNestedNew(int n, bool within, int* factor1, bool exchange, int* factor2,
                      bool blocksWithinLevels, int* out);

// As the seven-argument form; with synchronise set, the within-permutation of
// factor 1 draws one order for its first level and reuses it for every later
// level through RndListSelectSynchronized with orderMap.
void RndListNestedSynchronized(int n, bool within, int* factor1, bool exchange, int* factor2,
                               bool blocksWithinLevels, int* out, bool synchronise,
                               int* orderMap);

// As the seven-argument form among the selected objects only: an object
// belongs to a group or block only when selected, unselected objects keep
// their places.  When blocks are to be exchanged and two neighbouring blocks
// in label order have different sizes, prints "Unbalanced design. Permutation
// among bundling blocks is not possible.\n" on the console output and exchanges
// no blocks.
void RndListNestedSelect(int n, bool within, int* factor1, bool exchange, int* factor2,
                         bool blocksWithinLevels, int* out, bool* selection);
