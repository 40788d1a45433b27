// The simulation study run whole from a console driven from memory, in a
// scratch working folder: the dialog, the input files and the result files.
#include "app/simulation/simulation_study.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../console/console_fixture.h"
#include "app/state/preferences.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& name) {
  std::ifstream file(name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The rows of numbers printed after the line that starts with heading.
std::vector<std::vector<double>> RowsAfter(const std::string& text, const std::string& heading, int rows) {
  std::vector<std::vector<double>> result;
  std::size_t at = text.find("\n" + heading);
  if (at == std::string::npos) return result;
  std::istringstream lines(text.substr(text.find('\n', at + 1 + heading.size()) + 1));
  std::string line;
  while (static_cast<int>(result.size()) < rows && std::getline(lines, line)) {
    std::istringstream cells(line);
    std::vector<double> row;
    double v;
    while (cells >> v) row.push_back(v);
    result.push_back(row);
  }
  return result;
}

// The settings of the analysis: no partition, fuzzy types, Mantel
// correlation on Euclidean distances, every trait and OTU, W as it is, 5
// iterations of the taxa shuffle without restriction or bootstrap, details;
// then one analysis with every ecosystem variable.
const char kAnalysis[] = "0\n1\n1\n6\nm\n1\n1\nn\n5\nt\n0\nn\ny\nn\n1\n";

// The part of the dialog after the traits: 3 sites, random dispersal with the
// centre range typed high to low, random coordinates, one factor read from
// env.txt, no interactions, random inertia, no age weighting, random survival,
// density and age, the lifespan given by `lifespan`, K 5, 4 years of 2 steps,
// threshold 0.5, one data set without trace files, seed 31.
std::string DialogAfterTraits(const std::string& lifespan) {
  return "r\n0.8 0.2\n-4 -1\nr\n1\ne\nenv.txt\nn\nresp.txt\neff.txt\nr\n0.3 0.7\n-3 -1\nn\n"
         "r\n0.9 0.95\n-1.2 -1\nr\n0.8 0.9\n-2 -1\n" +
         lifespan + "r\n0.8 0.9\n-2 -1.5\n5\n4\n2\n0.5\nn\nn\n2\n31\n";
}

class SimulationStudyTest : public ConsoleTest {
 protected:
  void SetUp() override {
    BindConsole(stdin, stdout);
    InitGlobals();
    home_ = fs::current_path();
    folder_ = fs::path(::testing::TempDir()) / ("simulation_study_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
    Write("env.txt", "0.1\n0.5\n0.9\n");
    Write("resp.txt", "1\n-0.5\n");
    Write("eff.txt", "0.3 0.2\n");
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(folder_);
    ConsoleTest::TearDown();
  }
  static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  // Runs the study on the typed answers; returns its fatal code (0: none).
  int Study(const std::string& answers) {
    Type(answers);
    return FatalCodeOf([] { IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error(); });
  }

  fs::path home_, folder_;
};

// Trait source b reads no file and leaves every trait 0; the centre range may
// be typed high to low; the answers come in the order of the dialog.
TEST_F(SimulationStudyTest, TraitsGivenNowhereStayZero) {
  ASSERT_EQ(Study("3\n4\n2\nb\n" + DialogAfterTraits("r\n4 4\n") + kAnalysis), 0);
  const std::string screen = Screen();
  const char* prompts[] = {
      "Specify the number of communities (sites): ",
      "Specify the number of OTUs: ",
      "Specify the number of traits: ",
      "Input is a 4 OTUs x 2 traits matrix (t) or a trait x traits correlation matrix (c)? t/c ",
      "Specify for each OTU the parameters for local seed dispersal kernel (d)",
      "Specify community site coordinates (c), or generate coordinates at random (r)? c/r ",
      "Specify the number of factors: ",
      "Consider double interactions between factors? y/n ",
      "Weight abundances of OTUs by their age in each community? y/n ",
      "Specify the maximum average number of individuals per community: ",
      "Evaluate type I error or power? y/n ",
      "Save step-by-step simulated community development? y/n (may generate huge files) ",
      "\nEnter seed (integer in the 0 to 4294967295 interval):\n",
      "FUNCTIONAL ANALYSIS SETTINGS",
      "Perform the analysis for every trait and environmental variable combination? y/n ",
  };
  std::size_t at = 0;
  for (const char* prompt : prompts) {
    const std::size_t next = screen.find(prompt, at);
    ASSERT_NE(next, std::string::npos) << prompt;
    at = next;
  }

  std::istringstream traits(ReadWhole("B_Simulated.txt"));
  std::string line;
  for (int o = 0; o < 4 && std::getline(traits, line); ++o) EXPECT_EQ(line, "0\t0\t") << o;

  const std::string report = ReadWhole("FinalSimulatedData.txt");
  EXPECT_NE(report.find("\nRandom generator seed: 31\n"), std::string::npos);
  EXPECT_NE(report.find("dispersal kernel (0-1):\tminimum=\t0.8\tmaximum=\t0.2\n"), std::string::npos);
  const auto dispersal = RowsAfter(report, "Randomly generated seed dispersal kernel parameters", 4);
  ASSERT_EQ(dispersal.size(), 4u);
  for (const auto& pair : dispersal) {
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_GE(pair[0], 0.2);
    EXPECT_LE(pair[0], 0.8);
  }
  const auto lifespan = RowsAfter(report, "Randomly generated maximum lifespan for 4 OTUs:", 1);
  ASSERT_EQ(lifespan.size(), 1u);
  EXPECT_EQ(lifespan[0], (std::vector<double>{4, 4, 4, 4}));
}

// A random lifespan range with equal ends draws nothing: the study then runs
// exactly as with the same lifespans read from a file.
TEST_F(SimulationStudyTest, EqualLifespanEndsDrawNothing) {
  auto simulated = [](const std::string& report) {
    const std::size_t from = report.find("\nRandomly generated age-related");
    const std::size_t to = report.find("\nOrdination (Correspondende Analysis");
    return report.substr(from, to - from);
  };
  ASSERT_EQ(Study("3\n4\n2\nb\n" + DialogAfterTraits("r\n4 4\n") + kAnalysis), 0);
  const std::string drawn = simulated(ReadWhole("FinalSimulatedData.txt"));
  Write("life.txt", "4 4 4 4\n");
  ASSERT_EQ(Study("3\n4\n2\nb\n" + DialogAfterTraits("d\nlife.txt\n") + kAnalysis), 0);
  const std::string read = simulated(ReadWhole("FinalSimulatedData.txt"));
  EXPECT_NE(drawn.find("Community data matrix at step 8"), std::string::npos);
  EXPECT_EQ(drawn, read);
}

// The generated trait correlation is that of the columns of the generated
// z-scores (6 OTUs, 2 traits from the matrix and their product), recomputed
// here from the printed scores.
TEST_F(SimulationStudyTest, GeneratedTraitCorrelationOfTheTraitColumns) {
  Write("tcorr.txt", "1 0.5\n0.5 1\n1 2\n");
  Write("resp.txt", "1\n-0.5\n0.2\n");
  Write("eff.txt", "0.3 0.2 0\n");
  ASSERT_EQ(Study("3\n6\n3\nc\ny\n1\ntcorr.txt\nn\n" + DialogAfterTraits("r\n4 4\n") + kAnalysis), 0)
      << Errors();
  const std::string report = ReadWhole("FinalSimulatedData.txt");
  const auto z = RowsAfter(report, "\nTrait data (standardized to Z scores, 6 OTUs", 6);
  const auto scaled = RowsAfter(report, "\nTrait data (scaled by the range 0-1, 6 OTUs", 6);
  const auto corr = RowsAfter(report, "Correlation matrix between traits in generated trait data:", 3);
  ASSERT_EQ(z.size(), 6u);
  ASSERT_EQ(scaled.size(), 6u);
  ASSERT_EQ(corr.size(), 3u);
  for (int o = 0; o < 6; ++o) ASSERT_EQ(z[o].size(), 3u);
  for (int o = 0; o < 6; ++o) EXPECT_NEAR(scaled[o][2], scaled[o][0] * scaled[o][1], 1e-5);
  for (int a = 0; a < 3; ++a) {
    ASSERT_EQ(corr[a].size(), 3u);
    for (int b = 0; b < 3; ++b) {
      double sab = 0, saa = 0, sbb = 0;  // z-scores have mean 0
      for (int o = 0; o < 6; ++o) {
        sab += z[o][a] * z[o][b];
        saa += z[o][a] * z[o][a];
        sbb += z[o][b] * z[o][b];
      }
      EXPECT_NEAR(corr[a][b], sab / std::sqrt(saa * sbb), 2e-5) << a << " " << b;
    }
  }
}

// A generated trait may be the product of the traits before it only.
TEST_F(SimulationStudyTest, ProductOfATraitNotYetMadeIsRefused) {
  Write("tcorr.txt", "1 0.5\n0.5 1\n1 3\n");
  EXPECT_EQ(Study("3\n6\n3\nc\ny\n1\ntcorr.txt\nn\n" + DialogAfterTraits("r\n4 4\n") + kAnalysis),
            kFatalEndOfFile);
  EXPECT_NE(Errors().find("\nfile tcorr.txt "), std::string::npos);
}

}  // namespace
