// The settings dialog of the functional analysis: the partition of OTUs into
// types, crisp or fuzzy belonging, the congruence measure, the resemblance
// function between communities, the selections of communities, variables,
// traits and OTUs, the standardization of W, the phylogeny, the permutation
// test (iterations, null model, restrictions, bootstrap, seed), the level of
// detail and the fate of an existing result file.
//
// The dialog serves three callers told apart by optmain: 'H' the functional
// analysis, 'K' the trait ranking (no partition type, OTU selection, test,
// printout or result-file questions), 'A' the simulation study (types and
// seed given by the caller, no environmental selection).  It reads the session
// data set and writes the options of app/state/analysis_options.h,
// app/state/saved_settings.h and the selections of the data set.
#pragma once

// Runs the whole dialog and sets the option variables.
void SettingsHierarchy();
// The resemblance function of the objects named by whichObj: 'r' communities
// (into rese_opt), 'c' OTU types (into reseCstOpt, then the hierarchical level
// into whichLevelCst).
void SettingsRese();
// Asks the resemblance function between communities and stores its code: 6
// Euclidean distance, 8 city-block distance, 10 chord distance (7 is stored
// as 6 and 9 as 8, the measures the analysis computes for them).  name is
// not used.
void SettingReseFunction(int* option, const char* name);
// tolvakMode for the result file volumeName + fileName: "w" when it does not
// exist; otherwise "a" during a macro replay, or the user's choice between
// erasing ("w") and appending ("a").
void GetTolvakMode(const char* fileName);
