/*
 * Turns the statistics table into lookups and reorderings, and allocates the storage of a pass
 * from the sizes and options of the test record. The two constructors follow the same options as
 * the code that later fills the arrays, so an array an option does not need stays unallocated. The
 * test record must therefore be filled in before either object is built.
 */
#include "lib/functional/test_record.h"

// Searches, because the table is listed in order B: position 0 finds XE, the second row. An
// out-of-range position matches no row.
const ReportedStatistic* StatisticAtOrderA(int position) {
  for (const ReportedStatistic& s : kReportedStatistics)
    if (s.orderA == position) return &s;
  return nullptr;
}

// Indexes directly, which the static_assert on the listing order makes valid; the range test
// guards the array access.
const ReportedStatistic* StatisticAtOrderB(int position) {
  if (position < 0 || position >= kNumReportedStatistics) return nullptr;
  return &kReportedStatistics[position];
}

const ReportedStatistic* ReportedStatisticOfSlot(WorkStatistic slot) {
  for (const ReportedStatistic& s : kReportedStatistics)
    if (s.slot == slot) return &s;
  return nullptr;
}

int AsymmetryTailCode(const ReportedStatistic& s) { return s.partial ? 0 : 1; }

bool StatisticIsComputed(const ReportedStatistic& s, bool includePhylogeny) {
  return includePhylogeny || !s.needsPhylogeny;
}

// Gathers by slot: VE goes from stats[11] to orderA[5]. Every target cell is written once, since
// order A is a permutation.
void StatisticsToOrderA(const double* stats, double* orderA) {
  for (const ReportedStatistic& s : kReportedStatistics) orderA[s.orderA] = stats[s.slot];
}

void StatisticsToOrderB(const double* stats, double* orderB) {
  for (const ReportedStatistic& s : kReportedStatistics) orderB[s.orderB] = stats[s.slot];
}

// With 3 traits this gives 4, or 5 with the phylogeny.
int RegressionResponseCount(const PermTest_FunctionalPhyl_Correl_Input& in) {
  return in.nch + 1 + (in.includePhylogeny ? 1 : 0);
}

FunctionalResultTargets RecordResultTargets(const PermTest_FunctionalPhyl_Correl_Input& in) {
  FunctionalResultTargets t;
  t.regrR2 = in.regrR2;
  t.regrIntercept = in.regrIntercept;
  t.regrCoef = in.regrCoef;
  t.anovaFX = in.anovaFX;
  t.anovaFT = in.anovaFT;
  t.anovaFTtrait = in.anovaFTtrait;
  t.anovaFP = in.anovaFP;
  t.anovaFR = in.anovaFR;
  t.anovaFRf = in.anovaFRf;
  return t;
}

// Under other opt_ro values all targets stay null. The targets point into arrays this object owns,
// so it must outlive their use.
ScratchResultArrays::ScratchResultArrays(const PermTest_FunctionalPhyl_Correl_Input& in) {
  if (in.opt_ro == 4) {
    int nY = RegressionResponseCount(in);
    regrR2_.reset(nY);
    regrIntercept_.reset(nY);
    regrCoef_.reset(in.nEnv, nY);
    targets_.regrR2 = regrR2_;
    targets_.regrIntercept = regrIntercept_;
    targets_.regrCoef = regrCoef_;
  } else if (in.opt_ro == 5) {
    anovaFX_.reset(in.nEnv);
    anovaFT_.reset(in.nEnv);
    anovaFTtrait_.reset(in.nEnv, in.nch);
    anovaFR_.reset(in.nEnv);
    targets_.anovaFX = anovaFX_;
    targets_.anovaFT = anovaFT_;
    targets_.anovaFTtrait = anovaFTtrait_;
    targets_.anovaFR = anovaFR_;
    if (in.includePhylogeny) {
      anovaFP_.reset(in.nEnv);
      anovaFRf_.reset(in.nEnv);
      targets_.anovaFP = anovaFP_;
      targets_.anovaFRf = anovaFRf_;
    }
  }
}

FunctionalPhyl_Stats_Lib_Input::FunctionalPhyl_Stats_Lib_Input(
    const PermTest_FunctionalPhyl_Correl_Input& in) {
  const int n = in.nCommunities;
  const bool phyl = in.includePhylogeny;
  // The pseudo-F test needs the community distances as well as the matrix correlation does.
  const bool withDistances = in.opt_ro == 1 || in.opt_ro == 5;
  nRaoColumns = phyl ? 2 : 1;
  Bn.reset(in.nOTUs, in.nch);
  T.reset(n, in.nch + 2);
  X.reset(n, in.nPFT);
  {
    // One weight vector serves both products, so it takes the larger count: 4 types and 7 taxa
    // give 7.
    const int columns = in.nTaxa > in.nPFT ? in.nTaxa : in.nPFT;
    poolColumnWeights.reset(columns);
    for (int j = 0; j < columns; ++j) poolColumnWeights[j] = 1;
  }
  raoWork.reset(n);
  R.reset(n, 1);
  Rrow.reset(1, n);
  V.reset(n, 1);
  nncrd.reset(1, n);
  nncrdColumn.reset(n, 1);
  richnessColumn.reset(n, 1);
  residual.reset(n, 1);
  DX.reset(n, n);
  if (withDistances) {
    DT.reset(n, n);
    DR.reset(n, n);
    DV.reset(n, n);
  }
  if (phyl) {
    P.reset(n, in.nTaxa);
    Rf.reset(n, 1);
    Rfrow.reset(1, n);
    if (withDistances) {
      DRf.reset(n, n);
      DP.reset(n, n);
    }
  }
  if (in.opt_ro == 5) groupCodes.reset(in.nEnv, n);
  if (in.opt_ro == 4) {
    // Sized for the largest response count, so without the phylogeny the last column is spare.
    fitted.reset(n, in.nch + 2);
    totalSS.reset(in.nch + 2);
  }
}
