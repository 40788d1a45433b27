// Similarity of objects described by variables of mixed types.
//
// Rows of X are the objects, columns the variables; -999 marks a missing
// value.  Variable type codes: 1 binary (presence 1, absence 0), 2 nominal
// (compared for equality), 3 quantitative, 4 ordinal.  A null weights vector
// means weight 1 for every variable.  The range of a variable is the largest
// minus the smallest of its present values.  S is n x n, allocated by the
// caller.
#pragma once

// Gower similarity: full symmetric S, diagonal 1.  Ordinal variables are
// ignored; binary variables count only pairs that are not a double absence.
// ranges: one per variable, or null to compute those of the quantitative
// variables from X.  A pair without any comparable variable gets 0.
void GowerMV(int n, int p, int* types, double** X, double** S, double* ranges, double* weights);

// Gower similarity with ordinal variables: every ordinal column of X is first
// replaced, in place, by its tie-averaged ranks (missing values stay -999);
// the ranges of the quantitative and ordinal columns are computed from X (the
// ranges argument is not read).  countDoubleAbsence 1 makes a shared absence
// on a binary variable a match; any other value leaves double absences out.
// Full symmetric S, diagonal 1; a pair without any comparable variable gets 0.
void GowerMVOpt(int n, int p, int* types, double** X, double** S, double* ranges,
                double* weights, int countDoubleAbsence);

// Weighted partial similarity of every pair i <= j on one variable x, written
// to S[i][j] and S[j][i] rounded to single precision, or -999 where the pair
// is not comparable or the weight is 0.  A negative weight counts as 1.
// Type 4: x is replaced in place by its tie-averaged ranks and the range
// computed from them; type 3 with range 0: the range is computed from x; a
// computed range is rounded to single precision.  doubleAbsenceMode (type 1):
// 0 a double absence is not comparable, 1 it is a match, any other value makes
// no pair comparable.  Returns the last value written (S[n-1][n-1]), 0 when
// n is 0.
double GowerMVPartial_dAbsences(int n, int type, double* x, double** S, double range,
                                double weight, int doubleAbsenceMode);

// Legendre & Chodorowski similarity with parameter k over variables with a
// positive weight; double zeros are skipped.  Symmetric S rounded to single
// precision, diagonal 1; a pair without any comparable variable gets -999.
void LegendreChodorowski(int n, int p, double** A, double** S, double* weights, double k);

// Diagonal set to 1, strict lower triangle set to 0.
void Cleanup(int n, double** S);
