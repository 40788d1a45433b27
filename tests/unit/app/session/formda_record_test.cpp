/*
 * Checks that a session record, a file opening with a date tag, survives being written and read
 * back, and that damaged records end in a fatal error. The tests build the global data set, point
 * a zelcorInput at its arrays and write the file; OpenFormda then refills the data set and the
 * record from it. The order matters, because the record takes its count and pointers from a data
 * set that already exists. Failures are observed as fatal codes and, for bad numbers, as the text
 * on stderr.
 */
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
  z.nOTUs = dataset.tcst;
  // Call this after MakeDataSet: the count above and the pointers set here describe the arrays as
  // they are now.
  PointRecordAtDataSet(z);
  return z;
}

class FormdaRecordTest : public SessionFilesTest {
 protected:
  // The text of the record of a data set with every block, in recFormda.txt.
  std::string WrittenRecord() {
    MakeDataSet(true, true, 1, false);
    zelcorInput out = RecordOfDataSet();
    dataset.whichFormda = out.fileName;
    WriteFormda(&out);
    return ReadText("recFormda.txt");
  }
};

TEST_F(FormdaRecordTest, RecordRoundTripFillsTheDataSet) {
  MakeDataSet(true, true, 1, false);
  zelcorInput out = RecordOfDataSet();
  dataset.whichFormda = out.fileName;
  WriteFormda(&out);
  const std::string text = ReadText("recFormda.txt");
  // Nine characters of tag, a line end, "2" and a line end make the 12.
  EXPECT_EQ(text.substr(0, 12), "07Jul2011\n2\n");

  // Drop the arrays first, so that the values checked below can come from the file alone.
  dataset.ReleaseArrays();
  zelcorInput in;
  in.fileName = "recFormda.txt";
  OpenFormda(&in, 1);
  EXPECT_EQ(dataset.tcst, 2);
  EXPECT_EQ(dataset.nch, 2);
  EXPECT_EQ(dataset.ncsm, 3);
  EXPECT_EQ(dataset.nSpp, 1);
  EXPECT_EQ(dataset.nenv, 2);
  EXPECT_EQ(in.traitsName, "traits.txt");
  EXPECT_EQ(dataset.whichSpp, "spp.txt");
  EXPECT_EQ(dataset.envName, "env.txt");
  EXPECT_STREQ(dataset.chLabel[0], "height");
  EXPECT_EQ(dataset.chtype[1], 1);
  EXPECT_EQ(dataset.csm_Float[0][1], -999.0);
  // Exact comparison works, since the decimal text in the file and the literal convert to the same
  // double.
  EXPECT_EQ(dataset.csm_Float[1][0], 0.123457);
  EXPECT_EQ(dataset.cadat[1][2], 1e-7);
  // The first index runs over the ncsm columns and the second over the variables: with 3 and 2 of
  // them, [2][1] is the last cell.
  EXPECT_EQ(dataset.env[2][1], 300.5);
  EXPECT_EQ(dataset.optEnvVarType, 2);
  EXPECT_EQ(dataset.temEnvQuant, 1);
  EXPECT_TRUE(dataset.hasPhylogeny);
  EXPECT_EQ(dataset.phylogenyRese[0][1], 0.5);
  EXPECT_STREQ(dataset.spp[0], "Abies alba");
  // Reads up to the terminating null, so this also checks that the row ends after its three flags.
  EXPECT_EQ(std::string(dataset.sppRelMap[0]), "110");
  EXPECT_EQ(dataset.cstSppMap[1][0], '1');
  EXPECT_EQ(dataset.dirtyOrig, 0);
  // The record points into the data set's own array and holds no copy, so releasing that array
  // invalidates in.B.
  EXPECT_EQ(in.B, dataset.csm_Float.get());
  EXPECT_EQ(dataset.relSelect.size(), 3);
  EXPECT_EQ(dataset.groupRelP.rows(), 10);
}

// A file without the tag is read as a formatted-data file (whichFormda).
TEST_F(FormdaRecordTest, OtherFileIsReadAsFormattedData) {
  MakeDataSet(false, false, 0, false);
  WriteFormda(dataset.tcst, "plainFormda.txt", "plain", dataset.csm_Float, dataset.cadat);
  dataset.ReleaseArrays();
  dataset.whichFormda = "plainFormda.txt";
  zelcorInput in;
  in.fileName = "plainFormda.txt";
  OpenFormda(&in, 1);
  // The writer puts a blank after the title and the reader keeps it.
  EXPECT_EQ(dataset.dataName, "plain ");
  EXPECT_EQ(dataset.cadat[0][2], 2.5);
}

TEST_F(FormdaRecordTest, TruncatedRecordIsFatalCodeTwo) {
  const std::string text = WrittenRecord();
  // Cuts just before the composition name, so the file ends where that name is due.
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
  // The cell is the text replaced in a good record. B cells are reported as the parsed number, so
  // 1e309 shows as inf and -3e50 as -3e+50; W and E cells are reported as the quoted text.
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
    // Stop here if the cell is absent, because replace would throw on npos.
    ASSERT_NE(text.find(c.cell), std::string::npos) << c.cell;
    text.replace(text.find(c.cell), std::string(c.cell).size(), c.value);
    WriteText("recFormda.txt", text);
    zelcorInput in;
    in.fileName = "recFormda.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(FatalCodeOf([&] { OpenFormda(&in, 1); }), 2) << c.value;
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(std::string(c.shown) + expected), std::string::npos) << errors;
    // Position 0 means that nothing was printed before this message.
    EXPECT_EQ(errors.find("\nfile recFormda.txt line "), 0u) << errors;
  }
}

}  // namespace
