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

class TrackTest : public SessionFilesTest {
 protected:
  void SetUp() override {
    SessionFilesTest::SetUp();
    // A loaded data set: two traits, three communities, two OTUs.
    MakeDataSet(false, false, 0, false);
    whichFormda = "dataFormda.txt";
    WriteFormda(tcst, whichFormda.c_str(), "t", csm_Float, cadat);
    OpenFormda(1);
    savedTrack_ = whichTrack;
    whichTrack = "sessTrk.txt";
    FreeGlobals1();
  }
  void TearDown() override {
    whichTrack = savedTrack_;
    SessionFilesTest::TearDown();
  }

  // Distinct values in every field of the full record.
  static void FillSettings() {
    whichHier = "sessHie.txt";
    whichRoVelComplex = "velocity.txt";
    isHierarchical = 1;
    traitBasedOpt = 1;
    hasHier = 1;
    hasRoVelComplexPROB = 1;
    optEnvStruct = 4;
    rese_opt = 6;
    reseCstOpt = 2;
    partOpt = 1;
    nchor[0] = 2;
    nchor[1] = 1;
    rcst[0] = 2;
    rcst[1] = 1;
    nGrPoly[0] = 3;
    nGrPoly[1] = 2;
    fuzzy = 3;
    fuzziness = 1.23456789;
    reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 1;
    groupDissMeth = 5;
    keepRichness = 1;
    nPart = 2;
    whichPart = 1;
    SetLabel(partLabel[0], "zones");
    SetLabel(partLabel[1], "soils");
    nGroupsP[0] = 2;
    nGroupsP[1] = 3;
    SetLabel(grLabelP[0][0], "low");
    SetLabel(grLabelP[0][1], "high");
    SetLabel(grLabelP[1][0], "a");
    SetLabel(grLabelP[1][1], "b");
    SetLabel(grLabelP[1][2], "c");
    const int memberships[2][3] = {{1, 2, 2}, {3, 1, 2}};
    for (int p = 0; p < 2; ++p)
      for (int c = 0; c < 3; ++c) groupRelP[p][c] = memberships[p][c];
    whichPartAOC = 1;
    whichPartCstAOC = 0;
    whichLevelGrCST = 2;
    nPartCst = 1;
    whichCstPart = 0;
    SetLabel(partCstLabel[0], "types");
    nGroupsCstP[0] = 2;
    SetLabel(grCstLabelP[0][0], "ab12");
    SetLabel(grCstLabelP[0][1], "cd34");
    whichLevelGrCstP[0] = 1;
    groupCstP[0][0] = 2;
    groupCstP[0][1] = 1;
    relSelect[0] = 1;
    relSelect[2] = 1;
    doDistrib = 1;
    adjacentRelOpt = 3;
    whichLevelCst = 1;
    poolCSTopt = 2;
    clusMethPoolCSTs = 0;
    SMWSize = 4;
  }

  // Every value back to zero (the names to "NULL") before a read.
  static void ClearSettings() {
    whichHier = whichRoVelComplex = "NULL";
    isHierarchical = traitBasedOpt = hasHier = hasRoVelComplexPROB = 0;
    optEnvStruct = rese_opt = reseCstOpt = partOpt = fuzzy = 0;
    fuzziness = 0;
    for (int j = 0; j < nch; ++j) nchor[j] = rcst[j] = nGrPoly[j] = 0;
    reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 0;
    groupDissMeth = keepRichness = 0;
    nPart = whichPart = nPartCst = whichCstPart = 0;
    whichPartAOC = whichPartCstAOC = doDistrib = adjacentRelOpt = whichLevelCst = 0;
    poolCSTopt = clusMethPoolCSTs = 0;
    whichLevelGrCST = 1;
    SMWSize = 1;
    AllocateFresh();
  }
  static void AllocateFresh() {
    groupRelP = Dim2<int>(10, ncsm);
    grLabelP = Dim3<char>(10, ncsm, kGroupLabelRoom);
    partLabel = Dim2<char>(10, kPartLabelRoom);
    nGroupsP = Dim1<int>(10);
    relSelect = Dim1<int>(ncsm);
    groupCstP = Dim2<int>(10, tcst);
    grCstLabelP = Dim3<char>(10, tcst, kGroupLabelRoom);
    partCstLabel = Dim2<char>(10, kPartLabelRoom);
    nGroupsCstP = Dim1<int>(10);
    whichLevelGrCstP = Dim1<int>(10);
  }

  std::string savedTrack_;
};

TEST_F(TrackTest, ShortRecordRestoresOnlyTheFormattedDataName) {
  WriteTrack(0);
  EXPECT_EQ(ReadText("sessTrk.txt"), "dataFormda.txt\n07Jul17\n");
  whichFormda = "other";
  rese_opt = 9;
  ReadTrack();
  EXPECT_EQ(whichFormda, "dataFormda.txt");
  EXPECT_EQ(rese_opt, 9);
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
  expected += "0 0 \n0 0 \n0 0 \n0\n0\n";
  expected += "0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  expected += "0\n0\n\n\n";          // nPart, whichPart, labels, group counts
  expected += "0 0 \n1\n";           // whichPartAOC, whichPartCstAOC, level
  expected += "0\n0\n\n\n\n";        // nPartCst, whichCstPart, labels, counts, levels
  expected += "0 0 0 \n0\n";         // relSelect, doDistrib
  expected += "0\n0\n0\n0\n1\n";
  EXPECT_EQ(ReadText("sessTrk.txt"), expected);
}

TEST_F(TrackTest, FullRecordRoundTripsEveryField) {
  FillSettings();
  WriteTrack(1);
  const std::string first = ReadText("sessTrk.txt");
  ClearSettings();
  ReadTrack();

  EXPECT_EQ(whichHier, "sessHie.txt");
  EXPECT_EQ(whichRoVelComplex, "velocity.txt");
  EXPECT_EQ(isHierarchical, 1);
  EXPECT_EQ(traitBasedOpt, 1);
  EXPECT_EQ(hasHier, 1);
  EXPECT_EQ(hasRoVelComplexPROB, 1);
  EXPECT_EQ(optEnvStruct, 4);
  EXPECT_EQ(rese_opt, 6);
  EXPECT_EQ(reseCstOpt, 2);
  EXPECT_EQ(partOpt, 1);
  EXPECT_EQ(nchor[0], 2);
  EXPECT_EQ(rcst[1], 1);
  EXPECT_EQ(nGrPoly[0], 3);
  EXPECT_EQ(fuzzy, 3);
  EXPECT_EQ(fuzziness, 1.23457);  // "%g": 6 significant digits
  EXPECT_EQ(reseTypeERank, 1);
  EXPECT_EQ(groupDissMeth, 5);
  EXPECT_EQ(keepRichness, 1);
  EXPECT_EQ(nPart, 2);
  EXPECT_EQ(whichPart, 1);
  EXPECT_STREQ(partLabel[1], "soils");
  EXPECT_EQ(nGroupsP[1], 3);
  EXPECT_STREQ(grLabelP[0][1], "high");
  EXPECT_EQ(groupRelP[1][0], 3);
  EXPECT_EQ(whichPartAOC, 1);
  EXPECT_EQ(whichLevelGrCST, 2);
  EXPECT_EQ(nPartCst, 1);
  EXPECT_STREQ(partCstLabel[0], "types");
  EXPECT_STREQ(grCstLabelP[0][1], "cd34");  // 4-character labels read one by one
  EXPECT_EQ(whichLevelGrCstP[0], 1);
  EXPECT_EQ(groupCstP[0][0], 2);
  EXPECT_EQ(relSelect[1], 0);
  EXPECT_EQ(relSelect[2], 1);
  EXPECT_EQ(doDistrib, 1);
  EXPECT_EQ(adjacentRelOpt, 3);
  EXPECT_EQ(poolCSTopt, 2);
  EXPECT_EQ(SMWSize, 4);
  // The current partitions.
  EXPECT_EQ(nGroups, 3);
  EXPECT_EQ(groupRel, groupRelP[1]);
  EXPECT_EQ(grLabel, grLabelP[1]);
  EXPECT_EQ(nCstGroups, 2);
  EXPECT_EQ(groupCst, groupCstP[0]);
  EXPECT_EQ(grCstLabel, grCstLabelP[0]);

  WriteTrack(1);
  EXPECT_EQ(ReadText("sessTrk.txt"), first);
}

TEST_F(TrackTest, OtherTagWarnsAndUsesOnlyTheFormattedDataName) {
  WriteText("sessTrk.txt", "oldFormda.txt\n01Jan99\n5\nNULL\n");
  FILE* console = std::tmpfile();
  FILE* savedIn = in;
  FILE* savedOut = out;
  BindConsole(savedIn, console);
  rese_opt = 7;
  ReadTrack();
  BindConsole(savedIn, savedOut);
  std::rewind(console);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, console);
  std::fclose(console);
  EXPECT_EQ(std::string(buffer, n),
            "\n\aFormda file is compatible, but other files of the session " +
                std::string(53, ' ') + "are not compatible with this program version.\n");
  EXPECT_EQ(whichFormda, "oldFormda.txt");
  EXPECT_EQ(rese_opt, 7);
}

TEST_F(TrackTest, IntegerAfterTheTagIsConsumedByTheProbe) {
  ClearSettings();
  WriteTrack(1);
  std::string text = ReadText("sessTrk.txt");
  text.insert(text.find("07Jul17\n") + 8, "3\n");
  WriteText("sessTrk.txt", text);
  envVecTrOpt = 0;
  ReadTrack();
  EXPECT_EQ(envVecTrOpt, 3);
  EXPECT_EQ(whichEnvRese, "NULL");
  EXPECT_EQ(SMWSize, 1);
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
    std::vector<std::string> changed = lines;
    changed[c.line] = c.value;
    std::string text;
    for (const std::string& l : changed) text += l + "\n";
    WriteText("sessTrk.txt", text);
    EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 2) << c.what;
  }
  // More memberships than OTUs at the partition's level.
  rcst[0] = 3;
  WriteTrack(1);
  EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 2);
}

TEST_F(TrackTest, TruncatedOrEmptyFileIsFatalCodeTwo) {
  FillSettings();
  WriteTrack(1);
  const std::string text = ReadText("sessTrk.txt");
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
  text.replace(text.find("zones "), 6, std::string(30, 'z') + " ");
  text.replace(text.find("high "), 5, "highest ");
  WriteText("sessTrk.txt", text);
  ClearSettings();
  ReadTrack();
  EXPECT_EQ(std::string(partLabel[0]), std::string(20, 'z'));
  EXPECT_STREQ(partLabel[1], "soils");
  EXPECT_STREQ(grLabelP[0][1], "high");
  EXPECT_STREQ(grLabelP[1][0], "a");
  EXPECT_EQ(SMWSize, 4);
}

TEST_F(TrackTest, MissingFileIsFatalCodeFour) {
  whichTrack = "noSuchTrk.txt";
  EXPECT_EQ(FatalCodeOf([] { ReadTrack(); }), 4);
}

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
  const int code = test_support::FatalCodeUnderFileSizeLimit(100, [] { WriteTrack(1); });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\ncan't write " + Path("sessTrk.txt") + " \nreason: File too large\n");
  EXPECT_EQ(ReadText("sessTrk.txt"), before);
  EXPECT_FALSE(FileExistsTemp("sessTrk.txt"));
}

}  // namespace
