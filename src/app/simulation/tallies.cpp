// The rejection rule of the simulation study's tallies.
#include "app/simulation/study_state.h"
#include "lib/core/numeric.h"

bool IsRejection(double p, double alpha) { return AlmostEqual2sComplement(p, alpha, 1) || alpha > p; }

void TallyRejections(const double* pValue, double alpha, double* tally) {
  for (int k = 0; k < 12; ++k) tally[k] += IsRejection(pValue[kTalliedOrderA[k]], alpha);
}
