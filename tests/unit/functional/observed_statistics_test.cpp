/*
 * Runs FunctionalPhyl_Stats_Lib on a small fixed data set and compares what it leaves in the work
 * with values recomputed by plain loops. A test takes a DataSet, sets options on its record, then
 * builds the work from that record and makes the pass; correlations are read from the stat slots,
 * regression and pseudo-F results from arrays the test hangs on the record. Slots that a pass does
 * not compute are expected to stay at exactly 0. Further tests cover ranges, the sign of BF,
 * missing environment data, the fatal path, the block callback, repeated passes, thread counts and
 * redirected results.
 */
#include "lib/functional/observed_statistics.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "lib/core/fatal.h"

namespace {

using Rows = std::initializer_list<std::initializer_list<double>>;
using Mat = std::vector<std::vector<double>>;

// The column count is taken from the first row, so the list must hold at least one row and all
// rows must be equally long.
Dim2<double> MakeMatrix(Rows rows) {
  int r = static_cast<int>(rows.size());
  int c = static_cast<int>(rows.begin()->size());
  Dim2<double> m(r, c);
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double v : row) m[i][j++] = v;
    ++i;
  }
  return m;
}

// --- independent arithmetic of the checks (plain loops) ---------------------
Mat ToMat(int r, int c, double** a) {
  // The copy lets the checks scale or centre values without changing the matrices that the record
  // points to.
  Mat m(r, std::vector<double>(c));
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) m[i][j] = a[i][j];
  return m;
}
// The columns of a must match the rows of b, and b needs at least one row: W (6 x 5) times B (5 x
// 2) gives 6 x 2, whose first cell is 0.5 x 1 + 0.3 x 2 + 0.2 x 4 = 1.9.
Mat Product(const Mat& a, const Mat& b) {
  Mat c(a.size(), std::vector<double>(b[0].size(), 0.0));
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b[0].size(); ++j)
      for (size_t k = 0; k < b.size(); ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
// Columns to unit length over the rows with keep[i] true.
Mat UnitColumns(Mat a, const std::vector<bool>& keep) {
  for (size_t j = 0; j < a[0].size(); ++j) {
    double ss = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (keep[i]) ss += a[i][j] * a[i][j];
    // Rows left out are divided by the same length although they added nothing to it; PseudoFOf
    // skips them later. A column needs a nonzero value in some kept row, or the length is 0.
    for (size_t i = 0; i < a.size(); ++i) a[i][j] /= std::sqrt(ss);
  }
  return a;
}
// Distances are between rows, over all columns. For the first two rows of E, (1.0, 0) and (2.5,
// 1), this gives sqrt(2.25 + 1) = 1.803.
Mat Euclid(const Mat& a) {
  size_t n = a.size();
  Mat d(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      double s = 0;
      for (size_t k = 0; k < a[0].size(); ++k) s += (a[i][k] - a[j][k]) * (a[i][k] - a[j][k]);
      d[i][j] = std::sqrt(s);
    }
  return d;
}
// The divisors n or n - 1 cancel between numerator and denominator, so plain sums are enough. A
// constant x or y makes the denominator 0 and the result NaN.
double Pearson(const std::vector<double>& x, const std::vector<double>& y) {
  double mx = 0, my = 0;
  for (size_t k = 0; k < x.size(); ++k) mx += x[k], my += y[k];
  mx /= x.size();
  my /= y.size();
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    sxy += (x[k] - mx) * (y[k] - my);
    sxx += (x[k] - mx) * (x[k] - mx);
    syy += (y[k] - my) * (y[k] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}
// Pearson correlation of the distances of the pairs i < j.
double MantelOf(const Mat& a, const Mat& b) {
  std::vector<double> x, y;
  // Each pair enters once and the zero diagonal stays out, since those zeros would change the
  // correlation. Six communities give 15 pairs.
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = i + 1; j < a.size(); ++j) x.push_back(a[i][j]), y.push_back(b[i][j]);
  return Pearson(x, y);
}
// Rd: Pearson correlation over all cells of the double-centred matrices.
double RdOf(const Mat& a, const Mat& b) {
  // Only row means are formed: the matrix must be symmetric, so that row[j] also serves as the
  // mean of column j.
  auto centre = [](const Mat& m) {
    size_t n = m.size();
    std::vector<double> row(n, 0.0);
    double all = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) row[i] += m[i][j] / n, all += m[i][j] / (n * n);
    std::vector<double> v;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) v.push_back(m[i][j] - row[i] - row[j] + all);
    return v;
  };
  return Pearson(centre(a), centre(b));
}
// RV coefficient of two data matrices.
double RVOf(Mat a, Mat b) {
  // Works in place on a and b, which are by-value copies, so the caller's matrices keep their
  // means. The mean is complete before the first subtraction.
  auto centreCols = [](Mat& m) {
    for (size_t j = 0; j < m[0].size(); ++j) {
      double mean = 0;
      for (auto& r : m) mean += r[j] / m.size();
      for (auto& r : m) r[j] -= mean;
    }
  };
  centreCols(a);
  centreCols(b);
  // Cross products between rows turn a matrix with any number of columns into an n x n one, so two
  // data sets of different width can be compared cell by cell.
  auto outer = [](const Mat& m) {
    Mat s(m.size(), std::vector<double>(m.size(), 0.0));
    for (size_t i = 0; i < m.size(); ++i)
      for (size_t j = 0; j < m.size(); ++j)
        for (size_t k = 0; k < m[0].size(); ++k) s[i][j] += m[i][k] * m[j][k];
    return s;
  };
  Mat s1 = outer(a), s2 = outer(b);
  double p12 = 0, p11 = 0, p22 = 0;
  for (size_t i = 0; i < s1.size(); ++i)
    for (size_t j = 0; j < s1.size(); ++j)
      p12 += s1[i][j] * s2[i][j], p11 += s1[i][j] * s1[i][j], p22 += s2[i][j] * s2[i][j];
  // Dividing by both norms gives 1 for identical configurations. The numerator cannot be negative,
  // because both cross-product matrices are positive semidefinite.
  return p12 / std::sqrt(p11 * p22);
}
// Correlation of x and y with z held constant; with all three at 0.5 it is 0.25 / 0.75 = 1/3. For
// two controls the tests apply it twice: first to take one control out of all three pairs, then on
// those results to take out the other. Neither rxz nor ryz may be 1 or -1.
double Partial(double rxy, double rxz, double ryz) {
  return (rxy - rxz * ryz) / (std::sqrt(1 - rxz * rxz) * std::sqrt(1 - ryz * ryz));
}
// Pseudo-F Qb / Qw from Euclidean distances: Q of a set = sum of squared
// distances of its pairs / its size.
double PseudoFOf(const Mat& d, const std::vector<int>& group, const std::vector<bool>& keep) {
  // With all set, g is ignored and the kept communities form one set, which gives the total.
  auto q = [&](int g, bool all) {
    double s = 0;
    int m = 0;
    for (size_t i = 0; i < d.size(); ++i) {
      if (!keep[i] || (!all && group[i] != g)) continue;
      ++m;
      for (size_t j = i + 1; j < d.size(); ++j)
        if (keep[j] && (all || group[j] == g)) s += d[i][j] * d[i][j];
    }
    // An empty group adds 0 to the within sum instead of 0 / 0.
    return m == 0 ? 0.0 : s / m;
  };
  double qt = q(0, true), qw = 0;
  // The codes must be 0 or 1; a community with another code would count in the total but in no
  // group. Example: values 0 and 2 in group 0, 10 and 12 in group 1 give qt = 416 / 4 = 104 and qw
  // = 2 + 2 = 4, so the result is 100 / 4 = 25, with no degrees of freedom applied.
  for (int g : {0, 1}) qw += q(g, false);
  return (qt - qw) / qw;
}
// The work holds R, Rf and V with one row per community and the value in column 0, while the
// record's V has 2 rows of 6.
Mat Column(int n, double** m) {
  Mat c(n, std::vector<double>(1));
  for (int i = 0; i < n; ++i) c[i][0] = m[i][0];
  return c;
}
// For a single column this equals the Euclidean distance, so it stands for the distances that the
// pass forms from R, Rf and V.
Mat AbsDiff(const Mat& col) {
  Mat d(col.size(), std::vector<double>(col.size()));
  for (size_t i = 0; i < col.size(); ++i)
    for (size_t j = 0; j < col.size(); ++j) d[i][j] = std::fabs(col[i][0] - col[j][0]);
  return d;
}

// --- a small complete data set: 6 communities, 5 OTUs ----------------------
struct DataSet {
  static constexpr int kComm = 6, kOTUs = 5, kTraits = 2, kTypes = 2, kTaxa = 2, kEnv = 2;
  // Each row sums to 1, so the products with B, U and Q are weighted means over the OTUs. The
  // numbers of nonzero cells are 3, 3, 4, 3, 4, 3, so richness varies between communities.
  Dim2<double> W = MakeMatrix({{0.5, 0.3, 0.2, 0, 0},
                               {0.1, 0.4, 0, 0.5, 0},
                               {0, 0.2, 0.3, 0.1, 0.4},
                               {0.3, 0, 0, 0.3, 0.4},
                               {0.25, 0.25, 0.25, 0.25, 0},
                               {0, 0, 0.6, 0.1, 0.3}});
  Dim2<double> B = MakeMatrix({{1.0, 10}, {2.0, 14}, {4.0, 11}, {3.5, 20}, {0.5, 17}});
  Dim2<double> U = MakeMatrix({{0.9, 0.1}, {0.7, 0.3}, {0.2, 0.8}, {0.4, 0.6}, {1.0, 0.0}});
  Dim2<double> Q = MakeMatrix({{1, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}});
  Dim2<double> F = MakeMatrix({{0.6, 0.1}, {0.5, -0.2}, {-0.4, 0.3}, {-0.5, -0.1}, {0.7, 0.2}});
  Dim2<double> Sb = MakeMatrix({{1, 0.8, 0.3, 0.4, 0.7},
                                {0.8, 1, 0.5, 0.6, 0.4},
                                {0.3, 0.5, 1, 0.7, 0.2},
                                {0.4, 0.6, 0.7, 1, 0.1},
                                {0.7, 0.4, 0.2, 0.1, 1}});
  Dim2<double> Sf = MakeMatrix({{1, 0.9, 0.2, 0.3, 0.6},
                                {0.9, 1, 0.3, 0.2, 0.5},
                                {0.2, 0.3, 1, 0.8, 0.1},
                                {0.3, 0.2, 0.8, 1, 0.2},
                                {0.6, 0.5, 0.1, 0.2, 1}});
  // The second column holds just 0 and 1, so it can also serve as group codes; the first is
  // continuous.
  Dim2<double> E = MakeMatrix({{1.0, 0}, {2.5, 1}, {3.0, 0}, {4.5, 1}, {2.0, 1}, {6.0, 0}});
  Dim2<double> Y = MakeMatrix({{0.6, 0.4, 0.3, 0.1, 0.1},
                               {0.3, 0.5, 0.1, 0.6, 0.2},
                               {0.1, 0.3, 0.4, 0.2, 0.5},
                               {0.4, 0.1, 0.2, 0.4, 0.5},
                               {0.3, 0.3, 0.3, 0.3, 0.1},
                               {0.1, 0.1, 0.7, 0.2, 0.4}});
  Dim2<double> DE{kComm, kComm}, DY{kComm, kComm};
  Dim2<double> Tout{kComm, kTraits}, Xout{kComm, kTypes}, Pout{kComm, kTaxa}, Vout{2, kComm};
  Dim1<double> Rout{kComm}, Rfout{kComm};
  std::vector<int> chSelect = std::vector<int>(kTraits, 1), weights = std::vector<int>(kOTUs, 1);
  std::vector<int> relSelect = std::vector<int>(kComm, 1), richness;
  // Holds pointers into the vectors above, so a DataSet must not be copied and those vectors must
  // not be resized once the constructor has run. Tests rely on this link when they change
  // relSelect or Sf and expect the pass to see it.
  PermTest_FunctionalPhyl_Correl_Input in;

  DataSet() {
    Mat de = Euclid(ToMat(kComm, kEnv, E)), dy = Euclid(ToMat(kComm, kOTUs, Y));
    for (int i = 0; i < kComm; ++i) {
      int rich = 0;
      for (int j = 0; j < kOTUs; ++j) rich += W[i][j] > 0;
      // The vector must be full before its data pointer is taken further down, since growing it
      // can move the storage.
      richness.push_back(rich);
      for (int j = 0; j < kComm; ++j) DE[i][j] = de[i][j], DY[i][j] = dy[i][j];
    }
    in.nch = kTraits;
    in.chSelect = chSelect.data();
    in.nOTUs = kOTUs;
    in.nPFT = kTypes;
    in.nTaxa = kTaxa;
    in.nEnv = kEnv;
    in.nCommunities = kComm;
    in.relSelect = relSelect.data();
    in.nDims = 2;
    in.B = B;
    in.Sb = Sb;
    in.F = F;
    in.Sf = Sf;
    in.E = E;
    in.U = U;
    in.Q = Q;
    in.DE = DE;
    in.DY = DY;
    in.W0 = W;
    in.W = W;
    in.Y = Y;
    in.rese_opt = 6;  // Euclidean distance
    in.opt_ro = 1;
    in.opt_MatrixCorr = 'm';
    in.T = Tout;
    in.X = Xout;
    in.P = Pout;
    in.R = Rout;
    in.Rf = Rfout;
    in.V = Vout;
    in.richness = richness.data();
    in.weight_OTUs = weights.data();
  }
  // Of the three products only T is scaled to unit columns; keep decides which rows set the
  // length.
  Mat ObservedT(const std::vector<bool>& keep) const {
    return UnitColumns(Product(ToMat(kComm, kOTUs, W), ToMat(kOTUs, kTraits, B)), keep);
  }
  Mat ObservedX() const { return Product(ToMat(kComm, kOTUs, W), ToMat(kOTUs, kTypes, U)); }
  Mat ObservedP() const { return Product(ToMat(kComm, kOTUs, W), ToMat(kOTUs, kTaxa, Q)); }
  Mat EnvMat() const { return ToMat(kComm, kEnv, E); }
};

constexpr double kTol = 1e-10;
const std::vector<bool> kAll(DataSet::kComm, true);

TEST(ObservedStatistics, MantelStatisticsEqualIndependentRecomputation) {
  DataSet d;
  // In these tests the options are set on the record before the work is built from it, and a
  // changed option is followed by a new work.
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  ASSERT_TRUE(FunctionalPhyl_Stats_Lib(&d.in, &w));
  Mat dt = Euclid(d.ObservedT(kAll)), dx = Euclid(d.ObservedX()), de = Euclid(d.EnvMat());
  double te = MantelOf(dt, de), xe = MantelOf(dx, de), xt = MantelOf(dx, dt);
  EXPECT_NEAR(w.stat[kStatTE], te, kTol);
  EXPECT_NEAR(w.stat[kStatXE], xe, kTol);
  EXPECT_NEAR(w.stat[kStatXT], xt, kTol);
  EXPECT_NEAR(w.stat[kStatXE_T], Partial(xe, xt, te), kTol);
  Mat dy = Euclid(ToMat(6, 5, d.Y));
  double ty = MantelOf(dt, dy), xy = MantelOf(dx, dy);
  EXPECT_NEAR(w.stat[kStatTY], ty, kTol);
  EXPECT_NEAR(w.stat[kStatXY_T], Partial(xy, xt, ty), kTol);
  // R as computed, wired into its distances and correlations.
  Mat dr = AbsDiff(Column(6, w.R));
  double re = MantelOf(dr, de), xr = MantelOf(dx, dr), tr = MantelOf(dt, dr);
  EXPECT_NEAR(w.stat[kStatRE], re, kTol);
  // XE given T and R: R is taken out of XE, XT and TE first, then T is taken out of the result.
  double xeR = Partial(xe, xr, re), xtR = Partial(xt, xr, tr), teR = Partial(te, tr, re);
  EXPECT_NEAR(w.stat[kStatXE_TR], Partial(xeR, xtR, teR), kTol);
  EXPECT_NEAR(w.stat[kStatVE], MantelOf(AbsDiff(Column(6, w.V)), de), kTol);
  // The distances of R and V are full matrices (the random-data file prints
  // their lower halves).
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(w.DR[i][j], w.DR[j][i]);
      EXPECT_EQ(w.DV[i][j], w.DV[j][i]);
    }
  // The work T holds the unit-length T.
  Mat t = d.ObservedT(kAll);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(w.T[i][j], t[i][j], kTol);
}

TEST(ObservedStatistics, PhylogeneticMantelStatistics) {
  DataSet d;
  d.in.includePhylogeny = true;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  Mat dt = Euclid(d.ObservedT(kAll)), dx = Euclid(d.ObservedX()), de = Euclid(d.EnvMat());
  Mat dp = Euclid(d.ObservedP());
  double pe = MantelOf(dp, de), pt = MantelOf(dp, dt), px = MantelOf(dp, dx);
  double te = MantelOf(dt, de), xe = MantelOf(dx, de), xt = MantelOf(dx, dt);
  EXPECT_NEAR(w.stat[kStatPE], pe, kTol);
  EXPECT_NEAR(w.stat[kStatPT], pt, kTol);
  EXPECT_NEAR(w.stat[kStatPX], px, kTol);
  EXPECT_NEAR(w.stat[kStatPX_T], Partial(px, xt, pt), kTol);
  // Same two steps as for T and R, here with P removed first; the first-order values are checked
  // on their own as well.
  double xeP = Partial(xe, px, pe), xtP = Partial(xt, px, pt), teP = Partial(te, pt, pe);
  EXPECT_NEAR(w.stat[kStatXE_P], xeP, kTol);
  EXPECT_NEAR(w.stat[kStatXT_P], xtP, kTol);
  EXPECT_NEAR(w.stat[kStatXE_TP], Partial(xeP, xtP, teP), kTol);
  EXPECT_NEAR(w.stat[kStatPE_X], Partial(pe, px, xe), kTol);
  // BF compares OTUs, not communities: the two 5 x 5 similarity matrices give 10 pairs.
  EXPECT_NEAR(w.stat[kStatBF], MantelOf(ToMat(5, 5, d.Sb), ToMat(5, 5, d.Sf)), kTol);
  EXPECT_NEAR(w.stat[kStatFE], MantelOf(AbsDiff(Column(6, w.Rf)), de), kTol);
}

TEST(ObservedStatistics, PhylogenyStatisticsOnlyWithAPhylogeny) {
  for (int opt : {1, 2, 3}) {
    SCOPED_TRACE(opt);
    DataSet d;
    d.in.opt_ro = opt;
    FunctionalPhyl_Stats_Lib_Input without(d.in);
    FunctionalPhyl_Stats_Lib(&d.in, &without);
    d.in.includePhylogeny = true;
    FunctionalPhyl_Stats_Lib_Input with(d.in);
    FunctionalPhyl_Stats_Lib(&d.in, &with);
    for (const ReportedStatistic& s : kReportedStatistics) {
      SCOPED_TRACE(s.name);
      EXPECT_TRUE(std::isfinite(with.stat[s.slot]));
      if (s.needsPhylogeny) {
        // Exact comparison with 0 shows that the slot was left alone, and the exact comparison in
        // the other branch shows that adding a phylogeny does not disturb the remaining statistics
        // by even one bit.
        EXPECT_EQ(without.stat[s.slot], 0.0);
        EXPECT_NE(with.stat[s.slot], 0.0);
      } else {
        EXPECT_NE(without.stat[s.slot], 0.0);
        EXPECT_EQ(without.stat[s.slot], with.stat[s.slot]);
      }
    }
  }
}

TEST(ObservedStatistics, OtherKindsGiveValuesInTheirRanges) {
  struct Case {
    int opt_ro;
    char kind;
    double low;
  };
  // Rd is a correlation and may reach -1; Procrustes and RV values start at 0. Partial statistics
  // may be negative under each kind, so they get the lower bound -1 below.
  for (Case c : {Case{1, 'r', -1}, Case{2, 'm', 0}, Case{3, 'm', 0}}) {
    SCOPED_TRACE(c.opt_ro);
    DataSet d;
    d.in.opt_ro = c.opt_ro;
    d.in.opt_MatrixCorr = c.kind;
    d.in.includePhylogeny = true;
    FunctionalPhyl_Stats_Lib_Input w(d.in);
    FunctionalPhyl_Stats_Lib(&d.in, &w);
    for (const ReportedStatistic& s : kReportedStatistics) {
      SCOPED_TRACE(s.name);
      double v = w.stat[s.slot];
      ASSERT_TRUE(std::isfinite(v));
      EXPECT_LE(v, 1 + 1e-12);
      EXPECT_GE(v, s.partial ? -1 - 1e-12 : c.low - 1e-12);
    }
    // Procrustes forms its partial statistics from the data, without the
    // intermediate first-order partials.
    if (c.opt_ro == 2) {
      for (WorkStatistic k : {kStatXE_R, kStatTE_R, kStatXT_R, kStatXY_R, kStatTY_R, kStatXT_P})
        EXPECT_EQ(w.stat[k], 0.0) << k;
    }
  }
}

TEST(ObservedStatistics, RdAndRVEqualIndependentRecomputation) {
  DataSet d;
  d.in.opt_MatrixCorr = 'r';
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  Mat dt = Euclid(d.ObservedT(kAll)), dx = Euclid(d.ObservedX()), de = Euclid(d.EnvMat());
  EXPECT_NEAR(w.stat[kStatTE], RdOf(dt, de), 1e-9);
  EXPECT_NEAR(w.stat[kStatXE], RdOf(dx, de), 1e-9);
  // The Rao distances are full matrices for the Rd correlation.
  EXPECT_NEAR(w.stat[kStatRE], RdOf(AbsDiff(Column(6, w.R)), de), 1e-9);
  EXPECT_NEAR(w.stat[kStatVE], RdOf(AbsDiff(Column(6, w.V)), de), 1e-9);

  // RV is recomputed from the data matrices T, X and E themselves, not from their distances, hence
  // a second data set with its own option.
  DataSet v;
  v.in.opt_ro = 3;
  FunctionalPhyl_Stats_Lib_Input wv(v.in);
  FunctionalPhyl_Stats_Lib(&v.in, &wv);
  Mat t = v.ObservedT(kAll), x = v.ObservedX(), e = v.EnvMat();
  double te = RVOf(t, e), xe = RVOf(x, e), xt = RVOf(x, t);
  EXPECT_NEAR(wv.stat[kStatTE], te, 1e-9);
  EXPECT_NEAR(wv.stat[kStatXE], xe, 1e-9);
  EXPECT_NEAR(wv.stat[kStatXE_T], Partial(xe, xt, te), 1e-9);
}

TEST(ObservedStatistics, BFTurnsSignOnlyForResemblanceMatrixKinds) {
  // Sf as dissimilarities: 1 - similarity.
  struct Case {
    int opt_ro;
    char kind;
    bool negated;
  };
  for (Case c : {Case{1, 'm', true}, Case{1, 'r', true}, Case{2, 'm', false}, Case{3, 'm', false}}) {
    SCOPED_TRACE(c.opt_ro);
    DataSet d;
    d.in.includePhylogeny = true;
    d.in.opt_ro = c.opt_ro;
    d.in.opt_MatrixCorr = c.kind;
    FunctionalPhyl_Stats_Lib_Input asSimilarity(d.in);
    FunctionalPhyl_Stats_Lib(&d.in, &asSimilarity);
    // The diagonal turns from 1 to 0 as well, so the whole matrix becomes a dissimilarity. The
    // first pass is already done, and its work keeps the value for the similarities.
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) d.Sf[i][j] = 1 - d.Sf[i][j];
    d.in.SfIsDissimilarity = true;
    FunctionalPhyl_Stats_Lib_Input asDissimilarity(d.in);
    FunctionalPhyl_Stats_Lib(&d.in, &asDissimilarity);
    double a = asSimilarity.stat[kStatBF], b = asDissimilarity.stat[kStatBF];
    // Mantel and Rd: corr(Sb, 1 - S) = -corr(Sb, S), turned back; Procrustes
    // and RV read F, not Sf.
    EXPECT_NEAR(b, a, 1e-9);
    if (!c.negated) {
      EXPECT_GE(b, 0.0);
    }
  }
}

TEST(ObservedStatistics, PseudoFUsesRawGroupCodesAndSelectedCommunities) {
  DataSet d;
  d.in.opt_ro = 5;
  d.in.includePhylogeny = true;
  // The E of the record standardized: its second variable no longer holds
  // whole group codes; the raw codes come separately.
  Dim2<double> standardized(6, 2);
  // Cast to whole numbers, 0.9 and -0.9 both become 0 and the two groups would merge, so a pass
  // that read E for the codes would miss the expected values.
  for (int i = 0; i < 6; ++i) {
    standardized[i][0] = d.E[i][0];
    standardized[i][1] = d.E[i][1] == 1 ? 0.9 : -0.9;
  }
  Dim2<double> raw(6, 2);
  // The first raw variable is the parity of the index, unrelated to the first column of E. Without
  // community 3 the groups are {0, 2, 4} and {1, 5} for it, and {0, 2, 5} and {1, 4} for the
  // second variable.
  for (int i = 0; i < 6; ++i) raw[i][0] = i % 2, raw[i][1] = d.E[i][1];
  d.in.E = standardized;
  d.in.Egroups = raw;
  d.relSelect[3] = 0;  // one community left out
  std::vector<bool> keep(6, true);
  keep[3] = false;
  double ft[2], ftTrait[2][2], fx[2], fp[2], fr[2], frf[2];
  // The per-trait results are indexed [variable][trait] through row pointers.
  double* ftTraitRows[2] = {ftTrait[0], ftTrait[1]};
  d.in.anovaFT = ft;
  d.in.anovaFTtrait = ftTraitRows;
  d.in.anovaFX = fx;
  d.in.anovaFP = fp;
  d.in.anovaFR = fr;
  d.in.anovaFRf = frf;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &w);

  // The unit length must come from the five kept rows only; scaled over all six, T would have
  // other distances.
  Mat t = d.ObservedT(keep);
  Mat dt = Euclid(t), dx = Euclid(d.ObservedX()), dp = Euclid(d.ObservedP());
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    std::vector<int> g(6);
    for (int i = 0; i < 6; ++i) g[i] = static_cast<int>(raw[i][v]);
    EXPECT_NEAR(ft[v], PseudoFOf(dt, g, keep), 1e-9);
    EXPECT_NEAR(fx[v], PseudoFOf(dx, g, keep), 1e-9);
    EXPECT_NEAR(fp[v], PseudoFOf(dp, g, keep), 1e-9);
    EXPECT_NEAR(fr[v], PseudoFOf(AbsDiff(Column(6, w.R)), g, keep), 1e-9);
    EXPECT_NEAR(frf[v], PseudoFOf(AbsDiff(Column(6, w.Rf)), g, keep), 1e-9);
    for (int j = 0; j < 2; ++j) {
      // One trait alone as a 6 x 1 matrix, taken from the T already scaled, gives the distances
      // behind the per-trait value.
      Mat one(6, std::vector<double>(1));
      for (int i = 0; i < 6; ++i) one[i][0] = t[i][j];
      EXPECT_NEAR(ftTrait[v][j], PseudoFOf(Euclid(one), g, keep), 1e-9);
    }
  }
  // No correlation is computed under the pseudo-F test.
  for (double s : w.stat) EXPECT_EQ(s, 0.0);
}

TEST(ObservedStatistics, RegressionOnOneVariableGivesSquaredCorrelations) {
  DataSet d;
  d.in.opt_ro = 4;
  d.in.nEnv = 1;
  // Three responses: the two traits and then R. The coefficients have one row per environmental
  // variable, here a single one.
  double r2[3], b0[3], coef[3];
  double* coefRows[1] = {coef};
  d.in.regrR2 = r2;
  d.in.regrIntercept = b0;
  d.in.regrCoef = coefRows;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  std::vector<double> e(6);
  for (int i = 0; i < 6; ++i) e[i] = d.E[i][0];
  Mat t = d.ObservedT(kAll);
  for (int c = 0; c < 3; ++c) {
    std::vector<double> y(6);
    for (int i = 0; i < 6; ++i) y[i] = c < 2 ? t[i][c] : w.R[i][0];
    // With one predictor R2 is the squared correlation, and the scaling of T does not change it.
    double r = Pearson(y, e);
    EXPECT_NEAR(r2[c], r * r, 1e-9) << c;
  }
  for (double s : w.stat) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(w.DT.get(), nullptr);
}

TEST(ObservedStatistics, WithoutEnvironmentTheEStatisticsCarryNoResult) {
  DataSet d;
  d.in.nEnv = 0;
  d.in.includePhylogeny = true;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  for (const ReportedStatistic& s : kReportedStatistics) {
    SCOPED_TRACE(s.name);
    // Comparing the two truth values checks both directions: NaN where the environment is used, a
    // number everywhere else.
    EXPECT_EQ(std::isnan(w.stat[s.slot]), s.usesEnvironment);
  }
}

TEST(ObservedStatistics, UndefinedResemblanceOptionIsFatalAfterT) {
  DataSet d;
  d.in.rese_opt = 0;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  try {
    FunctionalPhyl_Stats_Lib(&d.in, &w);
    FAIL() << "no fatal code";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), 1);
  }
  // TE is already in its slot when the exception leaves the pass, while XE is still 0; the work
  // stays readable after the failure.
  EXPECT_NE(w.stat[kStatTE], 0.0);
  EXPECT_EQ(w.stat[kStatXE], 0.0);
}

// Kept outside the tests because the callback receives just the block number, the record and the
// work.
std::vector<int> blocksSeen;
void RecordBlock(int block, const PermTest_FunctionalPhyl_Correl_Input&,
                 const FunctionalPhyl_Stats_Lib_Input& work) {
  // Block 1 comes after X, block 2 after V.
  blocksSeen.push_back(block);
  // The slots show how far the pass has come: at block 1 XE is filled and RE is still 0.
  if (block == 1) {
    EXPECT_NE(work.stat[kStatXE], 0.0);
    EXPECT_EQ(work.stat[kStatRE], 0.0);
  } else {
    EXPECT_NE(work.V[0][0], 0.0);
  }
}

TEST(ObservedStatistics, ObservedBlocksOnlyWhenAsked) {
  DataSet d;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  w.writeObservedBlock = RecordBlock;
  blocksSeen.clear();
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  // Setting the callback is not enough; the calls come once the record also asks for intermediate
  // printing and has a file.
  EXPECT_TRUE(blocksSeen.empty());
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  d.in.printIntermediate = true;
  d.in.rndDataFile = f;
  FunctionalPhyl_Stats_Lib_Input w2(d.in);
  w2.writeObservedBlock = RecordBlock;
  FunctionalPhyl_Stats_Lib(&d.in, &w2);
  EXPECT_EQ(blocksSeen, (std::vector<int>{1, 2}));
  std::fclose(f);
}

TEST(ObservedStatistics, RepeatedPassesGiveTheSameValues) {
  DataSet d;
  d.in.includePhylogeny = true;
  d.in.opt_ro = 2;
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  double first[kNumWorkStatistics];
  // The same work is used again, so the first values must be copied out before the second pass
  // overwrites them. A sum that was not reset would show as a difference.
  std::copy(w.stat, w.stat + kNumWorkStatistics, first);
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  for (int k = 0; k < kNumWorkStatistics; ++k) EXPECT_EQ(w.stat[k], first[k]) << k;
}

TEST(ObservedStatistics, SameValuesForEveryNumberOfThreads) {
  DataSet d;
  d.in.includePhylogeny = true;
  int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  FunctionalPhyl_Stats_Lib_Input one(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &one);
  // At least 4 threads are requested even on a small machine, so that the loops are really shared
  // out.
  omp_set_num_threads(threads < 4 ? 4 : threads);
  FunctionalPhyl_Stats_Lib_Input many(d.in);
  FunctionalPhyl_Stats_Lib(&d.in, &many);
  // Restored before the comparisons, so that later tests run with the usual number. Equality is
  // exact: the order of summation may not depend on the team.
  omp_set_num_threads(threads);
  for (int k = 0; k < kNumWorkStatistics; ++k) EXPECT_EQ(one.stat[k], many.stat[k]) << k;
}

TEST(ObservedStatistics, BootstrapPassWritesToScratchArrays) {
  DataSet d;
  d.in.opt_ro = 5;
  // The marker -1 cannot be mistaken for a result, since the pseudo-F values expected here are
  // above 0.
  double ft[2] = {-1, -1}, ftTrait[2][2] = {{-1, -1}, {-1, -1}}, fx[2] = {-1, -1},
         fr[2] = {-1, -1};
  double* ftTraitRows[2] = {ftTrait[0], ftTrait[1]};
  d.in.anovaFT = ft;
  d.in.anovaFTtrait = ftTraitRows;
  d.in.anovaFX = fx;
  d.in.anovaFR = fr;
  ScratchResultArrays scratch(d.in);
  FunctionalPhyl_Stats_Lib_Input w(d.in);
  // Redirects the results of this work to the scratch arrays; the record's own arrays must still
  // hold -1 after the pass.
  w.resultTargets = &scratch.targets();
  FunctionalPhyl_Stats_Lib(&d.in, &w);
  for (int v = 0; v < 2; ++v) {
    EXPECT_EQ(ft[v], -1);
    EXPECT_EQ(fx[v], -1);
    EXPECT_EQ(fr[v], -1);
    EXPECT_EQ(ftTrait[v][0], -1);
    EXPECT_GT(scratch.targets().anovaFT[v], 0);
    EXPECT_GT(scratch.targets().anovaFX[v], 0);
    EXPECT_GT(scratch.targets().anovaFTtrait[v][1], 0);
  }
}

}  // namespace
