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
