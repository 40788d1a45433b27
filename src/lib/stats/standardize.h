// Transformations of whole rows, whole columns or single vectors: z-scores,
// scaling to unit length, profiles with unit sum, Hellinger profiles, scaling
// by the maximum or the range, chi-square deviations, and the split of a
// profile into a qualitative and a quantitative component.
//
// -999 marks a missing value; routines whose names end in MV leave it -999
// in the output and keep it out of sums, extremes and counts.
//
// Argument order: CorrAdj, UnitSumRowsAdj(MV), UnitSumColsAdj(MV),
// HellingerRowsAdjMV and HellingerColsAdjMV take (rows, cols, OUT, IN),
// output first; every other routine takes its input before its output.  The
// output may be the input in every routine here.  Divisors that would be 0
// count as 1, so such a line is copied unchanged.
#pragma once

// --- z-scores ----------------------------------------------------------------
// Z = A centred on the mean of each row's present values, then each row's
// present values divided by s = sqrt(SS / m), SS the sum of squared centred
// present values and m their count; s = 1 when SS is not > 0.  Missing cells
// stay -999.
void ZStandardizationRowsMV(int rows, int cols, double** A, double** Z);
// The same by column.
void ZStandardizationColsMV(int rows, int cols, double** A, double** Z);
// As the four-argument row form; when mark is true, afterwards M[i][j] = 1 if
// |Z[i][j]| > t, else 0, for every cell (a missing cell is marked 0).
void ZStandardizationRowsMV(int rows, int cols, double** A, double** Z, bool mark, double t,
                            int** M);
// z = x centred on the mean of its present entries and divided by
// s = sqrt(SS / m) as above (s = 1 when SS is not > 0); missing entries stay
// -999.  When mark is true, m[j] = 1 if |z[j]| > t, else 0 (0 for a missing
// entry); marks may be null when mark is false.
void ZStandardizationVectorMV(int n, double* x, double* z, bool mark, double t, int* marks);
// Z[i][j] = (A[i][j] - mean[i]) / sd[i] for present cells; missing cells are
// not written.  The sd supplied is divided by as it is.
void ZStandardizationRowsMV(int rows, int cols, double* mean, double* sd, double** A, double** Z);
// Z[i][j] = (A[i][j] - mean[j]) / sd[j] for present cells; missing cells are
// not written.
void ZStandardizationColsMV(int rows, int cols, double* mean, double* sd, double** A, double** Z);

// --- unit length, unit sum, Hellinger ------------------------------------------
// Per column: m = mean of the present values, L = sqrt(sum of (x - m)^2) over
// them (1 when the sum is not > 0); OUT = (x - m) / L rounded to single
// precision.  Missing cells are not written.
void CorrAdj(int rows, int cols, double** OUT, double** IN);
// Per row (column): S = sum of the present values (0 counts as 1); present
// x -> x / S, missing -> -999.
void UnitSumRowsAdjMV(int rows, int cols, double** OUT, double** IN);
void UnitSumColsAdjMV(int rows, int cols, double** OUT, double** IN);
// The same without the missing-value test: S over all values.
void UnitSumRowsAdj(int rows, int cols, double** OUT, double** IN);
void UnitSumColsAdj(int rows, int cols, double** OUT, double** IN);
// The same for one vector, input first.
void UnitSumVectorAdjMV(int n, double* x, double* y);
// Present x -> sqrt(x / S), S the row (column) sum of present values (0 counts
// as 1); missing -> -999.
void HellingerRowsAdjMV(int rows, int cols, double** OUT, double** IN);
void HellingerColsAdjMV(int rows, int cols, double** OUT, double** IN);

// --- maximum and range ---------------------------------------------------------
// Present x -> x / M, M the largest present value when it is > 0, else 1;
// missing -> -999.
void MaxAdjMV(int n, double* x, double* y);
// Per column: lo, hi = smallest and largest present value, R = hi - lo (0
// counts as 1); present x -> (x - lo) / R, missing -> -999.
void RangeColsAdjMV(int rows, int cols, double** IN, double** OUT);
// Per row: R = hi - lo over the present values (0 counts as 1); present
// x -> x / R (lo is not subtracted), missing -> -999.
void RangeRowsAdjMV(int rows, int cols, double** IN, double** OUT);

// --- chi-square deviations and profile components ------------------------------
// r_i, c_j, T = row, column and grand sums of the present values; a present
// cell whose r_i > 0 and c_j > 0 becomes (x T - r_i c_j) / (sqrt(r_i c_j) T);
// every other cell is copied.
void DeviationsExpectationsMV(int rows, int cols, double** IN, double** OUT);
// Per row, m = mean of the values > 0 (0 when there is none).  Values not > 0
// (zero, negative, -999, NaN) become 0; a value x > 0 becomes x - m when type
// is 1 (quantitative component) and m when type is 2 (qualitative
// component); with any other type those cells are not written.
void DataPartitionQualQuant(int rows, int cols, double** IN, double** OUT, int type);
