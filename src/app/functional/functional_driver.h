// Option H of the analysis menu: the functional analysis.
#pragma once

void IFHierarchicalAccum();
