/*
 * Checks that WriteTrack stores a session's settings in a text file and ReadTrack brings them
 * back, and that files which cannot be read or written end in a fatal code. The fixture opens a
 * formatted data set and points shell.whichTrack at sessTrk.txt, where writer and reader meet. The
 * settings live in the shared saved and dataset objects, so the round trip fills them, writes,
 * clears and reads: what is found afterwards must come from the file. Other tests edit the written
 * text first, to try a foreign tag, an extra integer, bad counts, cuts or long labels.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/session/formda.h"
#include "app/session/track.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "session_files_fixture.h"
#include "support/text_files.h"

namespace {

// The data set's sizes shape the expected texts: two traits give two values on a per-trait line,
// three communities give three memberships per partition, and the highest trait level that can be
// read back is 2.
class TrackTest : public SessionFilesTest {
 protected:
  void SetUp() override {
    SessionFilesTest::SetUp();
    // A loaded data set: two traits, three communities, two OTUs.
    MakeDataSet(false, false, 0, false);
    // The name is set before the file is written because WriteFormda receives it, and because it
    // becomes the first line of the records that the tests compare.
    dataset.whichFormda = "dataFormda.txt";
    WriteFormda(dataset.tcst, dataset.whichFormda.c_str(), "t", dataset.csm_Float, dataset.cadat);
    OpenFormda(1);
    // The old name must be kept before the next line overwrites it; shell is shared state that
    // outlives the test, so TearDown puts the name back.
    savedTrack_ = shell.whichTrack;
    shell.whichTrack = "sessTrk.txt";
    ClearSessionResults();
  }
  void TearDown() override {
    shell.whichTrack = savedTrack_;
    SessionFilesTest::TearDown();
  }

  // Distinct values in every field of the full record.
  static void FillSettings() {
    saved.whichHier = "sessHie.txt";
    saved.whichRoVelComplex = "velocity.txt";
    saved.isHierarchical = 1;
    saved.traitBasedOpt = 1;
    saved.hasHier = 1;
    saved.hasRoVelComplexPROB = 1;
    saved.optEnvStruct = 4;
    saved.rese_opt = 6;
    saved.reseCstOpt = 2;
    saved.partOpt = 1;
    dataset.nchor[0] = 2;
    dataset.nchor[1] = 1;
    dataset.rcst[0] = 2;
    dataset.rcst[1] = 1;
    dataset.nGrPoly[0] = 3;
    dataset.nGrPoly[1] = 2;
    saved.fuzzy = 3;
    // Has more digits than the record keeps: it is written as 1.23457, so the value read back
    // differs from this one while a second write gives the same text.
    saved.fuzziness = 1.23456789;
    saved.reseTypeOrd = saved.reseTypeClus = saved.reseTypeEv = saved.reseTypeRnd = saved.reseTypeERank = 1;
    saved.groupDissMeth = 5;
    saved.keepRichness = 1;
    dataset.nPart = 2;
    // An index counted from 0, so the second partition is the current one, and ReadTrack must take
    // its three groups, not the two of the first.
    dataset.whichPart = 1;
    SetLabel(dataset.partLabel[0], "zones");
    SetLabel(dataset.partLabel[1], "soils");
    dataset.nGroupsP[0] = 2;
    dataset.nGroupsP[1] = 3;
    SetLabel(dataset.grLabelP[0][0], "low");
    SetLabel(dataset.grLabelP[0][1], "high");
    SetLabel(dataset.grLabelP[1][0], "a");
    SetLabel(dataset.grLabelP[1][1], "b");
    SetLabel(dataset.grLabelP[1][2], "c");
    // Group numbers count from 1 and stay within nGroupsP: the first partition uses groups 1 and
    // 2, the second 1 to 3.
    const int memberships[2][3] = {{1, 2, 2}, {3, 1, 2}};
    for (int p = 0; p < 2; ++p)
      for (int c = 0; c < 3; ++c) dataset.groupRelP[p][c] = memberships[p][c];
    saved.whichPartAOC = 1;
    saved.whichPartCstAOC = 0;
    // Levels count from 1 to the number of traits, so 2 is the highest valid value here; 0 and 3
    // are refused by ReadTrack.
    dataset.whichLevelGrCST = 2;
    dataset.nPartCst = 1;
    dataset.whichCstPart = 0;
    SetLabel(dataset.partCstLabel[0], "types");
    dataset.nGroupsCstP[0] = 2;
    SetLabel(dataset.grCstLabelP[0][0], "ab12");
    SetLabel(dataset.grCstLabelP[0][1], "cd34");
    // Level 1 ties this partition to rcst[0], which is 2, hence the two memberships set below.
    dataset.whichLevelGrCstP[0] = 1;
    dataset.groupCstP[0][0] = 2;
    dataset.groupCstP[0][1] = 1;
    // Element 1 is left at 0 between two ones, so a shifted read of this line would show.
    dataset.relSelect[0] = 1;
    dataset.relSelect[2] = 1;
    saved.doDistrib = 1;
    saved.adjacentRelOpt = 3;
    saved.whichLevelCst = 1;
    saved.poolCSTopt = 2;
    saved.clusMethPoolCSTs = 0;
    dataset.SMWSize = 4;
  }

  // Every value back to zero (the names to "NULL") before a read.
  static void ClearSettings() {
    saved.whichHier = saved.whichRoVelComplex = "NULL";
    saved.isHierarchical = saved.traitBasedOpt = saved.hasHier = saved.hasRoVelComplexPROB = 0;
    saved.optEnvStruct = saved.rese_opt = saved.reseCstOpt = saved.partOpt = saved.fuzzy = 0;
    saved.fuzziness = 0;
    for (int j = 0; j < dataset.nch; ++j) dataset.nchor[j] = dataset.rcst[j] = dataset.nGrPoly[j] = 0;
    saved.reseTypeOrd = saved.reseTypeClus = saved.reseTypeEv = saved.reseTypeRnd = saved.reseTypeERank = 0;
    saved.groupDissMeth = saved.keepRichness = 0;
    dataset.nPart = dataset.whichPart = dataset.nPartCst = dataset.whichCstPart = 0;
    saved.whichPartAOC = saved.whichPartCstAOC = saved.doDistrib = saved.adjacentRelOpt = saved.whichLevelCst = 0;
    saved.poolCSTopt = saved.clusMethPoolCSTs = 0;
    // The level is an exception to the zeros, since ReadTrack treats level 0 as malformed. A
    // record written right after clearing must still be readable.
    dataset.whichLevelGrCST = 1;
    dataset.SMWSize = 1;
    // New arrays drop the old labels and memberships, so those found after a read were put there
    // by ReadTrack.
    AllocateFresh();
  }
  // Gives the partition tables room for 10 partitions, the bound behind the cases with 11
  // partitions and index 10. The layout test also relies on the new elements being zero. The
  // pointers to the current partition, such as groupRel and grLabel, are not set here; a
  // successful full read points them at rows of the new tables.
  static void AllocateFresh() {
    dataset.groupRelP = Dim2<int>(10, dataset.ncsm);
    dataset.grLabelP = Dim3<char>(10, dataset.ncsm, kGroupLabelRoom);
    dataset.partLabel = Dim2<char>(10, kPartLabelRoom);
    dataset.nGroupsP = Dim1<int>(10);
    dataset.relSelect = Dim1<int>(dataset.ncsm);
    dataset.groupCstP = Dim2<int>(10, dataset.tcst);
    dataset.grCstLabelP = Dim3<char>(10, dataset.tcst, kGroupLabelRoom);
    dataset.partCstLabel = Dim2<char>(10, kPartLabelRoom);
    dataset.nGroupsCstP = Dim1<int>(10);
    dataset.whichLevelGrCstP = Dim1<int>(10);
  }

  std::string savedTrack_;
};

// WriteTrack(0) gives just the data name and the tag. The 9 put into rese_opt before reading is a
// marker: it must survive, as a short record carries no settings.
TEST_F(TrackTest, ShortRecordRestoresOnlyTheFormattedDataName) {
  WriteTrack(0);
  EXPECT_EQ(ReadText("sessTrk.txt"), "dataFormda.txt\n07Jul17\n");
  dataset.whichFormda = "other";
  saved.rese_opt = 9;
  ReadTrack();
  EXPECT_EQ(dataset.whichFormda, "dataFormda.txt");
  EXPECT_EQ(saved.rese_opt, 9);
}

// The full record with nPart 0 and nPartCst 0, worked out from the field table.
TEST_F(TrackTest, FullRecordLayoutWithoutPartitions) {
  ClearSettings();
  WriteTrack(1);
  std::string expected = "dataFormda.txt\n07Jul17\n";
  for (int i = 0; i < 17; ++i) expected += "NULL\n";
  expected += "0\n0\n";
  for (int i = 0; i < 20; ++i) expected += "0\n";
  expected += "0\n0\n0\n0\n";
  // Three per-trait arrays take a line each, with a space after each of the two values, the last
  // included; two single values follow.
  expected += "0 0 \n0 0 \n0 0 \n0\n0\n";
  expected += "0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  // With no partitions the lines for labels and group counts are still written, but empty, while
  // the lines that belong to one partition are absent. A reader therefore cannot find fields by
  // skipping blank lines.
  expected += "0\n0\n\n\n";          // nPart, whichPart, labels, group counts
  expected += "0 0 \n1\n";           // whichPartAOC, whichPartCstAOC, level
  expected += "0\n0\n\n\n\n";        // nPartCst, whichCstPart, labels, counts, levels
  expected += "0 0 0 \n0\n";         // relSelect, doDistrib
  expected += "0\n0\n0\n0\n1\n";
  EXPECT_EQ(ReadText("sessTrk.txt"), expected);
}

// Compares values and text. The values show that the fields land in the right variables; the
// second write shows that nothing in the record was lost or reordered by reading.
TEST_F(TrackTest, FullRecordRoundTripsEveryField) {
  FillSettings();
  WriteTrack(1);
  const std::string first = ReadText("sessTrk.txt");
  // Without this step the checks below would pass on the values left by FillSettings, even if
  // ReadTrack did nothing.
  ClearSettings();
  ReadTrack();

  EXPECT_EQ(saved.whichHier, "sessHie.txt");
  EXPECT_EQ(saved.whichRoVelComplex, "velocity.txt");
  EXPECT_EQ(saved.isHierarchical, 1);
  EXPECT_EQ(saved.traitBasedOpt, 1);
  EXPECT_EQ(saved.hasHier, 1);
  EXPECT_EQ(saved.hasRoVelComplexPROB, 1);
  EXPECT_EQ(saved.optEnvStruct, 4);
  EXPECT_EQ(saved.rese_opt, 6);
  EXPECT_EQ(saved.reseCstOpt, 2);
  EXPECT_EQ(saved.partOpt, 1);
  EXPECT_EQ(dataset.nchor[0], 2);
  EXPECT_EQ(dataset.rcst[1], 1);
  EXPECT_EQ(dataset.nGrPoly[0], 3);
  EXPECT_EQ(saved.fuzzy, 3);
  EXPECT_EQ(saved.fuzziness, 1.23457);  // "%g": 6 significant digits
  EXPECT_EQ(saved.reseTypeERank, 1);
  EXPECT_EQ(saved.groupDissMeth, 5);
  EXPECT_EQ(saved.keepRichness, 1);
  EXPECT_EQ(dataset.nPart, 2);
  EXPECT_EQ(dataset.whichPart, 1);
  EXPECT_STREQ(dataset.partLabel[1], "soils");
  EXPECT_EQ(dataset.nGroupsP[1], 3);
  EXPECT_STREQ(dataset.grLabelP[0][1], "high");
  EXPECT_EQ(dataset.groupRelP[1][0], 3);
  EXPECT_EQ(saved.whichPartAOC, 1);
  EXPECT_EQ(dataset.whichLevelGrCST, 2);
  EXPECT_EQ(dataset.nPartCst, 1);
  EXPECT_STREQ(dataset.partCstLabel[0], "types");
  EXPECT_STREQ(dataset.grCstLabelP[0][1], "cd34");  // 4-character labels read one by one
  EXPECT_EQ(dataset.whichLevelGrCstP[0], 1);
  EXPECT_EQ(dataset.groupCstP[0][0], 2);
  EXPECT_EQ(dataset.relSelect[1], 0);
  EXPECT_EQ(dataset.relSelect[2], 1);
  EXPECT_EQ(saved.doDistrib, 1);
  EXPECT_EQ(saved.adjacentRelOpt, 3);
  EXPECT_EQ(saved.poolCSTopt, 2);
  EXPECT_EQ(dataset.SMWSize, 4);
  // The current partitions.
  EXPECT_EQ(dataset.nGroups, 3);
  // Compares addresses, not contents: the current partition is a view into row whichPart of the
  // tables, so a change through groupRel also changes groupRelP[1].
  EXPECT_EQ(dataset.groupRel, dataset.groupRelP[1]);
  EXPECT_EQ(dataset.grLabel, dataset.grLabelP[1]);
  EXPECT_EQ(dataset.nCstGroups, 2);
  EXPECT_EQ(dataset.groupCst, dataset.groupCstP[0]);
  EXPECT_EQ(dataset.grCstLabel, dataset.grCstLabelP[0]);

  // Equal text is expected in spite of the rounded fuzziness, because 1.23457 is printed as
  // 1.23457 again.
  WriteTrack(1);
  EXPECT_EQ(ReadText("sessTrk.txt"), first);
}

TEST_F(TrackTest, OtherTagWarnsAndUsesOnlyTheFormattedDataName) {
  WriteText("sessTrk.txt", "oldFormda.txt\n01Jan99\n5\nNULL\n");
  FILE* console = std::tmpfile();
  FILE* savedIn = in;
  FILE* savedOut = out;
  // Just the output is redirected; input stays as it was. The old streams are bound again before
  // the temporary file is read and closed, so the console never keeps a closed stream.
  BindConsole(savedIn, console);
  saved.rese_opt = 7;
  ReadTrack();
  BindConsole(savedIn, savedOut);
  std::rewind(console);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, console);
  std::fclose(console);
  EXPECT_EQ(std::string(buffer, n),
            "\n\aFormda file is compatible, but other files of the session " +
                std::string(53, ' ') + "are not compatible with this program version.\n");
  EXPECT_EQ(dataset.whichFormda, "oldFormda.txt");
  // The file has more lines after the foreign tag, but they must not reach the settings, so the 7
  // set before the read remains.
  EXPECT_EQ(saved.rese_opt, 7);
}

// After the tag ReadTrack looks for an integer before the names. If there is one, it goes to
// envVecTrOpt and the names start on the next line; in an ordinary record NULL or a name stands
// there and nothing is consumed.
TEST_F(TrackTest, IntegerAfterTheTagIsConsumedByTheProbe) {
  ClearSettings();
  WriteTrack(1);
  std::string text = ReadText("sessTrk.txt");
  // The tag has 7 characters and its newline is the eighth, so the 3 becomes a line of its own
  // directly below the tag.
  text.insert(text.find("07Jul17\n") + 8, "3\n");
  WriteText("sessTrk.txt", text);
  saved.envVecTrOpt = 0;
  ReadTrack();
  EXPECT_EQ(saved.envVecTrOpt, 3);
  EXPECT_EQ(saved.whichEnvRese, "NULL");
  // SMWSize is the last field, so its value shows that the extra line did not shift the rest of
  // the record.
  EXPECT_EQ(dataset.SMWSize, 1);
}

// Counts and indices that would reach past the arrays make the file malformed.
TEST_F(TrackTest, OutOfRangeCountsAndIndicesAreFatalCodeTwo) {
  FillSettings();
  WriteTrack(1);
  const std::vector<std::string> lines = Lines(ReadText("sessTrk.txt"));
  // Line numbers (0-based) of the fields in this record.
  const std::size_t nPartLine = 2 + 17 + 2 + 20 + 4 + 3 + 2 + 9;
  ASSERT_EQ(lines[nPartLine], "2");
  ASSERT_EQ(lines[nPartLine + 3], "2 3 ");
  // From nPart at 59: two lines for count and index, two for labels and group counts, two
  // partitions with a label line and a membership line each, and one line of AOC indices. The
  // level is thus at 68.
  const std::size_t levelLine = nPartLine + 2 + 2 + 2 + 2 + 1;
  ASSERT_EQ(lines[levelLine], "2");
  const std::size_t nPartCstLine = levelLine + 1;
  ASSERT_EQ(lines[nPartCstLine], "1");
  const std::size_t cstLevelsLine = nPartCstLine + 5;
  ASSERT_EQ(lines[cstLevelsLine], "1 ");
  struct Case {
    const char* what;
    std::size_t line;
    const char* value;
  };
  const Case cases[] = {
      {"eleven partitions", nPartLine, "11"},
      {"negative partition count", nPartLine, "-1"},
      {"current partition 10", nPartLine + 1, "10"},
      {"more groups than communities", nPartLine + 3, "2 4 "},
      {"level above the traits", levelLine, "3"},
      {"level 0", levelLine, "0"},
      {"eleven OTU-type partitions", nPartCstLine, "11"},
      {"current OTU-type partition -1", nPartCstLine + 1, "-1"},
      {"OTU-type level above the traits", cstLevelsLine, "3 "},
      {"a word for a count", nPartLine, "two"},
  };
  for (const Case& c : cases) {
    // Each case starts from a copy of the valid record, so the single changed line is what makes
    // the read fail.
    std::vector<std::string> changed = lines;
    changed[c.line] = c.value;
    std::string text;
    for (const std::string& l : changed) text += l + "\n";
    WriteText("sessTrk.txt", text);
    EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 2) << c.what;
  }
  // More memberships than OTUs at the partition's level.
  dataset.rcst[0] = 3;
  WriteTrack(1);
  EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 2);
}

TEST_F(TrackTest, TruncatedOrEmptyFileIsFatalCodeTwo) {
  FillSettings();
  WriteTrack(1);
  const std::string text = ReadText("sessTrk.txt");
  // The cuts leave an empty file, a data name without a tag, half a record, and a record that
  // lacks just its last value: the final three characters are a newline, the 4 of SMWSize and its
  // newline.
  for (std::size_t cut : {std::size_t{0}, text.find("07Jul17"), text.size() / 2,
                          text.size() - 3}) {
    WriteText("sessTrk.txt", text.substr(0, cut));
    EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 2) << "cut at " << cut;
  }
}

TEST_F(TrackTest, LongPartitionAndGroupLabelsAreCutAndStayAligned) {
  FillSettings();
  WriteTrack(1);
  std::string text = ReadText("sessTrk.txt");
  // The label of 30 characters is cut to 20 and "highest" to 4. The reader must also skip what it
  // cuts off, or the remainder would be taken for the next label; "soils", "a" and the final
  // SMWSize prove that it does.
  text.replace(text.find("zones "), 6, std::string(30, 'z') + " ");
  text.replace(text.find("high "), 5, "highest ");
  WriteText("sessTrk.txt", text);
  ClearSettings();
  ReadTrack();
  EXPECT_EQ(std::string(dataset.partLabel[0]), std::string(20, 'z'));
  EXPECT_STREQ(dataset.partLabel[1], "soils");
  EXPECT_STREQ(dataset.grLabelP[0][1], "high");
  EXPECT_STREQ(dataset.grLabelP[1][0], "a");
  EXPECT_EQ(dataset.SMWSize, 4);
}

// A file that cannot be opened gives code 4, which keeps it apart from the code 2 of a malformed
// one.
TEST_F(TrackTest, MissingFileIsFatalCodeFour) {
  shell.whichTrack = "noSuchTrk.txt";
  EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 4);
}

// The short record written first is the file that must survive. Both failures are tried with a
// full record, so a partial overwrite would change the text, and a temporary file left behind is
// looked for as well.
TEST_F(TrackTest, FailedCreationIsFatalAndKeepsThePreviousFile) {
  WriteTrack(0);
  const std::string before = ReadText("sessTrk.txt");
  FillSettings();
  if (test_support::kNoFileLimitWorks) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(test_support::FatalCodeWhenNoFileOpens([] { WriteTrack(1); }), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\ncan't open " + Path("sessTrk.txt") + " \nreason: Too many open files\n");
    EXPECT_EQ(ReadText("sessTrk.txt"), before);
    EXPECT_FALSE(FileExistsTemp("sessTrk.txt"));
  }

  // A write that fails half-way (the file-size limit) is reported, code 3.
  testing::internal::CaptureStderr();
  // The record is sure to pass 100 bytes: data name and tag take 23, and 17 names of at least 5
  // bytes each add 85 or more.
  const int code = test_support::FatalCodeUnderFileSizeLimit(100, [] { WriteTrack(1); });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't write " + Path("sessTrk.txt") + " \nreason: File too large\n");
  EXPECT_EQ(ReadText("sessTrk.txt"), before);
  EXPECT_FALSE(FileExistsTemp("sessTrk.txt"));
}

}  // namespace
