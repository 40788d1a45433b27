// The rejection rule of the simulation study's tallies.
#include "app/simulation/study_state.h"
#include "lib/core/numeric.h"

bool IsRejection(double p, double alpha) { return AlmostEqual2sComplement(p, alpha, 1) || alpha > p; }
