// Ordination of a resemblance or cross-product matrix: principal coordinates
// (PCoA), principal components (PCA) and correspondence analysis (CA).
//
// OrdinationType: 1 PCoA of the resemblance matrix R, 2 PCA, 3 CA; any other
// value decomposes a zero matrix and gives no scores.
// Resemblance code: for type 1 it tells whether R holds similarities (codes
// 1, 5, 6, 7, 9-17, 19, 22: turned into squared distances through the
// diagonal) or distances (every other code: squared); for type 2 it sets the
// standardisation of the data rows (17 correlation, 22 covariance, any other
// value raw).
// Orientation: 1 means data has rows rows (the objects R relates) and cols
// columns; any other value means it has cols rows and rows columns and is
// read transposed.
// Shapes: R is rows x rows; V rows x rows with eigenvector k in row k; lambda
// rows entries, descending; scores hold axis k in row k, with rows columns
// for type 1 and cols columns for types 2 and 3.
// Axes kept: the eigenvalues whose share of the sum P of the positive
// eigenvalues, in percent, exceeds 1e-6 (none when P is 0).
#pragma once

// Fills V, lambda, the first *nAxes rows of scores, *nAxes and *ok (the
// result of the eigen decomposition: false when an eigenvalue is below -0.001
// of their sum).  R and data are read only; data is not read for type 1 and
// may be null.  For type 3 V is returned holding the row scores.  Returns 1.
int OrdinationLib_D(int rows, int cols, double** data, double** R, double** V, double** scores,
                    int* nAxes, double* lambda, bool* ok, int type, int code, int orientation);

// OrdinationLib_D with its own V and lambda; returns the number of axes.
int OrdinationLib_Scores(int rows, int cols, double** data, double** R, double** scores, int type,
                         int code, int orientation);

// Correspondence analysis of the complete table X (rows x cols, no missing
// values).  lambda needs rows + 1 entries; inertia (rows) = lambda * grand
// total; rowScores (rows x rows) and colScores (rows x cols) hold axis k in
// row k, for every axis k < rows.  Rows with a total of 0 keep their
// eigenvector components, columns with a total of 0 and axes whose eigenvalue
// is not a kept axis (as in OrdinationLib_D) score 0.
void AOC(int rows, int cols, double** X, double* lambda, double* inertia, double** rowScores,
         double** colScores);
