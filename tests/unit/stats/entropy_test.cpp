// Tests of the entropy and information measures.  Expected values are worked
// out by hand from the definitions.
#include "lib/stats/entropy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/core/dim.h"
#include "lib/core/streams.h"
#include "support/matrix_fixture.h"
#include "support/text_files.h"

namespace {

using matrix_test::kMiss;
using matrix_test::MakeMatrix;
using matrix_test::Rows;

// Entropies are in natural logs, so k equally likely states give ln k.
const double kLn2 = std::log(2.0);
const double kLn4 = std::log(4.0);

using test_support::FileText;
using test_support::StreamText;

// Runs the test body inside a fresh temporary working folder.
class InTempFolder : public ::testing::Test {
 protected:
  // The tables files are written to the current folder, so each test moves into one of its own.
  // The process id and test name keep parallel runs apart, and any leftover folder of that name is
  // removed first.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("zelcor_entropy_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  // Leaves the folder before deleting it, so the process never sits in a directory that is gone.
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
};

// One profile of raw counts, the order of the entropy and the value expected for it.
struct VectorCase {
  std::vector<double> x;
  double alpha;
  double expected;
};

TEST(EntropyVector, ShannonAndRenyiOfHandWorkedProfiles) {
  const VectorCase cases[] = {
      {{1, 1, 1, 1}, 1.0, kLn4},   // uniform: ln 4 for every order
      {{1, 1, 1, 1}, 2.0, kLn4},
      {{1, 1, 1, 1}, 0.5, kLn4},
      {{5, 0}, 1.0, 0.0},          // one occupied state
      {{5, 0}, 2.0, 0.0},
      {{1, 3}, 2.0, -std::log(0.25 * 0.25 + 0.75 * 0.75)},
      {{0, 0}, 1.0, 0.0},          // empty profile: no term, no division by 0
      {{0, 0}, 2.0, 0.0},
  };
  // Order 1 is Shannon, any other order is Renyi. For (1, 3) the shares are 0.25 and 0.75, and
  // order 2 gives -ln(0.0625 + 0.5625) = -ln 0.625.
  for (const auto& c : cases) {
    std::vector<double> x = c.x;
    double h = EntropyVector(static_cast<int>(x.size()), x.data(), c.alpha);
    EXPECT_NEAR(h, c.expected, 1e-12) << "alpha " << c.alpha;
    EXPECT_FALSE(std::isnan(h));
  }
  std::vector<double> x = {1, 1};
  EXPECT_TRUE(std::isnan(EntropyVector(2, x.data(), std::nan(""))));  // NaN order is Renyi
}

TEST(EntropyVector, CodeLengthsOfShannonOnly) {
  std::vector<double> x = {1, 3, 0};
  // The 7s mark entries that are not written: a share of 0 has no code length, and with order 2
  // the array is not filled at all.
  std::vector<double> L = {7, 7, 7};
  EXPECT_NEAR(EntropyVectorCodeLength(3, x.data(), 1.0, L.data()),
              -(0.25 * std::log(0.25) + 0.75 * std::log(0.75)), 1e-12);
  EXPECT_NEAR(L[0], -std::log(0.25), 1e-12);
  EXPECT_NEAR(L[1], -std::log(0.75), 1e-12);
  EXPECT_EQ(L[2], 7);  // p = 0 is left untouched
  std::vector<double> L2 = {7, 7, 7};
  EntropyVectorCodeLength(3, x.data(), 2.0, L2.data());
  EXPECT_EQ(L2[0], 7);
}

TEST(EntropyTables, OrdersSteppedByCounterAndRefusedStep) {
  auto A = MakeMatrix({{1, 1}, {1, 1}});
  double hj[16], hc[16], hr[16], I[16], a[16], b[16];
  // 1.0, 1.1, ..., 2.0: eleven orders, the last one included.
  EXPECT_EQ(Entropy_MV(2, 2, A, hj, hc, hr, I, a, b, 1.0, 2.0, 0.1), 11);
  // The four equal cells give ln 4, and each margin has two equal totals giving ln 2, whatever the
  // order. The information is then ln 2 + ln 2 - ln 4 = 0.
  for (int i = 0; i < 11; ++i) {
    EXPECT_NEAR(hj[i], kLn4, 1e-12);
    EXPECT_NEAR(hc[i], kLn2, 1e-12);
    EXPECT_NEAR(hr[i], kLn2, 1e-12);
    EXPECT_NEAR(I[i], 0.0, 1e-12);  // independent table
    EXPECT_NEAR(a[i], 1.0, 1e-12);
    EXPECT_NEAR(b[i], 0.0, 1e-6);
  }
  // A step of 0 or below would never reach the upper order, so no order is computed and the count
  // is 0. NaN needs its own case because it compares false with everything, including a test for
  // step <= 0.
  EXPECT_EQ(EntropyMV(2, 2, A, hj, hc, hr, 1.0, 2.0, 0.0), 0);
  EXPECT_EQ(EntropyMV(2, 2, A, hj, hc, hr, 1.0, 2.0, -1.0), 0);
  EXPECT_EQ(EntropyMV(2, 2, A, hj, hc, hr, 1.0, 2.0, std::nan("")), 0);
}

TEST(EntropyTables, MissingCellsAndSingleCellTable) {
  // -999 is left out of the totals and the terms.
  auto A = MakeMatrix({{1, kMiss}, {kMiss, 1}});
  // Each row total is 1 out of 2, so the shares are one half each; counting -999 in the totals
  // would spoil them.
  EXPECT_NEAR(EntropyRows(2, 2, A, 1.0), kLn2, 1e-12);
  // The tolerance of 0 pins the column entropy to ln 2 rounded to single precision.
  EXPECT_NEAR(EntropyCols(2, 2, A, 1.0), static_cast<float>(kLn2), 0.0);
  // Diagonal table: I = ln 2 = Hjoint, so a = 0 and b = 1.
  EXPECT_EQ(CoheCoefMV(2, 2, A, 1.0), 1.0);
  // One occupied cell: all entropies 0; no 0 / 0 in the coherence.
  auto B = MakeMatrix({{3, 0}, {0, 0}});
  double hj, hc, hr, I, a, b;
  // Start and end order are equal, so one value is written to each output and plain doubles are
  // enough.
  EXPECT_EQ(Entropy_MV(2, 2, B, &hj, &hc, &hr, &I, &a, &b, 1.0, 1.0, 1.0), 1);
  EXPECT_EQ(I, 0.0);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 0.0);
}

TEST(MutualEntropy, DiagonalTableIsLn2ForShannonAndRenyi) {
  auto T = MakeMatrix({{5, 0}, {0, 5}});
  // Each occupied cell has share 0.5 against an expected 0.5 * 0.5 = 0.25, so the ratio is 2 and
  // the information is ln 2.
  EXPECT_NEAR(MutualEntropyMV(2, 2, T, 1.0), kLn2, 1e-12);
  // alpha 2: sum p^2 / (r c) = 2 (0.25 / 0.25) = 2.
  EXPECT_NEAR(MutualEntropyMV(2, 2, T, 2.0), kLn2, 1e-12);
  auto E = MakeMatrix({{0, 0}, {0, 0}});
  // An empty table has no total to divide by, and the result is 0.
  EXPECT_EQ(MutualEntropyMV(2, 2, E, 1.0), 0.0);
}

TEST(MutualEntropy, ThreeWayIndependentTableIsZero) {
  // The columns run through all eight combinations of three two-state variables once, which makes
  // them fully independent.
  auto A = MakeMatrix({{1, 1, 1, 1, 2, 2, 2, 2}, {1, 1, 2, 2, 1, 1, 2, 2}, {1, 2, 1, 2, 1, 2, 1, 2}});
  // The cube is indexed by variables, not by states, so the one triple tested is [0][1][2].
  Dim3<double> M3(3, 3, 3);
  MutualEntropyTripletsMV(3, 8, A, M3, 1.0, false);
  EXPECT_NEAR(M3[0][1][2], 0.0, 1e-12);
}

TEST(Contingency, StatesInOrderOfFirstAppearanceWithoutMissing) {
  std::vector<double> x = {1, 2, kMiss, 2}, y = {3, 3, 3, kMiss};
  Dim2<double> T(2, 2);
  int k[2];
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // Positions 2 and 3 each have a missing partner and are dropped. State 2 therefore counts once,
  // although it appears twice in x.
  ContingencyMV(4, x.data(), y.data(), T, k, f);
  EXPECT_EQ(k[0], 2);
  EXPECT_EQ(k[1], 1);
  EXPECT_EQ(T[0][0], 1);
  EXPECT_EQ(T[1][0], 1);
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(StreamText(f).rfind("Row states (2): 1\t2\t\nColumn states (1): 3\t\n", 0), 0u);
  std::fclose(f);
  // Later states listed after earlier ones, whatever their values.
  std::vector<double> u = {5, 2, 5, 9}, v = {0, 0, 1, 1};
  Dim2<double> U(3, 2);
  // A null stream skips the printed listing. Rows follow the order 5, 2, 9 and not the numeric
  // order.
  ContingencyMV(4, u.data(), v.data(), U, k, nullptr);
  EXPECT_EQ(k[0], 3);
  EXPECT_EQ(U[0][0], 1);  // state 5 with 0
  EXPECT_EQ(U[0][1], 1);  // state 5 with 1
  EXPECT_EQ(U[1][0], 1);  // state 2 with 0
  EXPECT_EQ(U[2][1], 1);  // state 9 with 1
}

TEST(Contingency, VectorFrequenciesCountMissingAsAState) {
  std::vector<double> x = {2, kMiss, 2, 7};
  double f[4];
  int states[4], k = 0;
  // Here -999 is a state like the others. The return value and k both give the number of states,
  // and the arrays have room for four, the case where all values differ.
  EXPECT_EQ(ContingencyVector(4, x.data(), f, &k, states), 3);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(states[0], 2);
  EXPECT_EQ(states[1], -999);
  EXPECT_EQ(states[2], 7);
  EXPECT_EQ(f[0], 2);
  EXPECT_EQ(f[1], 1);
}

// Two variables observed together, with the chi-square and G expected for their table.
struct PairCase {
  std::vector<double> x, y;
  double chi2, g;
};

TEST(PairwiseMeasures, ChiSquareAndGOfHandWorkedTables) {
  const PairCase cases[] = {
      {{1, 1, 2, 2}, {1, 2, 1, 2}, 0.0, 0.0},          // independent
      {{1, 1, 2, 2}, {1, 1, 2, 2}, 4.0, 8.0 * kLn2},   // perfect association: chi2 = N, G = 2 N ln 2
      // State 3 of x occurs only where y is missing: its row has expected
      // counts 0 and is left out instead of giving 0 / 0.
      {{1, 1, 2, 2, 3}, {1, 2, 1, 2, kMiss}, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    int n = static_cast<int>(c.x.size());
    Dim2<double> A(2, n), M(2, 2), G(2, 2);
    // Rows of A are variables and columns are observations, so the results are 2 x 2 whatever n
    // is.
    for (int i = 0; i < n; ++i) A[0][i] = c.x[i], A[1][i] = c.y[i];
    QuiSquareMV(2, n, A, M, false);
    MDISMV(2, n, A, G, false);
    // In the perfect case all expected counts are 1, so the four cells add 1 each to give 4, and G
    // = 2 * (2 ln 2 + 2 ln 2) = 8 ln 2.
    EXPECT_NEAR(M[0][1], c.chi2, 1e-12);
    EXPECT_NEAR(G[0][1], c.g, 1e-12);
    EXPECT_FALSE(std::isnan(M[0][0]));
  }
}

TEST(PairwiseMeasures, CoherenceAndMutualEntropyOfAVariableWithItself) {
  auto A = MakeMatrix({{1, 1, 2, 2}, {1, 2, 1, 2}});
  Dim2<double> C(2, 2), E(2, 2);
  CoheCoefPairwiseMV(2, 4, A, C, 1.0, false);
  MutualEntropyPairwiseMV(2, 4, A, E, 1.0, false);
  // A variable determines itself completely, so its coherence is 1 and its mutual entropy equals
  // its own entropy, ln 2.
  EXPECT_EQ(C[0][0], 1.0);
  EXPECT_NEAR(C[0][1], 0.0, 1e-6);
  EXPECT_NEAR(E[0][0], kLn2, 1e-12);
  EXPECT_NEAR(E[0][1], 0.0, 1e-12);
  EXPECT_EQ(C[1][0], 0.0);  // lower triangle not written
}

TEST(PairwiseMeasures, ChiSquareFromAGivenTable) {
  auto T = MakeMatrix({{2, 0}, {0, 2}});
  EXPECT_NEAR(QuiSquareFromContingencyMV(2, 2, T), 4.0, 1e-12);
  auto Z = MakeMatrix({{2, 2}, {0, 0}});  // an empty row: expected 0, left out
  // The filled row expects 4 * 2 / 4 = 2 in each cell, exactly what it holds, so it adds 0 as
  // well.
  EXPECT_EQ(QuiSquareFromContingencyMV(2, 2, Z), 0.0);
}

TEST_F(InTempFolder, TablesFileHoldsEveryTable) {
  auto A = MakeMatrix({{1, 1, 2, 2}, {1, 2, 1, 2}});
  Dim2<double> M(2, 2);
  // The last argument turns on the tables file. Its headings number variables from 1 and include
  // each variable against itself.
  QuiSquareMV(2, 4, A, M, true);
  std::string text = FileText("Tables.txt");
  EXPECT_NE(text.find("\nContingency table var.1 x var.1:\nRow states (2): 1\t2\t\n"), std::string::npos);
  EXPECT_NE(text.find("\nContingency table var.1 x var.2:\n"), std::string::npos);
  EXPECT_NE(text.find("\nContingency table var.2 x var.2:\n"), std::string::npos);
  Dim3<double> M3(2, 2, 2);
  // The triplet form writes to a file of its own.
  MutualEntropyTripletsMV(2, 4, A, M3, 1.0, true);
  EXPECT_NE(FileText("Tables3D.txt").find("\nContingency table var.1 x var.2:\n"), std::string::npos);
}

TEST_F(InTempFolder, TablesFileThatCannotBeCreatedStillComputes) {
  // A folder with the file's name makes opening fail whatever rights the user has, which a
  // read-only file would not do for root.
  std::filesystem::create_directory("Tables.txt");  // cannot be opened for writing
  auto A = MakeMatrix({{1, 1, 2, 2}, {1, 1, 2, 2}});
  Dim2<double> M(2, 2);
  testing::internal::CaptureStderr();
  MDISMV(2, 4, A, M, true);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("can't open"), std::string::npos);
  // The failure is reported on stderr, but the result must be the same as without a file.
  EXPECT_NEAR(M[0][1], 8.0 * kLn2, 1e-12);
}

TEST(Divergence, InformationDivergenceAndMutualInformation) {
  auto A = MakeMatrix({{1, 0}, {0, 1}, {1, 0}});
  Dim2<double> D(3, 3), I(3, 3);
  IDivergenceMV(3, 2, A, D);
  // The two rows average to (0.5, 0.5), so each contributes 1 * ln(1 / 0.5) = ln 2.
  EXPECT_NEAR(D[0][1], 2 * kLn2, 1e-12);  // ln 2 from each row
  EXPECT_NEAR(D[0][2], 0.0, 1e-12);       // identical rows
  MutualInformationMV(3, 2, A, I);
  EXPECT_NEAR(I[0][1], 2 * kLn2, 1e-12);  // equal totals subtract 0
  // A missing partner leaves the position out instead of a log of -999.
  auto B = MakeMatrix({{1, 2}, {kMiss, 2}, {0, 0}});
  Dim2<double> E(3, 3), F(3, 3);
  IDivergenceMV(3, 2, B, E);
  // Only position 1 is present in both rows, and there the values are equal, so ln 1 = 0.
  EXPECT_NEAR(E[0][1], 0.0, 1e-12);
  MutualInformationMV(3, 2, B, F);
  EXPECT_FALSE(std::isnan(F[0][2]));  // a zero total adds no 0 ln 0 term
  // 3 ln 2 from row 1 against an empty row, minus t_1 ln(2 t_1 / t_1) = 3 ln 2.
  EXPECT_NEAR(F[0][2], 0.0, 1e-12);
}

TEST(Divergence, SumAbsDeviationsOfProfiles) {
  // These are counts that become shares before they are compared: u and w turn into (0.25, 0.75)
  // and (0.75, 0.25), and half of 0.5 + 0.5 is 0.5. The empty z gives 0 instead of a division by
  // 0.
  std::vector<double> x = {1, 0}, y = {0, 1}, z = {0, 0}, u = {1, 3}, w = {3, 1};
  EXPECT_EQ(SumAbsDeviations(2, x.data(), y.data(), false), 1.0);
  EXPECT_EQ(SumAbsDeviations(2, x.data(), y.data(), true), 1.0);
  EXPECT_EQ(SumAbsDeviations(2, x.data(), z.data(), false), 0.0);
  EXPECT_NEAR(SumAbsDeviations(2, u.data(), w.data(), false), 0.5, 1e-15);
  // The flag selects another measure, which differs for overlapping profiles but still gives 1 for
  // the disjoint x and y.
  EXPECT_NEAR(SumAbsDeviations(2, u.data(), w.data(), true), 0.25, 1e-15);
}

TEST(Floristic, ValenceInvalenceByHand) {
  auto A = MakeMatrix({{1, 1}, {1, 0}});  // p = (2, 1), q = (2, 1)
  double fa, fb, fc, fd;
  // Row and column totals are both (2, 1) out of 3, so one entropy h serves for both.
  double h = -(2.0 / 3 * std::log(2.0 / 3) + 1.0 / 3 * std::log(1.0 / 3));
  EXPECT_EQ(ValenceInvalence(2, 2, A, &fa, &fb, &fc, &fd, 1.0), 1);
  EXPECT_NEAR(fa, h, 1e-12);
  EXPECT_NEAR(fb, h / 2, 1e-12);
  EXPECT_NEAR(fc, 0.0, 1e-12);  // cols - p = (0, 1)
  EXPECT_NEAR(fd, 0.0, 1e-12);
  EXPECT_NEAR(FloristicValence(2, 2, A, 1.0), h / 2, 1e-12);
  // Each row is split into presences and absences: (2, 0) adds 0 and (1, 1) adds ln 2.
  EXPECT_NEAR(LocalDistinctiveness(2, 2, A, 1.0), kLn2, 1e-12);  // (2, 0) and (1, 1)
}

TEST(Floristic, EmptyRowOrColumnIsReported) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The messages go to the console stream, so it is pointed at a temporary file that can be read
  // back.
  SetCoreConsoleOutput(f);
  auto A = MakeMatrix({{1, 1}, {0, 0}});
  double fa, fb, fc, fd;
  EXPECT_EQ(ValenceInvalence(2, 2, A, &fa, &fb, &fc, &fd, 1.0), 0);
  auto B = MakeMatrix({{1, 0}, {1, 0}});
  EXPECT_EQ(ValenceInvalence(2, 2, B, &fa, &fb, &fc, &fd, 1.0), 0);
  // The redirection has to end before the file is closed, or the console would keep a closed
  // stream. The messages count from 1, so index 1 is reported as row 2 and column 2.
  SetCoreConsoleOutput(nullptr);
  EXPECT_EQ(StreamText(f),
            "\nCheck species in row 2. It is completely absent!\n"
            "\nCheck community in column 2. It is completely empty!\n");
  std::fclose(f);
}

TEST(Floristic, FlorulasOfIdenticalPresenceVectors) {
  // Each column of A is one vector. The first column of a set of identical ones carries the count
  // and the repeats get 0. In the first case columns 0, 1 and 3 all reduce to (1, 0), giving {3,
  // 0, 1, 0} and k = 2.
  struct Case {
    std::vector<std::vector<double>> A;
    int k;
    std::vector<double> f;
  } cases[] = {
      {{{1, 2, 0, 1}, {0, 0, 1, 0}}, 2, {3, 0, 1, 0}},
      // 3 and 1 both count as present; -999 is kept as it is, so it does not
      // match a 0.
      {{{3, 0, 1, 0}, {-999, -999, -999, 0}}, 3, {2, 1, 0, 1}},
  };
  for (auto& c : cases) {
    auto A = MakeMatrix(c.A);
    // Starting from -1 shows that the zeros for repeated columns are really written.
    std::vector<double> f(4, -1.0);
    int k = 0;
    EXPECT_EQ(FlorulaFrequencies(2, 4, A, &k, f.data()), 1);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(f, c.f);
  }
  auto A = MakeMatrix({{1, 2, 0, 1}, {0, 0, 1, 0}});
  // The counts 3 and 1 out of 4 columns become the shares 0.75 and 0.25.
  EXPECT_NEAR(FlorulaDiversity(2, 4, A, 1.0), -(0.75 * std::log(0.75) + 0.25 * std::log(0.25)),
              1e-12);
}

TEST(Floristic, CompareVectorIsExactEqualityOfEveryEntry) {
  double nan = std::nan("");
  // The cases fix comparison by value and not by bytes: 0.0 equals -0.0 although their bits
  // differ, and NaN does not equal itself. Two empty vectors are equal, having no entry that
  // differs.
  struct Case {
    std::vector<double> x, y;
    int equal;
  } cases[] = {
      {{1, 0, -999}, {1, 0, -999}, 1},
      {{1, 0, 2}, {1, 0, 2.0000000001}, 0},  // no tolerance
      {{1, 2}, {2, 1}, 0},
      {{0.0}, {-0.0}, 1},
      {{nan}, {nan}, 0},
      {{}, {}, 1},
  };
  for (auto& c : cases)
    EXPECT_EQ(CompareVector(static_cast<int>(c.x.size()), c.x.data(), c.y.data()), c.equal);
}

}  // namespace
