/*
 * Runs the permutation test on small synthetic communities and checks the text it writes to its
 * data file. Small builds the data and record, and a test then sets the shuffle, iteration count
 * or bootstrap before the run. Every test but the write-error one goes through RunToFile, which
 * returns the file as one string to compare with a golden file or to search for headings and their
 * order.
 */
#include "lib/functional/random_data_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/functional/permutation_inference.h"
#include "lib/random/random_generator.h"
#include "synthetic_community_data.h"

namespace {

// Reseeding with the same value before each run makes the permutations repeatable, which the
// golden comparison needs. The run leaves the stream at its end, hence the rewind before reading,
// and closing the temporary file also deletes it.
std::string RunToFile(SyntheticCommunityData& d, bool print) {
  InitRndNumberGenerator(5);
  FILE* f = std::tmpfile();
  d.in.printIntermediate = print;
  d.in.rndDataFile = f;
  PermTest_FunctionalPhyl_Correl(&d.in);
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, k);
  std::fclose(f);
  return text;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

SyntheticCommunityData Small(bool phylogeny, int optRo) {
  SyntheticSizes sz;
  sz.communities = 4;
  sz.otus = 3;
  sz.traits = 2;
  sz.env = 1;
  sz.taxa = 2;
  sz.phylogeny = phylogeny;
  sz.optRo = optRo;
  SyntheticCommunityData d(sz);
  d.in.niter = 2;
  return d;
}

// The whole file of a small taxa-shuffle and site-shuffle run with the
// phylogeny against golden files: texts, order of the blocks, 6 digits.
TEST(RandomDataFile, SmallRunsMatchTheGoldenFiles) {
  for (char shuffle : {'t', 's'}) {
    SyntheticCommunityData d = Small(true, 1);
    d.in.optTaxaSiteShuffle = shuffle;
    d.in.niter = 3;
    const std::string text = RunToFile(d, true);
    const std::string name = std::string(ZELCOR_TEST_DATA) + "/functional/perm/rda_mantel_" +
                             (shuffle == 't' ? "taxa" : "site") + ".txt";
    // Binary mode keeps line endings untranslated, so the comparison is byte for byte.
    std::ifstream golden(name, std::ios::binary);
    ASSERT_TRUE(golden) << name;
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(text, want.str()) << name;
  }
}

TEST(RandomDataFile, NothingWithoutPrintIntermediate) {
  SyntheticCommunityData d = Small(true, 1);
  EXPECT_EQ(RunToFile(d, false), "");
}

// ITERATION lines: the taxa shuffle heads the T, X and R blocks, the site
// shuffle the X, P and R blocks.
TEST(RandomDataFile, IterationLinesDependOnTheShuffle) {
  for (char shuffle : {'t', 's'}) {
    SyntheticCommunityData d = Small(true, 1);
    d.in.optTaxaSiteShuffle = shuffle;
    d.in.niter = 3;
    const std::string text = RunToFile(d, true);
    // One hit for each of the three blocks. The closing newline in the pattern keeps longer
    // numbers such as 10 from matching.
    EXPECT_EQ(Occurrences(text, "\n\nITERATION\t1\n"), 3);
    const size_t it = text.find("\n\nITERATION\t0\n");
    ASSERT_NE(it, std::string::npos);
    if (shuffle == 't') {
      // The ITERATION text is 14 characters long and the heading 29, so this requires the heading
      // to follow it directly.
      EXPECT_EQ(text.compare(it + 14, 29, "Permuted trait matrix (Brnd):"), 0);
      EXPECT_NE(text.find("\n\nITERATION\t0\nPermuted belonging matrix (Urnd)"), std::string::npos);
      EXPECT_EQ(text.find("Prnd:\t"), std::string::npos);
    } else {
      // A missing text gives npos, which is not below it, so this checks presence as well as
      // order.
      EXPECT_LT(text.find("Order of original communities in permuted traits matrix Trnd"), it);
      EXPECT_NE(text.find("\n\nITERATION\t0\n\nOrder of original communities in permuted matrix "
                          "Prnd:\t"),
                std::string::npos);
    }
    // One line fewer than niter: 3 gives 2 here, and the run without phylogeny has niter 2 and
    // expects 1.
    EXPECT_EQ(Occurrences(text, "Random ro(FE) ="), 2);
  }
}

TEST(RandomDataFile, NoPhylogenyNoPAndRfBlocks) {
  SyntheticCommunityData d = Small(false, 1);
  const std::string text = RunToFile(d, true);
  EXPECT_EQ(Occurrences(text, "Random ro(PT)"), 0);
  EXPECT_EQ(Occurrences(text, "Random ro(FE)"), 0);
  EXPECT_EQ(Occurrences(text, "(Sf)"), 0);
  EXPECT_EQ(Occurrences(text, "Random ro(XE.TR) ="), 1);
}

TEST(RandomDataFile, ResemblanceMatricesOnlyUnderMatrixCorrelation) {
  for (int optRo : {1, 2, 3, 4, 5}) {
    SyntheticCommunityData d = Small(true, optRo);
    const std::string text = RunToFile(d, true);
    EXPECT_EQ(Occurrences(text, "Resemblance matrix") > 0, optRo == 1) << optRo;
    // The bool converts to 1 or 0, so the line must occur exactly once under its own method and
    // not at all under the others.
    EXPECT_EQ(Occurrences(text, "\nProcrustes correlation between T and E:\t"), optRo == 2) << optRo;
    EXPECT_EQ(Occurrences(text, "\nRV coefficient between T and E:\t"), optRo == 3) << optRo;
  }
}

TEST(RandomDataFile, BootstrapWritesTheObservedBlocksOfEverySample) {
  SyntheticCommunityData d = Small(false, 1);
  d.in.doBootstrapOpt = true;
  d.in.niter = 3;
  const std::string text = RunToFile(d, true);
  EXPECT_EQ(Occurrences(text, "INTERMEDIATE RESULTS\n"), 3);
  // Observed blocks of a sample come before that iteration's blocks.
  EXPECT_LT(text.find("INTERMEDIATE RESULTS", text.find("INTERMEDIATE RESULTS") + 1),
            text.find("\n\nITERATION\t0\n"));
}

TEST(RandomDataFile, AWriteErrorIsFatalCodeThree) {
  SyntheticCommunityData d = Small(false, 1);
  FILE* f = std::fopen("/dev/full", "w");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  // Without buffering a write reaches the device at once, so its failure shows during the run and
  // not only at fclose. The mode must be set before anything is written.
  std::setvbuf(f, nullptr, _IONBF, 0);
  d.in.printIntermediate = true;
  d.in.rndDataFile = f;
  InitRndNumberGenerator(1);
  try {
    PermTest_FunctionalPhyl_Correl(&d.in);
    ADD_FAILURE() << "no fatal code";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), 3);
  }
  std::fclose(f);
}

}  // namespace
