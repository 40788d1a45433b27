// Reports of the randomization MANOVA over its result record, in English
// (language 0) or in Portuguese: the report of the sum-of-squares test, the
// report of the alternative-statistic test and the intermediate table.  A
// permutation number a is printed as a + 1, a = 0 standing for the observed
// data.  A failed write raises the fatal write error.
#pragma once

#include <cstdio>

#include "lib/inference/manova.h"

// The report of the sum-of-squares test: data kind 0 raw data, 1 and 2
// residuals of the removed factors (1-based); the note of the restricted
// scheme; an intermediate report of permutation a (its header only for a = 0).
void PrintManovaReport(FILE* s, const ManovaResult& r, int language, char* const* unitNames,
                       int digits, int dataKind, const int* removedFactors, bool restrictedNote,
                       bool intermediate, int a);
// The report of the alternative-statistic test.
void PrintManovaAlternativeReport(FILE* s, const ManovaResult& r, int language,
                                  char* const* unitNames, bool intermediate, int a);
// One row of the intermediate table (a = 0: its heading and the observed row).
void PrintManovaIntermediateRow(FILE* s, const ManovaResult& r, int language, int digits, int a);

// The intermediate output of a run on s, as the print options of r.in ask:
// the full intermediate reports and the table rows.
ManovaIntermediateFn ManovaIntermediateOutput(FILE* s, int language);
// The progress line of the console (lib/core/progress.h) in the language.
ManovaProgressFn ManovaProgressLine(int language);
