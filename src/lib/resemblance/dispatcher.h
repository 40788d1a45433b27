// Resemblance dispatcher: the measure of a resemblance code among the rows
// (or columns) of a data matrix, the translation of the analyses' resemblance
// options into codes, a three-way form for triplets of objects, a dispatcher
// of data transformations, and the expansion of multistate columns into
// binary ones.
//
// Data: rows x columns, -999 for a missing value.  Dimension 2 compares the
// columns (through a transposed working copy, transposed back into the data
// afterwards, so that changes a measure makes to its input reach the caller
// in the data's own orientation); any other dimension compares the rows.
#pragma once

// Resemblance codes.
//  0 none (R left as it was)        15 Sorensen
//  1 cross products                  16 mean square contingency
//  2 absolute value function         17 correlation
//  3 Euclidean distance              18 chord distance
//  4 mutual information              19 Legendre-Chodorowski (second parameter)
//  5 Gower (types, Gower option)     20 Bray-Curtis
//  6 minimum discrimination inf.     21 1 - |r| (smaller eigenvalue of the pair)
//  7 mutual entropy (first param.)   22 covariance
//  8 sqrt(1 - c^2) of coherence c    23-25 Jaccard dissimilarity, turnover, nestedness
//  9 coherence coefficient           26-28 Sorensen dissimilarity, turnover, nestedness
// 10 chi-square                      29 Mahalanobis distance
// 11 Jaccard, 12 simple matching, 13 Sokal-Michener, 14 Ochiai
// Any other code computes nothing.
//
// R (objects x objects, caller-allocated, not cleared) receives the measure's
// upper triangle; post-transformation 1 squares and 2 takes the square root of
// every cell with j >= i except -999 cells; then the upper triangle is
// mirrored into the lower one.  The flag makes the information measures (6 to
// 10) write their contingency tables into "Tables.txt".  Returns 1.
int ResemblanceLib(int rows, int cols, double** data, double** R, int dimension, int code,
                   int post, int* types, double p1, double p2, int gowerOption, bool flag);
// The same without post-transformation.
int ResemblanceLib(int rows, int cols, double** data, double** R, int dimension, int code,
                   int* types, double p1, double p2, int gowerOption, bool flag);

// The resemblance code of the resemblance option of the analyses:
//  3 -> 1, 5 -> 17, 6 and 7 -> 3, 8 and 9 -> 2, 10 -> 18, any other -> 1.
// Options 1, 2 and 4, which no measure computes, write "Undefined resemblance
// option!\n" on the error stream and raise fatal code 1.
int TranslateReseOpt_ZELCOR_VARNEX(int option);

// Three-way resemblance of triplets into T (objects^3): code 7 fills
// T[i][j][k], i <= j <= k, with the mutual entropy of order `parameter`; for
// every code the values T[i][j][k], i < j < k, are then copied to the five
// other orders of the triplet.  types is not read.  Returns 1.
int ResemblanceLibTriplets(int rows, int cols, double** data, double*** T, int dimension,
                           int code, int* types, double parameter, bool flag);

// Transformations of the data in place: a value transformation (1 presence,
// 2 sqrt |x|, 3 log10(x + 1) of x > 0), a column adjustment and a row
// adjustment (1 unit sums, 2 centring for covariances, 3 centring, 4
// normalising, 5 centring then normalising, 6 deviations from expectations,
// 7 range, 8 classes, 9 ranks, 10 Hellinger; rows also 11 Beals smoothing and
// 12 deviations from group means), in this order; 0 or an unlisted code skips
// a step.  Column code 6 belongs to DataTransformationsLib_D only, row code 11
// to the eleven- and twelve-argument forms, row code 12 to the twelve-argument
// form.  Returns 1.
int DataTransformationsLib(int rows, int cols, double** data, int value, int colAdj, int rowAdj,
                           int colClasses, int rowClasses, int bealsOption, bool includeTarget,
                           bool unitSum);
int DataTransformationsLib(int rows, int cols, double** data, int value, int colAdj, int rowAdj,
                           int colClasses, int rowClasses, int bealsOption, bool includeTarget,
                           bool unitSum, int* groups);
int DataTransformationsLib_D(int rows, int cols, double** data, int value, int colAdj,
                             int rowAdj, int colClasses, int rowClasses);

// Expands the flagged columns of data into 0/1 columns, one per state (the
// states of CountStates in ascending order, state 0 first when present); a
// row whose value is missing gets -999 in each of them.  Columns not flagged
// are copied and count 1.  result needs rows x (the total count) cells,
// states[c] room for the states of column c; *nResultCols = the number of
// result columns, nStates[c] the count of column c, states[c] its states
// (written for flagged columns only).
void Binarize(int rows, int cols, bool* flags, double** data, double** result, int* nResultCols,
              int** states, int* nStates);
