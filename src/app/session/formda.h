// The formatted-data file: one session data set (app/state/dataset.h) as
// plain text, normally named by the session name followed by formdaExt.
//
// Layout (records in file order): the title line; nch, the trait labels,
// types, ranges (always 0) and state counts; ncsm and the community labels;
// the OTU count and the OTUs per community (always 0); seven cover-abundance
// values (always 0); an empty line; the matrix tag "25Jun2016"; B and W
// ("%.6g\t" cells, rows ended by a line end); nenv and, when there is an E,
// the tag "97Sep08", the kind, the types, the labels, the environmental file
// name and E variable by variable ("%g\t"); nSpp and, with species, the
// species-file name, the names one per line and the species x communities and
// OTUs x species maps of '0'/'1' characters; "SMW" and SMWSize; the phylogeny
// flag, type and matrix; the trait-group flag and groups; the time stamp.
//
// The reader also takes files tagged "18Jan2008" (no trait-group record),
// untagged files (the traits of each OTU coded two characters per trait in one
// word) and environment blocks without "97Sep08".
#pragma once

#include <string>

#include "app/state/dataset.h"

constexpr const char* formdaExt = "Formda.txt";

// Writes the data set to the file `name` (folder prefix volumeName) with the
// title, B and W given and `count` OTUs; every other record comes from the
// data set.  The file is replaced only when every write succeeded: a file that
// cannot be created or a failed write leaves any previous file intact and
// raises fatal code 3 (after "\ncan't open %s \n" when it could not be
// created).
void WriteFormda(int count, const char* name, const char* title, double** B, double** W);
// The same from single-precision B and W; trait types are written "%2d\t".
void WriteFormda(int count, const char* name, const char* title, float** B, float** W);

// Loads whichFormda into the data set: allocates and fills every array (the
// analysis vectors and the twenty partitions zero-filled), sets the three
// environmental type flags and clears dirtyOrig.  A file that cannot be
// opened raises fatal code 4; a missing or malformed item (also a negative
// count) raises fatal code 2 after "\nfile %s " with the file name.  Every
// caller passes 1 (the whole file).
void OpenFormda(int mode);

// --- the whole-data-set record of the "07Jul2011" layout ------------------------
// Not used by the running program.
constexpr int kRecordNameRoom = 261;  // 260 characters and the terminator

struct zelcorInput {
  std::string fileName;  // at most 260 characters
  int hasTraits = 0, hasPhylogeny = 0, hasSpecies = 0, hasEnvironment = 0, hasComposition = 0;
  std::string traitsName, phylogenyName, speciesName, compositionName, environmentName;
  int nOTUs = 0, nTraits = 0, nCommunities = 0, nSpecies = 0, nEnvVars = 0;
  double** B = nullptr;          // nOTUs x nTraits
  double** W = nullptr;          // nOTUs x nCommunities
  double** E = nullptr;          // nCommunities x nEnvVars
  double** phylogeny = nullptr;  // nOTUs x nOTUs
  char** speciesLabels = nullptr;      // nSpecies rows of kLabelRoom
  char** traitLabels = nullptr;        // nTraits rows
  char** communityLabels = nullptr;    // nCommunities rows
  char** envLabels = nullptr;          // nEnvVars rows
  int* traitTypes = nullptr;
  int* envTypes = nullptr;
  int envKind = 0;
  char** sppRelMap = nullptr;  // nSpecies x nCommunities characters
  char** cstSppMap = nullptr;  // nOTUs x nSpecies characters
};

// Writes the record to whichFormda in the "07Jul2011" layout (rewritten
// safely as WriteFormda; failures raise fatal code 3).
void WriteFormda(zelcorInput* record);
// Reads the record from the file it names.  When the first word is not
// "07Jul2011" the file is read with OpenFormda(1) instead (whichFormda).
// Otherwise fills the record and the data set from it; the record's arrays are
// the data set's (csm_Float, cadat, env, phylogenyRese, the labels, types and
// maps), owned by the data set.
void OpenFormda(zelcorInput* record, int mode);
// Points the record's counts, matrices, labels, types and species maps at
// those of the session data set (the OTU count and the file names are kept).
void PointRecordAtDataSet(zelcorInput& z);
