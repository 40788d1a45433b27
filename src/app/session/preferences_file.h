// The preferences file "ZELCOR.prf": reading it at start-up and rewriting it.
//
// The file is text, one item per line: the tag "17Apr2020", the 26 settings
// in fixed order, and the time stamp of writing (28 lines).
#pragma once

constexpr const char* ZELCORPrefsName = "ZELCOR.prf";  // in the working folder
constexpr const char* versionPref = "17Apr2020";

// Replaces the start-up values by the file's, when the file exists and carries
// the tag; silent otherwise.  A malformed item or a premature end of a tagged
// file is fatal code 2; a letter item other than y or n is refused and the
// next character of the file read.
void ReadPreferences();
// Rewrites the file whole.  Fatal code 4 when it cannot be created, code 3
// when a write, the flush or the close fails.
void WritePreferences();
