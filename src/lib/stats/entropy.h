// Information and entropy measures of nominal data and abundance tables:
// Shannon and Renyi entropies of vectors and tables, mutual entropy, the G
// statistic, the coherence coefficient, Pearson chi-square, contingency
// tables, an information divergence between rows, floristic valence and
// invalence measures of presence tables, and the half-sum of absolute
// differences of two profiles.
//
// Entropy order alpha: alpha == 1 is Shannon entropy -sum p ln p (as an
// absolute value); any other value (NaN included) is Renyi entropy
// ln(sum p^alpha) / (1 - alpha).  Natural logarithms.  Terms with p <= 0 are
// left out; a profile without any term (total not > 0) has entropy 0.
//
// Nominal variables are the rows of an nVars x nObs matrix A holding integer
// state codes; -999 marks a missing observation.  The states of a variable are
// its present values cut to ints, in order of first appearance.  A two-way
// table cell [i][j] counts the observations where both values are present and
// equal (as doubles) to row state i and column state j.  Pairwise results go
// to the upper triangle with diagonal of an nVars x nVars matrix (M[j][k],
// k >= j).  With the print flag the pairwise routines write every table into
// "Tables.txt" (the triplet routine into "Tables3D.txt") in the working
// folder; a file that cannot be created is complained about by fopenck and
// the measures are computed without printing.
#pragma once

#include <cstdio>

// --- vector and table entropies -------------------------------------------------
// Entropy of the profile p = x / sum x.
double EntropyVector(int n, double* x, double alpha);
// The same; for alpha == 1 also L[i] = -ln p_i for every p_i > 0 (other
// entries untouched).
double EntropyVectorCodeLength(int n, double* x, double alpha, double* L);
// For the orders alpha = alpha0 + i * step (i = 0, 1, ...) while alpha <=
// alpha1: the joint entropy of the cells of A, the entropy of the column
// totals and of the row totals, into entry i of the three arrays.  Missing
// cells are left out of the totals and the terms.  Returns the number of
// orders written; a step that is not > 0 writes nothing and returns 0.
int EntropyMV(int rows, int cols, double** A, double* Hjoint, double* Hcols, double* Hrows,
              double alpha0, double alpha1, double step);
// EntropyMV, then per order: I = Hrows + Hcols - Hjoint; when I < 0, or when
// Hjoint is 0 (one occupied cell): I = 0 (as computed when Hjoint is 0),
// a = 1, b = 0; otherwise a = 1 - I / Hjoint and b = sqrt(1 - a^2).  Returns
// the number of orders written.
int Entropy_MV(int rows, int cols, double** A, double* Hjoint, double* Hcols, double* Hrows,
               double* I, double* a, double* b, double alpha0, double alpha1, double step);
// The coherence coefficient b of Entropy_MV for the single order alpha,
// rounded to single precision.
double CoheCoefMV(int rows, int cols, double** A, double alpha);
// Hrows for the single order alpha (double precision).
double EntropyRows(int rows, int cols, double** A, double alpha);
// Hcols for the single order alpha, rounded to single precision.
double EntropyCols(int rows, int cols, double** A, double alpha);
// Mutual entropy of a table: p_ij = T_ij / N over present cells, r_i and c_j
// the row and column proportions; alpha == 1 gives sum p ln(p / (r c)),
// otherwise ln(sum p^alpha / (r c)^(alpha - 1)) / (alpha - 1).  0 for an empty
// table.
double MutualEntropyMV(int rows, int cols, double** T, double alpha);
// Three-way form: p_ijk = T_ijk / N compared with e_ijk = (s_ij s_ik s_jk) /
// (s_i s_j s_k) from the two-way and one-way sums of the present cells.
double MutualEntropy3D_MV(int r, int s, int t, double*** T3, double alpha);

// --- contingency tables ----------------------------------------------------------
// Two-way table of x and y into T (at least states(x) x states(y), cleared
// here); k[0], k[1] = numbers of row and column states.  With a file, the
// states and the table are printed into it.
void ContingencyMV(int n, double* x, double* y, double** T, int* k, FILE* file);
// Three-way table of the observations where all three are present; T3 at
// least states(x) x states(y) x states(z); k[0..2] the numbers of states.
void Contingency3D_MV(int n, double* x, double* y, double* z, double*** T3, int* k, FILE* file);
// Distinct values of x cut to ints, in order of first appearance (no missing
// value test: -999 is a state), into states, and their frequencies into f;
// *k and the result = their number.
int ContingencyVector(int n, double* x, double* f, int* k, int* states);
// Pearson chi-square sum (T_ij - e_ij)^2 / e_ij, e_ij = r_i c_j / N from the
// totals of the present cells; missing cells and cells with an expected count
// of 0 are left out.
double QuiSquareFromContingencyMV(int rows, int cols, double** T);

// --- pairwise measures between the rows of A -------------------------------------
// G statistic 2 N I, N the table total and I = MutualEntropyMV(table, 1).
void MDISMV(int nVars, int nObs, double** A, double** M, bool print);
// MutualEntropyMV(table, alpha rounded to single precision).
void MutualEntropyPairwiseMV(int nVars, int nObs, double** A, double** M, double alpha,
                             bool print);
// CoheCoefMV(table, alpha).
void CoheCoefPairwiseMV(int nVars, int nObs, double** A, double** M, double alpha, bool print);
// Pearson chi-square of the table (QuiSquareFromContingencyMV).
void QuiSquareMV(int nVars, int nObs, double** A, double** M, bool print);
// M3[j][k][l] = MutualEntropy3D_MV of the three-way table of rows j, k, l for
// every j <= k <= l.
void MutualEntropyTripletsMV(int nVars, int nObs, double** A, double*** M3, double alpha,
                             bool print);

// --- divergence and profile measures ---------------------------------------------
// For every i <= j: M[i][j] = sum_k a_ik ln(2 a_ik / (a_ik + a_jk)) + sum_k
// a_jk ln(2 a_jk / (a_ik + a_jk)), a term counted when its own value is > 0;
// positions where either value is missing are left out.
void IDivergenceMV(int rows, int cols, double** A, double** M);
// IDivergenceMV minus t_i ln(2 t_i / (t_i + t_j)) + t_j ln(2 t_j / (t_i +
// t_j)), t the row totals of present values (a term counted when its t > 0).
void MutualInformationMV(int rows, int cols, double** A, double** M);
// 0.5 sum |x_i / sum x - y_i / sum y| (squared differences when squared); 0
// when either sum is not > 0.
double SumAbsDeviations(int n, double* x, double* y, bool squared);

// --- presence-table measures (rows species, columns communities; present > 0) --
// p_i = communities holding species i, q_j = species in community j:
// fa = H(p), fb = H(q) / cols, fc = H(cols - p), fd = H(rows - q) / cols;
// returns 1.  An absent species or an empty community prints its message on
// the console output and returns 0.
int ValenceInvalence(int rows, int cols, double** A, double* fa, double* fb, double* fc,
                     double* fd, double alpha);
double FloristicValence(int rows, int cols, double** A, double alpha);    // fb
double FloristicInvalence(int rows, int cols, double** A, double alpha);  // fd
double LocalInvalence(int rows, int cols, double** A, double alpha);      // fc
// Sum over species of H((p_i, cols - p_i)); an absent species prints the
// species message and gives 0.
double LocalDistinctiveness(int rows, int cols, double** A, double alpha);
// Communities with identical presence vectors (values > 0 counted as 1) form
// one florula: f[i] = size of the florula first met at community i, 0 for
// communities already counted; *k = number of florulas; returns 1.
int FlorulaFrequencies(int rows, int cols, double** A, int* k, double* f);
// 1 when x[i] == y[i] for every i < n (exact equality; a NaN entry never
// matches), 0 otherwise.  Two empty vectors (n <= 0) are equal.
int CompareVector(int n, double* x, double* y);
// H of the florula sizes.
double FlorulaDiversity(int rows, int cols, double** A, double alpha);
