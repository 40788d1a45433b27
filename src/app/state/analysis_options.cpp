/*
 * Defines the one shared settings object, starting from its member defaults.
 */
#include "app/state/analysis_options.h"

AnalysisSettings analysis;

