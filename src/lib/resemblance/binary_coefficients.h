// Similarity and dissimilarity coefficients of presence-absence data.
//
// Rows of A are the objects, columns the variables.  The 2 x 2 counts of two
// rows x and y are taken over the positions where both hold 0 or 1:
//   a = #(1, 1), b = #(1, 0), c = #(0, 1), d = #(0, 0);
// any other value (the missing value -999 included) is not counted.
//
// Every pairwise coefficient writes S[i][j] for j >= i (the upper triangle
// and the diagonal); the strict lower triangle is never written.
#pragma once

void JointFreq(int p, double* x, double* y, int* a, int* b, int* c, int* d);

// a / (a + b + c); 0 when a + b + c is 0.
void Jaccard(int n, int p, double** A, double** S);
// (b + c) / (a + b + c); 1 when a + b + c is 0.
void JaccardDissimilarity(int n, int p, double** A, double** S);
// 2 min(b, c) / (a + 2 min(b, c)); -999 when the denominator is 0.
void JaccardTurnover(int n, int p, double** A, double** S);
// (max(b, c) - min(b, c)) / (a + b + c) * a / (a + 2 min(b, c)); -999 when
// either denominator is 0.
void JaccardNestedness(int n, int p, double** A, double** S);
// 2a / (2a + b + c); 0 when the denominator is 0.
void Sorensen(int n, int p, double** A, double** S);
// (b + c) / (2a + b + c); 1 when the denominator is 0.
void SorensenDissimilarity(int n, int p, double** A, double** S);
// min(b, c) / (a + min(b, c)); -999 when the denominator is 0.
void SorensenTurnover(int n, int p, double** A, double** S);
// (max(b, c) - min(b, c)) / (2a + b + c) * a / (a + min(b, c)); -999 when
// either denominator is 0.
void SorensenNestedness(int n, int p, double** A, double** S);
// a / (a + b + c + d); 0 when there is no counted position.
void SokalMichener(int n, int p, double** A, double** S);
// a / sqrt((a + b)(a + c)); 0 when the denominator is 0.
void Ochiai(int n, int p, double** A, double** S);
// (ad - bc)^2 / ((a + b)(c + d)(a + c)(b + d)); 0 when the denominator is 0.
void MeanSquareContingency(int n, int p, double** A, double** S);
// Over the positions where both values are present (any values): the
// proportion of equal values; 0 when there is no such position.
void SimpleMatching(int n, int p, double** A, double** S);

// Multiple-site Sorensen dissimilarity (Baselga's beta_SOR) of groups of rows.
// With groups (one label per row): out[g] for every group g in ascending label
// order, returns 0.  Without groups (null): returns the value of all rows as
// one group and does not write out.  A group whose denominator is 0 (one
// empty row, say) gets -999.
double BetaSOR(int n, int p, double** A, int* groups, double* out);
