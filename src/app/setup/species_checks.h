// Species information of the session data set and the checks that renew its
// derived counts: distinct trait states, ranges of quantitative traits, the
// OTU-species map (cstSppMap, tcst rows of nSpp '0'/'1' characters) and the
// species-community map (sppRelMap, nSpp rows of ncsm characters), the fusion
// of species with the same name, a species code trait, the removal of species
// without OTUs or occurrences, and the check run after a data set was derived
// or merged.
//
// By convention the first 4 characters of a species name are its label.  An
// OTU is present in a community when |w| > 0 (a missing -999 counts as
// present); the dropping of absent OTUs uses |w| > 1e-13.
#pragma once

// --- trait states and ranges -------------------------------------------------------
// stateCounts[t] = number of distinct present values of trait t (column t of B,
// OTUs x traits); -999 is never counted.
void CountStates(int traits, int otus, int* stateCounts, double** B);
// Single-precision form: -999 is counted as a state like any other value.
void CountStates(int traits, int otus, int* stateCounts, float** B);
// range[t] = maximum - minimum of the present values of every trait of type 3;
// other entries untouched.  A type-3 trait without any present value gets 0.
void RangeStates(int traits, int otus, double** B, int* types, double* range);
void RangeStates(int traits, int otus, float** B, int* types, float* range);

// --- species maps --------------------------------------------------------------
// From one name per OTU in spp (tcst names): every OTU its own species, then
// identical names fused (nSpp lowered); labelOption 2 also creates the
// 4-character labels ("label name").  Allocates cstSppMap (tcst x tcst + 1).
void CheckSpecies(int labelOption);
// Fills sppRelMap (allocated nSpp x ncsm + 1, '0'-filled, when it is absent or
// too small) from cstSppMap and W (cadat).
void SpeciesReleveMap();
// Fuses species with identical names after two data sets were joined: OTUs,
// community presences and the removal of the later species.
void CheckSpeciesMerge();
// Fills the last trait labelled exactly "sp" with a species code: all OTUs of
// one species carry the 0-based position of the species' first OTU.
void CheckCSTsSameSpecies();
// Removes species to which none of the first n OTUs belongs and species never
// present, and unmaps OTUs from species where they do not occur.
void TrimSpecies(int n);
// Drops OTUs absent from every community (their rows move to the end; tcst is
// lowered), fuses species, renews ncst and emptyReleves, recounts the trait
// states when recount is 1, renews the ranges and trims species.
void CheckData(int recount);

// --- traits stored as two-character codes -------------------------------------------
// Not used by the running program.  In the code form all traits of an OTU stand
// in one string, trait t in characters 2t and 2t + 1.

// The older trait matrix (tcst code strings) is dataset.csm.

void CountStates_OLD(int traits, int otus, int* stateCounts, char** codes);
// Appends the distinct codes of trait t over the n OTUs to the list of states
// (an entry whose first character is 0 is free; the list must have room for
// them) and counts the codes appended.
void CountStatesChar(int t, int n, int* count, char** codes, char** states);
// As CountStatesChar, adding one to freq[k] for every OTU whose code is state
// k (freq is not cleared).
void CountStatesFreqChar(int t, int n, int* count, char** codes, char** states, int* freq);
// As CountStatesFreqChar over the OTUs whose group equals g; the first
// freqLength entries of freq are cleared first.
void CountStatesFreqGroup(int t, int n, int* count, char** codes, char** states, int* freq,
                          int freqLength, int* group, int g);
// The older species fusion: starts from the map as it stands, removes a
// duplicate by moving the last species into its place.
void CheckSpecies_OLD(int labelOption);
// Writes the code of each OTU's position into the "sp" trait of csm, then gives
// the OTUs of one species the code of its first OTU.
void CheckCSTsSameSpecies_OLD();
// Appends a nominal trait "sp" whose value is the 1-based number of the OTU's
// species (-999 for an OTU of no species); nch grows by one.  The per-trait
// arrays and B are enlarged when they have no room for it.
void AddSpeciesChar();
// Appends the code of each OTU's 1-based species number to its string in csm.
void AddSpeciesChar_OLD();
// Fuses the OTUs with equal group numbers: the later row's species marks are
// added to the earlier row and the later row and number removed (rows move up).
// Rows hold nSpp characters.  Returns the new count.
int MatchSpeciesCST(int n, char** rows, int* groups);
// groupRows[g] marks a species when one of the OTUs of group g + 1 does
// (entries start at '0'); rows hold nSpp characters.
void MatchSpeciesCSTPooled(int n, int groupsCount, char** otuRows, char** groupRows,
                           int* groupOf);
