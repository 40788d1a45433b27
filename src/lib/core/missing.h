// The missing-value convention shared by every layer: a cell equal to -999.0
// (exact comparison) is missing; any other value, NaN and infinities
// included, is present.
#pragma once

inline constexpr double MissingValue = -999.0;

// True when v is the missing value -999 (exact comparison).
inline bool IsMissing(double v) { return v == MissingValue; }
