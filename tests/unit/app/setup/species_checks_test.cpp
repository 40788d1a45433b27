/*
 * Runs the species and state routines on tiny hand-made tables and compares the global data set
 * with results worked out by hand. MakeOtus fills that data set, the routines rewrite it in place,
 * and OtuRow and SppRow read the two presence maps back as strings of '0' and '1'. Order matters:
 * CheckSpecies or a hand-filled map supplies the OTU-species map, SpeciesReleveMap follows it, and
 * the merging and trimming calls come last. The tests of two-character codes and of fusing rows
 * work mainly on local arrays instead.
 */
#include "app/setup/species_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/setup/species_rows.h"
#include "app/state/dataset.h"
#include "lib/core/dim.h"

namespace {

// All cases share the one global data set, so its arrays are released after each test to keep
// sizes and labels from leaking into the next.
class SpeciesChecksTest : public ::testing::Test {
 protected:
  void TearDown() override { dataset.ReleaseArrays(); }

  // OTUs with the given names and W rows (OTUs x communities); one trait.
  static void MakeOtus(const std::vector<std::string>& names,
                       const std::vector<std::vector<double>>& W) {
    dataset.ReleaseArrays();
    dataset.tcst = static_cast<int>(names.size());
    // The width comes from the first row, so W needs at least one row, and every row must be as
    // long as the first.
    dataset.ncsm = static_cast<int>(W[0].size());
    dataset.nch = 1;
    dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
    dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
    dataset.chtype = Dim1<int>(dataset.nch);
    dataset.onsta = Dim1<int>(dataset.nch);
    dataset.chrange = Dim1<double>(dataset.nch);
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    dataset.spp = Dim2<char>(dataset.tcst, kLabelRoom);
    for (int o = 0; o < dataset.tcst; ++o) {
      std::strcpy(dataset.spp[o], names[o].c_str());
      // Trait values are the OTU number plus one, which lets a test see which OTU a row came from
      // after rows are moved or dropped.
      dataset.csm_Float[o][0] = o + 1;
      for (int k = 0; k < dataset.ncsm; ++k) dataset.cadat[o][k] = W[o][k];
    }
    std::strcpy(dataset.chLabel[0], "sp");
    dataset.chtype[0] = 2;
  }
  // The length is taken from nSpp, so the string is right only once the species count matches the
  // map.
  static std::string OtuRow(int o) { return std::string(dataset.cstSppMap[o], static_cast<size_t>(dataset.nSpp)); }
  static std::string SppRow(int s) { return std::string(dataset.sppRelMap[s], static_cast<size_t>(dataset.ncsm)); }
};

TEST_F(SpeciesChecksTest, CountStatesSkipsTheMissingValue) {
  Dim2<double> B(4, 2);
  const double values[4][2] = {{1, -999}, {2, -999}, {2, 0}, {-999, 0}};
  for (int o = 0; o < 4; ++o)
    for (int t = 0; t < 2; ++t) B[o][t] = values[o][t];
  int onstaOut[2];
  CountStates(2, 4, onstaOut, B.get());
  // Trait 0 holds 1, 2, 2 and a missing value, giving two states; trait 1 holds only 0 besides
  // -999, giving one.
  EXPECT_EQ(onstaOut[0], 2);
  EXPECT_EQ(onstaOut[1], 1);
  Dim2<float> F(4, 2);
  for (int o = 0; o < 4; ++o)
    for (int t = 0; t < 2; ++t) F[o][t] = static_cast<float>(values[o][t]);
  CountStates(2, 4, onstaOut, F.get());
  EXPECT_EQ(onstaOut[0], 3);  // the single-precision form counts -999
  EXPECT_EQ(onstaOut[1], 2);
}

TEST_F(SpeciesChecksTest, RangeStatesOfQuantitativeTraitsOnly) {
  Dim2<double> B(3, 3);
  const double values[3][3] = {{-5, -999, 1}, {-2, -999, 7}, {-999, -999, 9}};
  for (int o = 0; o < 3; ++o)
    for (int t = 0; t < 3; ++t) B[o][t] = values[o][t];
  int types[3] = {3, 3, 2};
  double range[3] = {11, 11, 11};
  RangeStates(3, 3, B.get(), types, range);
  // The present values are -5 and -2, so the range is -2 - (-5) = 3.
  EXPECT_EQ(range[0], 3.0);
  EXPECT_EQ(range[1], 0.0);   // no present value
  EXPECT_EQ(range[2], 11.0);  // untouched
  Dim2<float> F(3, 3);
  for (int o = 0; o < 3; ++o)
    for (int t = 0; t < 3; ++t) F[o][t] = static_cast<float>(values[o][t]);
  float rangeF[3] = {11, 11, 11};
  RangeStates(3, 3, F.get(), types, rangeF);
  // Unlike the single-precision CountStates, this form does skip -999; counting it would give -2 -
  // (-999) = 997.
  EXPECT_EQ(rangeF[0], 3.0f);
  EXPECT_EQ(rangeF[2], 11.0f);
}

TEST_F(SpeciesChecksTest, CreatedLabelsAvoidEarlierLabels) {
  MakeOtus({"Andropogon lateralis", "Andropogon laevis", "Andropogon lanatus", "Cyperus",
            "Andropogon lateralis"},
           {{1}, {1}, {1}, {1}, {1}});
  // Mode 2 puts a created label before each name, while mode 1 in the tests below leaves the names
  // as they are. The three Andropogon names would all give "Anla", so the second and third change
  // letter case until they differ. The fifth OTU repeats the first name and joins species 0, hence
  // four species.
  CheckSpecies(2);
  ASSERT_EQ(dataset.nSpp, 4);
  EXPECT_STREQ(dataset.spp[0], "Anla Andropogon lateralis");
  EXPECT_STREQ(dataset.spp[1], "ANla Andropogon laevis");
  EXPECT_STREQ(dataset.spp[2], "ANLa Andropogon lanatus");
  EXPECT_STREQ(dataset.spp[3], "Cy Cyperus");
  EXPECT_EQ(OtuRow(0), "1000");
  EXPECT_EQ(OtuRow(4), "1000");
  EXPECT_EQ(OtuRow(3), "0001");
  // The last argument limits how many rows are searched: "ANla" stands in row 1, so one row misses
  // it and two rows find it.
  EXPECT_EQ(CheckIdenticalLabels("ANla", dataset.spp.get(), 1), 0);
  EXPECT_EQ(CheckIdenticalLabels("ANla", dataset.spp.get(), 2), 1);
}

TEST_F(SpeciesChecksTest, CreatedLabelKeepsAtMost70Characters) {
  const std::string name = "Ab " + std::string(67, 'c');  // 70 characters, as read
  MakeOtus({name}, {{1}});
  CheckSpecies(2);
  // The label and its blank take 5 characters, which leaves 65 of the name within the limit of 70.
  EXPECT_EQ(std::string(dataset.spp[0]), "Abcc " + name.substr(0, 65));
  // The cast keeps bytes above 127 from comparing as negative where char is signed.
  for (const char* c = dataset.spp[0]; *c != '\0'; ++c) EXPECT_GE(static_cast<unsigned char>(*c), 32);
}

TEST_F(SpeciesChecksTest, SpeciesCommunityMapCountsMissingAsPresent) {
  MakeOtus({"a", "b", "a"}, {{0, -999, 0}, {0, 0, 0}, {2, 0, 0}});
  CheckSpecies(1);
  SpeciesReleveMap();
  ASSERT_EQ(dataset.nSpp, 2);
  // Species "a" joins OTUs 0 and 2: the 2 marks the first community and the -999 marks the second.
  EXPECT_EQ(SppRow(0), "110");
  EXPECT_EQ(SppRow(1), "000");
}

TEST_F(SpeciesChecksTest, MergedSpeciesAreListedOnceWithBothSets) {
  // After a join the OTU-species map is block diagonal and "a" occurs twice.
  MakeOtus({"a", "b", "a"}, {{1, 0}, {1, 0}, {0, 3}});
  dataset.nSpp = 3;
  dataset.cstSppMap = Dim2<char>(dataset.tcst, dataset.nSpp + 1);
  for (int o = 0; o < 3; ++o)
    for (int s = 0; s < 3; ++s) dataset.cstSppMap[o][s] = o == s ? '1' : '0';
  dataset.sppRelMap = {};
  SpeciesReleveMap();
  CheckSpeciesMerge();
  ASSERT_EQ(dataset.nSpp, 2);
  EXPECT_STREQ(dataset.spp[0], "a");
  EXPECT_STREQ(dataset.spp[1], "b");
  // "a" gets community 0 from OTU 0 and community 1 from OTU 2.
  EXPECT_EQ(SppRow(0), "11");
  EXPECT_EQ(SppRow(1), "10");
  EXPECT_EQ(OtuRow(0), "10");
  EXPECT_EQ(OtuRow(2), "10");
  CheckCSTsSameSpecies();
  // The trait values 1, 2, 3 have been replaced; OTUs 0 and 2 now agree, and each value equals the
  // OTU's species index counted from 0.
  EXPECT_EQ(dataset.csm_Float[0][0], 0.0);
  EXPECT_EQ(dataset.csm_Float[1][0], 1.0);
  EXPECT_EQ(dataset.csm_Float[2][0], 0.0);
}

TEST_F(SpeciesChecksTest, CheckDataDropsAbsentOtusAndTrimsSpecies) {
  // OTU "b" has no abundance and the 1e-14 of "d" counts as none, so only OTUs 0 and 2 remain.
  MakeOtus({"a", "b", "c", "d"}, {{1, 0, 0}, {0, 0, 0}, {-999, 0, 0}, {0, 1e-14, 0}});
  dataset.hasPhylogeny = true;
  dataset.phylogenyMatrixType = 1;
  dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
  // Each cell encodes its old row and column, so 20 found at [1][0] proves that old row 2 moved up
  // to row 1.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dataset.phylogenyRese[i][j] = 10 * i + j;
  // RangeStates leaves traits of type 2 untouched, so type 3 is needed for the range checked
  // below.
  dataset.chtype[0] = 3;
  std::strcpy(dataset.chLabel[0], "h");
  CheckSpecies(1);
  SpeciesReleveMap();
  CheckData(1);
  ASSERT_EQ(dataset.tcst, 2);
  EXPECT_EQ(dataset.csm_Float[0][0], 1.0);
  EXPECT_EQ(dataset.csm_Float[1][0], 3.0);  // the OTU with -999 stays
  EXPECT_EQ(dataset.phylogenyRese[1][0], 20.0);
  EXPECT_EQ(dataset.phylogenyRese[0][1], 2.0);
  // Both remaining OTUs occur in community 0; the other two communities are left empty.
  EXPECT_EQ(dataset.ncst[0], 2);
  EXPECT_EQ(dataset.ncst[1], 0);
  EXPECT_EQ(dataset.emptyReleves, 2);
  EXPECT_EQ(dataset.onsta[0], 2);
  EXPECT_EQ(dataset.chrange[0], 2.0);
  ASSERT_EQ(dataset.nSpp, 2);
  EXPECT_STREQ(dataset.spp[0], "a");
  EXPECT_STREQ(dataset.spp[1], "c");
  EXPECT_EQ(OtuRow(0), "10");
  EXPECT_EQ(OtuRow(1), "01");
}

TEST_F(SpeciesChecksTest, TrimmingAllSpeciesReleasesTheSpeciesArrays) {
  MakeOtus({"a"}, {{0}});
  CheckSpecies(1);
  SpeciesReleveMap();
  // The only species has an OTU but occurs in no community, so nothing survives the trim.
  TrimSpecies(dataset.tcst);
  EXPECT_EQ(dataset.nSpp, 0);
  EXPECT_EQ(dataset.spp.get(), nullptr);
  EXPECT_EQ(dataset.cstSppMap.get(), nullptr);
}

TEST_F(SpeciesChecksTest, AddSpeciesCharAppendsTheSpeciesNumber) {
  MakeOtus({"a", "b", "a"}, {{1}, {1}, {1}});
  CheckSpecies(1);
  AddSpeciesChar();
  ASSERT_EQ(dataset.nch, 2);
  EXPECT_STREQ(dataset.chLabel[1], "sp");
  EXPECT_EQ(dataset.chtype[1], 2);
  // Species are numbered from 1 here, in the order of the species list.
  EXPECT_EQ(dataset.csm_Float[0][1], 1.0);
  EXPECT_EQ(dataset.csm_Float[1][1], 2.0);
  EXPECT_EQ(dataset.csm_Float[2][1], 1.0);
  EXPECT_EQ(dataset.csm_Float[2][0], 3.0);
}

// --- two-character codes ------------------------------------------------------------

TEST_F(SpeciesChecksTest, StatesOfTwoCharacterCodes) {
  // Each trait takes two characters: trait 0 reads 01, 01, 02 and trait 1 reads 02, 03, 02.
  char otu0[] = "0102", otu1[] = "0103", otu2[] = "0202";
  char* codes[] = {otu0, otu1, otu2};
  int counts[2];
  CountStates_OLD(2, 3, counts, codes);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);

  Dim2<char> states(4, 3);
  int count = 0;
  CountStatesChar(1, 3, &count, codes, states.get());
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(states[0], "02");
  EXPECT_STREQ(states[1], "03");

  Dim2<char> states2(4, 3);
  int freq[4] = {0, 0, 0, 0};
  CountStatesFreqChar(1, 3, &count, codes, states2.get(), freq);
  EXPECT_EQ(freq[0], 2);
  EXPECT_EQ(freq[1], 1);

  Dim2<char> states3(4, 3);
  int groups[3] = {1, 2, 1};
  // The nines show that unused entries are cleared: only two states occur, yet entry 2 must come
  // back as 0.
  int freq3[4] = {9, 9, 9, 9};
  // Only OTUs 0 and 2 are in group 1, so trait 0 contributes 01 and 02 once each.
  CountStatesFreqGroup(0, 3, &count, codes, states3.get(), freq3, 4, groups, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(freq3[0], 1);
  EXPECT_EQ(freq3[1], 1);
  EXPECT_EQ(freq3[2], 0);
}

TEST_F(SpeciesChecksTest, OlderFusionMovesTheLastSpeciesIntoTheGap) {
  MakeOtus({"a", "b", "a", "c"}, {{1}, {1}, {1}, {1}});
  dataset.nSpp = 4;
  dataset.cstSppMap = Dim2<char>(dataset.tcst, dataset.nSpp + 1);
  for (int o = 0; o < 4; ++o)
    for (int s = 0; s < 4; ++s) dataset.cstSppMap[o][s] = o == s ? '1' : '0';
  CheckSpecies_OLD(1);
  ASSERT_EQ(dataset.nSpp, 3);
  // "c" was species 3 and fills the place of the second "a", so the column of OTU 3 moves with it.
  EXPECT_STREQ(dataset.spp[2], "c");
  EXPECT_EQ(OtuRow(2), "100");
  EXPECT_EQ(OtuRow(3), "001");
}

TEST_F(SpeciesChecksTest, FusingMapRowsByGroup) {
  dataset.nSpp = 3;
  Dim2<char> rows(3, 4);
  std::strcpy(rows[0], "100");
  std::strcpy(rows[1], "010");
  std::strcpy(rows[2], "001");
  int groups[3] = {1, 2, 1};
  // Rows 0 and 2 share group 1 and are united in place; the return value is the number of rows
  // left.
  EXPECT_EQ(MatchSpeciesCST(3, rows.get(), groups), 2);
  EXPECT_EQ(std::string(rows[0], 3), "101");
  EXPECT_EQ(std::string(rows[1], 3), "010");
  EXPECT_EQ(groups[1], 2);

  // The call above changed the rows, so they are written afresh.
  std::strcpy(rows[0], "100");
  std::strcpy(rows[1], "010");
  std::strcpy(rows[2], "001");
  Dim2<char> pooled(2, 4);
  int groupOf[3] = {2, 2, 1};
  MatchSpeciesCSTPooled(3, 2, rows.get(), pooled.get(), groupOf);
  // Group numbers start at 1: group 1 holds only row 2, and group 2 unites rows 0 and 1.
  EXPECT_EQ(std::string(pooled[0], 3), "001");
  EXPECT_EQ(std::string(pooled[1], 3), "110");
  // The count was set without species arrays behind it, so it must not reach a later test.
  dataset.nSpp = 0;
}

}  // namespace
