// The trait-subset search on a small loaded data set: values checked against
// community-weighted means, distances and Mantel correlations recomputed by
// plain loops, and the report's size lines, lists and skipped subsets.
#include "app/ranking/subset_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../console/console_fixture.h"
#include "app/functional/scaling_up_state.h"
#include "app/ranking/niche_conservatism.h"
#include "app/ranking/ranking_settings.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"

using test_support::FileText;

namespace {

// 5 OTUs in 4 communities, 3 quantitative traits, one environmental variable.
constexpr int kOTUs = 5, kComm = 4, kTraits = 3;
// One row per OTU. No trait is constant, which Gower below relies on when it divides by the range:
// 8 - 1 = 7 for trait 1, 4 for trait 2 and 0.8 for trait 3.
const double kB[kOTUs][kTraits] = {
    {1.0, 5.0, 0.2}, {2.0, 3.0, 0.9}, {4.0, 4.0, 0.4}, {7.0, 1.0, 0.6}, {8.0, 2.0, 0.1}};
// One row per OTU, one column per community. The column totals are 9, 7, 9 and 9, so the helpers
// can divide by them without a zero check.
const double kW[kOTUs][kComm] = {
    {5, 1, 0, 0}, {3, 2, 1, 0}, {1, 3, 2, 1}, {0, 1, 4, 2}, {0, 0, 2, 6}};
const double kE[kComm] = {1.0, 2.5, 3.0, 6.0};

// Mantel correlation of two full matrices over the pairs i < j.
double Mantel(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  // Both matrices must have the same size. Each pair is counted once and the diagonal is left out,
  // so four communities give m = 6 pairs.
  const int n = static_cast<int>(a.size());
  double sa = 0, sb = 0;
  int m = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      sa += a[i][j];
      sb += b[i][j];
      ++m;
    }
  // The means must be complete before the second pass, which sums products of deviations from
  // them.
  const double ma = sa / m, mb = sb / m;
  double sab = 0, saa = 0, sbb = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      sab += (a[i][j] - ma) * (b[i][j] - mb);
      saa += (a[i][j] - ma) * (a[i][j] - ma);
      sbb += (b[i][j] - mb) * (b[i][j] - mb);
    }
  // The divisor m would cancel, so plain sums are enough. A matrix whose distances are all equal
  // has no variance and would give 0 / 0.
  return sab / std::sqrt(saa * sbb);
}

using Matrix = std::vector<std::vector<double>>;

// Euclidean distances between rows; the full symmetric matrix is filled although Mantel reads only
// the pairs i < j.
Matrix Distances(const Matrix& rows) {
  const int n = static_cast<int>(rows.size());
  Matrix d(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (std::size_t k = 0; k < rows[i].size(); ++k)
        s += (rows[i][k] - rows[j][k]) * (rows[i][k] - rows[j][k]);
      d[i][j] = std::sqrt(s);
    }
  return d;
}

// Community-weighted means of the traits (unit community totals), each
// column scaled to unit length.
Matrix NormalizedMeans(const std::vector<int>& traits) {
  Matrix t(kComm, std::vector<double>(traits.size(), 0.0));
  for (int c = 0; c < kComm; ++c) {
    // Dividing by the community total turns abundances into weights that sum to 1. For community 1
    // and trait 1 this gives (5 * 1 + 3 * 2 + 1 * 4) / 9 = 1.667. Trait numbers are 1-based, hence
    // the - 1 in the index.
    double total = 0;
    for (int j = 0; j < kOTUs; ++j) total += kW[j][c];
    for (std::size_t k = 0; k < traits.size(); ++k)
      for (int j = 0; j < kOTUs; ++j) t[c][k] += kW[j][c] / total * kB[j][traits[k] - 1];
  }
  // The scaling runs over communities within one trait, so a trait with large numbers does not
  // dominate the distances of a subset. All trait values are positive, so the norm cannot be zero.
  for (std::size_t k = 0; k < traits.size(); ++k) {
    double norm = 0;
    for (int c = 0; c < kComm; ++c) norm += t[c][k] * t[c][k];
    for (int c = 0; c < kComm; ++c) t[c][k] /= std::sqrt(norm);
  }
  return t;
}

// With a single variable the distance is the absolute difference, for example 5 between
// communities 1 and 4.
Matrix EnvironmentDistances() {
  Matrix e(kComm, std::vector<double>(1));
  for (int c = 0; c < kComm; ++c) e[c][0] = kE[c];
  return Distances(e);
}

double ExpectedTE(const std::vector<int>& traits) {
  return Mantel(Distances(NormalizedMeans(traits)), EnvironmentDistances());
}

// Crisp X: the summed abundances of each type's OTUs, types {1, 2} {3, 4, 5},
// without the OTU left out (0-based; -1 keeps all).
double ExpectedXE(int leftOut = -1) {
  // Raw sums are used, not shares: community 1 gives (8, 1), and (5, 1) when index 1, the second
  // OTU, is left out.
  Matrix x(kComm, std::vector<double>(2, 0.0));
  for (int c = 0; c < kComm; ++c)
    for (int j = 0; j < kOTUs; ++j)
      if (j != leftOut) x[c][j < 2 ? 0 : 1] += kW[j][c];
  return Mantel(Distances(x), EnvironmentDistances());
}

// Loads the small data set into the global state and sets every option the expected values depend
// on. Derived tests change single settings after SetUp and before calling ChRankLib, which writes
// the report they then parse.
class SubsetSearchTest : public ConsoleTest {
 protected:
  void SetUp() override {
    Type("");
    dataset.tcst = kOTUs;
    dataset.ncsm = kComm;
    dataset.nch = kTraits;
    dataset.nenv = 1;
    dataset.nSpp = 0;
    dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
    for (int j = 0; j < dataset.tcst; ++j) {
      for (int t = 0; t < dataset.nch; ++t) dataset.csm_Float[j][t] = kB[j][t];
      for (int c = 0; c < dataset.ncsm; ++c) dataset.cadat[j][c] = kW[j][c];
    }
    for (int c = 0; c < dataset.ncsm; ++c) dataset.env[c][0] = kE[c];
    dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
    for (int t = 0; t < dataset.nch; ++t) std::snprintf(dataset.chLabel[t], kLabelRoom, "t%d", t + 1);
    dataset.chtype = Dim1<int>(dataset.nch);
    dataset.chrange = Dim1<double>(dataset.nch);
    dataset.weight = Dim1<double>(dataset.nch);
    for (int t = 0; t < dataset.nch; ++t) {
      dataset.chtype[t] = 3;
      dataset.weight[t] = 1;
    }
    dataset.weight_OTUs = Dim1<int>(dataset.tcst);
    dataset.partition_OTUs = Dim1<int>(dataset.tcst);
    for (int j = 0; j < dataset.tcst; ++j) {
      dataset.weight_OTUs[j] = 1;
      // Types are numbered from 1 here, while the helpers that recompute X number them from 0.
      dataset.partition_OTUs[j] = j < 2 ? 1 : 2;
    }
    dataset.envVarType = Dim1<int>(dataset.nenv);
    dataset.eVarSelect = Dim1<int>(dataset.nenv);
    dataset.envVarType[0] = 3;
    dataset.eVarSelect[0] = 1;
    dataset.optEnvVarType = 1;
    dataset.temEnvQual = 0;
    dataset.hasPhylogeny = false;
    analysis.includePhylogeny = false;

    analysis.opt_struct = 10;
    analysis.opt_ro = 1;
    analysis.opt_MatrixCorr = 'm';
    analysis.squareDistMatrixOpt = false;
    saved.rese_opt = 6;
    analysis.reseCSTopt = 1;
    saved.fuzzy = 0;
    saved.partOpt = 0;
    analysis.keepAdditivity = true;
    analysis.restrictRaoWithinOpt = false;
    analysis.optUnitTotalAdjust1 = true;
    analysis.optUnitTotalAdjust2 = false;
    analysis.optRndTests = true;
    analysis.rankingAlgorithm = 2;
    // Both bounds equal the number of types in partition_OTUs; a test that changes the partition
    // has to change them as well.
    analysis.nMinCSTGroupsChRank = analysis.nMaxCSTGroupsChRank = 2;
    // Sizes 1 and 2 of three traits give 3 + 3 = 6 subsets, few enough to recompute each one.
    analysis.nMinTraitsChRank = 1;
    analysis.nMaxTraitsChRank = 2;
    // Prints a line for each scored subset; the tests look up single subsets in these lines.
    analysis.printRankIntermedResults = 'y';
    prefs.saveStruct = 'n';
    prefs.saveRndData = 'n';
    prefs.sDigits = 6;
    prefs.countDoubleAbsence = 0;
    shell.volumeName = "";
    shell.sessionName = "rank";
    dataset.whichFormda = "rankFormda.txt";
    // The process number keeps test processes running at the same time from writing to the same
    // report.
    report_ = ::testing::TempDir() + "subset_search_" + std::to_string(getpid()) + ".txt";
    analysis.whichChorder = report_;
  }
  void TearDown() override {
    std::remove(report_.c_str());
    ConsoleTest::TearDown();
  }

  std::string Report() { return FileText(report_); }

  // The value and labels of the size line for k traits.
  std::pair<double, std::string> SizeLine(const std::string& text, int k) {
    // The number of traits is part of the searched text, so the line for size 1 cannot be mistaken
    // for that of size 2.
    const std::string head = "optimal subset with " + std::to_string(k) + " traits: \t";
    const auto at = text.find(head);
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos) return {0, ""};
    // strtod stops right after the number; the padding up to the next tab is then dropped. The
    // labels keep their closing tab, so the result for trait 1 alone is "t1\t".
    const char* p = text.c_str() + at + head.size();
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    const char* stop = text.c_str() + text.find('\n', at);
    std::string rest(static_cast<const char*>(end), stop);
    const auto tab = rest.find('\t');
    return {v, rest.substr(tab + 1)};
  }

  std::string report_;
};

TEST_F(SubsetSearchTest, TraitConvergenceMatchesRecomputedMantelCorrelations) {
  ChRankLib(kRankTE);
  const std::string text = Report();
  // All six subsets are recomputed here, so the best of each size is found without relying on the
  // report.
  const double e1 = ExpectedTE({1}), e2 = ExpectedTE({2}), e3 = ExpectedTE({3});
  const double e12 = ExpectedTE({1, 2}), e13 = ExpectedTE({1, 3}), e23 = ExpectedTE({2, 3});
  // Every scored subset is printed with "%g".
  for (auto [v, labels] : {std::pair{e1, "t1\t"}, {e2, "t2\t"}, {e12, "t1\tt2\t"},
                           {e23, "t2\tt3\t"}}) {
    char line[128];
    std::snprintf(line, sizeof line, "r(TE)=\t%g\tTraits:\t%s\n", v, labels);
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  struct Best {
    double v;
    std::string labels;
  };
  // Only a strictly larger value replaces the current best, so equal values keep the earlier
  // subset, as the search is expected to do.
  auto best = [](std::vector<Best> c) {
    Best b = c[0];
    for (const Best& x : c)
      if (x.v > b.v) b = x;
    return b;
  };
  const Best b1 = best({{e1, "t1\t"}, {e2, "t2\t"}, {e3, "t3\t"}});
  const Best b2 = best({{e12, "t1\tt2\t"}, {e13, "t1\tt3\t"}, {e23, "t2\tt3\t"}});
  auto [v1, l1] = SizeLine(text, 1);
  auto [v2, l2] = SizeLine(text, 2);
  // The report holds rounded decimal text, so the values are compared with a tolerance and only
  // the labels exactly.
  EXPECT_NEAR(v1, b1.v, 1e-5);
  EXPECT_EQ(l1, b1.labels);
  EXPECT_NEAR(v2, b2.v, 1e-5);
  EXPECT_EQ(l2, b2.labels);
  EXPECT_NE(text.find("All traits were considered.\n"), std::string::npos);
  EXPECT_NE(text.find("Trait ranking criterion (TRC): 10 (Trait-convergence"), std::string::npos);
  EXPECT_NE(text.find("Mantel type matrix correlations. Unsquared distances were used.\n"),
            std::string::npos);
  // The top list holds only the positive values, in descending order.
  const auto list = text.find("maximum partial correlation ro(TE):\nTRC\toptimal subset of traits\n");
  // The test must stop here if the heading is missing, because substr below throws on a position
  // past the end.
  ASSERT_NE(list, std::string::npos);
  const auto tail = text.find("\n\nTrait subsets with maximum rank for each number of traits:\n");
  int positives = 0;
  // Subsets with a zero or negative correlation are ranked by size but must not appear in the top
  // list.
  for (double v : {e1, e2, e3, e12, e13, e23}) positives += v > 0;
  const std::string block = text.substr(list, tail - list);
  int lines = 0;
  for (char c : block) lines += c == '\n';
  // The heading accounts for two line ends and each entry for one. The blank lines that introduce
  // the next section begin at tail and are not counted.
  EXPECT_EQ(lines - 2, positives);
  EXPECT_NE(text.find("Elapsed time: "), std::string::npos);
}

TEST_F(SubsetSearchTest, EqualValuesKeepTheFirstSubsetAndCrispXIsTraitFree) {
  // With crisp belonging X does not depend on the traits: every subset has
  // the same r(XE), and the first of each size stays the best.
  ChRankLib(kRankXE);
  const std::string text = Report();
  // Since all values tie, any label other than the first of its size would show that a later equal
  // value had replaced the best.
  auto [v1, l1] = SizeLine(text, 1);
  auto [v2, l2] = SizeLine(text, 2);
  EXPECT_NEAR(v1, ExpectedXE(), 1e-5);
  EXPECT_EQ(l1, "t1\t");
  EXPECT_EQ(l2, "t1\tt2\t");
  EXPECT_NE(text.find("Fuzzy transformation: "), std::string::npos);
  EXPECT_NE(text.find("Resemblance option between communities: "), std::string::npos);
}

TEST_F(SubsetSearchTest, DeselectedOtuLeavesTheTypeAtItsIndexWhole) {
  // OTU 2 is deselected and the pooling restricted to the selected OTUs: it
  // drops out of type 1, while type 2 (the column of the same index) keeps
  // the abundances of its three selected members.
  dataset.weight_OTUs[1] = 0;
  analysis.restrictRaoWithinOpt = true;
  ChRankLib(kRankXE);
  auto [v1, l1] = SizeLine(Report(), 1);
  // The argument is a 0-based index, so 1 leaves out OTU 2, the one deselected above.
  EXPECT_NEAR(v1, ExpectedXE(1), 1e-5);
  // Shows that the deselection matters: the two expected values differ by over 100 times the
  // tolerance used above, so ignoring the weight would fail the test.
  EXPECT_GT(std::fabs(ExpectedXE(1) - ExpectedXE()), 1e-3);
}

TEST_F(SubsetSearchTest, SubsetsWithAnUnweightedTraitAreSkipped) {
  // Trait 2 gets weight 0, which leaves {1}, {3} and {1, 3}; the pairs {1, 2} and {2, 3} drop out
  // with it.
  dataset.weight[1] = 0;
  ChRankLib(kRankTE);
  const std::string text = Report();
  EXPECT_NE(text.find("Traits that were considered:\nt1 t3 \n"), std::string::npos) << text;
  // The first search finds trait 2 at the head of a subset, the second finds it at any place in a
  // list of labels.
  EXPECT_EQ(text.find("Traits:\tt2"), std::string::npos);
  EXPECT_EQ(text.find("\tt2\t"), std::string::npos);
  // Confirms that scored lines were printed at all; without it the two absence checks would also
  // pass on a report with no results.
  EXPECT_NE(text.find("r(TE)=\t"), std::string::npos);
  auto [v2, l2] = SizeLine(text, 2);
  // {1, 3} is the only pair left, so it is the best of size 2 whatever its value.
  EXPECT_NEAR(v2, ExpectedTE({1, 3}), 1e-5);
  EXPECT_EQ(l2, "t1\tt3\t");
}

TEST_F(SubsetSearchTest, OneTypeScoresNothing) {
  for (int j = 0; j < dataset.tcst; ++j) dataset.partition_OTUs[j] = 1;
  // The group bounds have to follow the partition, which now holds a single type.
  analysis.nMinCSTGroupsChRank = analysis.nMaxCSTGroupsChRank = 1;
  ChRankLib(kRankXE_T);
  const std::string text = Report();
  // No subset gets a scored line, yet each size still has its summary line, with value 0 and
  // "none" in place of labels.
  EXPECT_EQ(text.find("r(XE.T)=\t"), std::string::npos);
  EXPECT_NE(text.find("optimal subset with 1 traits: \t0           \tnone\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("optimal subset with 2 traits: \t0           \tnone\n"), std::string::npos);
  // The heading is followed directly by the next section, which means the top list is empty.
  const auto list = text.find("ro(XE.T):\nTRC\toptimal subset of traits\n\n\nTrait subsets with "
                              "maximum rank for each number of traits:\n");
  EXPECT_NE(list, std::string::npos);
  EXPECT_NE(text.find("0            \tnone\n0            \tnone\n\nElapsed"), std::string::npos);
}

TEST_F(SubsetSearchTest, PartialStatisticRanksByAbsoluteValue) {
  // r(XE.T) from the recomputed first-order correlations: the size-1 best is
  // the subset with the largest |value|, printed with its sign.
  ChRankLib(kRankXE_T);
  const std::string text = Report();
  auto [v1, l1] = SizeLine(text, 1);
  // Starting below zero lets the first trait be taken even if its partial correlation is exactly
  // 0.
  double bestAbs = -1, best = 0;
  for (int t = 1; t <= 3; ++t) {
    const Matrix dt = Distances(NormalizedMeans({t}));
    Matrix x(kComm, std::vector<double>(2, 0.0));
    for (int c = 0; c < kComm; ++c)
      for (int j = 0; j < kOTUs; ++j) x[c][j < 2 ? 0 : 1] += kW[j][c];
    const Matrix dx = Distances(x), de = EnvironmentDistances();
    const double xe = Mantel(dx, de), xt = Mantel(dx, dt), te = Mantel(dt, de);
    // r(XE) with T held constant. Only T changes with the trait; X and E give the same distances
    // on each pass.
    const double v = (xe - xt * te) / (std::sqrt(1 - xt * xt) * std::sqrt(1 - te * te));
    // The comparison uses the size, but the signed value is kept, because the report prints the
    // sign.
    if (std::fabs(v) > bestAbs) {
      bestAbs = std::fabs(v);
      best = v;
    }
  }
  EXPECT_NEAR(v1, best, 1e-5);
}

// --- the statistics of Rao entropy, dark diversity, phylogeny and Beals
// smoothing, each recomputed by plain loops for the subset {t1, t3} ---------

double Partial(double ab, double ac, double bc) {
  // First-order partial of a and b given c. Applying it to its own results removes a second
  // variable; ac and bc must stay strictly inside -1 and 1.
  return (ab - ac * bc) / (std::sqrt(1 - ac * ac) * std::sqrt(1 - bc * bc));
}

// Relative abundances of the OTUs in community c.
std::vector<double> Shares(int c) {
  // The shares of a community sum to 1; community 1 gives 5/9, 3/9, 1/9, 0 and 0.
  double total = 0;
  for (int j = 0; j < kOTUs; ++j) total += kW[j][c];
  std::vector<double> p(kOTUs);
  for (int j = 0; j < kOTUs; ++j) p[j] = kW[j][c] / total;
  return p;
}

// Gower similarity of two OTUs over quantitative traits: the mean of
// 1 - |difference| / range.
double Gower(int a, int b, const std::vector<int>& traits) {
  // For OTUs 1 and 2 over traits 1 and 3: 1 - 1/7 = 0.857143 and 1 - 0.7/0.8 = 0.125, with mean
  // 0.491071.
  double s = 0;
  for (int t : traits) {
    double lo = kB[0][t - 1], hi = lo;
    // The range is taken over all OTUs, not just the two compared, so it is the same for each
    // pair.
    for (int j = 0; j < kOTUs; ++j) {
      lo = std::min(lo, kB[j][t - 1]);
      hi = std::max(hi, kB[j][t - 1]);
    }
    s += 1 - std::fabs(kB[a][t - 1] - kB[b][t - 1]) / (hi - lo);
  }
  return s / static_cast<double>(traits.size());
}

// Rao entropy of every community over all ordered OTU pairs, d = 1 - s.
Matrix RaoColumn(const std::vector<int>& traits) {
  // A single column lets Distances turn the entropies into absolute differences between
  // communities. Each unordered pair enters twice, and an OTU paired with itself adds 0.
  Matrix r(kComm, std::vector<double>(1, 0.0));
  for (int c = 0; c < kComm; ++c) {
    const std::vector<double> p = Shares(c);
    for (int a = 0; a < kOTUs; ++a)
      for (int b = 0; b < kOTUs; ++b) r[c][0] += p[a] * p[b] * (1 - Gower(a, b, traits));
  }
  return r;
}

// Summed abundances of the OTUs in each group of `group` (0-based groups).
Matrix Pooled(const std::vector<int>& group, int groups) {
  Matrix x(kComm, std::vector<double>(groups, 0.0));
  for (int c = 0; c < kComm; ++c)
    for (int j = 0; j < kOTUs; ++j) x[c][group[j]] += kW[j][c];
  return x;
}

// The same types as partition_OTUs in the fixture, but counted from 0 as Pooled expects; the
// traits in kSubset are counted from 1.
const std::vector<int> kTypes = {0, 0, 1, 1, 1};
const std::vector<int> kSubset = {1, 3};

// The statistic's value printed on the scored-subset line of `labels`.
double Scored(const std::string& text, const std::string& prefix, const std::string& labels) {
  // The tail must follow the number at once and run to the line end, so a line whose labels merely
  // begin or end like the wanted ones does not match.
  const std::string tail = "\tTraits:\t" + labels + "\n";
  for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    const char* p = text.c_str() + at + prefix.size();
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (text.compare(static_cast<std::size_t>(end - text.c_str()), tail.size(), tail) == 0)
      return v;
  }
  ADD_FAILURE() << "no line " << prefix << " ... " << labels << "\n" << text;
  // The failure is already recorded; 0 only lets the caller go on.
  return 0;
}

class SubsetStatisticsTest : public SubsetSearchTest {
 protected:
  void SetUp() override {
    SubsetSearchTest::SetUp();
    // Only pairs are searched, so the subset {t1, t3} is one of three scored.
    analysis.nMinTraitsChRank = analysis.nMaxTraitsChRank = 2;
    // Preferences are global and the base fixture does not set these two, so they are saved here
    // and put back in TearDown to keep later tests independent of this class.
    savedSqrt_ = prefs.sqrtDissimOpt_RaoTraits;
    savedBeals_ = prefs.BealsIncludeOpt;
    prefs.sqrtDissimOpt_RaoTraits = false;
  }
  void TearDown() override {
    prefs.sqrtDissimOpt_RaoTraits = savedSqrt_;
    prefs.BealsIncludeOpt = savedBeals_;
    dataset.hasPhylogeny = analysis.includePhylogeny = false;
    dataset.phylogenyRese = {};
    SubsetSearchTest::TearDown();
  }
  double Run(int statistic, const char* prefix) {
    ChRankLib(statistic);
    return Scored(Report(), prefix, "t1\tt3\t");
  }
  bool savedSqrt_ = false, savedBeals_ = false;
};

TEST_F(SubsetStatisticsTest, RaoEntropyAndBetaDivergence) {
  const Matrix R = RaoColumn(kSubset);
  const Matrix dr = Distances(R), de = EnvironmentDistances();
  const Matrix dx = Distances(Pooled(kTypes, 2)), dt = Distances(NormalizedMeans(kSubset));
  const double re = Mantel(dr, de);
  // "%g" keeps six significant digits, a relative error of at most 5e-6. The tolerance is
  // therefore scaled by the expected value, here and in the tests below.
  EXPECT_NEAR(Run(kRankRE, "r(RE)=\t"), re, 1e-5 * std::fabs(re));
  const double xe = Mantel(dx, de), xr = Mantel(dx, dr), xt = Mantel(dx, dt);
  const double tr = Mantel(dt, dr), te = Mantel(dt, de);
  // R is removed from r(XE), r(XT) and r(TE) first, and T from the three results; the opposite
  // order would give the same value.
  const double xeTR = Partial(Partial(xe, xr, re), Partial(xt, xr, tr), Partial(te, tr, re));
  EXPECT_NEAR(Run(kRankXE_TR, "r(XE.TR)=\t"), xeTR, 1e-5 * std::fabs(xeTR));
}

TEST_F(SubsetStatisticsTest, DarkDiversity) {
  // Half the summed absolute differences between the shares of OTUs 1 and 2
  // (the first two columns of W) and the shares of the two types.
  const Matrix x = Pooled(kTypes, 2);
  Matrix S(kComm, std::vector<double>(1, 0.0));
  for (int c = 0; c < kComm; ++c) {
    // For community 1, w = 8 and t = 9, so S = 0.5 * (|5/8 - 8/9| + |3/8 - 1/9|) = 0.263889. OTUs
    // 1 and 2 are absent from community 4, so w is 0 there, the guard skips the division and S
    // stays 0.
    const double w = kW[0][c] + kW[1][c], t = x[c][0] + x[c][1];
    if (w > 0 && t > 0)
      for (int i = 0; i < 2; ++i) S[c][0] += 0.5 * std::fabs(kW[i][c] / w - x[c][i] / t);
  }
  const double se = Mantel(Distances(S), EnvironmentDistances());
  EXPECT_NEAR(Run(kRankSE, "r(SE)=\t"), se, 1e-5 * std::fabs(se));
}

TEST_F(SubsetStatisticsTest, PhylogenyPartialOnTraits) {
  // Crisp taxa {1, 2, 3} {4, 5} cut across the types {1, 2} {3, 4, 5}.
  dataset.hasPhylogeny = true;
  analysis.includePhylogeny = true;
  dataset.phylogenyMatrixType = 1;
  dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  analysis.partition_OTUs_Phyl = Dim1<int>(dataset.tcst);
  const std::vector<int> taxa = {0, 0, 0, 1, 1};
  // The library's partition counts taxa from 1, Pooled from 0.
  for (int j = 0; j < dataset.tcst; ++j) analysis.partition_OTUs_Phyl[j] = taxa[j] + 1;
  analysis.nTaxa = 2;
  analysis.fuzzyPhyl = 0;
  const Matrix dp = Distances(Pooled(taxa, 2)), dx = Distances(Pooled(kTypes, 2));
  const Matrix dt = Distances(NormalizedMeans(kSubset));
  // The formula is symmetric in its last two arguments, so passing r(XT) before r(PT) does not
  // matter.
  const double pxT = Partial(Mantel(dp, dx), Mantel(dx, dt), Mantel(dp, dt));
  EXPECT_NEAR(Run(kRankPX_T, "r(PX.T)=\t"), pxT, 1e-5 * std::fabs(pxT));
}

TEST_F(SubsetStatisticsTest, BealsSmoothedCompositionWithoutTheTarget) {
  // Y[k][j] = sum over i != j of S[k][i] / (1 - S[k][j]) * M[i][j] / N[i], S
  // the shares of community k, M the joint occurrences, N the occurrences;
  // 0 when OTU j is the whole community.
  prefs.BealsIncludeOpt = false;
  Matrix Y(kComm, std::vector<double>(kOTUs, 0.0));
  for (int k = 0; k < kComm; ++k) {
    const std::vector<double> share = Shares(k);
    for (int j = 0; j < kOTUs; ++j) {
      // An OTU that makes up the whole community would make 1 - share[j] zero. Its entry keeps the
      // initial 0.
      if (share[j] == 1) continue;
      for (int i = 0; i < kOTUs; ++i) {
        if (i == j) continue;
        int joint = 0, alone = 0;
        for (int c = 0; c < kComm; ++c) {
          alone += kW[i][c] > 0;
          joint += kW[i][c] > 0 && kW[j][c] > 0;
        }
        // Evaluated from left to right in double, so the two counts are not divided as integers.
        // For community 1, target OTU 1 and i = OTU 2: (3/9) / (4/9) * 2 / 3 = 0.5. Each OTU
        // occurs in some community, so alone is never 0.
        Y[k][j] += share[i] / (1 - share[j]) * joint / alone;
      }
    }
  }
  const double ty = Mantel(Distances(NormalizedMeans(kSubset)), Distances(Y));
  EXPECT_NEAR(Run(kRankTY, "r(TY)=\t"), ty, 1e-5 * std::fabs(ty));
}

TEST(LoopDirections, FollowTheCriterion) {
  // With code 5, k counts down and ends after 1, m counts down and still admits 0, and i counts
  // up.
  dataset.nch = 4;
  analysis.opt_struct = 5;
  EXPECT_TRUE(test_k(1));
  EXPECT_FALSE(test_k(0));
  EXPECT_TRUE(test_m(0));
  EXPECT_EQ(incr_k(3), 2);
  EXPECT_EQ(incr_i(3), 4);
  EXPECT_EQ(incr_m(3), 2);
  // With code 10 the directions of k and i are reversed, and both k and m are bounded by nch:
  // index 3 of 4 is the last one admitted for k.
  analysis.opt_struct = 10;
  EXPECT_TRUE(test_k(3));
  EXPECT_FALSE(test_k(4));
  EXPECT_FALSE(test_m(4));
  EXPECT_EQ(incr_k(3), 4);
  EXPECT_EQ(incr_i(3), 2);
}

}  // namespace
