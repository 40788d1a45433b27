#include "support/team_forms.h"
#include "lib/algebra/weighted_products.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "support/matrix_fixture.h"

namespace {

constexpr double M = MissingValue;

using matrix_test::MakeMatrix;

// One community, three OTUs, columns of U chosen to show each rule.
TEST(WeightedProduct, MissingValueRules) {
  struct Case {
    const char* name;
    std::vector<double> wRow;  // W[0][k]
    std::vector<double> uCol;  // U[k][0]
    double want;
  };
  const std::vector<Case> cases = {
      // R = 10, P = 8 (the OTU of weight 2 has no value): 8 scaled by 10/8.
      {"missing U rescaled by present weight", {2, 3, 5}, {M, 1, 1}, 10.0},
      // A missing W leaves term 0 out of R and P alike: no rescaling.
      {"missing W removed from both weights", {M, 2, 2}, {5, 1, 3}, 8.0},
      {"no present term", {1, M, 3}, {M, 4, M}, M},
      {"zero present weights stay 0", {0, 0, 0}, {1, 2, 3}, 0.0},
      {"complete data is the plain product", {0.5, 0.25, 0.25}, {4, 8, 2}, 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto W = MakeMatrix({c.wRow});
    auto U = MakeMatrix({{c.uCol[0]}, {c.uCol[1]}, {c.uCol[2]}});
    Dim2<double> X(1, 1);
    int w[3] = {1, 1, 1};
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 1, W, U, X, nullptr, w), 0);
    EXPECT_DOUBLE_EQ(X[0][0], c.want);
    int w4[4] = {1, 1, 1, 1};
    X[0][0] = 123;
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 1, W, U, X, nullptr, w4, true), 0);
    EXPECT_DOUBLE_EQ(X[0][0], c.want);
  }
}

TEST(WeightedProduct, DeselectedColumnIsZeroEvenWhenAllMissing) {
  auto W = MakeMatrix({{1, 2}});
  auto U = MakeMatrix({{M, 3}, {M, 4}});
  Dim2<double> X(1, 2);
  X[0][0] = X[0][1] = 77;
  int w[2] = {1, 1};
  int sel[2] = {0, 1};
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 2, 2, W, U, X, sel, w), 0);
  EXPECT_EQ(X[0][0], 0.0);
  EXPECT_DOUBLE_EQ(X[0][1], 11.0);
  int all[2] = {1, 1};
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 2, 2, W, U, X, all, w), 0);
  EXPECT_EQ(X[0][0], M);
}

TEST(WeightedProduct, OtuWeightsScaleTermsButNotPresentWeight) {
  // g = w[k]: OTU 1 deselected (w = 0) adds nothing to the sum but its
  // abundance still counts in P and R.
  auto W = MakeMatrix({{1, 3}});
  auto U = MakeMatrix({{10}, {20}});
  Dim2<double> X(1, 1);
  int w[2] = {1, 0};
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 2, 1, W, U, X, nullptr, w), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 10.0);
}

TEST(WeightedProduct, TenArgumentTermWeights) {
  // OTUs x OTUs belonging U, weights w = (0, 1, 2).
  auto W = MakeMatrix({{1, 2, 4}});
  auto U = MakeMatrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  int w[3] = {0, 1, 2};
  Dim2<double> X(1, 3);
  // restrict: g = w[k]*w[j].
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 3, W, U, X, nullptr, w, true), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 0.0);                        // w[j] = 0
  EXPECT_DOUBLE_EQ(X[0][1], 2 * 5 * 1 + 4 * 8 * 2);      // 74
  EXPECT_DOUBLE_EQ(X[0][2], (2 * 6 * 1 + 4 * 9 * 2) * 2);  // 168
  // no restrict: g = 1 when w[k] == 1 or w[j] == 1, else 0.
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 3, W, U, X, nullptr, w, false), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 2 * 4);               // only k = 1 has w[k] == 1
  EXPECT_DOUBLE_EQ(X[0][1], 1 * 2 + 2 * 5 + 4 * 8);  // w[j] == 1: every term
  EXPECT_DOUBLE_EQ(X[0][2], 2 * 6);
  // A present term with g = 0 still enters P: w = (0, 1, 0), column 0 of U
  // = (10, 3, missing): sum = 2*3 = 6, P = 1 + 2 = 3, R = 7, X = 6 / (3/7).
  int w2[3] = {0, 1, 0};
  U[0][0] = 10;
  U[1][0] = 3;
  U[2][0] = M;
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 3, W, U, X, nullptr, w2, false), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 14.0);
}

TEST(WeightedProduct, RescaleUsesPresentWeightEvenWhenTermWeightIsZero) {
  auto W = MakeMatrix({{2, 3, 5}});
  auto U = MakeMatrix({{M}, {1}, {1}});
  int w[3] = {1, 1, 0};
  Dim2<double> X(1, 1);
  // sum = 3*1*1 + 5*1*0 = 3; P = 8, R = 10: 3 / 0.8.
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 1, W, U, X, nullptr, w), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 3.0 / (8.0 / 10.0));
}

TEST(WeightedProduct, MismatchesReturnOneAndLeaveOutputAlone) {
  auto W = MakeMatrix({{1, 2}});
  auto U = MakeMatrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Dim2<double> X(1, 3);
  X[0][0] = 5;
  int w[3] = {1, 1, 1};
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 3, 3, W, U, X, nullptr, w), 1);
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 3, 3, W, U, X, nullptr, w, true), 1);
  // More columns than weights: the ten-argument form would read w[j] past
  // its end.
  auto U2 = MakeMatrix({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 2, 3, W, U2, X, nullptr, w, false), 1);
  EXPECT_EQ(X[0][0], 5);
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 2, 2, 3, W, U2, X, nullptr, w), 0);
}

// OTUs x types: two communities, four OTUs, OTU 2 (index 1) deselected, U
// the crisp belonging of the OTUs to two types {1, 2} and {3, 4}.  Type 2
// sits at column index 1, the index of the deselected OTU: with the types'
// own weights (ones) it keeps the value of its selected members, whatever
// the restriction.  Values by hand from W0 (the deselected column zeroed).
TEST(WeightedProduct, ColumnWeightsAreThoseOfTheColumns) {
  auto W = MakeMatrix({{0.5, 0.0, 0.25, 0.25}, {0.2, 0.0, 0.0, 0.8}});
  auto U = MakeMatrix({{1, 0}, {1, 0}, {0, 1}, {0, 1}});
  int w[4] = {1, 0, 1, 1};
  int ones[2] = {1, 1};
  for (bool restrict : {true, false}) {
    SCOPED_TRACE(restrict);
    Dim2<double> X(2, 2);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 2, W, U, X, nullptr, w, restrict, ones),
              0);
    EXPECT_DOUBLE_EQ(X[0][0], 0.5);
    EXPECT_DOUBLE_EQ(X[0][1], 0.5);
    EXPECT_DOUBLE_EQ(X[1][0], 0.2);
    EXPECT_DOUBLE_EQ(X[1][1], 0.8);
  }
  // Read at the column index, w makes type 2 vanish under the restriction.
  Dim2<double> X(2, 2);
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 2, W, U, X, nullptr, w, true), 0);
  EXPECT_EQ(X[0][1], 0.0);
  EXPECT_EQ(X[1][1], 0.0);
  // The restriction still removes a deselected OTU's own term: with W not
  // zeroed, OTU 2's abundance enters R and P but not the sum, as in the
  // nine-argument form.
  W[0][1] = 0.5;
  Dim2<double> X9(2, 2);
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 2, W, U, X, nullptr, w, true, ones), 0);
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 2, W, U, X9, nullptr, w), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 0.5);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(std::memcmp(X[i], X9[i], sizeof(double) * 2), 0) << "row " << i;
  // Without the restriction every term counts (g = 1 through the columns).
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 2, W, U, X, nullptr, w, false, ones), 0);
  EXPECT_DOUBLE_EQ(X[0][0], 1.0);
  // More types than OTUs is fine with column weights of their own.
  auto Uwide = MakeMatrix({{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 1}});
  int ones5[5] = {1, 1, 1, 1, 1};
  Dim2<double> Xw(2, 5);
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 5, W, Uwide, Xw, nullptr, w, true, ones5),
            0);
  EXPECT_DOUBLE_EQ(Xw[1][4], 0.8);
  Xw[0][0] = 9;
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 4, 4, 5, W, Uwide, Xw, nullptr, w, true, nullptr),
            1);
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 3, 4, 5, W, Uwide, Xw, nullptr, w, true, ones5),
            1);
  EXPECT_EQ(Xw[0][0], 9);
}

// Straightforward cell-by-cell form of the rule, for comparison bit by bit.
void Reference(int r1, int c1, int c2, double** W, double** U, double** X, const int* sel,
               const int* w, int form, const int* wc = nullptr) {
  if (wc == nullptr) wc = w;
  for (int i = 0; i < r1; ++i)
    for (int j = 0; j < c2; ++j) {
      X[i][j] = 0;
      if (sel != nullptr && sel[j] != 1) continue;
      double R = 0, P = 0;
      int missing = 0;
      for (int k = 0; k < c1; ++k) {
        if (W[i][k] != M) R += W[i][k];
        if (W[i][k] != M && U[k][j] != M) {
          double g = form == 0   ? w[k]
                     : form == 1 ? static_cast<double>(w[k] * wc[j])
                                 : ((w[k] == 1 || wc[j] == 1) ? 1.0 : 0.0);
          X[i][j] += W[i][k] * U[k][j] * g;
          P += W[i][k];
        } else {
          ++missing;
        }
      }
      if (P > 0) X[i][j] /= P / R;
      if (missing == c1) X[i][j] = M;
    }
}

void ExpectThreadInvariant(int r1, int otus, int c2, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(0.0, 3.0);
  std::uniform_int_distribution<int> coin(0, 9);
  Dim2<double> W(r1, otus), U(otus, c2);
  for (int i = 0; i < r1; ++i)
    for (int k = 0; k < otus; ++k) W[i][k] = coin(gen) == 0 ? M : value(gen);
  for (int k = 0; k < otus; ++k)
    for (int j = 0; j < c2; ++j) U[k][j] = coin(gen) < 2 ? M : value(gen);
  std::vector<int> w(otus), sel(c2);
  for (int k = 0; k < otus; ++k) w[k] = coin(gen) < 7 ? 1 : coin(gen) % 3;
  for (int j = 0; j < c2; ++j) sel[j] = coin(gen) < 8 ? 1 : 0;

  std::vector<int> wc(c2);
  for (int j = 0; j < c2; ++j) wc[j] = coin(gen) < 7 ? 1 : coin(gen) % 3;

  const int previous = omp_get_max_threads();
  TeamsOnSmallData teams;
  // Forms 0 to 2: nine- and ten-argument; 3 and 4: with column weights wc.
  // The ten-argument forms read w at the column index: only for c2 <= otus.
  for (int form = 0; form < 5; ++form) {
    if ((form == 1 || form == 2) && c2 > otus) continue;
    SCOPED_TRACE(form);
    const bool ownColumns = form >= 3;
    const int rule = ownColumns ? form - 2 : form;
    Dim2<double> want(r1, c2);
    Reference(r1, otus, c2, W, U, want, sel.data(), w.data(), rule,
              ownColumns ? wc.data() : nullptr);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      omp_set_num_threads(threads);
      Dim2<double> X(r1, c2);
      int rc = form == 0 ? MatrixProdSelectMV_Adjust_Weight(r1, otus, otus, c2, W, U, X,
                                                            sel.data(), w.data())
               : ownColumns
                   ? MatrixProdSelectMV_Adjust_Weight(r1, otus, otus, c2, W, U, X, sel.data(),
                                                      w.data(), rule == 1, wc.data())
                   : MatrixProdSelectMV_Adjust_Weight(r1, otus, otus, c2, W, U, X, sel.data(),
                                                      w.data(), rule == 1);
      ASSERT_EQ(rc, 0);
      for (int i = 0; i < r1; ++i)
        ASSERT_EQ(std::memcmp(X[i], want[i], sizeof(double) * c2), 0) << "row " << i;
    }
  }
  omp_set_num_threads(previous);
}

TEST(WeightedProduct, SameBitsForAnyThreadCount) {
  ExpectThreadInvariant(3, 5, 4, 11u);       // fewer rows than threads
  ExpectThreadInvariant(1, 7, 7, 12u);
  ExpectThreadInvariant(101, 90, 90, 13u);   // several column tiles
  ExpectThreadInvariant(37, 40, 150, 14u);
  ExpectThreadInvariant(37, 150, 140, 15u);
}

// Exact zeros in W (some of them -0, against negative U values, so that the
// terms are -0), columns whose only present terms have a zero weight, rows
// of zeros, and U with a NaN or an infinity: every cell must carry the bits
// of the plain sum over all terms.
TEST(WeightedProduct, ZeroWeightsGiveTheBitsOfTheFullSum) {
  std::mt19937 gen(21u);
  std::uniform_real_distribution<double> value(-2.0, 3.0);
  std::uniform_int_distribution<int> coin(0, 9);
  const int r1 = 13, otus = 70, c2 = 70;
  // Variants 3 and 4: U complete, every column selected (the tile path without
  // missing values), with a NaN and an infinite weight in W in variant 4.
  for (int variant = 0; variant < 5; ++variant) {
    SCOPED_TRACE(variant);
    Dim2<double> W(r1, otus), U(otus, c2);
    for (int i = 0; i < r1; ++i)
      for (int k = 0; k < otus; ++k) {
        const int c = coin(gen);
        W[i][k] = c < 6 ? (c % 2 == 0 ? 0.0 : -0.0) : c == 6 ? M : value(gen);
      }
    for (int k = 0; k < otus; ++k) W[4][k] = 0.0;  // an empty community
    for (int k = 0; k < otus; ++k)
      for (int j = 0; j < c2; ++j) U[k][j] = coin(gen) < 2 ? M : value(gen);
    // Column 5 is present only where W[0] is zero; column 6 nowhere.
    for (int k = 0; k < otus; ++k) {
      U[k][5] = W[0][k] == 0.0 ? 1.5 : M;
      U[k][6] = M;
    }
    const bool complete = variant >= 3;
    if (complete)
      for (int k = 0; k < otus; ++k)
        for (int j = 0; j < c2; ++j) U[k][j] = value(gen);
    if (variant == 4) {
      W[1][3] = std::numeric_limits<double>::quiet_NaN();
      W[2][8] = std::numeric_limits<double>::infinity();
    }
    if (variant == 1) U[9][3] = std::numeric_limits<double>::quiet_NaN();
    if (variant == 2) U[9][3] = -std::numeric_limits<double>::infinity();
    std::vector<int> w(otus), sel(c2);
    for (int k = 0; k < otus; ++k) w[k] = coin(gen) < 7 ? 1 : coin(gen) % 3;
    for (int j = 0; j < c2; ++j) sel[j] = coin(gen) < 8 ? 1 : 0;
    sel[5] = sel[6] = 1;
    if (complete) std::fill(sel.begin(), sel.end(), 1);
    // Column weights of their own for forms 3 and 4 (the rules of 1 and 2).
    std::vector<int> wc(c2);
    for (int j = 0; j < c2; ++j) wc[j] = coin(gen) < 7 ? 1 : coin(gen) % 3;
    for (int form = 0; form < 5; ++form) {
      SCOPED_TRACE(form);
      const bool ownColumns = form >= 3;
      const int rule = ownColumns ? form - 2 : form;
      Dim2<double> want(r1, c2), X(r1, c2);
      Reference(r1, otus, c2, W, U, want, sel.data(), w.data(), rule,
                ownColumns ? wc.data() : nullptr);
      const int rc =
          form == 0 ? MatrixProdSelectMV_Adjust_Weight(r1, otus, otus, c2, W, U, X, sel.data(),
                                                       w.data())
          : ownColumns
              ? MatrixProdSelectMV_Adjust_Weight(r1, otus, otus, c2, W, U, X, sel.data(),
                                                 w.data(), rule == 1, wc.data())
              : MatrixProdSelectMV_Adjust_Weight(r1, otus, otus, c2, W, U, X, sel.data(),
                                                 w.data(), rule == 1);
      ASSERT_EQ(rc, 0);
      if (!complete) {
        EXPECT_EQ(X[0][5], 0.0);
        EXPECT_EQ(X[0][6], M);
      }
      for (int i = 0; i < r1; ++i)
        ASSERT_EQ(std::memcmp(X[i], want[i], sizeof(double) * c2), 0) << "row " << i;
    }
  }
}

}  // namespace

namespace {

// The prepared rows give the bits of the plain forms for every term-weight
// rule, with missing and zero weights, rows without a present weight,
// OTU weights of 0, 1 and 2, column weights, missing values in U (the
// plain form then runs) and a deselected column.
TEST(WeightedProduct, PreparedRowsGiveTheBitsOfThePlainForms) {
  struct Case {
    const char* name;
    int r1, c1, c2;
    bool missingW, zeroWeights, missingU, deselect, unitWeights;
  };
  const Case cases[] = {
      {"complete, unit weights", 5, 7, 3, false, false, false, false, true},
      {"zero and missing weights", 6, 9, 70, true, true, false, false, true},
      {"OTU weights 0, 1, 2", 4, 8, 5, true, true, false, false, false},
      {"missing U", 5, 6, 4, true, false, true, false, false},
      {"deselected column", 3, 5, 4, false, true, false, true, true},
      {"one OTU", 2, 1, 1, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dim2<double> W(c.r1, c.c1), U(c.c1, c.c2);
    for (int i = 0; i < c.r1; ++i)
      for (int k = 0; k < c.c1; ++k) W[i][k] = 0.25 + std::fmod(0.37 * (i + 1) * (k + 3), 1.9);
    for (int k = 0; k < c.c1; ++k)
      for (int j = 0; j < c.c2; ++j) U[k][j] = std::fmod(0.91 * (k + 2) * (j + 1), 1.3) - 0.4;
    if (c.missingW) {
      W[0][0] = M;
      for (int k = 0; k < c.c1; ++k) W[c.r1 - 1][k] = M;  // no present weight
    }
    if (c.zeroWeights) {
      for (int k = 0; k < c.c1; k += 2) W[1][k] = 0.0;
      for (int k = 0; k < c.c1; ++k) W[2][k] = 0.0;  // present weights summing to 0
    }
    if (c.missingU) U[1][0] = M;
    std::vector<int> w(c.c1, 1), wCols(c.c2, 1), sel(c.c2, 1);
    if (!c.unitWeights) {
      for (int k = 0; k < c.c1; ++k) w[k] = k % 3;
      for (int j = 0; j < c.c2; ++j) wCols[j] = (j + 1) % 3;
    }
    if (c.deselect) sel[1] = 0;
    const WeightedProductFactor known = CheckWeightedProductFactor(c.c1, c.c2, U);
    PreparedWeightRows rows;
    rows.Prepare(c.r1, c.c1, W, w.data());
    auto same = [&](double** A, double** B) {
      for (int i = 0; i < c.r1; ++i)
        EXPECT_EQ(std::memcmp(A[i], B[i], sizeof(double) * c.c2), 0) << "row " << i;
    };
    Dim2<double> want(c.r1, c.c2), got(c.r1, c.c2);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(c.r1, c.c1, c.c1, c.c2, W, U, want, sel.data(),
                                               w.data()),
              0);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(rows, c.c1, c.c2, U, got, sel.data(), known), 0);
    same(want, got);
    for (bool restrict : {false, true}) {
      SCOPED_TRACE(restrict ? "product weights" : "either weight");
      ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(c.r1, c.c1, c.c1, c.c2, W, U, want, sel.data(),
                                                 w.data(), restrict, wCols.data(), known),
                0);
      ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(rows, c.c1, c.c2, U, got, sel.data(), restrict,
                                                 wCols.data(), known),
                0);
      same(want, got);
    }
  }
  // By hand: W = (2, 0, -999, 1), U = (1, 3, 5, 7)', unit weights: the
  // present weights sum to 3 with every U present, so X = 2 + 7 = 9.
  auto W = MakeMatrix({{2, 0, M, 1}});
  auto U = MakeMatrix({{1}, {3}, {5}, {7}});
  int w[4] = {1, 1, 1, 1};
  PreparedWeightRows rows;
  rows.Prepare(1, 4, W, w);
  Dim2<double> X(1, 1);
  ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(rows, 4, 1, U, X, nullptr,
                                             CheckWeightedProductFactor(4, 1, U)),
            0);
  EXPECT_EQ(X[0][0], 9.0);
  EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(rows, 3, 1, U, X, nullptr,
                                             CheckWeightedProductFactor(4, 1, U)),
            1);
}

}  // namespace

namespace {

// The product with column weights a block of columns at a time: with zero
// weights, a row of zeros, missing weights in a row that keeps a present
// one, OTU weights of 0, 1 and 2 and column weights of 0, 1 and 2, for both
// rules and for one, one tile and more than two tiles of columns, every
// block holds, column after column, the bits of the prepared product whole
// and of the plain cell-by-cell rule.
TEST(WeightedProduct, ColumnBlocksGiveTheBitsOfTheWholeProduct) {
  const int r1 = 7, c1 = 11;
  Dim2<double> W(r1, c1);
  for (int i = 0; i < r1; ++i)
    for (int k = 0; k < c1; ++k) W[i][k] = 0.25 + std::fmod(0.37 * (i + 1) * (k + 3), 1.9);
  for (int k = 0; k < c1; k += 3) W[1][k] = 0.0;
  for (int k = 0; k < c1; ++k) W[2][k] = 0.0;  // present, summing to 0
  for (int k = 1; k < c1; ++k) W[3][k] = M;    // one present weight left
  W[4][2] = M;
  W[5][6] = -0.0;
  std::vector<int> w(c1);
  for (int k = 0; k < c1; ++k) w[k] = k % 4 == 0 ? 0 : k % 4 == 1 ? 2 : 1;
  PreparedWeightRows rows;
  rows.Prepare(r1, c1, W, w.data());
  for (int c2 : {1, 64, 130}) {
    Dim2<double> U(c1, c2);
    for (int k = 0; k < c1; ++k)
      for (int j = 0; j < c2; ++j) U[k][j] = std::fmod(0.91 * (k + 2) * (j + 1), 1.3) - 0.4;
    std::vector<int> wColumns(c2);
    for (int j = 0; j < c2; ++j) wColumns[j] = (j * 7 + 1) % 3;  // 1, 2, 0, 1, ...
    const WeightedProductFactor known = CheckWeightedProductFactor(c1, c2, U);
    ASSERT_TRUE(rows.ColumnsApply(c1, wColumns.data(), known));
    for (bool restrictWithin : {false, true}) {
      SCOPED_TRACE(testing::Message() << "c2=" << c2 << " restrictWithin " << restrictWithin);
      Dim2<double> X(r1, c2), plain(r1, c2);
      ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(rows, c1, c2, U, X, nullptr, restrictWithin,
                                                 wColumns.data(), known),
                0);
      Reference(r1, c1, c2, W, U, plain, nullptr, w.data(), restrictWithin ? 1 : 2,
                wColumns.data());
      const int block = PreparedWeightRows::kColumnBlock;
      std::vector<double> columns;
      for (int j0 = 0; j0 < c2; j0 += block) {
        const int width = std::min(block, c2 - j0);
        columns.assign(static_cast<std::size_t>(width) * r1, 12345.0);
        rows.ProductColumns(U, restrictWithin, wColumns.data(), j0, width, columns.data());
        for (int t = 0; t < width; ++t)
          for (int i = 0; i < r1; ++i) {
            const double got = columns[static_cast<std::size_t>(t) * r1 + i];
            const int j = j0 + t;
            EXPECT_EQ(std::memcmp(&got, &X[i][j], sizeof got), 0)
                << i << "," << j << ": " << got << " " << X[i][j];
            EXPECT_EQ(std::memcmp(&got, &plain[i][j], sizeof got), 0)
                << i << "," << j << ": " << got << " " << plain[i][j];
          }
      }
    }
  }
}

// The blocks apply only when no cell can be missing and the column weights
// are given: not with a row of W without a present weight (all missing, or
// no OTU at all), a missing or non-finite cell of U, no column weights, or
// a U whose rows are not the OTUs of W.
TEST(WeightedProduct, ColumnBlocksApplyOnlyWithoutMissingCells) {
  const int r1 = 3, c1 = 4, c2 = 5;
  auto W = MakeMatrix({{1, 0, 2, M}, {0, 0, 0, 0}, {M, M, 3, M}});
  Dim2<double> U(c1, c2);
  for (int k = 0; k < c1; ++k)
    for (int j = 0; j < c2; ++j) U[k][j] = k + 0.5 * j;
  int w[c1] = {1, 2, 0, 1};
  int wColumns[c2] = {1, 0, 2, 1, 1};
  const WeightedProductFactor known = CheckWeightedProductFactor(c1, c2, U);
  PreparedWeightRows rows;
  rows.Prepare(r1, c1, W, w);
  EXPECT_TRUE(rows.ColumnsApply(c1, wColumns, known));
  EXPECT_FALSE(rows.ColumnsApply(c1, nullptr, known));
  EXPECT_FALSE(rows.ColumnsApply(c1 + 1, wColumns, known));
  EXPECT_FALSE(rows.ColumnsApply(c1 - 1, wColumns, known));

  Dim2<double> Umissing(c1, c2), Uinfinite(c1, c2);
  for (int k = 0; k < c1; ++k)
    for (int j = 0; j < c2; ++j) Umissing[k][j] = Uinfinite[k][j] = U[k][j];
  Umissing[2][3] = M;
  Uinfinite[1][1] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(rows.ColumnsApply(c1, wColumns, CheckWeightedProductFactor(c1, c2, Umissing)));
  EXPECT_FALSE(rows.ColumnsApply(c1, wColumns, CheckWeightedProductFactor(c1, c2, Uinfinite)));

  auto Wempty = MakeMatrix({{1, 0, 2, M}, {M, M, M, M}, {M, M, 3, M}});
  PreparedWeightRows emptyRow;
  emptyRow.Prepare(r1, c1, Wempty, w);
  EXPECT_FALSE(emptyRow.ColumnsApply(c1, wColumns, known));
  Dim2<double> Wnone(r1, 1);
  PreparedWeightRows noOtus;
  noOtus.Prepare(r1, 0, Wnone, w);
  EXPECT_FALSE(noOtus.ColumnsApply(0, wColumns, CheckWeightedProductFactor(0, c2, U)));

  // By hand, U[k][j] = k + j / 2, the first three columns (weights 1, 0,
  // 2): row 0 sums 1 * U[0][j] (OTU weight 1) and 2 * U[2][j] (OTU weight
  // 0) over its present weights 1 + 0 + 2, all present; row 2 has the term
  // 3 * U[2][j] alone, row 1 only zeros.  Product weights: the term of OTU 0
  // counts with the column's weight, that of OTU 2 never.  Either weight: a
  // term counts when its OTU weight or its column weight is 1.
  double columns[r1 * 3];
  auto cell = [&](int i, int j) { return columns[j * r1 + i]; };
  rows.ProductColumns(U, true, wColumns, 0, 3, columns);
  const double product[r1][3] = {{0, 0, 2}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < r1; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(cell(i, j), product[i][j]) << i << "," << j;
  rows.ProductColumns(U, false, wColumns, 0, 3, columns);
  const double either[r1][3] = {{4, 0.5, 1}, {0, 0, 0}, {6, 0, 0}};
  for (int i = 0; i < r1; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(cell(i, j), either[i][j]) << i << "," << j;
}

}  // namespace
