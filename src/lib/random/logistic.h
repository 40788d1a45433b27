// Logistic response kernels.
//
// A curve on the input range [xmin, xmax] and output range [ymin, ymax] is
// given by its centre c (a fraction of the input range; the curve passes
// through (xmin + (xmax - xmin) c, (ymin + ymax) / 2)) and the slope s of its
// tangent there (negative for a falling curve).  The random routines draw from
// the program-wide generator r with gsl_rng_uniform.
#pragma once

// Value of the curve at x.  A value that is not a number writes "Logistic
// function returned a NaN value!" on the console output and ends the program
// with exit status 1.
double Logistic(double x, double xmin, double xmax, double ymin, double ymax, double s, double c);

// lowest + (highest - lowest) u: one draw (the bounds may come in any order).
double RndLogisticCentre(double lowest, double highest);

// A slope drawn in [min(B, lowest), min(B, highest)), B the steepest-falling
// bound for the centre c that keeps the unit curve within 0.999..0.001 over
// the unit input range: one draw.
double RndLogisticSlopeAdjusted(double lowest, double highest, double centre);

// Draws a centre in [centreLow, centreHigh) and then a slope for it as
// RndLogisticSlopeAdjusted: exactly two draws, centre first.  Returns true.
bool RndLogisticPara(double centreLow, double centreHigh, double slopeLow, double slopeHigh, double* centre,
                     double* slope);
