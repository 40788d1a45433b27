// Option H of the analysis menu: the functional analysis.
//
// IFHierarchicalAccum names the result files, runs the settings dialog and the
// computation and saves the track file.  PFTs_ScalingUp is the computation:
// from the loaded data set and the options of the dialog it builds the
// community matrices, runs the permutation test and writes the result file
// sessionName + "Tolvak.txt" (and creates the random-data file).
#pragma once

void IFHierarchicalAccum();
void PFTs_ScalingUp();
