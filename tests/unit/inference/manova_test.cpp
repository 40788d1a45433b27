// Tests of the randomization MANOVA on dissimilarities and of its reports.
#include "lib/inference/manova.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/core/dim.h"
#include "lib/groups/group_ss.h"
#include "lib/inference/manova_report.h"

namespace {

// Units on a line: d(i, j) = |x_i - x_j|, full and symmetric.
Dim2<double> LineDistances(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  Dim2<double> D(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) D[i][j] = std::fabs(x[i] - x[j]);
  return D;
}

// A design with its own labels, names and coefficients.
struct Design {
  int n = 0, f = 0;
  Dim2<double> D;
  Dim2<double> raw;
  Dim2<int> labels;
  std::vector<std::string> unitNames, factorNames;
  std::vector<char*> unitPtrs, factorPtrs;
  std::vector<int> nContrasts;
  Dim3<double> coefficients;
  manovaInput in;

  Design(const std::vector<double>& x, const std::vector<std::vector<int>>& factors)
      : n(static_cast<int>(x.size())), f(static_cast<int>(factors.size())), D(LineDistances(x)),
        raw(n, 1), labels(f, n) {
    for (int i = 0; i < n; ++i) raw[i][0] = x[i];
    for (int a = 0; a < f; ++a)
      for (int i = 0; i < n; ++i) labels[a][i] = factors[a][i];
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "u%d", i + 1);
      unitNames.emplace_back(name);
    }
    static const char* const kNames[] = {"A", "B", "C", "D", "E", "F"};
    for (int a = 0; a < f; ++a) factorNames.emplace_back(kNames[a]);
    for (auto& s : unitNames) unitPtrs.push_back(s.data());
    for (auto& s : factorNames) factorPtrs.push_back(s.data());
    nContrasts.assign(f, 0);
    in.nUnits = n;
    in.nVariables = 1;
    in.dissimilarity = D;
    in.rawData = raw;
    in.nFactors = f;
    in.factorLabels = labels;
    in.nContrasts = nContrasts.data();
    in.factorNames = factorPtrs.data();
    in.unitNames = unitPtrs.data();
    in.initGenerator = true;
    in.seed = 12345;
    in.nIterations = 1;
  }
  // One contrast per factor 0 with the given coefficients over its groups.
  void Contrast(const std::vector<double>& c) {
    coefficients.reset(f, 1, static_cast<int>(c.size()));
    for (std::size_t g = 0; g < c.size(); ++g) coefficients[0][0][g] = c[g];
    nContrasts[0] = 1;
    in.hasContrasts = true;
    in.contrastCoefficients = coefficients;
  }
};

// What print writes on a temporary file.
template <class Print>
std::string Captured(Print print) {
  FILE* f = std::tmpfile();
  print(f);
  std::rewind(f);
  std::string text;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(ch));
  std::fclose(f);
  return text;
}

std::string Report(RandomizationTestManova& test, Design& d, bool intermediate = false, int a = 0) {
  return Captured([&](FILE* f) {
    test.PrintManovaResults(f, d.unitPtrs.data(), 6, 0, nullptr, false, intermediate, a);
  });
}

// Two groups on a line, {0, 1} and {4, 5}: Qt = 17 (the sum of squares about
// the mean 2.5), Qw = 0.5 + 0.5, Qb = 16.
TEST(ManovaSumsOfSquares, OneFactorByHand) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  RandomizationTestManova test(&d.in);
  ManovaResults* r = test.GetManovaResults();
  EXPECT_DOUBLE_EQ(r->ssMatrix[0][0], 16.0);
  EXPECT_DOUBLE_EQ(r->ssMatrix[1][1], 16.0);  // the cells are the factor's groups
  EXPECT_DOUBLE_EQ(r->ssMatrix[2][2], 17.0);
  EXPECT_DOUBLE_EQ(r->pMatrix[0][0], 1.0);   // N = 1: no permutation
}

// Already-squared dissimilarities are used as they are.
TEST(ManovaSumsOfSquares, SquaredInputNotSquaredAgain) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d.D[i][j] *= d.D[i][j];
  d.in.isSquared = true;
  RandomizationTestManova test(&d.in);
  EXPECT_DOUBLE_EQ(test.GetManovaResults()->ssMatrix[2][2], 17.0);
}

// The permutation null of the example: 8 of the 24 orders keep the two pairs
// together, so P tends to 1/3.
TEST(ManovaPermutations, OneFactorProbabilityNearOneThird) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  d.in.nIterations = 3001;
  RandomizationTestManova test(&d.in);
  double P = test.GetManovaResults()->pMatrix[0][0];
  EXPECT_GT(P, 0.30);
  EXPECT_LT(P, 0.37);
}

// Three factors: main effects against the between-group sums of the
// grouping routines, Q3 and Qw from their definitions, with and without
// pooling of the first factor's interactions.
TEST(ManovaSumsOfSquares, ThreeFactorsAndPooling) {
  std::vector<double> x = {0, 1, 3, 7, 2, 9, 4, 4.5, 8, 6, 5, 11};
  std::vector<std::vector<int>> factors = {{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2},
                                           {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3},
                                           {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}};
  for (bool pool : {false, true}) {
    Design d(x, factors);
    d.in.poolBlockInteractions = pool;
    RandomizationTestManova test(&d.in);
    ManovaResults* r = test.GetManovaResults();
    double** ss = r->ssMatrix;
    for (int a = 0; a < 3; ++a) {
      double Qb = 0, Qt = 0;
      BetweenGrSqDissim(12, d.D, d.labels[a], &Qb, &Qt, nullptr, false);
      EXPECT_NEAR(ss[a][a], Qb, 1e-9) << a;
      EXPECT_NEAR(ss[4][4], Qt, 1e-9);
    }
    // every unit is its own cell: Qb(cells) = Qt
    EXPECT_NEAR(ss[3][3], ss[4][4], 1e-9);
    double upper = ss[0][0] + ss[1][1] + ss[2][2] + ss[0][1] + ss[0][2] + ss[1][2];
    EXPECT_NEAR(r->q3, ss[3][3] - upper, 1e-9);
    double qw = ss[4][4] - ss[3][3];
    if (pool) qw += ss[0][1] + ss[0][2] + r->q3;
    std::string text = Report(test, d);
    char line[128];
    std::snprintf(line, sizeof line, "%-22s\t%20.*g\n", "Within groups", 6, qw);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // Pooling leaves out the pairs with factor 1, the three-factor and the
    // all-factor rows; the pair (2, 3) stays.
    EXPECT_EQ(text.find("A         x B"), pool ? std::string::npos : text.find("A         x B"));
    EXPECT_NE(text.find("B         x C"), std::string::npos);
    EXPECT_EQ(text.find("A         x B         x C") == std::string::npos, pool);
  }
}

// After construction the dissimilarities are the lower triangle mirrored.
TEST(ManovaSumsOfSquares, DissimilaritiesLeftSymmetric) {
  Design d({0, 1, 4, 5, 7}, {{1, 1, 2, 2, 2}});
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) d.D[i][j] = 99.0;  // upper triangle stale
  d.in.nIterations = 20;
  RandomizationTestManova test(&d.in);
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) EXPECT_EQ(d.D[i][j], d.D[j][i]);
}

// A seed and a thread count reproduce the results; the serial variant draws
// as the parallel test on one thread.
TEST(ManovaPermutations, ReproducibleForSeedAndThreads) {
  std::vector<double> x = {0, 1, 3, 7, 2, 9, 4, 4.5, 8, 6, 5, 11, 2.5, 3.5};
  std::vector<std::vector<int>> factors = {{1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2},
                                           {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}};
  const int saved = omp_get_max_threads();
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    Design d(x, factors);
    d.Contrast({1, -1});
    d.in.nIterations = 200;
    RandomizationTestManova test(&d.in);
    ManovaResults* r = test.GetManovaResults();
    return std::vector<double>{r->pMatrix[0][0], r->pMatrix[1][1], r->pMatrix[0][1],
                               r->pMatrix[2][2], r->contrasts[0][0][1]};
  };
  std::vector<double> one = run(1);
  EXPECT_EQ(one, run(1));
  std::vector<double> four = run(4);
  EXPECT_EQ(four, run(4));
  omp_set_num_threads(saved);

  Design d(x, factors);
  d.Contrast({1, -1});
  d.in.nIterations = 200;
  omp_set_num_threads(1);
  RandomizationTestManova test(&d.in);
  omp_set_num_threads(saved);
  test.RandomizationTestManova_NotThreadSafe(&d.in);
  ManovaResults* r = test.GetManovaResults();
  EXPECT_EQ(r->pMatrix[0][0], one[0]);
  EXPECT_EQ(r->pMatrix[1][1], one[1]);
  EXPECT_EQ(r->pMatrix[0][1], one[2]);
  EXPECT_EQ(r->pMatrix[2][2], one[3]);
}

// The contrast of two groups of one factor is its between sum of squares.
TEST(ManovaContrasts, TwoGroupContrastEqualsFactor) {
  Design d({0, 1, 4, 5, 9, 10}, {{1, 1, 2, 2, 3, 3}});
  d.Contrast({1, -1, 0});
  RandomizationTestManova test(&d.in);
  ManovaResults* r = test.GetManovaResults();
  // units {0,1,4,5}: Qw(all) = 17, sides 0.5 + 0.5
  EXPECT_DOUBLE_EQ(r->contrasts[0][0][0], 16.0);
  EXPECT_DOUBLE_EQ(r->contrasts[0][0][2], 1.0);
  std::string text = Report(test, d);
  EXPECT_NE(text.find(" 1 -1 0"), std::string::npos);
  EXPECT_NE(text.find("   Contrasts:"), std::string::npos);
}

// Two factors of 2 and 3 levels with one combination missing: 5 cells and a
// warning under the pair's row.
TEST(ManovaReports, MissingCombinationWarned) {
  Design d({0, 1, 2, 3, 4, 5, 6}, {{1, 1, 1, 2, 2, 2, 2}, {1, 2, 3, 1, 2, 1, 2}});
  RandomizationTestManova test(&d.in);
  std::string text = Report(test, d);
  EXPECT_NE(text.find("Warning! Data do not contain all the combinations of levels for these "
                      "factors.\n"),
            std::string::npos);
}

TEST(ManovaReports, OneFactorTableAndLanguages) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  d.in.nIterations = 10;
  {
    RandomizationTestManova test(&d.in);
    std::string text = Report(test, d);
    EXPECT_NE(text.find("RANDOMIZATION TEST"), std::string::npos);
    EXPECT_NE(text.find("Between groups"), std::string::npos);
    EXPECT_NE(text.find("Within groups"), std::string::npos);
    EXPECT_NE(text.find("Total"), std::string::npos);
    EXPECT_EQ(text.find(" x "), std::string::npos);
    EXPECT_EQ(text.find("Other interactions"), std::string::npos);
    EXPECT_NE(text.find("Random number generation initializer: 12345\n"), std::string::npos);
    std::string later = Report(test, d, true, 3);
    EXPECT_NE(later.find("\nINTERMEDIATE RESULTS Permutation 4"), std::string::npos);
    EXPECT_EQ(later.find("Elapsed time"), std::string::npos);
    EXPECT_NE(later.find(" Freq(QbNULL>=Qb)"), std::string::npos);
    EXPECT_NE(Report(test, d, true, 0).find("Elapsed time"), std::string::npos);
  }
  d.in.language = 1;
  RandomizationTestManova test(&d.in);
  std::string text = Report(test, d);
  EXPECT_NE(text.find("TESTE DE ALEATORIZACAO"), std::string::npos);
  EXPECT_NE(text.find("Entre grupos"), std::string::npos);
  EXPECT_NE(text.find("Tempo decorrido: "), std::string::npos);
  EXPECT_NE(text.find(" seconds\n"), std::string::npos);
  EXPECT_NE(text.find("Maximum number of threads: "), std::string::npos);
}

// Four factors give an "Other interactions" row: Qb(cells) minus the main
// effects and the six pairs.
// The whole final report of one factor with one contrast, written out by
// hand from the layout of the report: the groups {0, 1} and {4, 5} of the
// line give Qb = 16 (also the contrast's, with two groups), Qw = 1, Qt = 17;
// with N = 1 every P is 1.  Only the clock lines are masked.
TEST(ManovaReports, OneFactorReportByteForByte) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  d.Contrast({1, -1});
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  RandomizationTestManova test(&d.in);
  std::string text = Report(test, d);
  omp_set_num_threads(threads);

  const std::string dashes(79, '-');
  const std::string dashes78(78, '-');
  const std::string expected =
      "\n" + dashes + "\nRANDOMIZATION TEST\n" + dashes + "\n" +
      "<DATE>\n"
      "Elapsed time: <SECONDS> seconds\n"
      "Maximum number of threads: 1\n"
      "Number of random permutations plus observed data set: 1\n"
      "Random number generation initializer: 12345\n"
      "Group partition of sampling units:\n"
      "Sampling units:    u1 u2 u3 u4\n"
      "Factor A: \n"
      "Groups:            1 1 2 2\n"
      "Order of groups in contrasts: 1 2\n"
      "\n"
      "Permuted data were vectors of raw data.\n"
      "Randomization restrictions:none\n"
      "\n"
      "\n"
      "Source of variation   \tSum of squares(Q)   \t P(QbNULL>=Qb)\n" +
      dashes78 + "\n" +
      "\n"
      "Factor A: \n"
      "Between groups        \t                  16\t1\n"
      "   Contrasts:         \n"
      " 1 -1                 \t                  16\t\t1\n"
      "Within groups         \t                   1\n" +
      dashes78 + "\n" +
      "Total                 \t                  17\n";

  // The ctime line and the elapsed seconds.
  const std::size_t date = text.find('\n', text.find("RANDOMIZATION TEST\n") + 19 + 79) + 1;
  ASSERT_NE(date, std::string::npos);
  const std::size_t dateEnd = text.find('\n', date);
  ASSERT_EQ(dateEnd - date, 24u) << text;
  text.replace(date, dateEnd - date, "<DATE>");
  const std::size_t seconds = text.find("Elapsed time: ");
  ASSERT_NE(seconds, std::string::npos);
  const std::size_t from = seconds + 14, to = text.find(" seconds\n", from);
  text.replace(from, to - from, "<SECONDS>");
  EXPECT_EQ(text, expected);
}

TEST(ManovaReports, FourFactorsOtherInteractions) {
  std::vector<double> x = {0, 1, 3, 7, 2, 9, 4, 4.5, 8, 6, 5, 11, 1.5, 2.5, 6.5, 10};
  std::vector<std::vector<int>> factors(4, std::vector<int>(16));
  for (int u = 0; u < 16; ++u)
    for (int a = 0; a < 4; ++a) factors[a][u] = 1 + ((u >> a) & 1);
  Design d(x, factors);
  RandomizationTestManova test(&d.in);
  ManovaResults* r = test.GetManovaResults();
  double sum = 0;
  for (int i = 0; i < 4; ++i)
    for (int k = i; k < 4; ++k) sum += r->ssMatrix[i][k];
  char line[128];
  std::snprintf(line, sizeof line, "%-22s\t%20.*g\n", "Other interactions", 6,
                r->ssMatrix[4][4] - sum);
  std::string text = Report(test, d);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_LT(text.find(line), text.find("Within groups"));
}

// With pseudo-F and an observed Qw of 0 the values stay sums of squares and
// every F column shows "-".
TEST(ManovaReports, PseudoFWithoutWithinVariation) {
  Design d({0, 0, 5, 5}, {{1, 1, 2, 2}});
  d.in.usePseudoF = true;
  d.in.nIterations = 30;
  RandomizationTestManova test(&d.in);
  EXPECT_DOUBLE_EQ(test.GetManovaResults()->ssMatrix[0][0], 25.0);
  std::string text = Report(test, d);
  EXPECT_NE(text.find("\t           -\t"), std::string::npos) << text;
}

// A balanced design with balancing asked for draws no subsample: the
// permutations and hence the probabilities are those of the plain test.
TEST(ManovaPermutations, BalancedDesignDrawsNoSubsample) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  auto run = [](bool balance) {
    Design d({0, 1, 4, 5, 2, 8}, {{1, 1, 2, 2, 3, 3}});
    d.in.balance = balance;
    d.in.nIterations = 100;
    RandomizationTestManova test(&d.in);
    return test.GetManovaResults()->pMatrix[0][0];
  };
  EXPECT_EQ(run(true), run(false));
  omp_set_num_threads(saved);
}

// The alternative statistics: MRPP counts null values at or below the
// observed one, so the extreme split of the example has P near 1/3.
TEST(ManovaAlternative, MrppAndFSum) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  d.in.nIterations = 3001;
  RandomizationTestManova mrpp(&d.in, kManovaMRPP);
  double P = mrpp.GetManovaResults()->pMatrix[0][0];
  EXPECT_GT(P, 0.30);
  EXPECT_LT(P, 0.37);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_EQ(d.D[i][j], d.D[j][i]);
  RandomizationTestManova fsum(&d.in, kManovaFSum);
  P = fsum.GetManovaResults()->pMatrix[0][0];
  EXPECT_GT(P, 0.30);
  EXPECT_LT(P, 0.37);
  FILE* f = std::tmpfile();
  fsum.PrintManovaResults(f, d.unitPtrs.data(), 6, false, 0);
  std::rewind(f);
  char buffer[4096] = {};
  std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(buffer).find("SUM-F:\t"), std::string::npos);
  EXPECT_NE(std::string(buffer).find("P(SUM-F_Rnd>=SUM-F):\t"), std::string::npos);
}

TEST(ManovaAlternative, UndefinedStatisticIsFatal) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  EXPECT_THROW(RandomizationTestManova(&d.in, 7), FatalError);
}

}  // namespace

namespace {

// The restricted and balanced draws: every option set runs, in the parallel
// test and the serial variant, to probabilities within [1/N, 1], reproduced
// by the seed, and leaves the dissimilarities symmetric.
TEST(ManovaPermutations, RestrictionsAndBalancing) {
  struct Case {
    const char* name;
    bool nesting, bundles, bundlesWithin, synchronize, balance, always;
  };
  const Case cases[] = {{"nesting", true, false, false, false, false, false},
                        {"bundles", false, true, false, false, false, false},
                        {"bundles within nesting", true, true, true, false, false, false},
                        {"synchronized", true, false, false, true, false, false},
                        {"balance unequal", false, false, false, false, true, false},
                        {"always balance", false, false, false, false, true, true}};
  std::vector<double> x = {0, 1, 3, 7, 2, 9, 4, 4.5, 8, 6, 5, 11};
  std::vector<int> nesting = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
  std::vector<int> bundles = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
  // unequal groups: 5 and 7 units
  std::vector<std::vector<int>> factors = {{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}};
  for (const Case& c : cases) {
    for (bool serial : {false, true}) {
      auto run = [&]() {
        Design d(x, factors);
        d.Contrast({1, -1});
        d.in.nIterations = 50;
        d.in.permuteWithinNesting = c.nesting;
        d.in.permuteBundles = c.bundles;
        d.in.bundlesWithinNesting = c.bundlesWithin;
        d.in.synchronizePermutations = c.synchronize;
        d.in.balance = c.balance;
        d.in.alwaysBalance = c.always;
        d.in.nestingLabels = nesting.data();
        d.in.bundleLabels = bundles.data();
        RandomizationTestManova test(&d.in);
        if (serial) test.RandomizationTestManova_NotThreadSafe(&d.in);
        for (int i = 0; i < 12; ++i)
          for (int j = i + 1; j < 12; ++j) EXPECT_EQ(d.D[i][j], d.D[j][i]) << c.name;
        ManovaResults* r = test.GetManovaResults();
        return std::vector<double>{r->pMatrix[0][0], r->contrasts[0][0][1]};
      };
      std::vector<double> first = run();
      for (double p : first) {
        EXPECT_GE(p, 1.0 / 50) << c.name;
        EXPECT_LE(p, 1.0) << c.name;
      }
      EXPECT_EQ(first, run()) << c.name << (serial ? " serial" : " parallel");
    }
  }
}

// The intermediate table: heading and observed row, then one row per
// permutation, printed on one thread.
TEST(ManovaReports, IntermediateTable) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  d.in.nIterations = 4;
  FILE* f = std::tmpfile();
  d.in.outStream = f;
  d.in.printIntermediateTable = true;
  RandomizationTestManova test(&d.in);
  std::rewind(f);
  std::string text;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(ch));
  std::fclose(f);
  EXPECT_NE(text.find("RANDOMIZATION TEST - INTERMEDIATE RESULTS"), std::string::npos);
  EXPECT_NE(text.find("A\tRandom permutations"), std::string::npos);
  EXPECT_NE(text.find("\n    16\tu1\tu2\tu3\tu4\t"), std::string::npos) << text;
  int rows = 0;
  for (std::size_t at = text.find("\n     "); at != std::string::npos;
       at = text.find("\n     ", at + 1))
    ++rows;
  EXPECT_GE(rows, 1);
}

// The callbacks of a run: the progress steps of each way of running the test
// (one per permutation and one closing step) and the
// intermediate output after the observed data and each permutation; given
// callbacks leave the input's stream empty.  The parallel run counts the
// permutations drawn (1 .. N - 1), the others number the data set (2 .. N).
TEST(ManovaHooks, ProgressAndIntermediateCallbacks) {
  struct Case {
    const char* name;
    int statistic;  // 0: sum of squares in parallel, -1: its serial run
    ManovaProgress::Run run;
    int firstCount;
  };
  const Case cases[] = {{"parallel", 0, ManovaProgress::kParallel, 1},
                        {"serial", -1, ManovaProgress::kSerial, 2},
                        {"MRPP", kManovaMRPP, ManovaProgress::kAlternative, 2}};
  for (const Case& c : cases) {
    Design d({0, 1, 4, 5, 2, 7}, {{1, 1, 2, 2, 3, 3}});
    d.in.nIterations = 5;
    d.in.showProgress = true;
    d.in.printEachPermutation = true;
    d.in.testNumber = 2;
    d.in.nTests = 3;
    FILE* f = std::tmpfile();
    d.in.outStream = f;
    std::vector<ManovaProgress> steps;
    std::vector<int> printed;
    ManovaHooks hooks;
    hooks.progress = [&](const ManovaProgress& p) { steps.push_back(p); };
    hooks.intermediate = [&](const ManovaResult& r, int a) {
      EXPECT_EQ(r.N, 5);
      printed.push_back(a);
    };
    if (c.statistic > 0) {
      RandomizationTestManova test(&d.in, c.statistic, hooks);
    } else {
      RandomizationTestManova test(&d.in, hooks);
      if (c.statistic < 0) {
        steps.clear();
        printed.clear();
        test.RandomizationTestManova_NotThreadSafe(&d.in);
      }
    }
    ASSERT_EQ(steps.size(), 5u) << c.name;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(steps[k].run, c.run) << c.name;
      EXPECT_EQ(steps[k].count, k + c.firstCount) << c.name;
      EXPECT_EQ(steps[k].permutations, 5) << c.name;
      EXPECT_EQ(steps[k].testNumber, 2) << c.name;
      EXPECT_EQ(steps[k].nTests, 3) << c.name;
      EXPECT_FALSE(steps[k].done) << c.name;
    }
    EXPECT_TRUE(steps[4].done) << c.name;
    EXPECT_EQ(printed, (std::vector<int>{0, 1, 2, 3, 4})) << c.name;
    EXPECT_EQ(std::ftell(f), 0L) << c.name;
    std::fclose(f);
  }
}

// The free printers take the language as an argument, whatever the input
// says, and print what the object's printers print in that language.
TEST(ManovaReports, FreePrintersTakeTheLanguage) {
  Design d({0, 1, 4, 5}, {{1, 1, 2, 2}});
  d.in.language = 0;
  RandomizationTestManova test(&d.in);
  auto capture = [](auto print) { return Captured(print); };
  const ManovaResult& r = test.Result();
  std::string pt = capture([&](FILE* f) {
    PrintManovaReport(f, r, 1, d.unitPtrs.data(), 6, 0, nullptr, false, false, 0);
  });
  std::string en = capture([&](FILE* f) {
    PrintManovaReport(f, r, 0, d.unitPtrs.data(), 6, 0, nullptr, false, false, 0);
  });
  EXPECT_NE(pt.find("TESTE DE ALEATORIZACAO"), std::string::npos);
  EXPECT_NE(pt.find("Entre grupos"), std::string::npos);
  EXPECT_EQ(pt.find("Between groups"), std::string::npos);
  EXPECT_NE(en.find("Between groups"), std::string::npos);
  // The time stamp is the third line; the rest matches the object's printer.
  auto tail = [](const std::string& s) { return s.substr(s.find("Elapsed")); };
  EXPECT_EQ(tail(en), tail(capture([&](FILE* f) {
              test.PrintManovaResults(f, d.unitPtrs.data(), 6, 0, nullptr, false, false, 0);
            })));
  std::string row = capture([&](FILE* f) { PrintManovaIntermediateRow(f, r, 1, 6, 0); });
  EXPECT_NE(row.find("TESTE DE ALEATORIZACAO - RESULTADOS INTERMEDIARIOS"), std::string::npos);
}

}  // namespace
