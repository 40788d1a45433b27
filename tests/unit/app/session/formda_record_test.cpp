#include <gtest/gtest.h>

#include <string>

#include "app/session/formda.h"
#include "app/state/dataset.h"
#include "session_files_fixture.h"

namespace {

// The record filled from a data set with every block.
zelcorInput RecordOfDataSet() {
  zelcorInput z;
  z.fileName = "recFormda.txt";
  z.hasTraits = z.hasPhylogeny = z.hasSpecies = z.hasEnvironment = z.hasComposition = 1;
  z.traitsName = "traits.txt";
  z.phylogenyName = "phyl.txt";
  z.speciesName = "spp.txt";
  z.compositionName = "comp.txt";
  z.environmentName = "env.txt";
  z.nOTUs = tcst;
  z.nTraits = nch;
  z.nCommunities = ncsm;
  z.nSpecies = nSpp;
  z.nEnvVars = nenv;
  z.B = csm_Float;
  z.W = cadat;
  z.E = env;
  z.phylogeny = phylogenyRese;
  z.speciesLabels = spp;
  z.traitLabels = chLabel;
  z.communityLabels = reLabel;
  z.envLabels = envLabel;
  z.traitTypes = chtype;
  z.envTypes = envVarType;
  z.envKind = optEnvVarType;
  z.sppRelMap = sppRelMap;
  z.cstSppMap = cstSppMap;
  return z;
}

class FormdaRecordTest : public SessionFilesTest {
 protected:
  // The text of the record of a data set with every block, in recFormda.txt.
  std::string WrittenRecord() {
    MakeDataSet(true, true, 1, false);
    zelcorInput out = RecordOfDataSet();
    whichFormda = out.fileName;
    WriteFormda(&out);
    return ReadText("recFormda.txt");
  }
};

TEST_F(FormdaRecordTest, RecordRoundTripFillsTheDataSet) {
  MakeDataSet(true, true, 1, false);
  zelcorInput out = RecordOfDataSet();
  whichFormda = out.fileName;
  WriteFormda(&out);
  const std::string text = ReadText("recFormda.txt");
  EXPECT_EQ(text.substr(0, 12), "07Jul2011\n2\n");

  FreeGlobals2();
  zelcorInput in;
  in.fileName = "recFormda.txt";
  OpenFormda(&in, 1);
  EXPECT_EQ(tcst, 2);
  EXPECT_EQ(nch, 2);
  EXPECT_EQ(ncsm, 3);
  EXPECT_EQ(nSpp, 1);
  EXPECT_EQ(nenv, 2);
  EXPECT_EQ(in.traitsName, "traits.txt");
  EXPECT_EQ(whichSpp, "spp.txt");
  EXPECT_EQ(envName, "env.txt");
  EXPECT_STREQ(chLabel[0], "height");
  EXPECT_EQ(chtype[1], 1);
  EXPECT_EQ(csm_Float[0][1], -999.0);
  EXPECT_EQ(csm_Float[1][0], 0.123457);
  EXPECT_EQ(cadat[1][2], 1e-7);
  EXPECT_EQ(env[2][1], 300.5);
  EXPECT_EQ(optEnvVarType, 2);
  EXPECT_EQ(temEnvQuant, 1);
  EXPECT_TRUE(hasPhylogeny);
  EXPECT_EQ(phylogenyRese[0][1], 0.5);
  EXPECT_STREQ(spp[0], "Abies alba");
  EXPECT_EQ(std::string(sppRelMap[0]), "110");
  EXPECT_EQ(cstSppMap[1][0], '1');
  EXPECT_EQ(dirtyOrig, 0);
  EXPECT_EQ(in.B, csm_Float.get());
  EXPECT_EQ(relSelect.size(), 3);
  EXPECT_EQ(groupRelP.rows(), 10);
}

// A file without the tag is read as a formatted-data file (whichFormda).
TEST_F(FormdaRecordTest, OtherFileIsReadAsFormattedData) {
  MakeDataSet(false, false, 0, false);
  WriteFormda(tcst, "plainFormda.txt", "plain", csm_Float, cadat);
  FreeGlobals2();
  whichFormda = "plainFormda.txt";
  zelcorInput in;
  in.fileName = "plainFormda.txt";
  OpenFormda(&in, 1);
  EXPECT_EQ(dataName, "plain ");
  EXPECT_EQ(cadat[0][2], 2.5);
}

TEST_F(FormdaRecordTest, TruncatedRecordIsFatalCodeTwo) {
  const std::string text = WrittenRecord();
  WriteText("recFormda.txt", text.substr(0, text.find("comp.txt")));
  zelcorInput in;
  in.fileName = "recFormda.txt";
  EXPECT_EQ(FatalCodeOf([&] { OpenFormda(&in, 1); }), 2);
}

// A B cell (read leniently), a W or an E cell that is not finite, or too
// large to compute with, makes the record malformed, naming the value.
TEST_F(FormdaRecordTest, ValuesThatAreNotFiniteAreMalformed) {
  const std::string good = WrittenRecord();
  const std::string expected = "expected a number from -1e+50 to 1e+50 (-999 marks a missing value)\n";
  struct Case {
    const char* cell;
    const char* value;
    const char* shown;
  } cases[] = {
      {"0.123457", "nan", "found nan, "},
      {"0.123457", "1e309", "found inf, "},
      {"0.123457", "-3e50", "found -3e+50, "},
      {"300.5", "-inf", "found \"-inf\", "},
      {"1e-07", "INF", "found \"INF\", "},
  };
  for (const Case& c : cases) {
    std::string text = good;
    ASSERT_NE(text.find(c.cell), std::string::npos) << c.cell;
    text.replace(text.find(c.cell), std::string(c.cell).size(), c.value);
    WriteText("recFormda.txt", text);
    zelcorInput in;
    in.fileName = "recFormda.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(FatalCodeOf([&] { OpenFormda(&in, 1); }), 2) << c.value;
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(std::string(c.shown) + expected), std::string::npos) << errors;
    EXPECT_EQ(errors.find("\nfile recFormda.txt line "), 0u) << errors;
  }
}

}  // namespace
