// Synthetic community data for the functional permutation test: OTUs with
// random traits, communities along an environmental gradient whose
// composition follows the first trait (a trait-convergence signal of
// adjustable strength), and a record filled and allocated for the test.
// Shared by the unit tests and the benchmark.
#pragma once

#include <cmath>
#include <random>

#include "lib/core/dim.h"
#include "lib/functional/test_record.h"

// Sizes and switches for one data set. Communities, otus and traits must be at least 1, because
// the first trait drives the composition and indices are taken modulo these counts; taxa must be
// too when phylogeny is set. env may be 0.
struct SyntheticSizes {
  int communities = 8;
  int otus = 6;
  int traits = 2;
  int env = 2;
  bool phylogeny = false;
  int taxa = 3;      // with the phylogeny
  int dims = 2;      // phylogenetic ordination axes
  // 4 also allocates the regression results; 5 allocates the anova results and recodes E into
  // groups.
  int optRo = 1;
  double signal = 1;  // 1: composition follows the first trait along E; 0: unrelated
  // Seeds a generator local to the constructor, separate from the one the permutations use.
  // Adding, removing or reordering draws changes the values drawn after them, and with them the
  // text compared with the golden files.
  unsigned seed = 1;
};

// The constructor builds each matrix from those before it: traits and gradient, then abundances,
// similarities, belonging, community means and distances. Allocate comes last, since it fills the
// record from the finished members and sizes the results.
class SyntheticCommunityData {
 public:
  explicit SyntheticCommunityData(const SyntheticSizes& s) : s_(s) {
    const int n = s.communities, m = s.otus, p = s.traits, q = s.env;
    std::mt19937 g(s.seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    B.reset(m, p);
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < p; ++k) B[j][k] = u(g);
    E.reset(n, q);
    // The first variable is the gradient, at evenly spaced midpoints: 4 communities give 0.125,
    // 0.375, 0.625 and 0.875. Further variables are random.
    for (int i = 0; i < n; ++i)
      for (int v = 0; v < q; ++v) E[i][v] = v == 0 ? (i + 0.5) / n : u(g);
    W.reset(n, m);
    W0.reset(n, m);
    richness.reset(n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < m; ++j) {
        const double d = (i + 0.5) / n - B[j][0];  // E[i][0] when there is E
        // With signal 1 abundance falls off as a bell curve with the gap between community and
        // trait: a gap of 0.1 gives about 0.61, a gap of 0.3 about 0.01. Signal 0 leaves only the
        // random part.
        const double a = s.signal * std::exp(-d * d / 0.02) + (1 - s.signal) * u(g);
        // Presence and abundance use separate draws. With a = 0.4 the OTU is present if the first
        // draw exceeds 0.25, and its abundance then lies between 0.2 and 0.6. An a of 0.2 or less
        // gives 0, as the factor stays below 1.5.
        const double w = a * (0.5 + u(g)) > 0.3 ? a * (0.5 + u(g)) : 0.0;
        W[i][j] = W0[i][j] = w;
      }
      // No empty community.
      bool any = false;
      for (int j = 0; j < m; ++j) any = any || W[i][j] > 0;
      // A row of zeros would make the division by the row sum for Y 0/0. The modulo keeps the
      // index valid with more communities than OTUs: of 4 communities and 3 OTUs, community 3 gets
      // OTU 0. Richness is counted afterwards so that it includes this entry.
      if (!any) W[i][i % m] = W0[i][i % m] = 1;
      for (int j = 0; j < m; ++j) richness[i] += W[i][j] > 0 ? 1 : 0;
    }
    Sb.reset(m, m);
    double maxd = 0;
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b) maxd = std::fmax(maxd, Dist(B, a, b, p));
    // Distances are scaled by the largest one, so an OTU has similarity 1 to itself and the
    // farthest pair 0; a distance of 0.2 with a maximum of 0.8 gives 0.75. If all distances are 0,
    // every similarity is 1.
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b) Sb[a][b] = 1 - (maxd > 0 ? Dist(B, a, b, p) / maxd : 0);
    // Fuzzy belonging of the OTUs to as many types as OTUs.
    U.reset(m, m);
    // Each row sums to 1. Similarities 1, 0.5 and 0 become 0.8, 0.2 and 0. The sum is at least 1
    // because the OTU's similarity to itself is 1.
    for (int a = 0; a < m; ++a) {
      double sum = 0;
      for (int b = 0; b < m; ++b) sum += Sb[a][b] * Sb[a][b];
      for (int b = 0; b < m; ++b) U[a][b] = Sb[a][b] * Sb[a][b] / sum;
    }
    Y.reset(n, m);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        // Abundance-weighted mean similarity of the community's OTUs to OTU j: abundances 1 and 3
        // with similarities 1 and 0.5 give 2.5 / 4 = 0.625.
        double t = 0, w = 0;
        for (int k = 0; k < m; ++k) t += W[i][k] * Sb[k][j], w += W[i][k];
        Y[i][j] = t / w;
      }
    DE.reset(n, n);
    DY.reset(n, n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) DE[a][b] = Dist(E, a, b, q), DY[a][b] = Dist(Y, a, b, m);
    chSelect.reset(p);
    for (int k = 0; k < p; ++k) chSelect[k] = 1;
    relSelect.reset(n);
    for (int i = 0; i < n; ++i) relSelect[i] = 1;
    weight_OTUs.reset(m);
    nesting.reset(m);
    for (int j = 0; j < m; ++j) weight_OTUs[j] = 1, nesting[j] = j % 2 + 1;
    if (s.phylogeny) {
      F.reset(m, s.dims);
      // The axes mix traits with noise, so phylogeny and traits are related; d % p reuses traits
      // when there are more axes than traits. These draws come last, so the same seed gives the
      // same B, E and W with or without phylogeny.
      for (int j = 0; j < m; ++j)
        for (int d = 0; d < s.dims; ++d) F[j][d] = 0.6 * B[j][d % p] + 0.4 * u(g);
      Sf.reset(m, m);
      double maxf = 0;
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) maxf = std::fmax(maxf, Dist(F, a, b, s.dims));
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) Sf[a][b] = 1 - (maxf > 0 ? Dist(F, a, b, s.dims) / maxf : 0);
      Q.reset(m, s.taxa);
      // Each OTU belongs to exactly one taxon, dealt out in turn: with 2 taxa, OTUs 0, 1 and 2 go
      // to taxa 0, 1 and 0.
      for (int j = 0; j < m; ++j) Q[j][j % s.taxa] = 1;
    }
    Allocate();
  }

  PermTest_FunctionalPhyl_Correl_Input in;
  Dim2<double> B, E, W, W0, Sb, U, Y, DE, DY, F, Sf, Q;
  Dim1<int> richness, chSelect, relSelect, weight_OTUs, nesting;
  // Results.
  Dim1<double> ro, pValue, SES, expected, LL, UL, pValueAsym, R, Rf;
  Dim2<double> T, X, P, V;
  Dim1<double> regrR2, regrIntercept, regrR2P, regrR2SES, regrR2Exp;
  Dim2<double> regrCoef, regrCoefP, regrCoefSES, regrCoefExp;
  Dim1<double> fx[4], ft[4], fp[4], fr[4], frf[4];  // value, P, SES, Exp
  Dim2<double> ftTrait[4];

 private:
  // Euclidean distance between rows a and b over the first cols columns; 0 when cols is 0, as for
  // DE without environmental variables.
  static double Dist(double** M, int a, int b, int cols) {
    double s = 0;
    for (int k = 0; k < cols; ++k) s += (M[a][k] - M[b][k]) * (M[a][k] - M[b][k]);
    return std::sqrt(s);
  }

  // Sets defaults that a test may override in the record before its run, such as niter and the
  // shuffle. The method and phylogeny must be chosen through SyntheticSizes instead, because they
  // decide which results are allocated here.
  void Allocate() {
    const int n = s_.communities, m = s_.otus;
    in.niter = 20;
    in.nch = s_.traits;
    in.chSelect = chSelect;
    in.nOTUs = m;
    // U has one column per OTU, so the number of types must equal m.
    in.nPFT = m;
    in.nTaxa = s_.phylogeny ? s_.taxa : 0;
    in.nEnv = s_.env;
    in.nCommunities = n;
    in.relSelect = relSelect;
    in.nDims = s_.phylogeny ? s_.dims : 0;
    in.B = B;
    in.Sb = Sb;
    in.F = F;
    in.Sf = Sf;
    in.E = E;
    in.U = U;
    in.Q = Q;
    in.DE = DE;
    in.DY = DY;
    in.W0 = W0;
    in.W = W;
    in.Y = Y;
    in.rese_opt = 6;
    in.opt_ro = s_.optRo;
    in.opt_MatrixCorr = 'm';
    in.overfitFactorPCARegr = 3;
    in.includePhylogeny = s_.phylogeny;
    in.nestingMembershipOTUs = nesting;
    in.optTaxaSiteShuffle = 't';
    in.richness = richness;
    in.weight_OTUs = weight_OTUs;
    ro.reset(23), pValue.reset(23), SES.reset(23), expected.reset(23);
    LL.reset(23), UL.reset(23), pValueAsym.reset(23);
    in.ro = ro, in.pValue = pValue, in.SES = SES, in.expected = expected;
    in.LL = LL, in.UL = UL, in.pValueAsym = pValueAsym;
    T.reset(n, s_.traits), X.reset(n, m), R.reset(n), V.reset(2, n);
    in.T = T, in.X = X, in.R = R, in.V = V;
    if (s_.phylogeny) {
      P.reset(n, s_.taxa), Rf.reset(n);
      in.P = P, in.Rf = Rf;
    }
    // Takes the record itself, so the call has to stay below the assignments that fill it.
    const int nY = RegressionResponseCount(in);
    if (s_.optRo == 4) {
      regrR2.reset(nY), regrIntercept.reset(nY), regrR2P.reset(nY), regrR2SES.reset(nY);
      regrR2Exp.reset(nY);
      regrCoef.reset(s_.env, nY), regrCoefP.reset(s_.env, nY), regrCoefSES.reset(s_.env, nY);
      regrCoefExp.reset(s_.env, nY);
      in.regrR2 = regrR2, in.regrIntercept = regrIntercept, in.regrR2P = regrR2P;
      in.regrR2SES = regrR2SES, in.regrR2Exp = regrR2Exp;
      in.regrCoef = regrCoef, in.regrCoefP = regrCoefP, in.regrCoefSES = regrCoefSES;
      in.regrCoefExp = regrCoefExp;
    }
    // The recoding at the end of this block turns gradient values 0.125, 0.375, 0.625 and 0.875
    // into groups 1, 1, 2 and 2. DE was computed earlier and keeps the distances between the
    // original values.
    if (s_.optRo == 5) {
      for (int k = 0; k < 4; ++k) {
        fx[k].reset(s_.env), ft[k].reset(s_.env), fp[k].reset(s_.env), fr[k].reset(s_.env);
        frf[k].reset(s_.env), ftTrait[k].reset(s_.env, s_.traits);
      }
      in.anovaFX = fx[0], in.anovaFXP = fx[1], in.anovaFXSES = fx[2], in.anovaFXExp = fx[3];
      in.anovaFT = ft[0], in.anovaFTP = ft[1], in.anovaFTSES = ft[2], in.anovaFTExp = ft[3];
      in.anovaFTtrait = ftTrait[0], in.anovaFTtraitP = ftTrait[1];
      in.anovaFTtraitSES = ftTrait[2], in.anovaFTtraitExp = ftTrait[3];
      in.anovaFR = fr[0], in.anovaFRP = fr[1], in.anovaFRSES = fr[2], in.anovaFRExp = fr[3];
      if (s_.phylogeny) {
        in.anovaFP = fp[0], in.anovaFPP = fp[1], in.anovaFPSES = fp[2], in.anovaFPExp = fp[3];
        in.anovaFRf = frf[0], in.anovaFRfP = frf[1], in.anovaFRfSES = frf[2];
        in.anovaFRfExp = frf[3];
      }
      // Two groups along the gradient in every variable.
      for (int i = 0; i < n; ++i)
        for (int v = 0; v < s_.env; ++v) E[i][v] = E[i][v] < 0.5 ? 1 : 2;
    }
  }

  SyntheticSizes s_;
};
