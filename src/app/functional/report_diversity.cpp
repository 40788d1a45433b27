// Result-file sections of diversity and ordination: richness, Gini-Simpson
// index, Rao entropies and redundancies, their effective numbers, and the
// principal-coordinates ordinations of Y, X and P with their correlations.
#include <algorithm>

#include "app/functional/report.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "lib/core/printers.h"
#include "lib/functional/trait_resemblance.h"
#include "lib/stats/covariance.h"

namespace {

// Turns a diversity index into the number of equally common OTUs that would give it: 0 gives 1,
// 0.5 gives 2 and 0.75 gives 4. The values must stay below 1, where the divisor becomes zero.
void EffectiveNumbers(FILE* f, int n, const double* a) {
  for (int k = 0; k < n; ++k) std::fprintf(f, "%g\t", 1.0 / (1.0 - a[k]));
}

// Subtracts after converting each index, because the conversion is not linear. With a = 0.75 and b
// = 0.5 the result is 4 - 2 = 2, whereas converting the difference 0.25 would give about 1.33.
void EffectiveDifferences(FILE* f, int n, const double* a, const double* b) {
  for (int k = 0; k < n; ++k) std::fprintf(f, "%g\t", 1.0 / (1.0 - a[k]) - 1.0 / (1.0 - b[k]));
}

// Captions of one ordination section. scores, columns and axisOf are printf formats that must keep
// exactly one %d (axes shown, column count, axis number). The others are written with fputs, so a
// percent sign in them would appear as it stands.
struct OrdinationTexts {
  const char* title;
  const char* scores;
  const char* columns;
  const char* cwm;
  const char* env;
  const char* withY;    // null for Y itself
  const char* axisOf;   // "PCOA axis %d of X"
};

// The three caption sets are static, so the returned reference stays valid after the call. Any
// value other than kY and kX ends at the set for P, so a new enumerator needs its own branch here.
const OrdinationTexts& Texts(OrdinatedMatrix which) {
  static const OrdinationTexts y = {
      "\n\nOrdination (Principal Coordinates Analysis, PCOA) of BEALS smoothed composition "
      "matrix Y:",
      "\nPCOA scores of Beals-transformed communities on the first %d ordination components:\n",
      "\nCorrelation coefficients between PCOA ordination scores of Beals-transformed "
      "communities and %d OTUs:\n",
      "\nCorrelation coefficients between PCOA ordination scores of Beals-transformed "
      "communities and community weighted mean (CWM) traits:\n",
      "\nCorrelation coefficients between PCOA ordination scores of Beals-transformed "
      "communities and environmental variables:\n",
      nullptr, nullptr};
  static const OrdinationTexts x = {
      "\n\nOrdination (Principal Coordinates Analysis, PCOA) of FUZZY_WEIGHTED composition "
      "matrix X:",
      "\nPCOA scores of fuzzy-weighted communities on the first %d ordination components:\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted communities "
      "and %d OTUs:\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted communities "
      "and community weighted means (CWM):\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted communities "
      "and ecosystem descriptors:\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted communities "
      "(X) and PCOA ordination scores of Beals-transformed communities (Y):\n",
      "PCOA axis %d of X"};
  static const OrdinationTexts p = {
      "\n\nOrdination (Principal Coordinates Analysis, PCOA) of composition matrix P "
      "fuzzy-weighted by OTUs PHYLOGENETIC similarites:",
      "\nPCOA scores of communities based on fuzzy-weighted PHYLOGENETIC composition, on the "
      "first %d ordination components:\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted PHYLOGENETIC "
      "composition and %d OTUs:\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted PHYLOGENETIC "
      "composition and community weighted means (CWM):\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted PHYLOGENETIC "
      "composition and ecosystem descriptors:\n",
      "\nCorrelation coefficients between PCOA ordination scores of fuzzy-weighted PHYLOGENETIC "
      "composition (P) and PCOA ordination scores of Beals-transformed communities (Y):\n",
      "PCOA axis %d of P"};
  return which == OrdinatedMatrix::kY ? y : which == OrdinatedMatrix::kX ? x : p;
}

// Limits the tables to the user's maximum: 7 axes with maxComponents 4 show 4, and 3 axes show 3.
// The eigenvalue lines do not use this limit and list all nAxes values.
int ShownAxes(const CommunityOrdination& o) { return std::min(o.nAxes, prefs.maxComponents); }

void AxesHeader(FILE* f, int m) {
  std::fputs("Axes", f);
  for (int a = 1; a <= m; ++a) std::fprintf(f, "\t%d", a);
  std::fputs("\n", f);
}

}  // namespace

// Writes the values per community from vectors already filled in d; nothing but the richness range
// is computed here. The field names and the printed symbols differ: d.R is the trait-based entropy
// that the text calls Rf, while d.Rf is the phylogenetic one that the text calls Rp.
void ReportDiversity(FILE* f, const ScalingUpData& d) {
  const int digits = PrintPrecision();
  std::fputs("\n\nDIVERSITY", f);
  std::fputs("\nOTU richness in each community:\n", f);
  PrintVectorTab(f, dataset.ncsm, d.richness.get());
  int lo = 0, hi = 0;
  // With no communities min_element would return the end pointer, which must not be read, so both
  // limits stay 0.
  if (dataset.ncsm > 0) {
    lo = *std::min_element(d.richness.get(), d.richness.get() + dataset.ncsm);
    hi = *std::max_element(d.richness.get(), d.richness.get() + dataset.ncsm);
  }
  std::fprintf(f, "\nMinimum richness:\t%d\tMaximum richness:\t%d\n", lo, hi);
  std::fputs("\nGini-Simpson index (D) within each community (equivalent to Rao quadratic entropy "
             "with null, crisp, similarities):\n",
             f);
  PrintVectorTab(f, dataset.ncsm, d.D.get(), digits);
  std::fputs(prefs.sqrtDissimOpt_RaoTraits
                 ? "\nRao quadratic entropy within each community, considering trait "
                   "dissimilarities [D=sqrt(1-GowerIndex)] between OTUs (Rf):\n"
                 : "\nRao quadratic entropy within each community, considering trait "
                   "dissimilarities [D=1-GowerIndex] between OTUs (Rf):\n",
             f);
  PrintVectorTab(f, dataset.ncsm, d.R.get(), digits);
  std::fputs("\nFunctional redundancy in each community (FR = D-Rf):\n", f);
  PrintVectorTab(f, dataset.ncsm, d.FR.get(), digits);
  if (!analysis.includePhylogeny) return;
  std::fputs("\n\nPHYLOGENETIC DIVERSITY", f);
  // The square-root wording needs both conditions: the phylogeny was given as matrix type 1 and
  // the preference is on. The choice affects only the caption, as d.Rf is already computed.
  std::fputs(dataset.phylogenyMatrixType == 1 && prefs.sqrtDissimOpt_RaoPhyl
                 ? "\nRao quadratic entropy (Rp) within each community, considering phylogenetic "
                   "dissimilarities obtained by transformation of input similarities [D= "
                   "sqrt(1-S)] between OTUs:\n"
                 : "\nRao quadratic entropy (Rp) within each community, considering phylogenetic "
                   "dissimilarities between OTUs:\n",
             f);
  PrintVectorTab(f, dataset.ncsm, d.Rf.get(), digits);
  std::fputs("\nPhylogenetic redundancy in each community (PR = D-Rp):\n", f);
  PrintVectorTab(f, dataset.ncsm, d.PR.get(), digits);
}

// Goes through the same indices in the same order as ReportDiversity, but converted. The
// redundancies are derived again from D and the entropies rather than from d.FR and d.PR, since
// those hold differences of unconverted indices.
void ReportEffectiveNumbers(FILE* f, const ScalingUpData& d) {
  std::fputs("\n\nDiversity using Jost (2006) correction", f);
  std::fputs("\nGini-Simpson index (D) within each community (equivalent to Rao quadratic entropy "
             "with null, crisp, dissimilarties):\n",
             f);
  EffectiveNumbers(f, dataset.ncsm, d.D);
  std::fputs("\nRao quadratic entropy within each community, considering trait dissimilarties "
             "(Qf):\n",
             f);
  EffectiveNumbers(f, dataset.ncsm, d.R);
  std::fputs("\nFunctional redundancy in each community (FR = D-Qf):\n", f);
  EffectiveDifferences(f, dataset.ncsm, d.D, d.R);
  if (!analysis.includePhylogeny) return;
  std::fputs("\n\nPHYLOGENETIC REDUNDANCY", f);
  std::fputs("\nRao quadratic entropy (Qp) within each community, considering phylogenetic "
             "dissimilarties:\n",
             f);
  EffectiveNumbers(f, dataset.ncsm, d.Rf);
  std::fputs("\nPhylogenetic redundancy in each community (PR = D-Qp):\n", f);
  EffectiveDifferences(f, dataset.ncsm, d.D, d.Rf);
}

// Writes eigenvalues, scores and then the correlations of the shown axes with four groups of
// variables: the matrix columns, the trait means, the environment and the axes of Y. The last
// three are left out when they do not apply. o.ord, o.columns and o.Tall are read without a null
// check, so the caller must set them.
void ReportOrdination(FILE* f, const ScalingUpData& d, const OrdinationReport& o) {
  const OrdinationTexts& tx = Texts(o.which);
  const CommunityOrdination& ord = *o.ord;
  const int digits = PrintPrecision();
  std::fputs(tx.title, f);
  // The limit is only text here; ord.nAxes was counted by the ordination, so a change of its
  // cutoff has to be repeated in this line.
  std::fprintf(f, "\nNumber of eigenvalues > %g: \t%d", 1e-06, ord.nAxes);
  double positive = 0;
  // The percentage base is the sum of the positive eigenvalues, because principal coordinates of a
  // non-Euclidean dissimilarity can also yield negative ones. For 6, 2 and -1 the base is 8, so
  // the first two axes get 75 and 25 percent.
  for (int a = 0; a < dataset.ncsm; ++a)
    if (ord.lambda[a] > 0) positive += ord.lambda[a];
  std::fputs("\nEigenvalues:\t", f);
  for (int a = 0; a < ord.nAxes; ++a) std::fprintf(f, "%8.*g\t", digits, ord.lambda[a]);
  std::fputs("\nPercentage:\t", f);
  for (int a = 0; a < ord.nAxes; ++a)
    std::fprintf(f, "%8.*g\t", digits, 100.0 * ord.lambda[a] / positive);
  std::fputs("\n", f);

  const int m = ShownAxes(ord);
  std::fprintf(f, tx.scores, m);
  // The scores hold one axis per row and one community per column, which is why m comes before
  // ncsm.
  PrintMatrixTab(f, m, dataset.ncsm, ord.scores.get(), digits);

  // Each axis against the columns the ordinated matrix has.
  std::fprintf(f, tx.columns, o.nColumns);
  // The flag before each index tells how that matrix is laid out: true for the scores, where a
  // variable is a row, and false for o.columns, where it is a column.
  for (int a = 0; a < m; ++a) {
    std::fprintf(f, "Axis:\t%d\t", a + 1);
    for (int j = 0; j < o.nColumns; ++j)
      std::fprintf(f, "%g\t",
                   Correlation2SelectedVecMV(dataset.ncsm, true, a, ord.scores, false, j, o.columns));
    std::fputs("\n", f);
  }

  // One selected nominal trait drops the whole table, but when it is written it covers all nch
  // traits, not just the selected ones.
  if (!HasQualitTraitSelect(dataset.nch, dataset.chtype, d.chSelect)) {
    std::fputs(tx.cwm, f);
    AxesHeader(f, m);
    for (int t = 0; t < dataset.nch; ++t) {
      std::fprintf(f, "%s", dataset.chLabel[t]);
      for (int a = 0; a < m; ++a)
        std::fprintf(f, "\t%g",
                     Correlation2SelectedVecMV(dataset.ncsm, true, a, ord.scores, false, t, o.Tall));
      std::fputs("\n", f);
    }
  }

  if (d.nEnvSel > 0) {
    std::fputs(tx.env, f);
    AxesHeader(f, m);
    // d.Ep has columns for the selected variables only, so k counts those while v runs over all.
    // If variables 0 and 2 of three are selected, they read columns 0 and 1.
    int k = 0;
    for (int v = 0; v < dataset.nenv; ++v) {
      if (dataset.eVarSelect[v] != 1) continue;
      std::fprintf(f, "%s", dataset.envLabel[v]);
      for (int a = 0; a < m; ++a)
        std::fprintf(f, "\t%g", Correlation2SelectedVecMV(dataset.ncsm, true, a, ord.scores, false, k,
                                                          d.Ep.get()));
      std::fputs("\n", f);
      ++k;
    }
  }

  if (tx.withY != nullptr && o.ordY != nullptr) {
    const int mY = ShownAxes(*o.ordY);
    std::fputs(tx.withY, f);
    std::fputs("PCOA axis of Y", f);
    for (int b = 1; b <= mY; ++b) std::fprintf(f, "\t%d", b);
    std::fputs("\n", f);
    for (int a = 0; a < m; ++a) {
      std::fprintf(f, tx.axisOf, a + 1);
      // Both flags are true because each matrix keeps its axes as rows. The Y ordination has its
      // own number of shown axes, so the table need not be square.
      for (int b = 0; b < mY; ++b)
        std::fprintf(f, "\t%g", Correlation2SelectedVecMV(dataset.ncsm, true, a, ord.scores, true, b,
                                                          o.ordY->scores.get()));
      std::fputs("\n", f);
    }
  }
}
