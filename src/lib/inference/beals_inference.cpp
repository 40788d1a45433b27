// Per-OTU permutation tests of Beals-smoothed composition, the OTUs tested
// in parallel.
#include "lib/inference/beals_inference.h"

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/missing.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
#include "lib/inference/ordered_draws.h"
#include "lib/random/permutation_lists.h"
#include "lib/resemblance/beals.h"
#include "lib/stats/covariance.h"
#include "lib/stats/descriptive.h"

namespace {

// Tests each column of W by shuffling it among its eligible communities and comparing a statistic
// of the smoothed values with the observed one. The exported functions only fill a TestForm and
// pass it to RunBealsTests, which smooths the observed matrix first and then splits the columns
// over the threads. Each thread works in its own ThreadWork, while the random draws go through
// OrderedDraws in a fixed order. For each permutation, SmoothFull or SmoothStored gives new
// smoothed values, and ComputeStatistic reduces them to one number.
enum class Statistic { kMean, kMedian, kCorrelation };

// The defaults describe the mean difference with re-smoothing of the tested column alone; unitSum
// is read only when withUnitSum is set.
struct TestForm {
  Statistic statistic = Statistic::kMean;
  bool resmoothAll = false;   // re-smooth the whole permuted matrix
  bool withUnitSum = false;   // use the forms of the smoothing that take unitSum
  bool unitSum = false;
};

// Work arrays of one thread.
struct ThreadWork {
  // Between columns Wp equals W; only the column under test differs while its permutations run.
  Dim2<double> Wp, Ep;
  Dim1<int> perm;
  // The eligible marks are kept twice because RndListSelect gets a bool mask and the correlation
  // gets int marks.
  Dim1<bool> eligible;
  Dim1<int> eligibleInt, pres, abs, presPerm, absPerm;
  Dim1<double> y, x;
  ThreadWork(int c, int s)
      : Wp(c, s), Ep(c, s), perm(c), eligible(c), eligibleInt(c), pres(c), abs(c),
        presPerm(c), absPerm(c), y(c), x(c) {}
};

void SmoothFull(const TestForm& form, int c, int s, double** W, double** Y, bool includeTarget,
                int type) {
  if (form.withUnitSum)
    BealsSmoothing(c, s, W, W, Y, includeTarget, type, form.unitSum);
  else
    BealsSmoothing(c, s, W, W, Y, includeTarget, type);
}

// A call with useStored false has to come first, since the later calls with useStored true work
// from Cstored.
void SmoothStored(const TestForm& form, int c, int s, double** W, double** Y, bool useStored,
                  int target, double** Cstored, int type) {
  if (form.withUnitSum)
    BealsSmoothing(c, s, W, W, Y, useStored, target, Cstored, false, type, form.unitSum);
  else
    BealsSmoothing(c, s, W, W, Y, useStored, target, Cstored, false, type);
}

// Sum over the marked communities divided by their count (0 for none).
double MarkedMean(int c, const double* y, const int* marks, int count) {
  // Avoids 0 / 0, which would turn the whole difference into NaN for a column without presences or
  // without absences.
  if (count == 0) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < c; ++k)
    if (marks[k] == 1) sum += y[k];
  return sum / count;
}

// nPres and nAbs serve the mean only. They stay valid under a permutation because the marks are
// rearranged, never added or removed.
double ComputeStatistic(const TestForm& form, int c, double* y, double* x, int* pres, int* abs,
                 int nPres, int nAbs, int* eligible) {
  switch (form.statistic) {
    case Statistic::kMedian:
      return Median(c, y, pres) - Median(c, y, abs);
    case Statistic::kCorrelation:
      return Correlation2VecSelectMV(c, x, y, eligible);
    case Statistic::kMean:
    default:
      return MarkedMean(c, y, pres, nPres) - MarkedMean(c, y, abs, nAbs);
  }
}

void CheckType(int type) {
  if (type < 0 || type > 2) Fatal(kFatalOutOfMemory);
}

void RunBealsTests(int c, int s, int N, double** W, double* stats, double* P, int type,
                   const TestForm& form) {
  CheckType(type);
  if (s <= 0) return;
  Dim2<double> E(c, s), F(c, s), Cstored(s, s);
  if (form.resmoothAll)
    SmoothFull(form, c, s, W, E, false, type);
  else
    SmoothStored(form, c, s, W, E, false, 0, Cstored, type);
  // F is used only to decide which communities are eligible; the statistics come from E.
  SmoothFull(form, c, s, W, F, true, type);

  const int maxThreads = omp_get_max_threads();
  std::vector<std::unique_ptr<ThreadWork>> work;
  for (int t = 0; t < maxThreads; ++t) {
    work.push_back(std::make_unique<ThreadWork>(c, s));
    CopyMatrix(c, s, W, work.back()->Wp);
  }
  // Each column needs N - 1 draws. With N = 1 there are none, and P becomes 1 / 1 = 1.
  RunOrderedBlocks(s, N > 1 ? N - 1 : 0, maxThreads,
                   [&](int t, int, long long begin, long long end, OrderedDraws& draws) {
    ThreadWork& w = *work[t];
    // Numbers the draws of this thread across all the columns of its block, so it is not reset for
    // each column.
    long long turn = 0;
    for (long long ii = begin; ii < end; ++ii) {
      const int i = static_cast<int>(ii);
      int nPres = 0, nAbs = 0;
      for (int k = 0; k < c; ++k) {
        double v = W[k][i];
        w.pres[k] = !IsMissing(v) && v > 0.0 ? 1 : 0;
        w.abs[k] = v == 0.0 ? 1 : 0;
        nPres += w.pres[k];
        nAbs += w.abs[k];
        w.eligible[k] = !IsMissing(v) && !AlmostEqual2sComplement(F[k][i], 0.0, 1);
        w.eligibleInt[k] = w.eligible[k] ? 1 : 0;
        w.y[k] = E[k][i];
        w.x[k] = v;
        // The list is 1-based and restarts at the identity for each column; within a column each
        // draw shuffles the previous list further.
        w.perm[k] = k + 1;
      }
      const double observed =
          ComputeStatistic(form, c, w.y, w.x, w.pres, w.abs, nPres, nAbs, w.eligibleInt);
      int hits = 1;
      for (int k = 2; k <= N; ++k) {
        // Only the draw and the progress text wait for their turn; the costly smoothing below runs
        // in parallel.
        bool drawn = draws.Take(t, turn++, [&] {
          char text[96];
          std::snprintf(text, sizeof text, "Taxon: %d %d Permutation: %d %d", s, i + 1, N, k);
          HandleEventInfoWhere2(text);
          RndListSelect(c, w.perm, w.eligible);
        });
        if (!drawn) break;
        // Values and marks are read from the original column through perm, so Wp holds a
        // rearrangement of W, not of the previous permutation.
        for (int j = 0; j < c; ++j) {
          int from = w.perm[j] - 1;
          w.Wp[j][i] = W[from][i];
          w.presPerm[j] = w.pres[from];
          w.absPerm[j] = w.abs[from];
          w.x[j] = W[from][i];
        }
        if (form.resmoothAll) {
          SmoothFull(form, c, s, w.Wp, w.Ep, false, type);
        } else {
          // Ep starts from the observed smoothing, and then column i is smoothed anew.
          CopyMatrix(c, s, E, w.Ep);
          SmoothStored(form, c, s, w.Wp, w.Ep, true, i, Cstored, type);
        }
        for (int j = 0; j < c; ++j) w.y[j] = w.Ep[j][i];
        // The eligible marks are not permuted, because values move only between eligible
        // communities.
        const double random =
            ComputeStatistic(form, c, w.y, w.x, w.presPerm, w.absPerm, nPres, nAbs, w.eligibleInt);
        // An undefined statistic (a correlation without variance) stays
        // undefined under the permutation: it counts as equal.
        if (AlmostEqual2sComplement(random, observed, 1) || random > observed ||
            (std::isnan(random) && std::isnan(observed)))
          ++hits;
      }
      stats[i] = observed;
      // With N = 1000 and 49 random hits, hits is 50 and P is 0.05.
      P[i] = static_cast<double>(hits) / N;
      // Puts the observed column back, since the next column's smoothing must see the others
      // unpermuted.
      for (int j = 0; j < c; ++j) w.Wp[j][i] = W[j][i];
    }
  });
  ClearLine();
}

}  // namespace

void BealsTest(int c, int s, int N, double** W, double* stats, double* P, int type) {
  HandleEventInfoWhere("BealsTest");
  TestForm form;
  form.resmoothAll = true;
  RunBealsTests(c, s, N, W, stats, P, type, form);
}

void BealsTest_Partial(int c, int s, int N, double** W, double* stats, double* P, int type) {
  HandleEventInfoWhere("BealsTest_Partial");
  RunBealsTests(c, s, N, W, stats, P, type, TestForm{});
}

// The statistic code is checked before any smoothing starts.
void BealsTest_Partial(int c, int s, int N, double** W, double* stats, double* P, int type,
                       bool unitSum, int statistic) {
  HandleEventInfoWhere("BealsTest_Partial");
  if (statistic != 1 && statistic != 2) Fatal(kFatalOutOfMemory);
  TestForm form;
  form.statistic = statistic == 1 ? Statistic::kMedian : Statistic::kMean;
  form.withUnitSum = true;
  form.unitSum = unitSum;
  RunBealsTests(c, s, N, W, stats, P, type, form);
}

void BealsTestBSA(int c, int s, int N, double** W, double* stats, double* P, int type, bool) {
  HandleEventInfoWhere("BealsTestBSA");
  TestForm form;
  form.statistic = Statistic::kCorrelation;
  RunBealsTests(c, s, N, W, stats, P, type, form);
}
