// Data sets derived from another session's formatted data, and the merging of
// two sessions' formatted data.
#pragma once

// Derives this session's data set from the file whichFormda of the session
// tempSession and writes it to sessionName + formdaExt (then in whichFormda).
// Returns 1 when written (the built data set is still loaded), 0 when nothing
// was written.
int PickSomeFormda();

// Joins the loaded data set (from the file dataName) with the formatted data
// of the file `second` and writes the result to sessionName + formdaExt (then
// in whichFormda).  Returns 1 when merged and written, 0 when refused.
int MergeFormda(const char* second);
