#include "app/state/saved_settings.h"

SavedSettings saved;

// Start-up values: every result name "NULL", every flag and option 0, as
// before any analysis of the session has run.

