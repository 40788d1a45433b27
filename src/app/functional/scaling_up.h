// The steps of the scaling-up from OTUs to communities: the community and OTU
// matrices the functional analysis builds from the loaded data set and the
// analysis options, before and after its permutation test.
//
// Every matrix lives in one ScalingUpData and is released with it.  Community
// matrices have one row per community (ncsm), OTU matrices one per OTU (tcst);
// -999 marks a missing value.  The steps read the session data set, the
// analysis options and the preferences, and change no program-wide value
// unless their comment says so.
#pragma once

#include "app/functional/test_setup.h"
#include "lib/core/dim.h"
#include "lib/functional/test_record.h"

struct ScalingUpData {
  // Flags of the OTU selection.
  bool someExcluded = false;  // some weight_OTUs entry is 0 or less
  bool scaleKept = false;     // someExcluded and not keepAdditivity

  // Environment.
  int nEnvSel = 0;
  Dim2<double> Ep;       // ncsm x nEnvSel: the selected variables (standardized for some kinds)
  Dim2<double> Egroups;  // ncsm x nEnvSel: the selected variables as read
  Dim1<int> EpType;      // type codes of the selected variables
  Dim2<double> DE;       // ncsm x ncsm

  // Composition.
  Dim2<double> W0;  // for X and P
  Dim2<double> W;   // for T and the Rao entropies
  Dim2<double> W2;  // untouched: input of the Beals smoothing
  Dim2<double> Y;   // Beals-smoothed composition
  Dim2<double> DY;  // ncsm x ncsm (congruence measure 1)
  Dim1<int> richness;
  Dim1<double> D;  // Gini-Simpson index

  // Phylogeny.
  bool SfDiss = false;  // the phylogenetic resemblance holds dissimilarities
  int nDims = 0;
  Dim2<double> F;   // tcst x tcst, nDims rows used: one axis per row
  Dim2<double> Q;   // tcst x nTaxa
  Dim2<double> P;   // ncsm x nTaxa
  Dim2<double> DP;  // ncsm x ncsm
  Dim1<double> Rf, PR;

  // Traits and types.
  int nTraitsSel = 0;
  Dim2<double> Bp;          // B with the columns of unweighted traits set to 0
  Dim1<int> chtypeCopy;
  Dim1<double> chrangeCopy, weightCopy;
  Dim3<double> partial;     // tcst x tcst x nch partial similarities
  Dim1<int> chSelect;
  Dim2<double> Sb;          // tcst x tcst, full after BuildTypes
  int nTypes = 0;
  Dim1<int> partition;      // copy of partition_OTUs
  Dim2<double> U, Uc;       // tcst x nTypes
  Dim2<double> Xp;          // ncsm x nTypes: W0 * Uc
  Dim1<double> R, FR;
  Dim1<int> typeLabels;     // distinct labels, ascending
  Dim1<int> typeSizes;
  Dim2<double> typeMeans;   // nTypes x nch

  // Column weights of the pooled products X' = W0 * Uc and P = W0 * Q: every
  // type and taxon takes part (the OTU weights apply to the rows).
  Dim1<int> poolColumnWeights;  // [max(nTypes, nTaxa)], all 1
};

// The sizes the steps allocate for; call first.  Sets someExcluded and
// scaleKept and allocates every array of the data model.
void AllocateScalingUp(ScalingUpData& d);
// someExcluded (an OTU of weight 0 or less), scaleKept and nEnvSel, the
// number of selected environmental variables; AllocateScalingUp calls it.
void CountScalingUpSelections(ScalingUpData& d);

// E': the columns of E whose eVarSelect entry is 1, in variable order, with
// their type codes (Ep and Egroups both receive the values as read).
void SelectEnvironment(ScalingUpData& d);
// DE is 1 - the Gower similarity of the selected variables: the kind of the
// environmental data is nominal, or several types with a nominal variable
// (or no kind is set).
bool EnvironmentResemblanceIsGower();
// DE by the kind of environmental data optEnvVarType: the Euclidean distance
// (kind 1), the Euclidean distance after centring the columns of Ep and
// scaling them to unit length in place (kinds 2 and 4, and 5 without a
// nominal variable), else 1 - Gower similarity, where ordinal variables of Ep
// are replaced by their ranks in place.
void EnvironmentResemblance(ScalingUpData& d);
// W0, W and W2 = W transposed; richness from the untouched values.
void BuildCompositions(ScalingUpData& d);
// Unit totals, the Williams & Dale component and the OTU deselection of W and W0.
void ScaleCompositions(ScalingUpData& d);
// Y (Beals smoothing of W2) and, for congruence measure 1, DY.
void SmoothComposition(ScalingUpData& d);
// The Gini-Simpson index D of every community.
void GiniSimpson(ScalingUpData& d);
// Phylogenetic matrices: for descriptors the Gower similarity replaces
// phylogenyRese (the session array changes); F, Q, P, Rf and DP.
void BuildPhylogeny(ScalingUpData& d);
// Sets nMinTraitsChRank = nMaxTraitsChRank; B', the copies of the trait
// vectors with recomputed ranges, and the partial similarities.
void PrepareTraits(ScalingUpData& d);
// chSelect, Sb, the belonging matrices, X', R, FR, PR, the type labels,
// sizes and means.
void BuildTypes(ScalingUpData& d);

// Mean of every trait over the members of every type: the members with a
// present value enter the mean; -999 where no member has one.  Uc is n x k
// crisp belonging (1 marks the type of an OTU), B n x p, means k x p.
void TypeMeans(int n, int k, int p, double** Uc, double** B, double** means);
// The number of OTUs whose crisp belonging to each type is 1.
void TypeSizes(int n, int k, double** Uc, int* sizes);

// The test record of the driver, with the result arrays it owns.
class ScalingUpRecord {
 public:
  explicit ScalingUpRecord(ScalingUpData& d);
  PermTest_FunctionalPhyl_Correl_Input& record() { return in_; }

 private:
  PermTest_FunctionalPhyl_Correl_Input in_;
  Dim1<int> relSelect_;
  Dim2<double> F_;  // tcst x nDims: the phylogenetic scores, one row per OTU
  TestResultArrays results_;
};

// Community-weighted means of the traits with chSelect 1 (null: all) over W
// into T (ncsm x nch).
void CommunityMeans(ScalingUpData& d, double** B, int* select, double** T);

// One principal-coordinates ordination of a resemblance matrix between
// communities (distances).
struct CommunityOrdination {
  explicit CommunityOrdination(int n);
  int nAxes = 0;
  Dim1<double> lambda;
  Dim2<double> scores;  // axis k in row k, n columns
};
void OrdinateDistances(int n, double** Dist, CommunityOrdination& o);
