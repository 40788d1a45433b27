// Result-file sections: statistic lines read from both orders of the record,
// the species table of types, the axis correlations of X against the
// columns X has, and the detection of failed writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/functional/report.h"
#include "app/state/analysis_options.h"
#include "app/state/saved_settings.h"
#include "app/state/dataset.h"
#include "app/state/preferences.h"
#include "lib/core/fatal.h"

namespace {

// Everything written to a temporary file, read back.
class Capture {
 public:
  Capture() : f_(std::tmpfile()) {}
  ~Capture() {
    if (f_ != nullptr) std::fclose(f_);
  }
  FILE* get() const { return f_; }
  std::string Text() {
    std::fflush(f_);
    std::rewind(f_);
    std::string s;
    for (int c; (c = std::fgetc(f_)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }

 private:
  FILE* f_;
};

void Labels(Dim2<char>& labels, int n, const char* const* names) {
  labels = Dim2<char>(n, kLabelRoom);
  for (int i = 0; i < n; ++i) std::snprintf(labels[i], kLabelRoom, "%s", names[i]);
}

TEST(ReportStatisticLine, ObservedAndPValueInOrderAOthersInOrderB) {
  double ro[23] = {}, p[23] = {}, ses[23] = {}, e[23] = {}, ll[23] = {}, ul[23] = {}, pa[23] = {};
  // XE sits at position 0 of order A and position 1 of order B.
  ro[0] = 0.5;
  p[0] = 0.25;
  ses[1] = 1.5;
  e[1] = 0.125;
  ll[1] = -0.75;
  ul[1] = 0.875;
  pa[1] = 0.0625;
  PermTest_FunctionalPhyl_Correl_Input in;
  in.ro = ro;
  in.pValue = p;
  in.SES = ses;
  in.expected = e;
  in.LL = ll;
  in.UL = ul;
  in.pValueAsym = pa;
  Capture c;
  ReportStatisticLine(c.get(), "Both TCAP and Divergence (TDAP): r(XE)", "XE", in);
  EXPECT_EQ(c.Text(),
            "Both TCAP and Divergence (TDAP): r(XE)=\t0.5\tP=\t0.25\tSES=\t1.5\tE=\t0.125\tLL=\t-"
            "0.75\tUL=\t0.875\tasymmetry-based P-value=\t0.0625\n");
}

// Type labels are species numbers: each line names the species of its label,
// also when some species is not a type.
TEST(ReportPartition, SpeciesTableNamesTheSpeciesOfEachLabel) {
  dataset.tcst = 3;
  dataset.nSpp = 3;
  const char* names[] = {"Briza", "Carex", "Stipa"};
  Labels(dataset.spp, 3, names);
  analysis.OTUsTypesAreSpecies = true;
  analysis.printDetail = 0;
  ScalingUpData d;
  d.nTypes = 2;
  d.partition = Dim1<int>(3);
  d.partition[0] = 2;
  d.partition[1] = 3;
  d.partition[2] = 3;
  d.typeLabels = Dim1<int>(3);
  d.typeLabels[0] = 2;
  d.typeLabels[1] = 3;
  Capture c;
  ReportPartition(c.get(), d);
  const std::string text = c.Text();
  EXPECT_NE(text.find("#\tSpecies\n2\tCarex\n3\tStipa\n"), std::string::npos) << text;
  analysis.OTUsTypesAreSpecies = false;
  dataset.spp = Dim2<char>();
  dataset.nSpp = 0;
}

// X has one column per type: the table counts and reads those columns only.
TEST(ReportOrdination, AxisCorrelationsOfXCoverItsTypes) {
  dataset.ncsm = 3;
  dataset.tcst = 5;
  dataset.nch = 0;
  dataset.nenv = 0;
  prefs.maxComponents = 5;
  prefs.sDigits = 6;
  ScalingUpData d;
  d.nEnvSel = 0;
  CommunityOrdination ord(3), ordY(3);
  ord.nAxes = ordY.nAxes = 1;
  ord.lambda[0] = ordY.lambda[0] = 2;
  for (int i = 0; i < 3; ++i) ord.scores[0][i] = ordY.scores[0][i] = i;
  // Column 0 rises with the axis, column 1 falls.
  Dim2<double> X(3, 2);
  for (int i = 0; i < 3; ++i) {
    X[i][0] = 1 + i;
    X[i][1] = 5 - 2 * i;
  }
  OrdinationReport o;
  o.which = OrdinatedMatrix::kX;
  o.ord = &ord;
  o.ordY = &ordY;
  o.columns = X;
  o.nColumns = 2;
  Capture c;
  ReportOrdination(c.get(), d, o);
  const std::string text = c.Text();
  EXPECT_NE(text.find("fuzzy-weighted communities and 2 OTUs:\nAxis:\t1\t1\t-1\t\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Percentage:\t     100\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PCOA axis of Y\t1\nPCOA axis 1 of X\t1\n"), std::string::npos) << text;
}

TEST(ReportEffectiveNumbers, CommunityWithDOfOneIsInfinite) {
  dataset.ncsm = 2;
  analysis.includePhylogeny = false;
  ScalingUpData d;
  d.D = Dim1<double>(2);
  d.R = Dim1<double>(2);
  d.D[0] = 0.5;
  d.D[1] = 1;
  d.R[0] = 0.75;
  d.R[1] = 0.5;
  Capture c;
  ReportEffectiveNumbers(c.get(), d);
  const std::string text = c.Text();
  EXPECT_NE(text.find("dissimilarties):\n2\tinf\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(FR = D-Qf):\n-2\tinf\t"), std::string::npos) << text;
}

TEST(ResultFile, FailedWriteRaisesFatalPrintOnFile) {
  FILE* f = std::fopen("/dev/full", "w");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  ResultFile file(f);
  std::fputs("results\n", file.get());
  try {
    file.Close();
    FAIL() << "no fatal code";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), kFatalPrintOnFile);
  }
  EXPECT_EQ(file.get(), nullptr);
}

TEST(ResultFile, SuccessfulCloseRaisesNothing) {
  ResultFile file(std::tmpfile());
  std::fputs("results\n", file.get());
  EXPECT_NO_THROW(file.Close());
}

// The header names the resemblance DE took from the kind of the
// environmental data when it is the Gower one, whatever the resemblance option
// between communities reads, and says when ordinal variables entered as ranks.
TEST(ReportSettings, GowerEnvironmentResemblanceAndOrdinalRanksAreNamed) {
  struct Case {
    int opt_ro, kind, nominal;
    int types[2];
    bool gower, ranks;
  };
  const Case cases[] = {
      {1, 5, 1, {2, 4}, true, true},    {1, 5, 1, {2, 3}, true, false},
      {1, 3, 1, {2, 2}, true, false},   {1, 5, 0, {3, 4}, false, false},
      {1, 2, 0, {3, 3}, false, false},  {1, 4, 0, {1, 1}, false, false},
      {2, 5, 1, {2, 4}, false, false},
  };
  dataset.tcst = 2;
  dataset.ncsm = 2;
  dataset.nch = 1;
  dataset.nenv = 2;
  const char* trait[] = {"h"};
  Labels(dataset.chLabel, 1, trait);
  const char* communities[] = {"c1", "c2"};
  Labels(dataset.reLabel, 2, communities);
  dataset.onsta = Dim1<int>(1);
  dataset.chtype = Dim1<int>(1);
  dataset.weight = Dim1<double>(1);
  dataset.weight[0] = 1;
  saved.rese_opt = 6;
  analysis.opt_MatrixCorr = 'm';
  const std::string gowerLine =
      "Resemblance between communities based on the environmental variables (DE): 1 - Gower "
      "similarity, as the environmental variables include nominal ones\n";
  const std::string ranksLine =
      "Ordinal environmental variables entered the Gower similarity as their ranks\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.opt_ro << " " << k.kind << " " << k.types[1]);
    analysis.opt_ro = k.opt_ro;
    dataset.optEnvVarType = k.kind;
    dataset.temEnvQual = k.nominal;
    ScalingUpData d;
    d.nEnvSel = 2;
    d.EpType = Dim1<int>(2);
    d.EpType[0] = k.types[0];
    d.EpType[1] = k.types[1];
    Capture c;
    ReportSettings(c.get(), d);
    const std::string text = c.Text();
    EXPECT_EQ(text.find(gowerLine) != std::string::npos, k.gower);
    EXPECT_EQ(text.find(ranksLine) != std::string::npos, k.ranks);
  }
  dataset.nenv = 0;
  dataset.temEnvQual = 0;
  analysis.opt_ro = 1;
}

}  // namespace
