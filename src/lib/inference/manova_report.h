// Reports of the randomization MANOVA, in English (language 0) or in
// Portuguese: the report of the sum-of-squares test, the report of the
// alternative-statistic test and the intermediate table.  They are member
// functions of RandomizationTestManova (lib/inference/manova.h); a
// permutation number a is printed as a + 1, a = 0 standing for the observed
// data.
#pragma once

#include "lib/inference/manova.h"
