// Effect sizes and P-values of a permutation or bootstrap null distribution.
//
// The null values are the random statistics of a test, one per permutation or
// bootstrap sample; the observed value is not among them and their order does
// not matter.
#pragma once

// PvalueSide: 1 upper tail, -1 lower tail, 0 two-sided.
enum PvalueSideCode : int { kPvalueUpper = 1, kPvalueLower = -1, kPvalueTwoSided = 0 };

// Standardized effect size: (observed - S/n) / sqrt((Q - S^2/n) / (n - 1)),
// with Q the sum of squares and S the sum of the n null values.  NaN when
// n < 2 or when the null values show no spread (Q - S^2/n not above the
// rounding error of the sums).
double SES(double observed, double sumOfSquares, double sum, int n);

// Non-parametric effect size: (observed - median) / (upper - median) when
// observed >= median, else (observed - median) / (median - lower).  A zero
// denominator gives the infinite or not-a-number quotient as it comes.
double SES_median(double observed, double median, double lowerQuantile, double upperQuantile);

// Permutation P-value: (1 + the number of null values at or beyond the
// observed one) / (count + 1).  "At" means almost equal within one unit in
// the last place of single precision.  Side 1 counts null values >= observed,
// side -1 null values <= observed; side 0 counts the tail on the observed
// side of expected (upper when observed >= expected) and doubles the count,
// initial 1 included, without capping the result at 1.  Any other side prints
// "Undefined one- or two-sided option in function P-value!\n" on the error
// stream and raises fatal code 1.
double Pvalue(int count, double* nullValues, double observed, double expected, int side);
