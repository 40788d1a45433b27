#include "app/functional/functional_driver.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/functional/report.h"
#include "app/functional/scaling_up.h"
#include "app/functional/scaling_up_state.h"
#include "app/functional/settings.h"
#include "app/session/track.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/file_input.h"
#include "lib/core/progress.h"
#include "lib/functional/permutation_inference.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/random/random_generator.h"
#include "lib/stats/covariance.h"

namespace {

// The random-data file; closed by its owner.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

// The steps that build the compositions, Y and DY and the environment: run
// before the test and again after it when bootstrap samples replaced them.
void BuildSiteData(ScalingUpData& d) {
  BuildCompositions(d);
  ScaleCompositions(d);
  SmoothComposition(d);
  SelectEnvironment(d);
  EnvironmentResemblance(d);
}

// The pass over the selected traits and the nTypes types: matrices, test and
// the report from the environment block to the ordinations.
void TypesAndTest(ScalingUpData& d, FILE* f) {
  if (nenv > 0) ReportEnvironment(f, d);
  BuildTypes(d);
  ReportTraitSet(f, d);
  ReportPartition(f, d);
  ReportTypes(f, d);
  std::fflush(f);

  whichRndData = sessionName + rndDataExt;
  OwnedFile rnd(fopenck(whichRndData, volumeName, "w"));
  if (!rnd) ExitProgram(1);
  time0 = std::time(nullptr);

  ScalingUpRecord holder(d);
  PermTest_FunctionalPhyl_Correl_Input& in = holder.record();
  in.rndDataFile = rnd.get();
  PermTest_FunctionalPhyl_Correl(&in);

  // Community-weighted means over the selected traits, and normalized over
  // the selected communities.
  {
    Dim2<double> T(ncsm, nch + 1);
    Dim2<double> Tnorm(ncsm, nch + 1);
    CommunityMeans(d, d.Bp, d.chSelect, T);
    NormalizeColsSelectedRowsMV(ncsm, nch, T, Tnorm, relSelect);
    ReportCommunityMeans(f, d, T, Tnorm);
  }
  double** X = fuzzy == 3 ? in.X : d.Xp.get();
  ReportPooledComposition(f, d, X);
  ReportKindOfStatistics(f);
  if (opt_ro >= 1 && opt_ro <= 3) ReportStatistics(f, d, in);
  if (opt_ro == 4 && nenv > 0) ReportRegression(f, d, in);
  if (opt_ro == 5 && nenv > 0) ReportAnalysisOfVariance(f, d, in);
  ReportTestFooter(f, std::difftime(std::time(nullptr), time0));
  ReportDiversity(f, d);
  ReportEffectiveNumbers(f, d);

  if (const int error = CloseWrittenStream(rnd.release()); error != 0)
    FatalWriteFailure(std::string(volumeName) + whichRndData, error);

  if (doBootstrapOpt) BuildSiteData(d);

  if (opt_ro != 1) return;
  Dim2<double> Tall(ncsm, nch + 1);
  CommunityMeans(d, csm_Float, nullptr, Tall);
  CommunityOrdination ordY(ncsm), ordX(ncsm);
  OrdinateDistances(ncsm, d.DY, ordY);
  // X of the report: the test's fuzzy X, or the crisp X'.
  Dim2<double> DX(ncsm, ncsm);
  NominalReseNonHier(ncsm, d.nTypes, X, DX, rese_opt);
  OrdinateDistances(ncsm, DX, ordX);

  OrdinationReport o;
  o.Tall = Tall;
  o.which = OrdinatedMatrix::kY;
  o.ord = &ordY;
  o.columns = d.Y;
  o.nColumns = tcst;
  ReportOrdination(f, d, o);
  o.which = OrdinatedMatrix::kX;
  o.ord = &ordX;
  o.columns = X;
  o.nColumns = d.nTypes;
  o.ordY = &ordY;
  ReportOrdination(f, d, o);
  if (includePhylogeny) {
    CommunityOrdination ordP(ncsm);
    OrdinateDistances(ncsm, d.DP, ordP);
    o.which = OrdinatedMatrix::kP;
    o.ord = &ordP;
    o.columns = d.P;
    o.nColumns = nTaxa;
    ReportOrdination(f, d, o);
  }
}

}  // namespace

void PFTs_ScalingUp() {
  opt_struct = 9;
  optUnitTotalAdjust1 = true;
  nKeepTrack = 100;
  nMinCSTGroupsChRank = nMaxCSTGroupsChRank = nGrPoly.size() > 0 ? nGrPoly[0] : 0;

  ScalingUpData d;
  AllocateScalingUp(d);
  InitRndNumberGenerator(rseed);

  SelectEnvironment(d);
  EnvironmentResemblance(d);
  BuildCompositions(d);

  ResultFile file(fopenck(whichTolvak, volumeName, tolvakMode.c_str()));
  if (file.get() == nullptr) Fatal(kFatalOpenFile);
  FILE* f = file.get();
  ReportHeader(f, tolvakMode.c_str());
  ReportSettings(f, d);
  if (printDetail == 1) ReportRawComposition(f, d);

  ScaleCompositions(d);
  SmoothComposition(d);
  GiniSimpson(d);
  if (printDetail == 1) ReportScaledComposition(f, d);

  if (includePhylogeny) {
    BuildPhylogeny(d);
    ReportPhylogeny(f, d);
  }

  PrepareTraits(d);
  if (printDetail == 1) ReportTraitMatrix(f);

  if (d.nTraitsSel > 0 && d.nTypes >= 2) TypesAndTest(d, f);

  std::fputs("\n", f);
  file.Close();
}

void IFHierarchicalAccum() {
  whichTolvak = sessionName + tolvakExt;
  whichHier = sessionName + hierExt;
  hasHier = 1;
  hasCstRese = hasCstClus = hasNRese = hasPRese = hasScores = hasReClus = hasAOCScor = 0;
  hasProbN = hasProbRo = hasRo = hasComplexity = hasVelocity = 0;
  hasRoVelComplex = hasRoVelComplexPROB = 0;
  nCstGroups = 0;
  whichLevelGrCST = 1;

  SettingsHierarchy();

  cohe = 0;
  reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 1;
  reseCstOpt = 0;

  if (traitBasedOpt == 1 && poolCSTopt == 2) {
    PFTs_ScalingUp();
    for (long long t = 0; t < nch && t < rcst.size() && t < nGrPoly.size(); ++t)
      rcst[t] = nGrPoly[t];
  }
  if (optRestrictPermutNullModel == 1) nestingMembershipOTUs = Dim1<int>();
  if (includePhylogeny) partition_OTUs_Phyl = Dim1<int>();

  dirtyOrig = 1;
  WriteTrack(1);
  ClearLine();
  std::fprintf(out, "\n\nResults on file %s%s\n", volumeName.c_str(), whichTolvak.c_str());
  if (!runMacro) Wait();
}
