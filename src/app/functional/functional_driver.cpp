#include "app/functional/functional_driver.h"

// placeholder until the functional analysis is built: returns to the analysis
// menu as if the user went back.
void IFHierarchicalAccum() {}
