// Numeric utilities: the program's equality of real numbers, rounding,
// factorials, minimum and maximum, comparators, counting of states and small
// text helpers.
#pragma once

// True when a and b are equal to within maxUlps units in the last place of
// single precision: both are rounded to float, their bit patterns read as
// sign-magnitude integers, and the exact distance of the two integers is
// compared with maxUlps (1 .. 4194303; every caller passes 1).  +0 and -0 are
// equal; NaN equals nothing.
bool AlmostEqual2sComplement(double a, double b, int maxUlps);
// The same on |a| and |b| when absolute is set.
bool AlmostEqual2sComplement(double a, double b, int maxUlps, bool absolute);
bool AlmostEqual2sComplement(float a, float b, int maxUlps);
bool AlmostEqual2sComplement(float a, float b, int maxUlps, bool absolute);

// a almost equal to b (as above) or a > b; with absolute set, |a| and |b|.
bool IsLargerThanOrEqual(double a, double b, int maxUlps, bool absolute);

// |a - b| < tolerance (strictly).
bool AlmostEqual_Tolerance(double a, double b, double tolerance);
bool AlmostEqual_Tolerance(float a, float b, float tolerance);

// floor(0.5 + x * 10^power) / 10^power.
double Round(double x, int power);
// x rounded to `digits` significant digits: written with "%.*g" and read back
// (as a double, or as a float for the float form).
double RoundDigit(double x, int digits);
float RoundDigit(float x, int digits);

// The larger (a when a > b, else b) and the smaller (a when a < b, else b).
double Fmax(double a, double b);
float Fmax(float a, float b);
int Fmax(int a, int b);
double Fmin(double a, double b);
float Fmin(float a, float b);
int Fmin(int a, int b);

// 1 when x = 0; otherwise x times every whole number from trunc(x) - 1 down to
// 2: the factorial of a whole x >= 0, and x itself when x < 3.  Once the
// product overflows to infinity it stays there.
double Factorial(double x);
long double Factorial(float x);
long double Factorial(long double x);
long double Factorial(int x);

// Number of distinct states of a coded variable of n values: each value other
// than the missing-value code -999 is cut to its whole part and counts as a
// state from 0 upward.  Values below 0, beyond the int range or not finite are
// not states (the data hold none).  Counted by sorting, never by a table sized
// by the largest value.
int CountStates(int n, const double* values);
// The same count; writes the states from 1 upward that are present, in
// ascending order, into states (state 0 is counted but not listed), which
// must have room for the count.
int CountStates(int n, const double* values, int* states);

// Memory to be had, in KB: from 1000 KB the block size is halved until a block
// can be allocated, then doubled until one cannot (or until 1 GB, where the
// probe stops), and that size minus 2 is returned.
long MemoryCheck();
