/*
 * Runs the functional analysis from the settings dialog to the finished result file.
 * IFHierarchicalAccum resets the saved flags, runs the dialog and calls PFTs_ScalingUp only when
 * traitBasedOpt is 1 and poolCSTopt is 2. PFTs_ScalingUp fills one ScalingUpData step by step and
 * writes report sections between the steps, so moving a step can change what a section shows.
 * TypesAndTest does the part that needs a selected trait and at least two types. Options, sizes
 * and file names travel through the globals dataset, analysis, saved and shell, not through
 * parameters.
 */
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
#include "lib/core/file_owner.h"
#include "lib/core/file_input.h"
#include "lib/core/progress.h"
#include "lib/functional/permutation_inference.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/random/random_generator.h"
#include "lib/stats/covariance.h"

namespace {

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
  if (dataset.nenv > 0) ReportEnvironment(f, d);
  BuildTypes(d);
  ReportTraitSet(f, d);
  ReportPartition(f, d);
  ReportTypes(f, d);
  // Hands the sections written so far to the system before the test starts, so they can be read
  // while it runs.
  std::fflush(f);

  analysis.whichRndData = shell.sessionName + rndDataExt;
  FileOwner rnd(fopenck(analysis.whichRndData, shell.volumeName, "w"));
  if (!rnd) ExitProgram(1);
  // The footer's elapsed seconds count from here, so they also cover the community means and the
  // statistics sections written before it.
  analysis.time0 = std::time(nullptr);

  // The holder owns the test record that `in` refers to, and X below may point into it, so it has
  // to live until the last ordination is written.
  ScalingUpRecord holder(d);
  PermTest_FunctionalPhyl_Correl_Input& in = holder.record();
  in.rndDataFile = rnd.get();
  PermTest_FunctionalPhyl_Correl(&in);

  // Community-weighted means over the selected traits, and normalized over
  // the selected communities.
  {
    Dim2<double> T(dataset.ncsm, dataset.nch + 1);
    Dim2<double> Tnorm(dataset.ncsm, dataset.nch + 1);
    CommunityMeans(d, d.Bp, d.chSelect, T);
    NormalizeColsSelectedRowsMV(dataset.ncsm, dataset.nch, T, Tnorm, dataset.relSelect);
    ReportCommunityMeans(f, d, T, Tnorm);
  }
  // X is borrowed, not owned: the record's matrix for fuzzy 3, otherwise d.Xp. The report and the
  // ordination must use the same one.
  double** X = saved.fuzzy == 3 ? in.X : d.Xp.get();
  ReportPooledComposition(f, d, X);
  ReportKindOfStatistics(f, in);
  if (analysis.opt_ro >= 1 && analysis.opt_ro <= 3) ReportStatistics(f, d, in);
  if (analysis.opt_ro == 4 && dataset.nenv > 0) ReportRegression(f, d, in);
  if (analysis.opt_ro == 5 && dataset.nenv > 0) ReportAnalysisOfVariance(f, d, in);
  ReportTestFooter(f, in, std::difftime(std::time(nullptr), analysis.time0));
  ReportDiversity(f, d);
  ReportEffectiveNumbers(f, d);

  // release() gives up ownership, so the destructor does not close the stream a second time. The
  // close is checked because buffered output may fail only then.
  if (const int error = CloseWrittenStream(rnd.release()); error != 0)
    FatalWriteFailure(std::string(shell.volumeName) + analysis.whichRndData, error);

  // Must come before the ordinations, which read d.DY.
  if (analysis.doBootstrapOpt) BuildSiteData(d);

  if (analysis.opt_ro != 1) return;
  Dim2<double> Tall(dataset.ncsm, dataset.nch + 1);
  CommunityMeans(d, dataset.csm_Float, nullptr, Tall);
  CommunityOrdination ordY(dataset.ncsm), ordX(dataset.ncsm);
  OrdinateDistances(dataset.ncsm, d.DY, ordY);
  // X of the report: the test's fuzzy X, or the crisp X'.
  Dim2<double> DX(dataset.ncsm, dataset.ncsm);
  NominalReseNonHier(dataset.ncsm, d.nTypes, X, DX, saved.rese_opt);
  OrdinateDistances(dataset.ncsm, DX, ordX);

  // One record serves all ordinations. ordY stays null for the Y report, which leaves out the
  // table of axes against Y, and is set before X and P.
  OrdinationReport o;
  o.Tall = Tall;
  o.which = OrdinatedMatrix::kY;
  o.ord = &ordY;
  o.columns = d.Y;
  o.nColumns = dataset.tcst;
  ReportOrdination(f, d, o);
  o.which = OrdinatedMatrix::kX;
  o.ord = &ordX;
  o.columns = X;
  o.nColumns = d.nTypes;
  o.ordY = &ordY;
  ReportOrdination(f, d, o);
  if (analysis.includePhylogeny) {
    CommunityOrdination ordP(dataset.ncsm);
    OrdinateDistances(dataset.ncsm, d.DP, ordP);
    o.which = OrdinatedMatrix::kP;
    o.ord = &ordP;
    o.columns = d.P;
    o.nColumns = analysis.nTaxa;
    ReportOrdination(f, d, o);
  }
}

}  // namespace

void PFTs_ScalingUp() {
  analysis.opt_struct = 9;
  analysis.optUnitTotalAdjust1 = true;
  analysis.nKeepTrack = 100;
  analysis.nMinCSTGroupsChRank = analysis.nMaxCSTGroupsChRank = dataset.nGrPoly.size() > 0 ? dataset.nGrPoly[0] : 0;

  ScalingUpData d;
  AllocateScalingUp(d);
  InitRndNumberGenerator(analysis.rseed);

  SelectEnvironment(d);
  EnvironmentResemblance(d);
  BuildCompositions(d);

  ResultFile file(fopenck(saved.whichTolvak, shell.volumeName, analysis.tolvakMode.c_str()));
  if (file.get() == nullptr) Fatal(kFatalOpenFile);
  FILE* f = file.get();
  ReportHeader(f, analysis.tolvakMode.c_str());
  ReportSettings(f, d);
  if (analysis.printDetail == 1) ReportRawComposition(f, d);

  // Scaling waits until ReportRawComposition has run, because that section shows W as read.
  ScaleCompositions(d);
  SmoothComposition(d);
  GiniSimpson(d);
  if (analysis.printDetail == 1) ReportScaledComposition(f, d);

  if (analysis.includePhylogeny) {
    BuildPhylogeny(d);
    ReportPhylogeny(f, d);
  }

  PrepareTraits(d);
  if (analysis.printDetail == 1) ReportTraitMatrix(f);

  if (d.nTraitsSel > 0 && d.nTypes >= 2) TypesAndTest(d, f);

  std::fputs("\n", f);
  file.Close();
}

void IFHierarchicalAccum() {
  saved.whichTolvak = shell.sessionName + tolvakExt;
  saved.whichHier = shell.sessionName + hierExt;
  saved.hasHier = 1;
  saved.hasCstRese = saved.hasCstClus = saved.hasNRese = saved.hasPRese = saved.hasScores = saved.hasReClus = saved.hasAOCScor = 0;
  saved.hasProbN = saved.hasProbRo = saved.hasRo = saved.hasComplexity = saved.hasVelocity = 0;
  saved.hasRoVelComplex = saved.hasRoVelComplexPROB = 0;
  dataset.nCstGroups = 0;
  dataset.whichLevelGrCST = 1;

  SettingsHierarchy();

  saved.cohe = 0;
  saved.reseTypeOrd = saved.reseTypeClus = saved.reseTypeEv = saved.reseTypeRnd = saved.reseTypeERank = 1;
  saved.reseCstOpt = 0;

  if (saved.traitBasedOpt == 1 && saved.poolCSTopt == 2) {
    PFTs_ScalingUp();
    // Copies the group counts back, stopping at the shortest of the three lengths: with nch 5 and
    // 3 entries in nGrPoly, only rcst[0] to rcst[2] change.
    for (long long t = 0; t < dataset.nch && t < dataset.rcst.size() && t < dataset.nGrPoly.size(); ++t)
      dataset.rcst[t] = dataset.nGrPoly[t];
  }
  // Cleared only after the run, since ReportTestFooter still prints the nesting groups.
  if (analysis.optRestrictPermutNullModel == 1) analysis.nestingMembershipOTUs = Dim1<int>();
  if (analysis.includePhylogeny) analysis.partition_OTUs_Phyl = Dim1<int>();

  dataset.dirtyOrig = 1;
  WriteTrack(1);
  ClearLine();
  std::fprintf(out, "\n\nResults on file %s%s\n", shell.volumeName.c_str(), saved.whichTolvak.c_str());
  if (!analysis.runMacro) Wait();
}
