// The session data set: the one set of program-wide variables that holds the
// data of the current session (sizes, the trait matrix B, the composition
// matrix W, the environment E, the phylogeny, labels, per-trait, per-OTU,
// per-community and per-variable vectors, species maps, the community and
// OTU-type partitions and the change flag).
//
// Every array is an owner from lib/core/dim.h: it remembers the extents it was
// allocated with and releases exactly those, so a size that is lowered later
// (trimming, selection, pooling) never makes a release touch the wrong rows.
// The owners convert to the raw pointers the library takes (csm_Float is a
// double**, chLabel a char**, chtype an int*), so callers write csm_Float[i][j]
// or pass csm_Float directly; a routine that builds an array of a new size
// assigns a new owner (csm_Float = Dim2<double>(tcst, nch)).
//
// Counts and indices are 0-based in memory; group numbers, OTU numbers typed by
// the user and partition memberships are 1-based.  -999 marks a missing datum
// in B, W and E.  OTUs have no labels.
#pragma once

#include <string>

#include "lib/core/dim.h"

// Room of a label row: 70 characters and the terminator.
constexpr int kLabelLength = 70;
constexpr int kLabelRoom = kLabelLength + 1;
// Partition names (20 characters) and group labels (4 characters).
constexpr int kPartLabelLength = 20;
constexpr int kPartLabelRoom = kPartLabelLength + 1;
constexpr int kGroupLabelLength = 4;
constexpr int kGroupLabelRoom = kGroupLabelLength + 1;
// Most partitions kept of each kind.
constexpr int kMaxPartitions = 10;
// Longest title, environmental-file name and species-file name.
constexpr int kDataNameLength = 319;
constexpr int kSppFileNameLength = 150;

// The arrays of the data set, with the flags and aliases that say which exist:
// assigning a default SessionArrays releases every array (each owner frees
// the extents it was made with; an absent array is an empty owner).
struct SessionArrays {
  // --- matrices ------------------------------------------------------------------
  Dim2<double> csm_Float;      // B, tcst x nch
  Dim2<double> cadat;          // W, tcst x ncsm, OTUs as rows
  Dim2<double> env;            // E, ncsm x nenv, communities as rows
  Dim2<double> phylogenyRese;  // tcst x tcst
  Dim2<double> phylogenyData;  // tcst x nClados (type 2)

  // --- labels (rows of kLabelRoom characters) ------------------------------------
  Dim2<char> chLabel;   // nch trait labels
  Dim2<char> reLabel;   // ncsm community labels
  Dim2<char> envLabel;  // nenv variable labels
  Dim2<char> spp;       // nSpp species names

  // --- per-trait vectors (nch entries) ---------------------------------------------
  Dim1<int> chtype;       // 1 binary, 2 nominal, 3 quantitative, 4 ordinal
  Dim1<int> onsta;        // number of distinct present states
  Dim1<double> chrange;   // range of a quantitative trait
  Dim1<int> traitGroups;  // trait-group number (meaningful when hasTraitGroups)
  Dim1<double> weight;    // trait weights and selection
  Dim1<int> nchor;        // trait order
  Dim1<int> nGrPoly;      // per-level group counts (element 0: OTU types)
  Dim1<int> rcst;         // their copy after a functional analysis
  bool hasTraitGroups = false;

  // --- per-OTU vectors (tcst entries) ----------------------------------------------
  Dim1<int> weight_OTUs;     // OTU selection: 1 use, 0 leave out
  Dim1<int> partition_OTUs;  // OTU type of each OTU, 1-based

  // --- per-community vectors (ncsm entries) ----------------------------------------
  Dim1<int> relSelect;  // community selection: 1 use, 0 leave out
  Dim1<int> ncst;       // OTUs present (|w| > 0) in the community

  // --- per-variable vectors (nenv entries) -----------------------------------------
  Dim1<int> envVarType;  // type code of each environmental variable
  Dim1<int> eVarSelect;  // selection of environmental variables

  // --- species (nSpp > 0) -------------------------------------------------------------
  Dim2<char> cstSppMap;  // tcst rows of nSpp characters '0'/'1' (and a terminator)
  Dim2<char> sppRelMap;  // nSpp rows of ncsm characters '0'/'1' (and a terminator)

  // --- phylogeny -----------------------------------------------------------------------
  bool hasPhylogeny = false;
  Dim1<int> phylogenyVarType;  // nClados type codes

  // --- partitions of communities -------------------------------------------------------
  Dim2<char> partLabel;      // 10 rows of kPartLabelRoom
  Dim1<int> nGroupsP;        // 10 group counts
  Dim2<int> groupRelP;       // 10 rows of ncsm memberships (1-based)
  Dim3<char> grLabelP;       // 10 x ncsm labels of kGroupLabelRoom
  int* groupRel = nullptr;   // row whichPart of groupRelP
  char** grLabel = nullptr;  // row whichPart of grLabelP

  // --- partitions of OTU types -----------------------------------------------------------
  Dim2<char> partCstLabel;      // 10 rows of kPartLabelRoom
  Dim1<int> nGroupsCstP;        // 10 group counts
  Dim2<int> groupCstP;          // 10 rows of tcst memberships (1-based)
  Dim3<char> grCstLabelP;       // 10 x tcst labels of kGroupLabelRoom
  Dim1<int> whichLevelGrCstP;   // 10 levels (1-based)
  int* groupCst = nullptr;      // row whichCstPart of groupCstP
  char** grCstLabel = nullptr;  // row whichCstPart of grCstLabelP
};

// The partition counts of the session's results: a default PartitionCounts
// is the state before any partition was made.
struct PartitionCounts {
  int nPart = 0;            // partitions of communities kept (0 to 10)
  int nGroups = 0;          // group count of the current partition
  int nPartCst = 0;         // partitions of OTU types kept
  int nCstGroups = 0;       // group count of the current OTU-type partition
  int whichLevelGrCST = 1;  // current level of the OTU types, default 1
};

struct SessionData : SessionArrays, PartitionCounts {
  // --- sizes ---------------------------------------------------------------------
  int tcst = 0;     // OTUs: rows of B, W and the phylogeny
  int ncsm = 0;     // communities: columns of W, rows of E
  int nch = 0;      // traits: columns of B
  int nenv = 0;     // environmental variables; 0 = no E, and the E arrays do not exist
  int nSpp = 0;     // species; 0 = no species information, and the species arrays do not exist
  int nClados = 0;  // phylogenetic descriptors (phylogeny type 2)

  // Kind of the environmental data: 1 quantitative, same units; 2 quantitative,
  // different units; 3 qualitative non-binary; 4 binary; 5 several types.
  int optEnvVarType = 0;
  int temEnvBin = 0, temEnvQual = 0, temEnvQuant = 0;  // some variable of type 1, 2, 3

  int phylogenyMatrixType = 0;  // 1 similarities, 2 descriptors, 3 scaled distances

  int whichPart = 0;     // current partition of communities (0-based)
  int whichCstPart = 0;  // current OTU-type partition (0-based)

  // --- names and bookkeeping -------------------------------------------------------------
  std::string dataName;                       // title of the data set (at most 319 characters)
  std::string envName;                        // raw environmental file name (at most 319)
  std::string whichSpp;                       // raw species-names file name (at most 150)
  std::string whichFormda;                    // formatted-data file of the session
  double ca_code[7] = {0, 0, 0, 0, 0, 0, 0};  // cover-abundance translating values
  int SMWSize = 1;                            // half size of the split moving window, default 1
  int emptyReleves = 0;                       // communities without any present OTU
  int dirtyOrig = 0;                          // 1 after an analysis changed the data set in place
  char** csm = nullptr;  // the older trait matrix: tcst code strings (not used by the program)

  // Releases every array of the data set: afterwards hasPhylogeny and
  // hasTraitGroups are false and the current-partition aliases are null.  The
  // sizes and every other value keep theirs.
  void ReleaseArrays() { static_cast<SessionArrays&>(*this) = SessionArrays(); }
};

extern SessionData dataset;

// Makes the current partitions designate row whichPart of the community
// partitions and row whichCstPart of the OTU-type partitions (nGroups,
// groupRel, grLabel, nCstGroups, groupCst, grCstLabel).  An index outside
// 0 .. 9, or partitions not allocated, leaves the current partition empty.
void SelectCurrentPartitions();

// Clears the per-session result state: the results of the saved settings
// (the result-file names whichTolvak and whichEnvTolvak "NULL", the
// result-present flags 0) and the partition counts of the data set.
void ClearSessionResults();
