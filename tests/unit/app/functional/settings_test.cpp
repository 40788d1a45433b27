/*
 * Runs the settings dialog on typed answers and checks the shared state it leaves, the text it
 * prints and the input it consumes. A test adjusts the fixture's state, joins its answers with
 * Script or Lines, passes them to Type and calls SettingsHierarchy. Answers are matched to
 * questions by order alone, so a question added, dropped or moved hands the later ones the wrong
 * input. The check on Unread shows that the dialog asked for as much as was typed. The analysis
 * 'H' takes the full script, while 'K' and 'A' ask fewer questions and get their own lists.
 */
#include "app/functional/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/functional/null_value_memory.h"
#include "settings_fixture.h"

namespace {

// The answers of one run of the dialog for the functional analysis, in the
// order it asks; an empty field is a question that is not asked.
struct Script {
  // The defaults answer a complete run on the fixture's 4 OTUs, 3 communities, 2 traits and 1
  // variable, so a test overrides just the fields it is about.
  std::string partition = "0";
  std::string species;
  // One field may answer several prompts: k chooses the keyboard, and the four numbers are the
  // groups of the four OTUs.
  std::string types = "k\n1 1 2 2";
  std::string fuzzy = "0";
  // Measure 1, then its follow-ups: resemblance option 6 and m for Mantel. Measures 2 to 4 have no
  // follow-up, so a test choosing one must replace the whole field.
  std::string congruence = "1\n6\nm";
  // Left empty because the selection of communities is asked with measure 5, the analysis of
  // variance.
  std::string communities;
  std::string variables = "1";
  std::string traits = "1";
  std::string otus = "1";
  std::string standardize = "n";
  // 99 iterations, taxa shuffle, no restriction, bootstrap. The last two are not asked after a
  // site shuffle, and the bootstrap is not asked with measure 5.
  std::string test = "99\nt\n0\ny";
  std::string seed = "2\n12345";
  std::string detail = "n";
  // Filled when the result file already exists, as the dialog then asks whether to erase it or
  // append to it.
  std::string resultFile;

  // Joins the fields in the order the dialog asks. Clearing a field removes its question
  // altogether instead of typing an empty line, so the order of this list has to follow any change
  // in the dialog's order.
  std::string Text() const {
    std::string text;
    for (const std::string* part :
         {&partition, &species, &types, &fuzzy, &congruence, &communities, &variables, &traits,
          &otus, &standardize, &test, &seed, &detail, &resultFile})
      if (!part->empty()) text += *part + "\n";
    return text;
  }
};

using Dialog = SettingsTest;

TEST_F(Dialog, AnalysisWithTaxaShuffleAndBootstrap) {
  Script s;
  s.partition = "1";
  Type(s.Text());
  SettingsHierarchy();
  // The line end after the last answer is left unread. A longer rest would mean that some answer
  // was never asked for.
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(saved.partOpt, 1);
  EXPECT_EQ(saved.traitBasedOpt, 1);
  // No field of the script supplies these three values, so they are checked as results of the run
  // and not as echoes of an answer.
  EXPECT_EQ(saved.poolCSTopt, 2);
  EXPECT_EQ(saved.clusMethPoolCSTs, 0);
  EXPECT_EQ(analysis.reseCSTopt, 1);
  EXPECT_EQ(Ints(dataset.partition_OTUs, 4), (std::vector<int>{1, 1, 2, 2}));
  // The number of distinct groups among 1 1 2 2, stored for both traits.
  EXPECT_EQ(dataset.nGrPoly[0], 2);
  EXPECT_EQ(dataset.nGrPoly[1], 2);
  EXPECT_EQ(saved.fuzzy, 0);
  EXPECT_EQ(analysis.opt_ro, 1);
  EXPECT_EQ(analysis.whichObj, 'r');
  EXPECT_EQ(saved.rese_opt, 6);
  EXPECT_EQ(analysis.opt_MatrixCorr, 'm');
  EXPECT_FALSE(analysis.squareDistMatrixOpt);
  EXPECT_EQ(Ints(dataset.relSelect, 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(dataset.eVarSelect[0], 1);
  EXPECT_EQ(Doubles(dataset.weight, 2), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(Ints(dataset.weight_OTUs, 4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_FALSE(analysis.restrictRaoWithinOpt);
  EXPECT_TRUE(analysis.keepAdditivity);
  EXPECT_FALSE(analysis.optUnitTotalAdjust2);
  EXPECT_FALSE(analysis.includePhylogeny);
  EXPECT_TRUE(analysis.optRndTests);
  EXPECT_FALSE(analysis.optWeightedNullModel);
  EXPECT_EQ(analysis.niter, 99);
  EXPECT_EQ(analysis.optTaxaSiteShuffle, 't');
  EXPECT_EQ(analysis.optRestrictPermutNullModel, 0);
  EXPECT_TRUE(analysis.doBootstrapOpt);
  EXPECT_EQ(analysis.seedOpt, 2);
  EXPECT_EQ(analysis.rseed, 12345u);
  EXPECT_EQ(analysis.printDetail, 0);
  EXPECT_EQ(analysis.tolvakMode, "w");
  EXPECT_EQ(saved.isHierarchical, 0);
  // Traits are numbered from 1 in their original order.
  EXPECT_EQ(Ints(dataset.nchor, 2), (std::vector<int>{1, 2}));
  EXPECT_FALSE(analysis.optCoVariable);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("FUNCTIONAL ANALYSIS SETTINGS"), std::string::npos);
  EXPECT_NE(screen.find("Enter the group of each OTU:\nOTU:    \t1\t2\t3\t4\nGroups: "),
            std::string::npos);
  // SetUp removed the result file, so there is nothing to erase or append to and the mode is "w"
  // without a question.
  EXPECT_EQ(screen.find("This session has a previous"), std::string::npos);
}

// The state starts with the restriction, nesting groups and bootstrap of an earlier run. A site
// shuffle asks about none of them, so the dialog has to reset them itself, or the old choices
// would stay in force for the new test.
TEST_F(Dialog, SiteShuffleAsksNoRestrictionAndClearsAnEarlierOne) {
  analysis.optRestrictPermutNullModel = 1;
  analysis.nestingMembershipOTUs = Dim1<int>(4);
  analysis.doBootstrapOpt = true;
  Script s;
  s.test = "10\ns";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.optTaxaSiteShuffle, 's');
  EXPECT_EQ(analysis.optRestrictPermutNullModel, 0);
  EXPECT_EQ(analysis.nestingMembershipOTUs.get(), nullptr);
  EXPECT_FALSE(analysis.doBootstrapOpt);
  const std::string screen = Screen();
  EXPECT_EQ(screen.find("OTU permutation restrictions"), std::string::npos);
  EXPECT_EQ(screen.find("Bootstrap"), std::string::npos);
}

TEST_F(Dialog, RestrictedPermutationsFromTheKeyboard) {
  Script s;
  // The capital T counts as t: the restriction question, which belongs to the taxa shuffle, still
  // follows. Answer 1 then brings the nesting groups, and n declines the bootstrap.
  s.test = "50\nT\n1\nk\n1 1 2 2\nn";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.optRestrictPermutNullModel, 1);
  ASSERT_NE(analysis.nestingMembershipOTUs.get(), nullptr);
  EXPECT_EQ(Ints(analysis.nestingMembershipOTUs, 4), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_FALSE(analysis.doBootstrapOpt);
  EXPECT_NE(Screen().find("Enter the nesting group of each OTU:\nOTU:            \t1\t2\t3\t4\n"
                          "Nesting groups: "),
            std::string::npos);
}

// A name that cannot be opened is reported and the file-or-keyboard question comes back, which is
// why f is typed twice. The four numbers may be spread over several lines, and the labels 3 and 4
// are kept as read.
TEST_F(Dialog, NestingGroupsFromAFileAfterOneThatDoesNotOpen) {
  const std::string good = WriteFile("nesting.txt", "3 3\n4 4\n");
  Script s;
  s.test = "50\nt\n1\nf\n/nonexistent/nesting.txt\nf\n" + good + "\ny";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(Ints(analysis.nestingMembershipOTUs, 4), (std::vector<int>{3, 3, 4, 4}));
  EXPECT_TRUE(analysis.doBootstrapOpt);
  EXPECT_NE(Errors().find("can't open /nonexistent/nesting.txt"), std::string::npos);
}

// Three numbers for four OTUs stop the dialog with a fatal code. A short file of types is treated
// differently: there the question is asked again.
TEST_F(Dialog, ShortNestingFileIsFatal) {
  const std::string shortFile = WriteFile("short_nesting.txt", "1 2 3");
  Script s;
  s.test = "50\nt\n1\nf\n" + shortFile;
  Type(s.Text());
  EXPECT_EQ(FatalCodeOf([] { SettingsHierarchy(); }), kFatalEndOfFile);
  EXPECT_NE(Errors().find("End of file " + shortFile), std::string::npos);
}

TEST_F(Dialog, TypesFromAFile) {
  // The word x is skipped while reading, so the four types are 2, 2, 5 and 7. The group count is
  // 3, the number of distinct labels and not the largest one.
  const std::string types = WriteFile("types.txt", "2 x 2\n5 7\n");
  Script s;
  s.types = "f\n" + types;
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(Ints(dataset.partition_OTUs, 4), (std::vector<int>{2, 2, 5, 7}));
  EXPECT_EQ(dataset.nGrPoly[0], 3);
}

TEST_F(Dialog, ShortTypesFileIsReportedAndAskedAgain) {
  for (int i = 0; i < 4; ++i) dataset.partition_OTUs[i] = 9;
  const std::string shortFile = WriteFile("short_types.txt", "1 2\n");
  Script s;
  s.types = "f\n" + shortFile + "\nk\n4 3 2 1";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_NE(Errors().find("\nEnd of file " + shortFile + "\n"), std::string::npos);
  // Two prompts: the first led to the short file, the second to the keyboard.
  EXPECT_EQ(Count(Screen(), "Read group memberships from file (f) or from the keyboard (k)?"), 2);
  EXPECT_EQ(Ints(dataset.partition_OTUs, 4), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(dataset.nGrPoly[0], 4);
}

// The second file has to supply all four values: the result is 1 1 1 2, with nothing carried over
// from the 1 2 of the short file or from the 9s set before.
TEST_F(Dialog, ShortTypesFileLeavesTheTypesUntouchedUntilAFullList) {
  for (int i = 0; i < 4; ++i) dataset.partition_OTUs[i] = 9;
  const std::string shortFile = WriteFile("short_types2.txt", "1 2\n");
  const std::string fullFile = WriteFile("full_types.txt", "1 1 1 2\n");
  Script s;
  s.types = "f\n" + shortFile + "\nf\n" + fullFile;
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Ints(dataset.partition_OTUs, 4), (std::vector<int>{1, 1, 1, 2}));
}

TEST_F(Dialog, SpeciesAsTypesSkipTheMembershipQuestion) {
  dataset.nSpp = 2;
  // One row per OTU with a character per species, plus room for the terminating zero: 2 + 1 = 3.
  dataset.cstSppMap = Dim2<char>(4, 3);
  const char* rows[] = {"10", "10", "01", "11"};  // the last species marked wins
  // Copies 3 characters so that the zero goes along. The rows give species 1, 1, 2 and 2; "11"
  // marks both species and ends up as 2.
  for (int i = 0; i < 4; ++i) std::memcpy(dataset.cstSppMap[i], rows[i], 3);
  Script s;
  s.species = "y";
  // Both answers of this field go, the k and the list, since the groups now come from the species
  // map.
  s.types.clear();
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_TRUE(analysis.OTUsTypesAreSpecies);
  EXPECT_EQ(Ints(dataset.partition_OTUs, 4), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(Screen().find("Read group memberships"), std::string::npos);
}

// Having species adds the question, and n leads back to the usual one, so the types are those of
// the script and not of the map.
TEST_F(Dialog, SpeciesDeclinedAsksTheMembershipQuestion) {
  dataset.nSpp = 2;
  dataset.cstSppMap = Dim2<char>(4, 3);
  Script s;
  s.species = "n";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_FALSE(analysis.OTUsTypesAreSpecies);
  EXPECT_EQ(Ints(dataset.partition_OTUs, 4), (std::vector<int>{1, 1, 2, 2}));
}

// The typed 1 is not the stored code: it becomes 3, the position of the fuzzy text in fuzzyInfo,
// and fuzziness is set to 1.0. The answer 0 stores 0 and leaves fuzziness alone.
TEST_F(Dialog, FuzzyAnswerStoresCode3) {
  saved.fuzziness = 0.25;
  Script s;
  s.fuzzy = "1";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(saved.fuzzy, 3);
  EXPECT_EQ(saved.fuzziness, 1.0);
  s.fuzzy = "0";
  // Set again because the first run changed it to 1.0; a value other than 1.0 shows that the
  // second run does not touch it.
  saved.fuzziness = 0.25;
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(saved.fuzzy, 0);
  EXPECT_EQ(saved.fuzziness, 0.25);
}

// A refused measure shows the menu once more, so menus is one more than the two refusal counts
// together. The row MixedAcceptsOnly1 has 3 + 1 refusals and therefore 5 menus.
struct CongruenceCase {
  const char* name;
  int nominal, quantitative;    // temEnvQual, temEnvQuant
  const char* typed;            // answers at the menu until one is taken, then its questions
  int menus;                    // times the menu is shown
  int opt_ro;
  int nominalRefusals, quantitativeRefusals;  // reasons given for the refusals
};

class CongruenceTest : public SettingsTest,
                       public ::testing::WithParamInterface<CongruenceCase> {};

TEST_P(CongruenceTest, RefusedMeasuresSayWhyAndShowTheMenuAgain) {
  const CongruenceCase& c = GetParam();
  dataset.temEnvQual = c.nominal;
  dataset.temEnvQuant = c.quantitative;
  Script s;
  s.congruence = c.typed;
  // Measure 5 changes the questions that follow: the communities are selected first, and no
  // bootstrap is offered.
  if (c.opt_ro == 5) {
    s.communities = "1";
    s.variables = "1";
    s.test = "99\nt\n0";
  }
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.opt_ro, c.opt_ro);
  EXPECT_EQ(Count(Screen(), "\nMeasuring congruence using\n"), c.menus);
  // The text searched for runs from the reason into the next menu, so a reason printed without a
  // new menu after it is not counted.
  EXPECT_EQ(Count(Screen(), "\nThis measure cannot be used: matrix E contains nominal "
                            "variables.\n\nMeasuring congruence using\n"),
            c.nominalRefusals);
  EXPECT_EQ(Count(Screen(), "\nAnalysis of variance cannot be used: matrix E contains "
                            "quantitative variables, and the groups must be defined by nominal "
                            "ones.\n\nMeasuring congruence using\n"),
            c.quantitativeRefusals);
}

// The typed answers include the refused ones, in order. For MixedAcceptsOnly1 they are 5, refused
// for the quantitative variable, then 4, 3 and 2, refused for the nominal one, then 1 with
// resemblance 10 and m.
INSTANTIATE_TEST_SUITE_P(
    Cases, CongruenceTest,
    ::testing::Values(
        CongruenceCase{"NominalRefuses2To4", 1, 0, "2\n3\n4\n1\n6\nm", 4, 1, 3, 0},
        CongruenceCase{"NominalAccepts5", 1, 0, "5\n6", 1, 5, 0, 0},
        CongruenceCase{"QuantitativeRefuses5", 0, 1, "5\n2", 2, 2, 0, 1},
        CongruenceCase{"QuantitativeAccepts3", 0, 1, "3", 1, 3, 0, 0},
        CongruenceCase{"QuantitativeAccepts4", 0, 1, "4", 1, 4, 0, 0},
        CongruenceCase{"MixedAcceptsOnly1", 1, 1, "5\n4\n3\n2\n1\n10\nm", 5, 1, 3, 1}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Dialog, ProcrustesAsksNoResemblanceAndNoMantelQuestion) {
  // Differs from the 6 of the usual script, so finding 4 afterwards shows that the option was
  // neither asked nor reset.
  saved.rese_opt = 4;
  Script s;
  s.congruence = "2";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(saved.rese_opt, 4);
  const std::string screen = Screen();
  EXPECT_EQ(screen.find("Resemblance function option"), std::string::npos);
  EXPECT_EQ(screen.find("Mantel (m) or Rd"), std::string::npos);
}

// Choosing r instead of m adds a question on squaring the distances, answered here by the final y.
TEST_F(Dialog, RdWithSquaredDistances) {
  Script s;
  s.congruence = "1\n10\nr\ny";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(saved.rese_opt, 10);
  EXPECT_EQ(analysis.opt_MatrixCorr, 'r');
  EXPECT_TRUE(analysis.squareDistMatrixOpt);
}

TEST_F(Dialog, AnalysisOfVarianceSelectsCommunitiesAndGroupingVariables) {
  // Measure 5 needs groups defined by nominal variables, so E is changed from quantitative to
  // nominal before the dialog runs.
  dataset.temEnvQuant = 0;
  dataset.temEnvQual = 1;
  Script s;
  s.congruence = "5\n8";
  // 2 asks for a selection and is followed by one 0 or 1 per community, so c2 is left out.
  s.communities = "2\n1 0 1";
  s.variables = "1";
  s.test = "99\nt\n0";  // no bootstrap question
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.opt_ro, 5);
  EXPECT_EQ(saved.rese_opt, 8);
  EXPECT_EQ(Ints(dataset.relSelect, 3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(dataset.eVarSelect[0], 1);
  EXPECT_FALSE(analysis.doBootstrapOpt);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Select communities:\n(enter 0 for exclusion or 1 for inclusion)\n"
                        "c1 c2 c3 \n"),
            std::string::npos);
  EXPECT_NE(screen.find("Select the variable to be used to define groups:\n"), std::string::npos);
  EXPECT_EQ(screen.find("Bootstrap"), std::string::npos);
}

// Options that compute the same measure are stored under one code: 7 becomes 6 and 9 becomes 8. In
// the last case 5 and 11 lie outside the accepted options, so the reader goes on to 10.
TEST_F(Dialog, ResemblanceAnswersAreStoredAsTheMeasureComputed) {
  const struct {
    const char* typed;
    int stored;
  } cases[] = {{"6", 6}, {"7", 6}, {"8", 8}, {"9", 8}, {"10", 10}, {"5\n11\n10", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(std::string(c.typed) + "\n");
    int code = 0;
    SettingReseFunction(&code, "communities");
    EXPECT_EQ(code, c.stored);
    // Position 0 makes this a check that the screen begins with the menu. The menu names 6 and 10,
    // although the cases show that 7, 8 and 9 are accepted as well.
    EXPECT_EQ(Screen().rfind("\nResemblance function option:\n\t6   Euclidean distance\n"
                             "\t10  chord distance\nType option no.: ",
                             0),
              0u);
  }
}

TEST_F(Dialog, SelectedVariablesTraitsAndOTUs) {
  // Loads a second variable, so that one can be excluded while the other stays in E.
  LoadDataSet(4, 3, 2, 2);
  Script s;
  s.variables = "2\n0 1";
  s.traits = "2\n1 0";
  // Leaving out an OTU brings two further questions, both answered y. With the usual answer 1 they
  // are not asked, and the first test ends with restrictRaoWithinOpt false and keepAdditivity
  // true.
  s.otus = "2\n1 1 0 1\ny\ny";
  s.standardize = "y";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(Ints(dataset.eVarSelect, 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(Doubles(dataset.weight, 2), (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(Ints(dataset.weight_OTUs, 4), (std::vector<int>{1, 1, 0, 1}));
  EXPECT_TRUE(analysis.restrictRaoWithinOpt);
  EXPECT_FALSE(analysis.keepAdditivity);  // y: rescale to unit community totals
  EXPECT_TRUE(analysis.optUnitTotalAdjust2);
  EXPECT_NE(Screen().find("Enter 0 for exclusion or 1 for inclusion for 4 OTUs\n"),
            std::string::npos);
}

// A trait's weight is 1 divided by the number of selected traits in its group. Group 5 has three
// traits, but the last is excluded, so the other two get 1/2 and not 1/3; group 2 has one trait
// with weight 1, and the excluded trait gets 0.
TEST_F(Dialog, TraitGroupWeightsFollowEffectiveGroupSizes) {
  LoadDataSet(4, 3, 4, 1);
  dataset.hasTraitGroups = true;
  const int groups[] = {5, 5, 2, 5};
  for (int t = 0; t < 4; ++t) dataset.traitGroups[t] = groups[t];
  Script s;
  s.traits = "2\n1 1 1 0\ny";  // group 5 has two selected traits, group 2 one
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(Doubles(dataset.weight, 4), (std::vector<double>{0.5, 0.5, 1.0, 0.0}));
}

TEST_F(Dialog, TraitGroupWeightsDeclined) {
  LoadDataSet(4, 3, 3, 1);
  dataset.hasTraitGroups = true;
  for (int t = 0; t < 3; ++t) dataset.traitGroups[t] = 1;
  Script s;
  // All three traits share a group, so accepting would give each 1/3; after n each keeps weight 1.
  s.traits = "1\nn";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Doubles(dataset.weight, 3), (std::vector<double>{1.0, 1.0, 1.0}));
}

// With a phylogeny in the data set the types are copied as the phylogenetic partition, with their
// labels unchanged. nTaxa counts distinct labels: 3, 1, 3 and 8 make 3 taxa, although the largest
// label is 8.
TEST_F(Dialog, PhylogenyFollowsTheDataSet) {
  dataset.hasPhylogeny = true;
  Script s;
  s.types = "k\n3 1 3 8";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_TRUE(analysis.includePhylogeny);
  ASSERT_NE(analysis.partition_OTUs_Phyl.get(), nullptr);
  EXPECT_EQ(Ints(analysis.partition_OTUs_Phyl, 4), (std::vector<int>{3, 1, 3, 8}));
  EXPECT_EQ(analysis.nTaxa, 3);
  EXPECT_EQ(analysis.fuzzyPhyl, 1);
  // The next session has no phylogeny: the analysis must not include one.
  dataset.hasPhylogeny = false;
  // Runs on the state left by the first dialog, where includePhylogeny is true, so the flag has to
  // be cleared by the second run.
  Type(Script().Text());
  SettingsHierarchy();
  EXPECT_FALSE(analysis.includePhylogeny);
}

// In trait ranking the flag set before the call decides, not the data set. The analysis 'H' would
// turn it off here, as hasPhylogeny is false.
TEST_F(Dialog, TraitRankingKeepsAPhylogenyItsCallerAskedFor) {
  shell.optmain = 'K';
  analysis.includePhylogeny = true;
  dataset.hasPhylogeny = false;
  // Keyboard, types, no fuzzy weighting, measure 2 without follow-ups, all variables, all traits,
  // no standardization.
  Type(Lines({"k", "2 2 1 1", "0", "2", "1", "1", "n"}));
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_TRUE(analysis.includePhylogeny);
  ASSERT_NE(analysis.partition_OTUs_Phyl.get(), nullptr);
  EXPECT_EQ(Ints(analysis.partition_OTUs_Phyl, 4), (std::vector<int>{2, 2, 1, 1}));
  EXPECT_EQ(analysis.nTaxa, 2);
}

TEST_F(Dialog, ClockSeed) {
  Script s;
  s.seed.assign(1, '1');  // option 1: the clock
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.seedOpt, 1);
  // The seed depends on the time of the run, so no exact value can be expected.
  EXPECT_GT(analysis.rseed, 0u);
}

TEST_F(Dialog, LargestSeedAndIterationRangesAreAccepted) {
  // The largest count keeps 23 x 2147483646 null values (368 GB): on a machine
  // with less memory it is refused with that figure and asked again.
  const bool fits = NullValueBytes(2147483647, 23, 1) <= PhysicalMemoryBytes();
  Script s;
  // 0 lies just below the accepted range. The fallback of 2147483 iterations needs about 0.37 GB
  // (23 x 2147482 x 8 bytes), and s avoids the restriction and bootstrap questions.
  s.test = fits ? "0\n2147483647\ns" : "0\n2147483647\n2147483\ns";
  // 4294967296 is 2^32, one more than a 32-bit unsigned seed can hold; the next answer is the
  // largest accepted value.
  s.seed = "2\n4294967296\n4294967295";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.niter, fits ? 2147483647 : 2147483);
  const std::string errors = Errors();
  if (!fits) {
    // The expected text stops before the amount of memory, which differs between machines.
    EXPECT_NE(errors.find("\nIncorrect input = 2147483647. The test would keep 368.0 GB of null "
                            "values (23 statistics x 2147483646 iterations x 8 bytes), more than "
                            "the "),
              std::string::npos);
  }
  EXPECT_EQ(analysis.rseed, 4294967295u);
  EXPECT_NE(errors.find("Incorrect input = 0. Reenter.\nAccepted input: 1 to 2.14748e+09\n"),
            std::string::npos);
  // Numbers appear with six significant digits, so the refused 4294967296 and the limit 4294967295
  // look the same in this message.
  EXPECT_NE(errors.find("Incorrect input = 4.29497e+09. Reenter.\nAccepted input: 0 to "
                        "4.29497e+09\n"),
            std::string::npos);
  EXPECT_NE(Screen().find("\nEnter seed (integer in the 0 to 4294967295 interval):\n"),
            std::string::npos);
}

// The old file makes the dialog ask for a mode. The x is refused and asked again, and the capital
// A is stored as "a".
TEST_F(Dialog, ExistingResultFileAsksEraseOrAppend) {
  FILE* f = std::fopen(resultFile_.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("old results\n", f);
  std::fclose(f);
  Script s;
  s.detail = "y";
  s.resultFile = "x\nA";
  Type(s.Text());
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.printDetail, 1);
  EXPECT_EQ(analysis.tolvakMode, "a");
  EXPECT_NE(Screen().find("\nThis session has a previous " + resultFile_ +
                          " file.\nOptions:\n   w  erase file and create a new one\n"
                          "   a  append results to same file\nType option: "),
            std::string::npos);
  EXPECT_NE(Errors().find("Incorrect input = x. Reenter.\nAccepted input: W A\n"),
            std::string::npos);
}

// Three situations in turn: no file gives "w" without a question, an existing file makes the
// dialog ask, and a macro run appends without asking. Nothing is typed in the first and last, so a
// question there would run into the end of the input.
TEST_F(Dialog, ResultFileModes) {
  Type("");
  GetTolvakMode(resultFile_.c_str());
  EXPECT_EQ(analysis.tolvakMode, "w");
  EXPECT_EQ(Screen(), "");
  FILE* f = std::fopen(resultFile_.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Closed without writing: the file's existence brings up the question, not its content.
  std::fclose(f);
  Type("w\n");
  GetTolvakMode(resultFile_.c_str());
  EXPECT_EQ(analysis.tolvakMode, "w");
  analysis.runMacro = true;
  Type("");
  GetTolvakMode(resultFile_.c_str());
  EXPECT_EQ(analysis.tolvakMode, "a");
  EXPECT_EQ(Screen(), "");
}

// The values set beforehand show what ranking does with settings it does not ask for: partOpt goes
// back to 0 and the OTU weights to 1, while niter keeps its 7.
TEST_F(Dialog, TraitRankingSkipsTheAnalysisOnlyQuestions) {
  shell.optmain = 'K';
  saved.partOpt = 2;
  analysis.niter = 7;
  for (int i = 0; i < 4; ++i) dataset.weight_OTUs[i] = 0;
  // types, fuzzy, congruence with its questions, variables, traits, standardization
  Type(Lines({"k", "1 2 1 2", "1", "1", "6", "r", "n", "1", "1", "n"}));
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(saved.partOpt, 0);
  EXPECT_EQ(saved.fuzzy, 3);
  EXPECT_EQ(analysis.opt_MatrixCorr, 'r');
  EXPECT_EQ(Ints(dataset.weight_OTUs, 4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(analysis.niter, 7);
  EXPECT_EQ(Ints(dataset.nchor, 2), (std::vector<int>{1, 2}));
  const std::string screen = Screen();
  EXPECT_EQ(screen.find("Data partition type"), std::string::npos);
  EXPECT_EQ(screen.find("OTUs in matrix B"), std::string::npos);
  EXPECT_EQ(screen.find("iterations"), std::string::npos);
  EXPECT_EQ(screen.find("detailed results"), std::string::npos);
}

TEST_F(Dialog, TraitRankingRefusalsDependOnTheCriterion) {
  // With a nominal variable in E, Procrustes and RV redraw the menu for the
  // criteria on E.  Regression and analysis of variance define no ranking
  // statistic, and the niche-conservatism criteria use matrix correlations
  // only: the reader complains and asks again, without a new menu.
  shell.optmain = 'K';
  dataset.temEnvQual = 1;
  // A refusal that redraws the menu adds to menus; one by the reader does not. For criterion 9,
  // answers 2 and 3 redraw it, giving 3 menus, and 4 and 5 are turned down by the reader.
  // Criterion 5 takes 2 at once despite the nominal variable, and criterion 14 accepts nothing but
  // 1, with a single menu.
  const struct {
    int criterion;
    const char* typed;
    int menus, opt_ro;
    const char* complaint;
  } cases[] = {
      {9, "2\n3\n4\n5\n1\n6\nm", 3, 1, "Incorrect input = 5. Reenter.\nAccepted input: 1 2 3 \n"},
      {1, "3\n1\n6\nm", 2, 1, ""},
      {5, "2", 1, 2, ""},
      {14, "2\n3\n4\n1\n6\nm", 1, 1, "Incorrect input = 3. Reenter.\nAccepted input: 1 \n"},
      {15, "5\n1\n6\nm", 1, 1, "Incorrect input = 5. Reenter.\nAccepted input: 1 \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.criterion);
    analysis.opt_struct = c.criterion;
    Type(Lines({"k", "1 1 1 1", "0", c.typed, "1", "1", "n"}));
    SettingsHierarchy();
    EXPECT_EQ(Unread(), "\n");
    EXPECT_EQ(analysis.opt_ro, c.opt_ro);
    EXPECT_EQ(Count(Screen(), "\nMeasuring congruence using\n"), c.menus);
    EXPECT_NE(Errors().find(c.complaint), std::string::npos);
  }
}

TEST_F(Dialog, TraitRankingCriteria10And16AskNoResemblance) {
  shell.optmain = 'K';
  analysis.opt_struct = 16;
  saved.rese_opt = 3;
  // After measure 1 comes m directly, with no resemblance option between them; the 3 stored
  // earlier has to survive.
  Type(Lines({"k", "1 1 1 1", "0", "1", "m", "1", "1", "n"}));
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(saved.rese_opt, 3);
  EXPECT_EQ(Screen().find("Resemblance function option"), std::string::npos);
}

// The simulation study brings its own types and seed. The dialog does not ask for them, but it
// still counts the groups, 3 for the types 1 2 2 3, and it leaves the seed at 77. Measure 2 is
// accepted although a nominal variable is flagged.
TEST_F(Dialog, SimulationStudyUsesItsOwnTypesAndSeed) {
  shell.optmain = 'A';
  saved.whichTolvak = resultFile_;
  const int types[] = {1, 2, 2, 3};
  for (int i = 0; i < 4; ++i) dataset.partition_OTUs[i] = types[i];
  analysis.rseed = 77;
  dataset.temEnvQual = 1;
  dataset.temEnvQuant = 1;
  // partition, fuzzy, congruence 2 (no refusal), traits, OTUs,
  // standardization, iterations, shuffle, restriction, bootstrap, detail
  Type(Lines({"0", "0", "2", "1", "1", "n", "20", "t", "0", "n", "n"}));
  SettingsHierarchy();
  EXPECT_EQ(Unread(), "\n");
  EXPECT_EQ(analysis.opt_ro, 2);
  EXPECT_EQ(dataset.nGrPoly[0], 3);
  EXPECT_EQ(analysis.niter, 20);
  EXPECT_EQ(analysis.rseed, 77u);
  const std::string screen = Screen();
  EXPECT_EQ(screen.find("Read group memberships"), std::string::npos);
  EXPECT_EQ(screen.find("Variables in matrix E"), std::string::npos);
  EXPECT_EQ(screen.find("random number generator"), std::string::npos);
}

// The input ends after two of the four groups. The dialog must stop with the end-of-file code,
// since asking again could never get an answer.
TEST_F(Dialog, EndOfInputIsFatal) {
  Type("0\nk\n1 1");
  EXPECT_EQ(FatalCodeOf([] { SettingsHierarchy(); }), kFatalEndOfFile);
}

}  // namespace
