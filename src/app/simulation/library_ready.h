// The simulation study draws its random data and response curves from the
// correlated-data, logistic-kernel and combination routines of lib/random.
// Until those headers are in the tree the study builds as a stub that
// returns to the main menu at once; the code that needs them is compiled
// only when ZELCOR_SIMULATION_READY is defined.
#pragma once

#if __has_include("lib/random/logistic.h") && __has_include("lib/random/correlated_data.h") && \
    __has_include("lib/random/combinations.h")
#define ZELCOR_SIMULATION_READY 1
#endif
