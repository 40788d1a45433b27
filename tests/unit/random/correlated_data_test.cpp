// Random data with a given correlation structure.  The Cholesky forms are
// checked against deviates replayed from an independent MT19937 (uniform
// code) or from a second GSL generator with the same seed (other codes), with
// the factor of a 2 x 2 correlation matrix worked out by hand; the whitening
// and eigenvalue forms against sample correlations computed by plain loops.
#include "lib/random/correlated_data.h"

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/core/dim.h"
#include "lib/core/streams.h"
#include "lib/random/random_generator.h"
#include "reference_mt19937.h"
#include "../support/matrix_fixture.h"
#include "../support/program_exit.h"
#include "../support/text_files.h"

namespace {

using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Exercises the routines that fill a matrix with random data of a given correlation or of given
// eigenvalues. The fixture reseeds the library's generator r before each of its tests, and the
// expected cells are rebuilt from a second stream started at the same seed, so both sides have to
// draw in the same order. Comparing one further raw draw afterwards shows that neither stream ran
// ahead. Where the result is defined by its statistics, the tests measure these on the finished
// matrix instead. The eigenvalue forms write their messages to a temporary file while they run.
constexpr std::uint32_t kSeed = 2024;

// A second GSL MT19937 seeded as r is: replays r's draws.
class Replay {
 public:
  // Starts at the first draw of kSeed, so it matches r only when r was reseeded just before the
  // library call. DeviateCodes therefore reseeds r and builds a new Replay for each code.
  Replay() : g_(gsl_rng_alloc(gsl_rng_mt19937)) { gsl_rng_set(g_, kSeed); }
  ~Replay() { gsl_rng_free(g_); }
  // The destructor frees g_, so a copy would free the same generator twice.
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;
  double Gaussian() { return gsl_ran_gaussian(g_, 1.0); }
  double Lognormal() { return gsl_ran_lognormal(g_, 0.0, 1.0); }
  double Exponential() { return gsl_ran_exponential(g_, 1.0); }
  unsigned long Raw() { return gsl_rng_get(g_); }

 private:
  gsl_rng* g_;
};

// Pearson correlation of columns a and b of X (n rows), by plain loops.
double ColumnCorrelation(double** X, int n, int a, int b) {
  double ma = 0, mb = 0;
  for (int i = 0; i < n; ++i) {
    ma += X[i][a];
    mb += X[i][b];
  }
  ma /= n;
  mb /= n;
  // The sums stay undivided because a factor 1 / (n - 1) would cancel in the quotient. A constant
  // column gives 0 / 0, which is NaN and fails a comparison by EXPECT_NEAR.
  double sab = 0, saa = 0, sbb = 0;
  for (int i = 0; i < n; ++i) {
    sab += (X[i][a] - ma) * (X[i][b] - mb);
    saa += (X[i][a] - ma) * (X[i][a] - ma);
    sbb += (X[i][b] - mb) * (X[i][b] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// r = 0.6 has the lower factor L = ((1, 0), (0.6, 0.8)).
const Rows kR2 = {{1.0, 0.6}, {0.6, 1.0}};

class CorrelatedData : public testing::Test {
 protected:
  void SetUp() override { InitRndNumberGenerator(kSeed); }
};

TEST_F(CorrelatedData, IdentityWithUniformCodeReturnsTheDeviatesRowByRow) {
  const int n = 5, p = 3;
  Dim2<double> R = MakeMatrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Dim2<double> X(n, p);
  EXPECT_EQ(CorrToData_New(n, p, R, X, 1), 1);
  ReferenceMt19937 ref(kSeed);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) {
      // Dividing by 2^32 maps the raw range onto [-0.5, 0.5): raw 0 gives -0.5, 2147483648 gives
      // 0, and the largest value stays just below 0.5.
      const double u = ref.Next() / 4294967296.0 - 0.5;
      EXPECT_DOUBLE_EQ(X[i][j], u) << i << "," << j;
      EXPECT_GE(X[i][j], -0.5);
      EXPECT_LT(X[i][j], 0.5);
    }
  }
  EXPECT_EQ(gsl_rng_get(r), ref.Next()) << "exactly n * p draws";
}

TEST_F(CorrelatedData, OneVariableIsTheColumnOfDeviates) {
  Dim2<double> R = MakeMatrix({{1}});
  Dim2<double> X(4, 1);
  CorrToData_New(4, 1, R, X, 2);
  Replay replay;
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(X[i][0], replay.Gaussian());
}

TEST_F(CorrelatedData, TwoVariablesAreTheDeviatesTimesTheUpperFactor) {
  const int n = 6;
  Dim2<double> R = MakeMatrix(kR2);
  Dim2<double> X(n, 2);
  CorrToData_New(n, 2, R, X, 2);
  Replay replay;
  for (int i = 0; i < n; ++i) {
    // The two deviates are drawn in separate statements because the order matters: z0 comes first.
    // With the factor's second row (0.6, 0.8) the second variable keeps variance 0.36 + 0.64 = 1.
    const double z0 = replay.Gaussian();
    const double z1 = replay.Gaussian();
    EXPECT_NEAR(X[i][0], z0, 1e-14);
    EXPECT_NEAR(X[i][1], 0.6 * z0 + 0.8 * z1, 1e-14);
  }
  // GSL's Gaussian draw rejects some pairs of uniforms, so the number of raw draws is not simply a
  // multiple of n * p. Equal next values show that both streams stand at the same place.
  EXPECT_EQ(gsl_rng_get(r), replay.Raw());
}

// Codes 2, 3, 4, 6 and 9 all draw standard normal deviates; 5 log-normal;
// 7 exponential with mean 1 and 8 its cube.
TEST_F(CorrelatedData, DeviateCodes) {
  struct Case {
    int code;
    double (*expected)(Replay&);
  };
  const Case cases[] = {
      {2, [](Replay& g) { return g.Gaussian(); }},  {3, [](Replay& g) { return g.Gaussian(); }},
      {4, [](Replay& g) { return g.Gaussian(); }},  {6, [](Replay& g) { return g.Gaussian(); }},
      {9, [](Replay& g) { return g.Gaussian(); }},  {5, [](Replay& g) { return g.Lognormal(); }},
      {7, [](Replay& g) { return g.Exponential(); }},
      {8, [](Replay& g) {
         // The deviate is stored before cubing; three calls would multiply three different draws
         // and move the stream too far.
         const double e = g.Exponential();
         return e * e * e;
       }},
  };
  // The identity has itself as factor, so the cells are the plain deviates and the codes can be
  // told apart without any mixing.
  Dim2<double> R = MakeMatrix({{1, 0}, {0, 1}});
  for (const Case& c : cases) {
    InitRndNumberGenerator(kSeed);
    Dim2<double> X(3, 2);
    CorrToData_New(3, 2, R, X, c.code);
    Replay replay;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(X[i][j], c.expected(replay)) << "code " << c.code;
  }
}

TEST_F(CorrelatedData, LargeSampleApproachesTheCorrelation) {
  const int n = 20000;
  Dim2<double> R = MakeMatrix(kR2);
  Dim2<double> X(n, 2);
  CorrToData_New(n, 2, R, X, 2);
  // The standard error of the sample correlation is about (1 - 0.36) / sqrt(20000) = 0.0045, so
  // 0.02 allows more than four of them.
  EXPECT_NEAR(ColumnCorrelation(X, n, 0, 1), 0.6, 0.02);
}

TEST_F(CorrelatedData, MatrixNotPositiveDefiniteEndsTheProgram) {
  // The second pivot of the factorisation is 1 - 2 * 2 = -3, which has no real square root.
  Dim2<double> R = MakeMatrix({{1, 2}, {2, 1}});
  Dim2<double> X(3, 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ProgramExitStatus([&] { CorrToData_New(3, 2, R, X, 2); }), 1);
  EXPECT_EQ(ProgramExitStatus([&] { CorrToData(3, 2, R, X, 2); }), 1);
  Dim2<double> I = MakeMatrix({{1, 0}, {0, 1}});
  Dim2<double> Y(2, 2);
  EXPECT_EQ(ProgramExitStatus([&] { CorrToData_BothRowsColumns(2, 2, R, I, Y, 2); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\ncholdc failed\ncholdc failed\ncholdc failed");
}

TEST_F(CorrelatedData, BothRowsColumnsCorrelatesColumnsOfTransposedDeviates) {
  const int a = 4, p = 2;
  Dim2<double> Rrows = MakeMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  Dim2<double> Rcols = MakeMatrix(kR2);
  Dim2<double> X(a, p);
  EXPECT_EQ(CorrToData_BothRowsColumns(a, p, Rcols, Rrows, X, 2), 1);
  // Z is p objects of a variables, drawn row by row.
  Replay replay;
  double Z[p][a];
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < a; ++i) Z[j][i] = replay.Gaussian();
  // The first a draws all go to column 0. Cell X[0][1] thus mixes draws 1 and 5, as 0.6 * z1 + 0.8
  // * z5, where CorrToData_New would mix draws 1 and 2. The identity for the rows adds no further
  // mixing.
  for (int i = 0; i < a; ++i) {
    EXPECT_NEAR(X[i][0], Z[0][i], 1e-14);
    EXPECT_NEAR(X[i][1], 0.6 * Z[0][i] + 0.8 * Z[1][i], 1e-14);
  }
}

TEST_F(CorrelatedData, WhitenedFormReproducesTheCorrelationExactly) {
  const int n = 40, p = 3;
  const Rows rows = {{1.0, 0.5, -0.3}, {0.5, 1.0, 0.2}, {-0.3, 0.2, 1.0}};
  Dim2<double> R = MakeMatrix(rows);
  for (int code : {1, 2}) {
    Dim2<double> X(n, p);
    EXPECT_EQ(CorrToData(n, p, R, X, code), 1);
    // With only 40 rows, plain random data would miss the target by far more than 1e-10; the match
    // has to come from the whitening of the sample itself.
    for (int a = 0; a < p; ++a)
      for (int b = 0; b < p; ++b) EXPECT_NEAR(ColumnCorrelation(X, n, a, b), rows[a][b], 1e-10) << code;
  }
}

// Holds the outputs of one eigenvalue run: X has k rows, all has n, C and F are p x p. RunEigen
// fills the members by position, so their order matters. F is passed only to the noise form and
// carries no result after the plain one.
struct EigenResult {
  int converged;
  Dim2<double> X, all, C, F;
  std::vector<double> achieved;
};

EigenResult RunEigen(bool noise, double sd, const std::vector<double>& target, int n, int k) {
  const int p = static_cast<int>(target.size());
  EigenResult out{0, Dim2<double>(k, p), Dim2<double>(n, p), Dim2<double>(p, p), Dim2<double>(p, p),
                  std::vector<double>(p)};
  // The library takes a non-const pointer, so it gets a copy and the caller's target stays const.
  std::vector<double> t = target;
  FILE* sink = std::tmpfile();
  SetCoreConsoleOutput(sink);
  if (noise)
    out.converged =
        EigenToData_D_Noise(n, k, p, 0, t.data(), out.X, out.achieved.data(), out.F, 2, out.all, out.C, sd);
  else
    out.converged = EigenToData_D(n, k, p, 0, t.data(), out.X, out.achieved.data(), 2, out.all, out.C);
  // The console output is taken off the sink before the sink is closed, or later messages would go
  // to a closed file.
  SetCoreConsoleOutput(nullptr);
  std::fclose(sink);
  return out;
}

TEST_F(CorrelatedData, EigenvalueFormsReachTheTarget) {
  // Eigenvalues of a p x p correlation matrix sum to its trace p; here 1.8 + 0.8 + 0.4 = 3.
  const std::vector<double> target = {1.8, 0.8, 0.4};
  const int n = 60, k = 10, p = 3;
  for (bool noise : {false, true}) {
    InitRndNumberGenerator(kSeed);
    // A noise of 0.0 leaves X equal to the first rows of all, so the same exact comparison serves
    // both forms.
    EigenResult e = RunEigen(noise, 0.0, target, n, k);
    EXPECT_EQ(e.converged, 1);
    double bias = 0;
    for (int j = 0; j < p; ++j) bias += std::fabs(e.achieved[j] - target[j]);
    EXPECT_LE(bias, 1e-3);
    // C is the sample correlation of the objects; X their first k rows.
    for (int a = 0; a < p; ++a)
      for (int b = 0; b < p; ++b) EXPECT_NEAR(e.C[a][b], ColumnCorrelation(e.all, n, a, b), 1e-12);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < p; ++j) EXPECT_EQ(e.X[i][j], e.all[i][j]);
  }
}

TEST_F(CorrelatedData, NoiseIsAddedToTheFirstRowsOnly) {
  const std::vector<double> target = {1.5, 0.5};
  EigenResult e = RunEigen(true, 0.25, target, 30, 5);
  double ss = 0;
  int differing = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) {
      const double d = e.X[i][j] - e.all[i][j];
      // The comparison adds 1 for each changed cell; with 5 rows of 2 variables, all 10 have to
      // differ. The root mean square below should lie near 0.25, so the bound 1.0 is wide.
      differing += d != 0;
      ss += d * d;
    }
  EXPECT_EQ(differing, 10);
  EXPECT_LT(std::sqrt(ss / 10), 1.0);
  // The eigenvectors are those of the final C: C v = lambda v.
  for (int kk = 0; kk < 2; ++kk)
    for (int a = 0; a < 2; ++a) {
      // Row kk of F is the eigenvector belonging to achieved[kk]. For a correlation of 0.5, the
      // direction (1, 1) gives 1 + 0.5 = 1.5.
      const double cv = e.C[a][0] * e.F[kk][0] + e.C[a][1] * e.F[kk][1];
      EXPECT_NEAR(cv, e.achieved[kk] * e.F[kk][a], 1e-10);
    }
}

}  // namespace

namespace {

// Eigenvalues that no correlation matrix has (they do not sum to p): the
// threshold is raised twice, with its message, and the matching gives up.
TEST(EigenMatching, UnreachableTargetRaisesTheThresholdTwiceAndGivesUp) {
  InitRndNumberGenerator(5);
  const int n = 8, p = 2, k = 3;
  // The targets sum to 10 but the trace is 2, so the absolute differences add up to at least 8
  // whatever is drawn. The second call can therefore go on from the current stream without
  // reseeding.
  double target[2] = {5.0, 5.0};
  double achieved[2] = {0, 0};
  Dim2<double> X(k, p), C(p, p), F(p, p);
  FILE* sink = std::tmpfile();
  SetCoreConsoleOutput(sink);
  const int plain = EigenToData_D(n, k, p, 0, target, X, achieved, 2, nullptr, C);
  const std::string plainText = test_support::StreamText(sink);
  std::fclose(sink);
  sink = std::tmpfile();
  SetCoreConsoleOutput(sink);
  const int noisy = EigenToData_D_Noise(n, k, p, 0, target, X, achieved, F, 2, nullptr, C, 0.0);
  const std::string noisyText = test_support::StreamText(sink);
  SetCoreConsoleOutput(nullptr);
  std::fclose(sink);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(noisy, 0);
  EXPECT_EQ(plainText,
            "\n\nLack of convergence. Bias threshold REDUCED TO 0.0001\n"
            "\n\nLack of convergence. Bias threshold REDUCED TO 0.001\n");
  EXPECT_EQ(noisyText,
            "\n\nLack of convergence. Bias threshold INCREASED TO 0.0001\n"
            "\n\nLack of convergence. Bias threshold INCREASED TO 0.001\n");
  // Even after giving up, C is left with an exact unit diagonal.
  EXPECT_EQ(C[0][0], 1.0);
  EXPECT_EQ(C[1][1], 1.0);
}

}  // namespace
