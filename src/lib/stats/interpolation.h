// Linear interpolation of a table observed at whole-number times (or
// positions along a transect) onto a new whole-number scale, written to the
// text file "Interpolated.txt" in the working folder.
#pragma once

// Interpolates every column of A (count x cols, row j observed at time t[j],
// times ascending) at the new times tNew[0..rows-1].  A new time that is not
// a whole number inside the observed span gives 0; so does every value below
// 1e-5.  Writes the table, its sizes and both time scales (digits significant
// digits) to "Interpolated.txt".  Returns 1, or 0 (writing nothing) when
// count or rows is below 1 or the file cannot be created.
int Interpolate(int count, int cols, double** A, double* t, int rows, double* tNew, int digits);
// New times t0 + i ceil(step), t0 = t[0] truncated, for the
// (t[count-1] - t[0]) / step + 1 values of i; then as above.  A step that is
// not above 0 returns 0 and writes nothing.
int Interpolate(int count, int cols, double** A, double* t, double step, int digits);
// The same in single precision.
int Interpolate(int count, int cols, float** A, float* t, int rows, float* tNew, int digits);
int Interpolate(int count, int cols, float** A, float* t, float step, int digits);
