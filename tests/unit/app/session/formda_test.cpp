#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "app/session/formda.h"
#include "app/state/dataset.h"
#include "session_files_fixture.h"
#include "support/text_files.h"

namespace {

class FormdaTest : public SessionFilesTest {
 protected:
  void Write(const std::string& name, const char* title) {
    WriteFormda(dataset.tcst, name.c_str(), title, dataset.csm_Float, dataset.cadat);
  }
  void Load(const std::string& name) {
    dataset.whichFormda = name;
    OpenFormda(1);
  }
  // Everything but the closing time stamp line.
  std::string WithoutStamp(const std::string& text) {
    const std::size_t end = text.rfind('\n', text.size() - 2);
    return text.substr(0, end + 1);
  }
};

// The layout written for a data set with every block, checked line by line
// against the record table of the file (worked out by hand).
TEST_F(FormdaTest, WritesEveryRecordInTheDocumentedLayout) {
  MakeDataSet(true, true, 1, true);
  Write("aFormda.txt", "mydata");
  const std::string expected =
      "mydata \n2 \nheight\tleaf\t\n3\t1\t\n0\t0\t\n2\t2\t\n3 \nr1\tr2\tr3\t\n2 \n"
      "0\t0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n"
      "1.5\t-999\t\n0.123457\t1\t\n\n1\t0\t2.5\t\n0\t3\t1e-07\t\n\n"
      "2 \n97Sep08 \n2 \n3\t3\t\npH\talt\t\nenv.txt \n6.5\t7\t7.25\t\n100\t200\t300.5\t\n"
      "1 \nspp.txt \nAbies alba\n110\n1\n1\n"
      "SMW 2\n1\n1\n1\t0.5\t\n0.5\t1\t\n1\n1\t2\t\n";
  const std::string text = ReadText("aFormda.txt");
  EXPECT_EQ(WithoutStamp(text), expected);
  // The time stamp: the 24-character calendar text and a line end.
  const std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(lines.back().size(), 24u);
  EXPECT_FALSE(FileExistsTemp("aFormda.txt"));
}

struct Blocks {
  const char* name;
  bool env, species;
  int phylogeny;
  bool groups;
};

class FormdaRoundTrip : public FormdaTest, public ::testing::WithParamInterface<Blocks> {};

// Write, read, write again: the same bytes, except that each of the three line
// fields written "%s \n" (title, environmental file, species file) gains the
// one blank that the reader keeps, and the time stamp.
TEST_P(FormdaRoundTrip, WriteReadWriteKeepsTheBytes) {
  const Blocks b = GetParam();
  MakeDataSet(b.env, b.species, b.phylogeny, b.groups);
  Write("firstFormda.txt", "title words");
  Load("firstFormda.txt");

  EXPECT_EQ(dataset.dataName, "title words ");
  EXPECT_EQ(dataset.nch, 2);
  EXPECT_EQ(dataset.ncsm, 3);
  EXPECT_EQ(dataset.tcst, 2);
  EXPECT_STREQ(dataset.chLabel[1], "leaf");
  EXPECT_STREQ(dataset.reLabel[2], "r3");
  EXPECT_EQ(dataset.chtype[0], 3);
  EXPECT_EQ(dataset.onsta[1], 2);
  EXPECT_EQ(dataset.chrange[0], 0.0);
  EXPECT_EQ(dataset.ncst[0], 0);
  EXPECT_EQ(dataset.csm_Float[0][1], -999.0);
  EXPECT_EQ(dataset.csm_Float[1][0], 0.123457);
  EXPECT_EQ(dataset.cadat[1][2], 1e-7);
  EXPECT_EQ(dataset.SMWSize, 2);
  EXPECT_EQ(dataset.dirtyOrig, 0);
  EXPECT_EQ(dataset.nenv, b.env ? 2 : 0);
  if (b.env) {
    EXPECT_EQ(dataset.env[2][1], 300.5);
    EXPECT_EQ(dataset.env[1][0], 7.0);
    EXPECT_STREQ(dataset.envLabel[0], "pH");
    EXPECT_EQ(dataset.envName, "env.txt ");
    EXPECT_EQ(dataset.temEnvQuant, 1);
    EXPECT_EQ(dataset.temEnvBin + dataset.temEnvQual, 0);
  }
  EXPECT_EQ(dataset.nSpp, b.species ? 1 : 0);
  if (b.species) {
    EXPECT_STREQ(dataset.spp[0], "Abies alba");
    EXPECT_EQ(dataset.whichSpp, "spp.txt ");
    EXPECT_EQ(std::string(dataset.sppRelMap[0], 3), "110");
    EXPECT_EQ(dataset.cstSppMap[1][0], '1');
  }
  EXPECT_EQ(dataset.hasPhylogeny, b.phylogeny != 0);
  if (b.phylogeny != 0) {
    EXPECT_EQ(dataset.phylogenyMatrixType, b.phylogeny);
    ASSERT_NE(dataset.phylogenyRese.get(), nullptr);
    EXPECT_EQ(dataset.phylogenyRese.rows(), 2);
  }
  if (b.phylogeny == 1) {
    EXPECT_EQ(dataset.phylogenyRese[1][0], 0.5);
  }
  if (b.phylogeny == 2) {
    EXPECT_EQ(dataset.nClados, 3);
    EXPECT_EQ(dataset.phylogenyVarType[2], 3);
    EXPECT_EQ(dataset.phylogenyData[1][2], -999.0);
    EXPECT_EQ(dataset.phylogenyRese[0][1], 0.0);  // computed later by the analysis
  }
  EXPECT_EQ(dataset.hasTraitGroups, b.groups);
  if (b.groups) {
    EXPECT_EQ(dataset.traitGroups[1], 2);
  }
  // The analysis vectors and partitions exist, zero-filled, for the sizes.
  EXPECT_EQ(dataset.nchor.size(), 2);
  EXPECT_EQ(dataset.weight_OTUs.size(), 2);
  EXPECT_EQ(dataset.relSelect.size(), 3);
  EXPECT_EQ(dataset.eVarSelect.size(), dataset.nenv);
  EXPECT_EQ(dataset.groupRelP.rows(), 10);
  EXPECT_EQ(dataset.groupCst, dataset.groupCstP[0]);
  EXPECT_EQ(dataset.grCstLabel, dataset.grCstLabelP[0]);

  Write("secondFormda.txt", dataset.dataName.c_str());
  std::vector<std::string> first = Lines(ReadText("firstFormda.txt"));
  std::vector<std::string> second = Lines(ReadText("secondFormda.txt"));
  ASSERT_EQ(first.size(), second.size());
  first.pop_back();
  second.pop_back();
  for (std::size_t i = 0; i < first.size(); ++i) {
    const bool lineField = i == 0 || (b.env && first[i] == "env.txt ") ||
                           (b.species && first[i] == "spp.txt ");
    EXPECT_EQ(second[i], lineField ? first[i] + " " : first[i]) << "line " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FormdaRoundTrip,
    ::testing::Values(Blocks{"bare", false, false, 0, false}, Blocks{"env", true, false, 0, false},
                      Blocks{"species", false, true, 0, false},
                      Blocks{"similarities", false, false, 1, false},
                      Blocks{"descriptors", true, true, 2, true},
                      Blocks{"distances", false, true, 3, true},
                      Blocks{"otherType", true, false, 7, false},
                      Blocks{"groups", false, false, 0, true}),
    [](const ::testing::TestParamInfo<Blocks>& c) { return std::string(c.param.name); });

// The single-precision twin writes the same records, the trait types "%2d\t".
TEST_F(FormdaTest, SinglePrecisionWriterDiffersOnlyInTraitTypes) {
  MakeDataSet(true, false, 0, false);
  Write("doubleFormda.txt", "t");
  Dim2<float> B(dataset.tcst, dataset.nch), W(dataset.tcst, dataset.ncsm);
  for (int i = 0; i < dataset.tcst; ++i) {
    for (int j = 0; j < dataset.nch; ++j) B[i][j] = static_cast<float>(dataset.csm_Float[i][j]);
    for (int c = 0; c < dataset.ncsm; ++c) W[i][c] = static_cast<float>(dataset.cadat[i][c]);
  }
  WriteFormda(dataset.tcst, "floatFormda.txt", "t", B.get(), W.get());
  std::vector<std::string> d = Lines(ReadText("doubleFormda.txt"));
  std::vector<std::string> f = Lines(ReadText("floatFormda.txt"));
  ASSERT_EQ(d.size(), f.size());
  EXPECT_EQ(f[3], " 3\t 1\t");
  for (std::size_t i = 0; i + 1 < d.size(); ++i)
    if (i != 3) {
      EXPECT_EQ(f[i], d[i]) << "line " << i + 1;
    }
}

// Older layouts, written by hand.
TEST_F(FormdaTest, ReadsFileTagged18Jan2008WithoutTraitGroups) {
  WriteText("oldFormda.txt",
            "old data\n1\nsize\n3\n0\n2\n2\na b\n2\n0 0\n0 0 0 0 0 0 0\n\n18Jan2008\n"
            "4.5\n-999\n1 0\n0 2\n0\n0\nSMW 3\n0\n1\n1 1\n");
  Load("oldFormda.txt");
  EXPECT_EQ(dataset.dataName, "old data");
  EXPECT_EQ(dataset.csm_Float[0][0], 4.5);
  EXPECT_EQ(dataset.csm_Float[1][0], -999.0);
  EXPECT_EQ(dataset.cadat[1][1], 2.0);
  EXPECT_EQ(dataset.SMWSize, 3);
  EXPECT_FALSE(dataset.hasPhylogeny);
  // The trait-group record is not read for this tag.
  EXPECT_FALSE(dataset.hasTraitGroups);
  EXPECT_EQ(dataset.traitGroups[0], 0);
}

TEST_F(FormdaTest, ReadsUntaggedFileWithTwoCharacterTraitCodes) {
  // OTU 1 codes "010203": traits 1, 2 and 3.  OTU 2 codes "1x5": "1x" gives
  // its numeric part 1, "5" (the string ends) 5, and nothing is left for 0.
  WriteText("legacyFormda.txt",
            "legacy\n3\nt1 t2 t3\n3 3 3\n0 0 0\n2 2 2\n2\nr1 r2\n2\n0 0\n0 0 0 0 0 0 0\n\n"
            "010203 5 6\n1x5 7 8\n0\n0\nSMW 1\n0\n");
  Load("legacyFormda.txt");
  EXPECT_EQ(dataset.csm_Float[0][0], 1.0);
  EXPECT_EQ(dataset.csm_Float[0][1], 2.0);
  EXPECT_EQ(dataset.csm_Float[0][2], 3.0);
  EXPECT_EQ(dataset.cadat[0][0], 5.0);
  EXPECT_EQ(dataset.cadat[0][1], 6.0);
  EXPECT_EQ(dataset.csm_Float[1][0], 1.0);   // "1x": the numeric part "1"
  EXPECT_EQ(dataset.csm_Float[1][1], 5.0);   // "5": the string ends
  EXPECT_EQ(dataset.csm_Float[1][2], 0.0);   // no characters left
  EXPECT_EQ(dataset.cadat[1][1], 8.0);
  EXPECT_FALSE(dataset.hasTraitGroups);
}

TEST_F(FormdaTest, LegacyTraitCodesAreRoundedToSinglePrecision) {
  WriteText("legacyFormda.txt",
            "legacy\n1\nt\n3\n0\n2\n1\nr\n1\n0\n0 0 0 0 0 0 0\n\n.1 1\n0\n0\nSMW 1\n0\n");
  Load("legacyFormda.txt");
  EXPECT_EQ(dataset.csm_Float[0][0], static_cast<double>(0.1f));
  EXPECT_NE(dataset.csm_Float[0][0], 0.1);
}

TEST_F(FormdaTest, EnvironmentBlockWithoutTagGivesQuantitativeVariables) {
  WriteText("envFormda.txt",
            "e\n1\nt\n3\n0\n2\n2\nr1 r2\n1\n0 0\n0 0 0 0 0 0 0\n\n25Jun2016\n1\n1 1\n\n"
            "2\nfirstLabel second\nraw env file.txt\n1 2\n3 4\n0\nSMW 1\n0\n0\n");
  Load("envFormda.txt");
  EXPECT_EQ(dataset.optEnvVarType, 2);
  EXPECT_EQ(dataset.envVarType[0], 3);
  EXPECT_EQ(dataset.envVarType[1], 3);
  EXPECT_STREQ(dataset.envLabel[0], "firstLabel");
  EXPECT_STREQ(dataset.envLabel[1], "second");
  EXPECT_EQ(dataset.envName, "raw env file.txt");
  EXPECT_EQ(dataset.env[0][0], 1.0);
  EXPECT_EQ(dataset.env[1][0], 2.0);
  EXPECT_EQ(dataset.env[0][1], 3.0);
  EXPECT_EQ(dataset.temEnvQuant, 1);
}

const char* const kHead =
    "h\n1\nt\n3\n0\n2\n2\nr1 r2\n1\n0 0\n0 0 0 0 0 0 0\n\n25Jun2016\n1\n1 1\n\n0\n";

// An older file has its time stamp where "SMW" stands: the word is consumed,
// SMWSize is 1, the phylogeny flag fails to read and there is no phylogeny.
TEST_F(FormdaTest, OtherWordInPlaceOfSmwGivesDefaultWindowAndNoPhylogeny) {
  WriteText("stampFormda.txt", std::string(kHead) + "0\nMon Jan  1 10:00:00 2001\n");
  dataset.SMWSize = 5;
  dataset.hasPhylogeny = true;
  const int code = FatalCodeOf([&] { Load("stampFormda.txt"); });
  // The trait-group flag of a "25Jun2016" file then meets "Jan": malformed.
  EXPECT_EQ(code, 2);
  EXPECT_EQ(dataset.SMWSize, 1);
  EXPECT_FALSE(dataset.hasPhylogeny);
}

TEST_F(FormdaTest, OtherWordInPlaceOfSmwIn18Jan2008File) {
  std::string text(kHead);
  text.replace(text.find("25Jun2016"), 9, "18Jan2008");
  WriteText("stampFormda.txt", text + "0\nMon Jan  1 10:00:00 2001\n");
  Load("stampFormda.txt");
  EXPECT_EQ(dataset.SMWSize, 1);
  EXPECT_FALSE(dataset.hasPhylogeny);
}

TEST_F(FormdaTest, MapEntriesSkipBlanksAndStrayCharacters) {
  WriteText("mapFormda.txt", std::string(kHead) +
                                 "2\nspp file\nSpecies\tone\n  Species two\n1 0\nx0\n1\n01\nSMW 1\n0\n0\n");
  Load("mapFormda.txt");
  EXPECT_STREQ(dataset.spp[0], "Species one");  // a tab inside a name becomes a blank
  EXPECT_STREQ(dataset.spp[1], "Species two");
  EXPECT_EQ(std::string(dataset.sppRelMap[0]), "10");
  EXPECT_EQ(std::string(dataset.sppRelMap[1]), "01");  // the stray 'x' is refused and skipped
  EXPECT_EQ(std::string(dataset.cstSppMap[0]), "01");
  EXPECT_EQ(dataset.whichSpp, "spp file");
}

// A word longer than its field is consumed whole; the file stays aligned.
TEST_F(FormdaTest, LongLabelsAndNamesKeepTheFileAligned) {
  const std::string longLabel(100, 'L');
  const std::string longName(90, 'n');
  WriteText("longFormda.txt",
            std::string(400, 'T') + "\n2\n" + longLabel + " short\n3 3\n0 0\n2 2\n1\nr\n1\n0\n"
            "0 0 0 0 0 0 0\n\n25Jun2016\n1 2\n1\n\n0\n1\nspp\n" + longName + "\n1\n1\nSMW 4\n0\n0\n");
  Load("longFormda.txt");
  EXPECT_EQ(dataset.dataName, std::string(319, 'T'));
  EXPECT_EQ(std::string(dataset.chLabel[0]), std::string(70, 'L'));
  EXPECT_STREQ(dataset.chLabel[1], "short");
  EXPECT_EQ(std::string(dataset.spp[0]), std::string(70, 'n'));
  EXPECT_EQ(dataset.csm_Float[0][1], 2.0);
  EXPECT_EQ(dataset.SMWSize, 4);
}

TEST_F(FormdaTest, MalformedFilesAreFatalCodeTwo) {
  MakeDataSet(true, true, 2, true);
  Write("goodFormda.txt", "good");
  const std::string good = ReadText("goodFormda.txt");
  const std::vector<std::string> lines = Lines(good);
  struct Case {
    const char* what;
    std::string text;
  };
  std::string negative = good;
  negative.replace(negative.find("\n2 \n"), 4, "\n-2 \n");
  std::string letterInMatrix = good;
  letterInMatrix.replace(letterInMatrix.find("1.5"), 3, "abc");
  std::string cut29 = good.substr(0, good.find("SMW"));
  std::string noSpp = good;
  noSpp.replace(noSpp.find("\n1 \nspp"), 4, "\n-1 \n");
  const Case cases[] = {
      {"empty file", ""},
      {"negative trait count", negative},
      {"word in a matrix", letterInMatrix},
      {"ends after the maps", cut29},
      {"negative species count", noSpp},
      {"ends inside B", good.substr(0, good.find("0.123457"))},
      {"ends inside a map", good.substr(0, good.find("110") + 2)},
      {"ends inside the phylogeny", good.substr(0, good.find("SMW") + 12)},
  };
  for (const Case& c : cases) {
    WriteText("badFormda.txt", c.text);
    EXPECT_EQ(FatalCodeOf([&] { Load("badFormda.txt"); }), 2) << c.what;
  }
}

// A data value that is not finite, or too large to compute with, is refused
// as a word would be: the file, its line and the item, and -999 as the mark
// of a missing value.
TEST_F(FormdaTest, ValuesThatAreNotFiniteAreMalformed) {
  MakeDataSet(true, true, 2, true);
  Write("goodFormda.txt", "good");
  const std::string good = ReadText("goodFormda.txt");
  const long line = static_cast<long>(std::count(good.begin(), good.begin() + good.find("1.5"), '\n')) + 1;
  for (const char* value : {"nan", "-inf", "Infinity", "1e309", "-2e50", "1e308"}) {
    std::string text = good;
    text.replace(text.find("1.5"), 3, value);
    WriteText("badFormda.txt", text);
    testing::internal::CaptureStderr();
    bool malformed = false;
    try {
      Load("badFormda.txt");
      ADD_FAILURE() << value;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), kFatalEndOfFile);
      malformed = e.malformed();
    }
    EXPECT_TRUE(malformed) << value;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nfile badFormda.txt line " + std::to_string(line) + ": found \"" + value +
                  "\", expected a number from -1e+50 to 1e+50 (-999 marks a missing value)\n")
        << value;
  }
}

TEST_F(FormdaTest, MissingFileIsFatalCodeFour) {
  EXPECT_EQ(FatalCodeOf([&] { Load("noSuchFormda.txt"); }), 4);
}

// A write that fails half-way (the file-size limit) or a file that cannot be
// created is fatal code 3 and leaves the previous file as it was.
TEST_F(FormdaTest, FailedWriteLeavesThePreviousFileIntact) {
  MakeDataSet(true, true, 1, true);
  Write("keptFormda.txt", "previous");
  const std::string before = ReadText("keptFormda.txt");

  // A bigger data set whose file passes the limit.
  dataset.tcst = 400;
  dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
  dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
  dataset.cstSppMap = Dim2<char>(dataset.tcst, dataset.nSpp + 1);
  dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  for (int i = 0; i < dataset.tcst; ++i) dataset.cstSppMap[i][0] = '1';
  testing::internal::CaptureStderr();
  const int code =
      test_support::FatalCodeUnderFileSizeLimit(4096, [&] { Write("keptFormda.txt", "new"); });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't write " + Path("keptFormda.txt") + " \nreason: File too large\n");
  EXPECT_EQ(ReadText("keptFormda.txt"), before);
  EXPECT_FALSE(FileExistsTemp("keptFormda.txt"));

  // The temporary file cannot be created.
  if (!test_support::kNoFileLimitWorks) return;
  testing::internal::CaptureStderr();
  EXPECT_EQ(test_support::FatalCodeWhenNoFileOpens([&] { Write("keptFormda.txt", "new"); }), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't open " + Path("keptFormda.txt") + " \nreason: Too many open files\n");
  EXPECT_EQ(ReadText("keptFormda.txt"), before);
  EXPECT_FALSE(FileExistsTemp("keptFormda.txt"));
}

// A reload releases the previous data set and makes everything anew for the
// sizes of the file, so a load after trimming frees with the old extents.
TEST_F(FormdaTest, ReloadReplacesTheDataSetAfterSizesWereLowered) {
  MakeDataSet(true, true, 1, true);
  Write("reFormda.txt", "t");
  Load("reFormda.txt");
  dataset.tcst = 1;  // as a trimming would, without rebuilding
  dataset.ncsm = 1;
  Load("reFormda.txt");
  EXPECT_EQ(dataset.tcst, 2);
  EXPECT_EQ(dataset.cadat.rows(), 2);
  EXPECT_EQ(dataset.cadat[1][1], 3.0);
}

}  // namespace
