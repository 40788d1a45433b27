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

// --- sizes ---------------------------------------------------------------------
extern int tcst;     // OTUs: rows of B, W and the phylogeny
extern int ncsm;     // communities: columns of W, rows of E
extern int nch;      // traits: columns of B
extern int nenv;     // environmental variables; 0 = no E, and the E arrays do not exist
extern int nSpp;     // species; 0 = no species information, and the species arrays do not exist
extern int nClados;  // phylogenetic descriptors (phylogeny type 2)

// --- matrices ------------------------------------------------------------------
extern Dim2<double> csm_Float;      // B, tcst x nch
extern Dim2<double> cadat;          // W, tcst x ncsm, OTUs as rows
extern Dim2<double> env;            // E, ncsm x nenv, communities as rows
extern Dim2<double> phylogenyRese;  // tcst x tcst
extern Dim2<double> phylogenyData;  // tcst x nClados (type 2)

// --- labels (rows of kLabelRoom characters) --------------------------------------
extern Dim2<char> chLabel;   // nch trait labels
extern Dim2<char> reLabel;   // ncsm community labels
extern Dim2<char> envLabel;  // nenv variable labels
extern Dim2<char> spp;       // nSpp species names

// --- per-trait vectors (nch entries) ----------------------------------------------
extern Dim1<int> chtype;       // 1 binary, 2 nominal, 3 quantitative, 4 ordinal
extern Dim1<int> onsta;        // number of distinct present states
extern Dim1<double> chrange;   // range of a quantitative trait
extern Dim1<int> traitGroups;  // trait-group number (meaningful when hasTraitGroups)
extern Dim1<double> weight;    // trait weights and selection
extern Dim1<int> nchor;        // trait order
extern Dim1<int> nGrPoly;      // per-level group counts (element 0: OTU types)
extern Dim1<int> rcst;         // their copy after a functional analysis
extern bool hasTraitGroups;

// --- per-OTU vectors (tcst entries) -----------------------------------------------
extern Dim1<int> weight_OTUs;     // OTU selection: 1 use, 0 leave out
extern Dim1<int> partition_OTUs;  // OTU type of each OTU, 1-based

// --- per-community vectors (ncsm entries) -----------------------------------------
extern Dim1<int> relSelect;  // community selection: 1 use, 0 leave out
extern Dim1<int> ncst;       // OTUs present (|w| > 0) in the community

// --- per-variable vectors (nenv entries) ------------------------------------------
extern Dim1<int> envVarType;  // type code of each environmental variable
extern Dim1<int> eVarSelect;  // selection of environmental variables

// Kind of the environmental data: 1 quantitative, same units; 2 quantitative,
// different units; 3 qualitative non-binary; 4 binary; 5 several types.
extern int optEnvVarType;
extern int temEnvBin, temEnvQual, temEnvQuant;  // some variable of type 1, 2, 3

// --- species (nSpp > 0) ------------------------------------------------------------
extern Dim2<char> cstSppMap;  // tcst rows of nSpp characters '0'/'1' (and a terminator)
extern Dim2<char> sppRelMap;  // nSpp rows of ncsm characters '0'/'1' (and a terminator)

// --- phylogeny -------------------------------------------------------------------------
extern bool hasPhylogeny;
extern int phylogenyMatrixType;         // 1 similarities, 2 descriptors, 3 scaled distances
extern Dim1<int> phylogenyVarType;      // nClados type codes

// --- partitions of communities ------------------------------------------------------
extern int nPart;                // partitions kept (0 to 10)
extern Dim2<char> partLabel;     // 10 rows of kPartLabelRoom
extern Dim1<int> nGroupsP;       // 10 group counts
extern Dim2<int> groupRelP;      // 10 rows of ncsm memberships (1-based)
extern Dim3<char> grLabelP;      // 10 x ncsm labels of kGroupLabelRoom
extern int whichPart;            // current partition (0-based)
extern int nGroups;              // group count of the current partition
extern int* groupRel;            // row whichPart of groupRelP
extern char** grLabel;           // row whichPart of grLabelP

// --- partitions of OTU types ------------------------------------------------------------
extern int nPartCst;
extern Dim2<char> partCstLabel;      // 10 rows of kPartLabelRoom
extern Dim1<int> nGroupsCstP;        // 10 group counts
extern Dim2<int> groupCstP;          // 10 rows of tcst memberships (1-based)
extern Dim3<char> grCstLabelP;       // 10 x tcst labels of kGroupLabelRoom
extern Dim1<int> whichLevelGrCstP;   // 10 levels (1-based)
extern int whichCstPart;             // current OTU-type partition (0-based)
extern int nCstGroups;
extern int* groupCst;                // row whichCstPart of groupCstP
extern char** grCstLabel;            // row whichCstPart of grCstLabelP
extern int whichLevelGrCST;          // current level, default 1

// --- names and bookkeeping -------------------------------------------------------------
extern std::string dataName;     // title of the data set (at most 319 characters)
extern std::string envName;      // raw environmental file name (at most 319)
extern std::string whichSpp;     // raw species-names file name (at most 150)
extern std::string whichFormda;  // formatted-data file of the session
extern double ca_code[7];        // cover-abundance translating values
extern int SMWSize;              // half size of the split moving window, default 1
extern int emptyReleves;         // communities without any present OTU
extern int dirtyOrig;            // 1 after an analysis changed the data set in place

// Makes the current partitions designate row whichPart of the community
// partitions and row whichCstPart of the OTU-type partitions (nGroups,
// groupRel, grLabel, nCstGroups, groupCst, grCstLabel).  An index outside
// 0 .. 9, or partitions not allocated, leaves the current partition empty.
void SelectCurrentPartitions();

// Clears the per-session result state: the result-file names whichTolvak and
// whichEnvTolvak become "NULL", the result-present flags 0, the partition
// counts nPart, nGroups, nPartCst, nCstGroups 0 and whichLevelGrCST 1.
void FreeGlobals1();

// Releases every array of the data set; the E arrays, species arrays and
// phylogeny arrays exist only when nenv > 0, nSpp > 0 and hasPhylogeny, and
// an absent array is never touched.  Afterwards hasPhylogeny and
// hasTraitGroups are false and the current-partition aliases are null.  The
// sizes keep their values.
void FreeGlobals2();
