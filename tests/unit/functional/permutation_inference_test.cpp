/*
 * Checks the permutation test from its parts up to whole runs. Small tables with hand-computed
 * answers cover row gathering, shuffle eligibility, occurrence lists, tallying and summaries.
 * Whole runs go through RunTest, which seeds the generator, runs the test and copies the result
 * arrays into one flat vector that can be compared bit by bit across seeds, thread counts, pools
 * and batches. The seed must be set before the draws are made, and the global thread settings are
 * put back after use. The last tests check P-values, NaN rules, bootstrap resampling through the
 * printed file, and the recorded thread count.
 */
#include "lib/functional/permutation_inference.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/core/team_failure.h"
#include "lib/core/work_pool.h"
#include "lib/random/random_generator.h"
#include "support/team_forms.h"
#include "synthetic_community_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- building blocks ----------------------------------------------------------

TEST(GetData, ModeZeroGathersListedRowsModeOneDropsEmptyColumns) {
  SyntheticCommunityData d({});
  Dim2<double> src(3, 3), dst(3, 3);
  const double v[3][3] = {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}};
  // The target starts at 99, so a cell that GetData fails to write shows up in the comparison.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) src[i][j] = v[i][j], dst[i][j] = 99;
  // Row numbers are 1-based and may repeat: 3, 1, 3 picks the rows with index 2, 0 and 2.
  int list[3] = {3, 1, 3};
  GetData(3, 3, 3, nullptr, src, dst, list, 0);
  const double want0[3][3] = {{5, 0, 6}, {1, 0, 2}, {5, 0, 6}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(dst[i][j], want0[i][j]) << i << "," << j;
  int kept = -1;
  // Only the first two list entries are used, giving {5, 0, 6} and {1, 0, 2}. The middle column is
  // empty in both, so the others move left, kept becomes 2, and the freed column and the third row
  // are set to 0.
  GetData(3, 2, 3, &kept, src, dst, list, 1);
  EXPECT_EQ(kept, 2);
  const double want1[3][3] = {{5, 6, 0}, {1, 2, 0}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(dst[i][j], want1[i][j]) << i << "," << j;
}

TEST(TaxaShuffleEligibility, UnselectedOrMissingOtusStayInPlace) {
  Dim2<double> U(4, 2), Q(4, 1);
  U[1][1] = -999;
  Q[3][0] = -999;
  // OTU 2 is unselected through its weight of 0, OTU 1 lacks a value in U, and OTU 3 lacks one in
  // Q. OTU 3 therefore stays eligible in the first call, which passes no Q, and loses that in the
  // second.
  int w[4] = {1, 1, 0, 1};
  int flags[4];
  TaxaShuffleEligibility(4, w, U, 2, nullptr, 0, flags);
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 0, 0, 1}));
  TaxaShuffleEligibility(4, w, U, 2, Q, 1, flags);
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 0, 0, 0}));
}

TEST(OccurrenceList, OneEntryPerPresenceCommunityByCommunity) {
  Dim2<double> W(2, 3);
  // Only positive cells count, so -1 gives no entry, and the value 2 gives one entry, not two. The
  // list holds 1-based OTU numbers: 2 and 3 from the first community, 1 from the second. Its
  // length of 6 is the most a 2 x 3 matrix can need.
  W[0][1] = 2, W[0][2] = 0.5, W[1][0] = 1, W[1][2] = -1;
  int list[6];
  ASSERT_EQ(OccurrenceList(2, 3, W, list), 3u);
  EXPECT_EQ(std::vector<int>(list, list + 3), (std::vector<int>{2, 3, 1}));
}

// Counting rule, in a table: null, compared, absolute, counts.
TEST(NullTally, CountsAtOrAboveWithAbsoluteValuesForTwoTailedPartials) {
  struct Case {
    double null, compared;
    bool absolute, counts;
  } cases[] = {
      {0.6, 0.5, false, true},   {0.4, 0.5, false, false},  {-0.6, 0.5, true, true},
      {-0.6, 0.5, false, false}, {-0.4, 0.5, true, false},  {0.5, 0.5, false, true},
      // One unit in the last place of single precision is "at".
      {0.5 * (1 - 5e-8), 0.5, false, true},
      {0.5 * (1 - 1e-5), 0.5, false, false},
      {kNaN, 0.5, false, true},  {0.1, kNaN, false, true},
  };
  for (const Case& c : cases) {
    NullTally t;
    t.Add(c.null, c.compared, c.absolute);
    // The count starts at 1 for the observed value itself. A NaN on either side counts as reached,
    // which can only raise the P-value.
    EXPECT_EQ(t.count(), c.counts ? 2 : 1) << c.null << " vs " << c.compared;
    // A NaN null value is counted above but is not a valid value, so it stays out of the mean, the
    // spread and the quantiles.
    EXPECT_EQ(t.valid(), std::isnan(c.null) ? 0u : 1u);
  }
}

TEST(SummariseNullTally, HandComputedSummaryOfFourNullValues) {
  double store[5];
  NullTally t(store);
  for (double v : {4.0, 1.0, kNaN, 3.0, 2.0}) t.Add(v, 3.0, false);
  // Reaching 3: 4, NaN, 3 -> count 1 + 3 over 6 iterations.
  const NullSummary s = SummariseNullTally(t, 3.0, 6, 1);
  // The P-value divides by all 6 iterations, the NaN included, while the mean is (4 + 1 + 3 + 2) /
  // 4 = 2.5 over the valid values only.
  EXPECT_DOUBLE_EQ(s.pValue, 4.0 / 6);
  EXPECT_DOUBLE_EQ(s.mean, 2.5);
  EXPECT_NEAR(s.ses, 0.5 / std::sqrt(5.0 / 3), 1e-12);  // sd of 1..4 is sqrt(5/3)
  EXPECT_DOUBLE_EQ(s.median, 2.5);
  EXPECT_DOUBLE_EQ(s.lower, 1.075);  // 1 + 0.025 * 3
  EXPECT_DOUBLE_EQ(s.upper, 3.925);
  // q15.865 = 1 + 0.47595, q84.135 = 1 + 2.52405; observed above the median.
  EXPECT_NEAR(s.sesMedian, 0.5 / (3.52405 - 2.5), 1e-12);
  // Upper tail: (1 + #{>= 3}) / 5 = 3/5.
  EXPECT_DOUBLE_EQ(s.pValueAsym, 0.6);
}

TEST(SummariseNullTally, NoNullValuesOrNaNObservedGiveNaN) {
  NullTally empty(nullptr);
  // One iteration means the observed pass alone: count 1 over 1 iteration gives P = 1, and there
  // is nothing to summarise.
  NullSummary s = SummariseNullTally(empty, 0.3, 1, 1);
  EXPECT_EQ(s.pValue, 1);
  for (double v : {s.mean, s.ses, s.median, s.sesMedian, s.lower, s.upper, s.pValueAsym})
    EXPECT_TRUE(std::isnan(v));
  double store[2];
  NullTally t(store);
  t.Add(0.2, kNaN, false);
  t.Add(0.4, kNaN, false);
  // A NaN observed value makes everything compared with it NaN, but the mean depends on the null
  // values only and stays (0.2 + 0.4) / 2 = 0.3.
  s = SummariseNullTally(t, kNaN, 3, 0);
  EXPECT_TRUE(std::isnan(s.pValue));
  EXPECT_TRUE(std::isnan(s.ses));
  EXPECT_TRUE(std::isnan(s.pValueAsym));
  EXPECT_DOUBLE_EQ(s.mean, 0.3);
}

TEST(SortedLimits, LeavesOutNaN) {
  // Three values remain, sorted as 1, 2, 3; the limits interpolate to 1 + 0.025 x 2 = 1.05 and 1 +
  // 0.975 x 2 = 2.95.
  double v[4] = {3, kNaN, 1, 2};
  double lo, hi;
  SortedLimits(v, 4, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 1.05);
  EXPECT_DOUBLE_EQ(hi, 2.95);
  double w[1] = {kNaN};
  SortedLimits(w, 1, &lo, &hi);
  EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
}

// --- the whole test -----------------------------------------------------------

struct Results {
  std::vector<double> values;  // every result array, concatenated
  std::string file;            // the random-data file
};

bool SameBits(double a, double b) {
  // Comparing bytes lets a NaN equal the same NaN, which == would deny, and tells 0.0 from -0.0.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void Append(std::vector<double>& v, const double* a, int n) { v.insert(v.end(), a, a + n); }

// Every result array of the record, concatenated.
Results Collect(const SyntheticCommunityData& d);

// Everything written to f, which is closed.
std::string ReadAndClose(FILE* f) {
  std::string text;
  // The position is at the end after writing, so reading must start over. Closing a file from
  // tmpfile also deletes it, hence the text is read first.
  std::rewind(f);
  char buf[4096];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, k);
  std::fclose(f);
  return text;
}

Results RunTest(SyntheticCommunityData& d, unsigned long seed, bool file = false) {
  // Seeding at every call makes runs with the same seed draw the same sequence, whatever ran
  // before.
  InitRndNumberGenerator(seed);
  FILE* f = nullptr;
  if (file) {
    f = std::tmpfile();
    d.in.printIntermediate = true;
    d.in.rndDataFile = f;
  }
  EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d.in));
  // The values are copied out because the next run on the same data writes into the same arrays.
  Results r = Collect(d);
  if (f != nullptr) {
    r.file = ReadAndClose(f);
    // The file is closed by now; clearing the pointer and the flag keeps a later run on this
    // record from writing to it.
    d.in.rndDataFile = nullptr;
    d.in.printIntermediate = false;
  }
  return r;
}

Results Collect(const SyntheticCommunityData& d) {
  Results r;
  // Seven blocks of 23 values come first, so ro is at 0 to 22 and the P-values are at 23 to 45.
  // Tests index the vector by these offsets; a new array must go after them.
  for (const double* a : {d.in.ro, d.in.pValue, d.in.SES, d.in.expected, d.in.LL, d.in.UL,
                          d.in.pValueAsym})
    Append(r.values, a, 23);
  Append(r.values, d.in.R, d.in.nCommunities);
  Append(r.values, d.in.V[1], d.in.nCommunities);
  const int nY = RegressionResponseCount(d.in), nEnv = d.in.nEnv;
  // Arrays that the chosen method does not use are null and skipped. Two runs on the same record
  // skip the same ones, so their vectors line up.
  for (const double* a : {d.in.regrR2, d.in.regrR2P, d.in.regrR2SES, d.in.regrR2Exp})
    if (a != nullptr) Append(r.values, a, nY);
  for (double** a : {d.in.regrCoef, d.in.regrCoefP, d.in.regrCoefSES, d.in.regrCoefExp})
    if (a != nullptr)
      for (int v = 0; v < nEnv; ++v) Append(r.values, a[v], nY);
  for (const double* a :
       {d.in.anovaFX, d.in.anovaFXP, d.in.anovaFXSES, d.in.anovaFXExp, d.in.anovaFT,
        d.in.anovaFTP, d.in.anovaFTSES, d.in.anovaFTExp, d.in.anovaFP, d.in.anovaFPP,
        d.in.anovaFPSES, d.in.anovaFPExp, d.in.anovaFR, d.in.anovaFRP, d.in.anovaFRSES,
        d.in.anovaFRExp, d.in.anovaFRf, d.in.anovaFRfP, d.in.anovaFRfSES, d.in.anovaFRfExp})
    if (a != nullptr) Append(r.values, a, nEnv);
  for (double** a : {d.in.anovaFTtrait, d.in.anovaFTtraitP, d.in.anovaFTtraitSES,
                     d.in.anovaFTtraitExp})
    if (a != nullptr)
      for (int v = 0; v < nEnv; ++v) Append(r.values, a[v], d.in.nch);
  return r;
}

void ExpectIdentical(const Results& a, const Results& b) {
  // Stops here if the lengths differ, since the loop would otherwise read past the shorter vector.
  ASSERT_EQ(a.values.size(), b.values.size());
  for (size_t k = 0; k < a.values.size(); ++k)
    EXPECT_TRUE(SameBits(a.values[k], b.values[k])) << "value " << k;
  EXPECT_TRUE(a.file == b.file);
}

const ReportedStatistic& Stat(const char* name) {
  for (const ReportedStatistic& s : kReportedStatistics)
    if (std::string(s.name) == name) return s;
  // A misspelt name fails the test at once instead of checking some other statistic.
  throw std::runtime_error(name);
}

struct Model {
  // Becomes the last part of the test name, so it must be unique and made of letters and digits.
  const char* name;
  int optRo;
  char shuffle;
  bool phylogeny, bootstrap, weighted, restricted, om;
};

class EveryNullModel : public ::testing::TestWithParam<Model> {};

// Sets the options that can change on a finished record. The method and the phylogeny are not
// among them: they go into SyntheticSizes before the data are built.
void SetModel(SyntheticCommunityData& d, const Model& m, int niter) {
  d.in.niter = niter;
  d.in.optTaxaSiteShuffle = m.shuffle;
  d.in.doBootstrapOpt = m.bootstrap;
  d.in.optWeightedNullModel = m.weighted;
  d.in.optRestrictPermutNullModel = m.restricted ? 1 : 0;
  d.in.oneMatrixPermPartialCorr = m.om;
}

// Same seed, same results and the same random-data file; one thread and all
// processors alike.
TEST_P(EveryNullModel, ReproducibleAndThreadIndependent) {
  const Model m = GetParam();
  SyntheticSizes sz;
  sz.optRo = m.optRo;
  sz.phylogeny = m.phylogeny;
  SyntheticCommunityData d(sz);
  SetModel(d, m, 6);
  const TeamsOnSmallData teams;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  Results one = RunTest(d, 7, true);
  // On a single-processor machine 4 threads are still requested, so the comparison never pits one
  // thread against one.
  omp_set_num_threads(threads > 1 ? threads : 4);
  Results many = RunTest(d, 7, true);
  Results again = RunTest(d, 7, true);
  omp_set_num_threads(threads);
  ExpectIdentical(one, many);
  ExpectIdentical(many, again);
  EXPECT_FALSE(one.file.empty());
  Results other = RunTest(d, 8);
  // Under regression and pseudo-F the 23 P-values are all NaN, so another seed could not show
  // there.
  if (m.optRo <= 3) {
    bool differs = false;
    for (size_t k = 23; k < 46; ++k) differs = differs || !SameBits(one.values[k], other.values[k]);
    EXPECT_TRUE(differs) << "another seed gives other P-values";
  }
}

// Without the random-data file the iterations run on a team of threads, in
// blocks: many iterations (several blocks) on 1, 2, 3 and 8 threads give the
// same bits, every result array included.
TEST_P(EveryNullModel, IterationsOnThreadsMatchTheSerialLoop) {
  const Model m = GetParam();
  SyntheticSizes sz;
  sz.optRo = m.optRo;
  sz.phylogeny = m.phylogeny;
  sz.communities = 9;
  SyntheticCommunityData d(sz);
  SetModel(d, m, 301);
  const TeamsOnSmallData teams;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const Results serial = RunTest(d, 11);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    ExpectIdentical(serial, RunTest(d, 11));
    // Inside a pool kept across tests, as a simulation study runs them.
    Results pooled;
    // The lambda runs the whole test inside the pool and hands its results out by reference.
    WorkPool::Run(threads, [&] { pooled = RunTest(d, 11); });
    ExpectIdentical(serial, pooled);
  }
  omp_set_num_threads(saved);
  // The serial loop printing the random-data file draws the same sequence.
  omp_set_num_threads(1);
  Results printed = RunTest(d, 11, true);
  omp_set_num_threads(saved);
  // The serial run kept no file text; only the numbers are to be compared.
  printed.file.clear();
  ExpectIdentical(serial, printed);
}

// Tests prepared one after another (each making all its draws) and then
// evaluated together on one team give each the results of the tests run one
// at a time from the same seed: three data sets of different sizes, on 1, 2,
// 3 and 8 threads, on a team of their own and inside a kept pool.
TEST_P(EveryNullModel, PendingTestsTogetherMatchTestsOneAtATime) {
  const Model m = GetParam();
  std::vector<std::unique_ptr<SyntheticCommunityData>> data;
  for (unsigned k = 0; k < 3; ++k) {
    SyntheticSizes sz;
    sz.optRo = m.optRo;
    sz.phylogeny = m.phylogeny;
    // The three sets have 6, 8 and 10 communities with 5, 6 and 7 OTUs, and 40, 1 and 66
    // iterations, so the one with nothing to evaluate sits between two that have work.
    sz.communities = 6 + 2 * static_cast<int>(k);
    sz.otus = 5 + static_cast<int>(k);
    sz.seed = 20 + k;
    data.push_back(std::make_unique<SyntheticCommunityData>(sz));
    SetModel(*data.back(), m,
             k == 1 ? 1 : 40 + 13 * static_cast<int>(k));  // one without iterations
  }
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  // Seeded once for all three: the second test starts drawing where the first stopped. The batch
  // must therefore prepare the tests in the same order, each taking exactly as many draws as a run
  // of its own.
  InitRndNumberGenerator(17);
  std::vector<Results> serial;
  for (auto& d : data) {
    EXPECT_TRUE(PermTest_FunctionalPhyl_Correl(&d->in));
    serial.push_back(Collect(*d));
  }
  const TeamsOnSmallData teams;
  for (int threads : {1, 2, 3, 8}) {
    for (bool pooled : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + (pooled ? " threads in a pool" : " threads"));
      omp_set_num_threads(threads);
      auto batch = [&] {
        InitRndNumberGenerator(17);
        std::vector<std::unique_ptr<PendingPermutationTest>> pending;
        std::vector<PendingPermutationTest*> tests;
        for (auto& d : data) {
          pending.push_back(std::make_unique<PendingPermutationTest>(d->in));
          tests.push_back(pending.back().get());
        }
        EXPECT_EQ(tests[1]->Iterations(), 0);
        // The observed pass is one of the niter iterations and is not pending, which leaves 66 - 1
        // = 65.
        EXPECT_EQ(tests[2]->Iterations(), data[2]->in.niter - 1);
        TeamFailure failure;
        int ran = threads;
        // Starts negative so that the check below shows that a time was really written. The thread
        // count beside it goes in as the number allowed and comes back as the number that ran.
        double seconds = -1;
        EXPECT_EQ(EvaluatePendingTests(tests.data(), 3, ran, seconds, failure), 3);
        EXPECT_FALSE(failure.Failed());
        EXPECT_GE(seconds, 0);
        EXPECT_EQ(ran, threads);  // every thread, the teams taking them all
        EXPECT_EQ(data[0]->in.teamThreads, threads);
        EXPECT_EQ(data[1]->in.teamThreads, 1);  // no iteration
      };
      if (pooled)
        WorkPool::Run(threads, batch);
      else
        batch();
      for (std::size_t k = 0; k < data.size(); ++k) ExpectIdentical(serial[k], Collect(*data[k]));
    }
  }
  omp_set_num_threads(saved);
}

// A record that writes the random-data file runs its whole test when it is
// prepared, as PermTest_FunctionalPhyl_Correl does, and leaves nothing to
// evaluate.
TEST(PendingPermutationTest, RandomDataFileRunsTheWholeTestAtOnce) {
  SyntheticCommunityData d(SyntheticSizes{});
  d.in.niter = 12;
  const Results whole = RunTest(d, 3, true);
  // Seeded again so that the prepared test draws the same sequence as the run just made.
  InitRndNumberGenerator(3);
  FILE* f = std::tmpfile();
  d.in.printIntermediate = true;
  d.in.rndDataFile = f;
  PendingPermutationTest pending(d.in);
  EXPECT_EQ(pending.Iterations(), 0);
  EXPECT_EQ(pending.Bytes(4), 0u);
  PendingPermutationTest* tests[1] = {&pending};
  TeamFailure failure;
  int threads = 4;
  double seconds = 0;
  // The test counts as done although it had nothing left to evaluate.
  EXPECT_EQ(EvaluatePendingTests(tests, 1, threads, seconds, failure), 1);
  Results r = Collect(d);
  // Read only after the evaluation, so that anything it wrote to the file would show as a
  // difference.
  r.file = ReadAndClose(f);
  d.in.rndDataFile = nullptr;
  d.in.printIntermediate = false;
  ExpectIdentical(whole, r);
}

// The flags after the shuffle letter are phylogeny, bootstrap, weighted, restricted and om, in
// that order. Each row runs through all three parameterised tests above, so a new model needs just
// one row here.
INSTANTIATE_TEST_SUITE_P(
    Models, EveryNullModel,
    ::testing::Values(Model{"MantelTaxa", 1, 't', true, false, false, false, false},
                      Model{"MantelSite", 1, 's', true, false, false, false, false},
                      Model{"MantelTaxaBootstrap", 1, 't', true, true, false, false, false},
                      Model{"RdWeightedOM", 1, 't', false, false, true, false, true},
                      Model{"MantelRestricted", 1, 't', false, false, false, true, false},
                      Model{"ProcrustesTaxa", 2, 't', true, false, false, false, false},
                      Model{"ProcrustesSiteOM", 2, 's', true, false, false, false, true},
                      Model{"RVSiteBootstrap", 3, 's', true, true, false, false, false},
                      Model{"RegressionTaxa", 4, 't', true, false, false, false, false},
                      Model{"PseudoFSite", 5, 's', true, false, false, false, false},
                      Model{"PseudoFTaxaBootstrap", 5, 't', true, true, false, false, false}),
    [](const ::testing::TestParamInfo<Model>& i) { return std::string(i.param.name); });

TEST(PermTest, StrongSignalReachesTheSmallestPValue) {
  SyntheticSizes sz;
  sz.communities = 20;
  sz.otus = 15;
  SyntheticCommunityData d(sz);
  d.in.niter = 50;
  RunTest(d, 3);
  const ReportedStatistic& te = Stat("TE");
  ASSERT_GT(d.in.ro[te.orderA], 0.5);
  // With 49 null values, none reaching the observed one, the count stays at its starting 1 and P
  // is 1 / 50, the least this number of iterations can give.
  EXPECT_DOUBLE_EQ(d.in.pValue[te.orderA], 1.0 / 50);
  // The arrays use two orders: ro and pValue are indexed by orderA; SES, expected, the limits and
  // pValueAsym by orderB.
  EXPECT_GT(d.in.SES[te.orderB], 2);
  EXPECT_LT(d.in.UL[te.orderB], d.in.ro[te.orderA]);
}

TEST(PermTest, NoiseGivesPValuesSpreadOverTheUnitInterval) {
  SyntheticSizes sz;
  sz.communities = 12;
  sz.otus = 10;
  sz.signal = 0;
  std::vector<double> p;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    sz.seed = seed;
    SyntheticCommunityData d(sz);
    d.in.niter = 40;
    RunTest(d, seed);
    p.push_back(d.in.pValue[Stat("TE").orderA]);
  }
  int low = 0, high = 0;
  for (double v : p) {
    EXPECT_GT(v, 0);
    EXPECT_LE(v, 1);
    low += v < 0.5;
    high += v >= 0.5;
  }
  // Loose on purpose of a stable check: if each P-value fell on either side of 0.5 with equal
  // chance, fewer than 2 of 16 on a given side would have a chance of 17 / 65536. The seeds are
  // fixed, so the outcome repeats.
  EXPECT_GE(low, 2);
  EXPECT_GE(high, 2);
}

TEST(PermTest, TwoTailedPartialsCountAbsoluteValues) {
  SyntheticSizes sz;
  sz.phylogeny = true;
  SyntheticCommunityData d(sz);
  d.in.niter = 30;
  Results one = RunTest(d, 5);
  d.in.twoTailedTest = true;
  Results two = RunTest(d, 5);
  // With a positive observed value every null value at or above it also
  // reaches it by absolute value.
  bool larger = false;
  for (const ReportedStatistic& s : kReportedStatistics) {
    // The P-values follow the 23 observed values in the collected vector.
    const double p1 = one.values[23 + s.orderA], p2 = two.values[23 + s.orderA];
    if (!s.partial) {
      // Without partialling, the two-tailed option must change nothing, so the bits have to agree.
      // Partials with a negative observed value are not compared, because their P-value can fall:
      // against -0.5 a null value of 0.1 counts one-tailed but not by absolute value.
      EXPECT_TRUE(SameBits(p1, p2)) << s.name;
    } else if (d.in.ro[s.orderA] > 0) {
      EXPECT_GE(p2, p1) << s.name;
      larger = larger || p2 > p1;
    }
  }
  EXPECT_TRUE(larger) << "some partial statistic has large negative null values";
}

TEST(PermTest, OneIterationGivesPOneAndNoNullSummaries) {
  SyntheticSizes sz;
  sz.phylogeny = true;
  SyntheticCommunityData d(sz);
  d.in.niter = 1;
  RunTest(d, 1);
  for (const ReportedStatistic& s : kReportedStatistics) {
    EXPECT_EQ(d.in.pValue[s.orderA], 1) << s.name;
    for (const double* a : {d.in.SES, d.in.expected, d.in.LL, d.in.UL, d.in.pValueAsym})
      EXPECT_TRUE(std::isnan(a[s.orderB])) << s.name;
  }
}

TEST(PermTest, EveryOtuInItsOwnGroupLeavesEveryPValueAtOne) {
  SyntheticSizes sz;
  sz.phylogeny = true;
  SyntheticCommunityData d(sz);
  // With one OTU per group a restricted shuffle can only put each OTU back in its place. Every
  // null value then equals the observed one, all 10 iterations count and P is 10 / 10, while the
  // standard deviation of 0 leaves SES undefined.
  for (int j = 0; j < sz.otus; ++j) d.nesting[j] = j + 1;
  d.in.optRestrictPermutNullModel = 1;
  d.in.niter = 10;
  RunTest(d, 2);
  for (const ReportedStatistic& s : kReportedStatistics) {
    EXPECT_EQ(d.in.pValue[s.orderA], 1) << s.name;
    EXPECT_TRUE(std::isnan(d.in.SES[s.orderB])) << s.name;  // no spread
  }
}

TEST(PermTest, UncomputedStatisticsCarryNaN) {
  SyntheticSizes sz;
  sz.env = 0;
  SyntheticCommunityData d(sz);
  d.in.niter = 5;
  d.in.optTaxaSiteShuffle = 's';
  RunTest(d, 2);
  for (const ReportedStatistic& s : kReportedStatistics) {
    // With no environment and no phylogeny, the statistics that need either have no value to test,
    // and their P-value is NaN rather than 1.
    if (s.needsPhylogeny || s.usesEnvironment) {
      EXPECT_TRUE(std::isnan(d.in.pValue[s.orderA])) << s.name;
    } else if (s.slot != kStatVY) {  // V is referenced on E
      EXPECT_FALSE(std::isnan(d.in.pValue[s.orderA])) << s.name;
    }
  }
  // BF under the site shuffle: its observed value only.
  sz.env = 2;
  sz.phylogeny = true;
  SyntheticCommunityData p(sz);
  p.in.niter = 5;
  p.in.optTaxaSiteShuffle = 's';
  RunTest(p, 2);
  const ReportedStatistic& bf = Stat("BF");
  EXPECT_FALSE(std::isnan(p.in.ro[bf.orderA]));
  EXPECT_TRUE(std::isnan(p.in.pValue[bf.orderA]));
  EXPECT_TRUE(std::isnan(p.in.LL[bf.orderB]));
}

TEST(PermTest, ProcrustesAndRVReplaceTheCorrelationKind) {
  for (int optRo : {2, 3}) {
    SyntheticSizes sz;
    sz.optRo = optRo;
    SyntheticCommunityData d(sz);
    d.in.niter = 3;
    d.in.opt_MatrixCorr = 'r';
    RunTest(d, 1);
    // The run writes the replacement into the record itself, so a record used again for another
    // method needs its kind set anew.
    EXPECT_EQ(d.in.opt_MatrixCorr, optRo == 2 ? 'p' : 'v');
  }
}

TEST(PermTest, RegressionAndPseudoFResultsAreCountedAndSummarised) {
  for (int optRo : {4, 5}) {
    SyntheticSizes sz;
    sz.optRo = optRo;
    sz.communities = 16;
    sz.phylogeny = true;
    SyntheticCommunityData d(sz);
    d.in.niter = 25;
    RunTest(d, 4);
    std::vector<double> p;
    if (optRo == 4) {
      Append(p, d.in.regrR2P, RegressionResponseCount(d.in));
      for (int v = 0; v < sz.env; ++v) Append(p, d.in.regrCoefP[v], RegressionResponseCount(d.in));
      EXPECT_FALSE(std::isnan(d.in.regrR2Exp[0]));
    } else {
      for (const double* a : {d.in.anovaFXP, d.in.anovaFTP, d.in.anovaFPP, d.in.anovaFRP,
                              d.in.anovaFRfP})
        Append(p, a, sz.env);
      EXPECT_LT(d.in.anovaFXP[0], 0.2);  // groups along the gradient of composition
      EXPECT_FALSE(std::isnan(d.in.anovaFTExp[0]));
    }
    for (double v : p) {
      // The smallest possible value is 1 / 25, from the observed pass alone. A NaN would fail this
      // comparison too, so the loop also proves that each result was counted.
      EXPECT_GE(v, 1.0 / 25);
      EXPECT_LE(v, 1);
    }
    for (const ReportedStatistic& s : kReportedStatistics)
      EXPECT_TRUE(std::isnan(d.in.pValue[s.orderA]));
  }
}

// --- bootstrap ------------------------------------------------------------------

std::vector<double> Cells(int r, int c, double** M) {
  // Flattened row by row, so that whole matrices can be compared with one ==.
  std::vector<double> v;
  for (int i = 0; i < r; ++i) Append(v, M[i], c);
  return v;
}

// Numbers of the line after the first line that starts with tag, from pos on.
std::vector<std::vector<double>> RowsAfter(const std::string& text, const std::string& tag,
                                           size_t& pos, int rows) {
  // The position is moved past each tag found, so successive calls walk forward through the file.
  // When the tag is missing it becomes npos and the empty result tells the caller to stop.
  pos = text.find(tag, pos);
  std::vector<std::vector<double>> out;
  if (pos == std::string::npos) return out;
  // Skips the rest of the line that holds the tag, since numbers in a heading are not data.
  size_t line = text.find('\n', pos + tag.size()) + 1;
  pos += tag.size();
  for (int r = 0; r < rows; ++r) {
    size_t end = text.find('\n', line);
    std::vector<double> v;
    const char* p = text.c_str() + line;
    char* q;
    // strtod skips line breaks as white space, so after the last number of a row it would go on
    // into the next row; a number that ends beyond this line's end is therefore rejected.
    for (double x = std::strtod(p, &q); q != p && q <= text.c_str() + end; x = std::strtod(p, &q)) {
      v.push_back(x);
      p = q;
    }
    out.push_back(v);
    line = end + 1;
  }
  return out;
}

TEST(PermTest, BootstrapResamplesRichnessWithTheCommunitiesAndRestoresTheInputs) {
  SyntheticSizes sz;
  sz.communities = 10;
  sz.otus = 8;
  SyntheticCommunityData d(sz);
  std::vector<int> richness(d.richness.get(), d.richness.get() + sz.communities);
  // Richness must differ between communities, or its regression would have slope 0 and resampling
  // it could not be seen.
  ASSERT_GT(*std::max_element(richness.begin(), richness.end()),
            *std::min_element(richness.begin(), richness.end()));
  const int n = sz.communities, m = sz.otus;
  const auto before = std::vector<std::vector<double>>{
      Cells(n, m, d.W), Cells(n, m, d.W0), Cells(n, m, d.Y), Cells(n, 2, d.E),
      Cells(n, n, d.DE), Cells(n, n, d.DY)};
  d.in.doBootstrapOpt = true;
  d.in.niter = 4;
  Results r = RunTest(d, 11, true);
  const auto after = std::vector<std::vector<double>>{
      Cells(n, m, d.W), Cells(n, m, d.W0), Cells(n, m, d.Y), Cells(n, 2, d.E),
      Cells(n, n, d.DE), Cells(n, n, d.DY)};
  EXPECT_EQ(before, after);
  EXPECT_EQ(richness, std::vector<int>(d.richness.get(), d.richness.get() + n));

  // In every pass (the observed one and the three bootstrap samples) the
  // residuals of V are those of the distances on the richness of the
  // communities of that pass, counted from its W.
  size_t pos = 0;
  int passes = 0;
  bool resampled = false;
  for (;; ++passes) {
    // Each round reads one pass in file order: W, then the contributions, then the residuals. The
    // loop ends when no further W is found.
    auto W = RowsAfter(r.file, "\nMatrix W (", pos, n);
    if (W.empty()) break;
    auto dist = RowsAfter(r.file, "\n\nCommunity contribution", pos, 1);
    auto res = RowsAfter(r.file, "\n\nResiduals of community", pos, 1);
    ASSERT_EQ(dist[0].size(), size_t(n));
    ASSERT_EQ(res[0].size(), size_t(n));
    std::vector<double> rich(n);
    for (int i = 0; i < n; ++i) {
      // Richness is counted again from the printed W, so it belongs to the communities drawn in
      // this pass and not to the original ones.
      for (double w : W[i]) rich[i] += w > 0;
      resampled = resampled || rich[i] != richness[i];
    }
    double mx = 0, my = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) mx += rich[i] / n, my += dist[0][i] / n;
    for (int i = 0; i < n; ++i)
      sxy += (rich[i] - mx) * (dist[0][i] - my), sxx += (rich[i] - mx) * (rich[i] - mx);
    // A bootstrap sample can happen to hold communities of equal richness; the slope is then 0 and
    // the residuals are plain deviations from the mean.
    const double b = sxx > 0 ? sxy / sxx : 0;
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(res[0][i], dist[0][i] - my - b * (rich[i] - mx), 2e-5) << passes << "," << i;
  }
  // The observed pass and three bootstrap samples add up to niter = 4.
  EXPECT_EQ(passes, 4);
  EXPECT_TRUE(resampled);
}

}  // namespace

// The record says how many threads the iterations ran on, which the
// simulation study reads to decide whether a kept team pays: one on one
// thread, all allowed when the teams take every thread, and one again when a
// whole test is far shorter than a thread's share of work.
TEST(PermTest, RecordsTheThreadsItsIterationsRanOn) {
  SyntheticSizes sz;
  sz.communities = 8;
  sz.otus = 6;
  SyntheticCommunityData d(sz);
  d.in.niter = 40;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  RunTest(d, 5);
  EXPECT_EQ(d.in.teamThreads, 1);
  omp_set_num_threads(3);
  {
    const TeamsOnSmallData teams;
    RunTest(d, 5);
    EXPECT_EQ(d.in.teamThreads, 3);
  }
  const double share = teamThreadSeconds;
  // Requires a million seconds of work per thread, so the iterations must stay on the calling
  // thread although 3 are allowed. The setting is global and is put back after the run, so that
  // later tests get the usual one.
  teamThreadSeconds = 1e6;  // no test is this long
  RunTest(d, 5);
  EXPECT_EQ(d.in.teamThreads, 1);
  teamThreadSeconds = share;
  d.in.niter = 1;  // no null iteration: the calling thread alone
  RunTest(d, 5);
  EXPECT_EQ(d.in.teamThreads, 1);
  omp_set_num_threads(saved);
}
