#include "app/setup/raw_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup_fixture.h"
#include "lib/core/dim.h"

namespace {

// The answers of a raw set-up with B (OTUs as rows unless `bOrientation`),
// no phylogeny, W, no species and no E; `middle` goes after the trait groups
// question, `tail` after the W orientation.
struct Answers {
  std::string b = "b.txt", w = "w.txt";
  std::string f, s, e;  // optional files
  int otus = 3, traits = 2, communities = 2;
  std::string bLabels = "1", bOrientation = "2", types = "3 3";
  std::string phylogeny;    // answers of the phylogeny block
  std::string wLabels = "1", wOrientation = "2";
  std::string wVectors;     // answers after option 3
  std::string species, environment;
  // Answers given where a refused B or W file is asked for again.
  std::string bRetry, wRetry;
  // When not empty, the answers to the B sizes in place of otus and traits.
  std::string bSizes;
};

class RawSetupTest : public SetupTest {
 protected:
  std::string Build(const Answers& a) {
    std::string t = Path(a.b) + "\n";
    t += a.f.empty() ? "0\n" : "1\n" + Path(a.f) + "\n";
    t += Path(a.w) + "\n";
    t += a.s.empty() ? "0\n" : "1\n" + Path(a.s) + "\n";
    t += a.e.empty() ? "0\n" : "1\n" + Path(a.e) + "\n";
    t += a.bSizes.empty() ? std::to_string(a.otus) + "\n" + std::to_string(a.traits) + "\n"
                          : a.bSizes;
    t += a.bLabels + "\n" + a.bOrientation + "\n" + a.bRetry + "k\n" + a.types + "\ny\n0\n";
    t += a.phylogeny;
    t += std::to_string(a.communities) + "\n" + a.wLabels + "\n" + a.wOrientation + "\n";
    t += a.wVectors + a.wRetry + a.species + a.environment;
    return t;
  }
  void Run(const Answers& a) {
    Type(Build(a));
    IFFormat();
  }
};

TEST_F(RawSetupTest, BothOrientationsOfBAndWGiveTheSameMatrices) {
  struct Case {
    const char* b;
    const char* bOrientation;
    const char* w;
    const char* wOrientation;
  } cases[] = {
      {"1 10\n2 20\n3 30\nh, leaf\n", "2", "1 0\n0 2\n5 7\nr1 r2\n", "2"},
      {"1 2 3 ; 10 20 30 h, leaf\n", "1", "1 0 5\n0 2 7\nr1 r2\n", "1"},
  };
  for (const Case& c : cases) {
    WriteText("b.txt", c.b);
    WriteText("w.txt", c.w);
    Answers a;
    a.bLabels = "2";
    a.bOrientation = c.bOrientation;
    a.wLabels = "2";
    a.wOrientation = c.wOrientation;
    Run(a);
    Errors();
    LoadWritten();
    const double B[3][2] = {{1, 10}, {2, 20}, {3, 30}};
    const double W[3][2] = {{1, 0}, {0, 2}, {5, 7}};
    for (int o = 0; o < 3; ++o) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(dataset.csm_Float[o][k], B[o][k]) << c.b;
        EXPECT_EQ(dataset.cadat[o][k], W[o][k]) << c.w;
      }
    }
    EXPECT_STREQ(dataset.chLabel[0], "h,");
    EXPECT_STREQ(dataset.chLabel[1], "leaf");
    EXPECT_STREQ(dataset.reLabel[1], "r2");
    EXPECT_EQ(dataset.onsta[0], 3);
  }
}

// A B or W file that is not laid out as the set-up was told is refused with
// the file, the line or the counts and what was expected; its name is asked
// again and the set-up goes on with the file given then.
TEST_F(RawSetupTest, FilesNotLaidOutAsToldAreRefusedAndAskedAgain) {
  const std::string range = "expected a number from -1e+50 to 1e+50 (-999 marks a missing value)\n";
  const std::string transposed =
      " holds 2 lines of 3 numbers, the transpose of the 3 rows of 2 numbers expected: choose the "
      "other orientation\n";
  struct Case {
    const char* what;
    const char* b;
    const char* w;
    const char* bLabels;
    const char* wLabels;
    bool bRefused;
    std::string message;  // after "file <name>"
  } cases[] = {
      {"row names", "sp1 6 10\nsp2 7 11\nsp3 8 12\n", "1 2\n3 4\n5 6\n", "1", "1", true,
       " line 1: \"sp1\" is not a number; expected 3 rows of 2 numbers\n"},
      {"unit glued to a number", "1 2\n3 4cm\n5 6\n", "1 2\n3 4\n5 6\n", "1", "1", true,
       " line 2: \"4cm\" is not a number; expected 3 rows of 2 numbers\n"},
      {"one OTU more in the file", "1 2\n3 4\n5 6\n7 8\nh w\n", "1 2\n3 4\n5 6\n", "1", "1", true,
       " holds more numbers than expected: expected 6 (3 rows of 2 numbers), found 8\n"
       "the file holds 8 numbers: 4 rows of 2, not 3 rows of 2\n"},
      {"one trait more in the file", "1 2 0\n3 4 0\n5 6 0\n", "1 2\n3 4\n5 6\n", "1", "1", true,
       " holds more numbers than expected: expected 6 (3 rows of 2 numbers), found 9\n"
       "the file holds 9 numbers: 3 rows of 3, not 3 rows of 2\n"},
      {"transposed B", "1 3 5\n2 4 6\n", "1 2\n3 4\n5 6\n", "1", "1", true, transposed},
      {"transposed W", "1 2\n3 4\n5 6\n", "1 3 5\n2 4 6\n", "1", "1", false, transposed},
      {"nan in B", "1 2\n3 nan\n5 6\n", "1 2\n3 4\n5 6\n", "1", "1", true,
       std::string(" line 2: found \"nan\", ") + range},
      {"inf in W", "1 2\n3 4\n5 6\n", "1 2\n3 4\n5 -Inf\n", "1", "1", false,
       std::string(" line 3: found \"-Inf\", ") + range},
      {"overflow in W", "1 2\n3 4\n5 6\n", "1 2\n3 1e309\n5 6\n", "1", "1", false,
       std::string(" line 2: found \"1e309\", ") + range},
      {"square overflows in B", "1 2\n3 4\n1E308 6\n", "1 2\n3 4\n5 6\n", "1", "1", true,
       std::string(" line 3: found \"1E308\", ") + range},
      {"fewer labels", "1 2\n3 4\n5 6\nonly\n", "1 2\n3 4\n5 6\n", "2", "1", true,
       " holds 1 labels after its numbers; expected 2 labels\n"},
      {"one OTU fewer, with labels", "1 2\n3 4\nh w\n", "1 2\n3 4\n5 6\n", "2", "1", true,
       " line 3: \"h\" is not a number; expected 3 rows of 2 numbers\n"
       "the file holds 4 numbers: 2 rows of 2, not 3 rows of 2\n"},
      {"one OTU more, with labels", "1 2\n3 4\n5 6\n7 8\nh w\n", "1 2\n3 4\n5 6\n", "2", "1", true,
       " line 5: 2 more items after the 2 labels; expected the end of the file (3 rows of 2 "
       "numbers and 2 labels)\nthe file holds 8 numbers: 4 rows of 2, not 3 rows of 2\n"},
      {"header row in W", "1 2\n3 4\n5 6\n", "r1 r2\n1 2\n3 4\n5 6\n", "1", "2", false,
       " line 1: \"r1\" is not a number; expected 3 rows of 2 numbers\n"},
      {"stray word in W", "1 2\n3 4\n5 6\n", "1 x 2 ; 3 4 5 6\n", "1", "1", false,
       " line 1: \"x\" is not a number; expected 3 rows of 2 numbers\n"},
  };
  for (const Case& c : cases) {
    WriteText("b.txt", c.b);
    WriteText("w.txt", c.w);
    WriteText("good_b.txt", "1, 2 ;\n\"3\" 4\n5 6\nh w\n");
    WriteText("good_w.txt", "1 2\n3 4\n5 6\nr1 r2\n");
    Answers a;
    a.bLabels = c.bLabels;
    a.wLabels = c.wLabels;
    // After a refusal the file's name and its own questions come again.
    if (c.bRefused)
      a.bRetry = Path("good_b.txt") + "\n3\n2\n" + c.bLabels + "\n2\n";
    else
      a.wRetry = Path("good_w.txt") + "\n2\n" + std::string(c.wLabels) + "\n2\n";
    Run(a);
    EXPECT_NE(Screen().find("to leave, end the input (Ctrl-D)"), std::string::npos) << c.what;
    const std::string refused = c.bRefused ? "b.txt" : "w.txt";
    EXPECT_EQ(Errors(), "\nfile " + Path(refused) + c.message) << c.what;
    LoadWritten();
    for (int o = 0; o < 3; ++o) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(dataset.csm_Float[o][k], 2 * o + k + 1) << c.what;
        EXPECT_EQ(dataset.cadat[o][k], 2 * o + k + 1) << c.what;
      }
    }
    if (std::string(c.bLabels) == "2") {
      EXPECT_STREQ(dataset.chLabel[1], "w") << c.what;
    }
    EXPECT_EQ(dataset.dataName, Path(c.bRefused ? "good_b.txt" : "b.txt") + " ") << c.what;
    dataset.ReleaseArrays();
  }
}

// Line ends are not part of a free-format file: rows wrapped across lines of
// unequal length, one number a line or all on one line, read in order; only
// lines that are exactly the columns of the table are refused (above).
TEST_F(RawSetupTest, WrappedRowsAreReadInOrder) {
  for (const char* b : {"1 2 3 4\n5 6\n", "1 2\n3\n\n4 5 6\n", "1\n2\n3\n4\n5\n6\n",
                        "1 2 3 4 5 6\n"}) {
    WriteText("b.txt", b);
    WriteText("w.txt", "1 1 1 1 1 1\n");
    Run(Answers{});
    EXPECT_EQ(Errors(), "") << b;
    LoadWritten();
    for (int o = 0; o < 3; ++o)
      for (int k = 0; k < 2; ++k) EXPECT_EQ(dataset.csm_Float[o][k], 2 * o + k + 1) << b;
    dataset.ReleaseArrays();
  }
}

// A B, W or F file with fewer numbers than the typed sizes call for is
// refused with the counts expected and found and the likely cause, before
// anything is made for the sizes (a thousand million OTUs would not fit in
// memory), and its name and own questions are asked again.  When the answers
// end there, nothing has been made for the file nor written; the corrected
// answers complete the set-up with the data of the file given then.
TEST_F(RawSetupTest, ShortRawFilesAreRefusedBeforeAnythingIsMadeAndAskedAgain) {
  struct Case {
    const char* name;
    const char* b;
    const char* w;
    const char* f;
    int otus;
    const char* message;
    std::string retry;  // from the refused answer on, with the good file
  } cases[] = {
      {"b.txt", "1 2 3 4 5\n", "1 1 1 1 1 1\n", nullptr, 3,
       ": expected 6 numbers (3 rows of 2 numbers), found 5\n",
       "2\n" + Path("good_b.txt") + "\n3\n2\n"},
      {"b.txt", "1 2 3 4\n", "1 1 1 1 1 1\n", nullptr, 3,
       ": expected 6 numbers (3 rows of 2 numbers), found 4\n"
       "the file holds 4 numbers: 2 rows of 2, not 3 rows of 2\n",
       "2\n" + Path("good_b.txt") + "\n3\n2\n"},
      {"b.txt", "1 2 3 4 5 6\n", "1 1 1 1 1 1\n", nullptr, 1000000000,
       ": expected 1000000000 numbers (at least one number for each of 1000000000 OTUs), found 6\n",
       Path("good_b.txt") + "\n3\n2\n"},
      {"w.txt", "1 2 3 4 5 6\n", "1 1 1 1 1\n", nullptr, 3,
       ": expected 6 numbers (3 rows of 2 numbers), found 5\n", Path("good_w.txt") + "\n2\n1\n2\n"},
      {"f.txt", "1 2 3 4 5 6\n", "1 1 1 1 1 1\n", "0 1 1\n1 0 1\n1 1\n", 3,
       ": expected 9 numbers (3 rows of 3 numbers), found 8\n", Path("good_f.txt") + "\n2\n"},
  };
  WriteText("good_b.txt", "1 2\n3 4\n5 6\n");
  WriteText("good_w.txt", "1 2\n3 4\n5 6\n");
  WriteText("good_f.txt", "1 0.5 0.2\n0.5 1 0.3\n0.2 0.3 1\n");
  for (const Case& c : cases) {
    const std::string name = c.name;
    std::filesystem::remove(Path("testFormda.txt"));  // written by the case before
    WriteText("b.txt", c.b);
    WriteText("w.txt", c.w);
    Answers a;
    a.otus = c.otus;
    if (c.f != nullptr) {
      WriteText("f.txt", c.f);
      a.f = "f.txt";
      a.phylogeny = "2\n";
    }
    const std::string expected = "\nEnd of file " + Path(name) + c.message;
    // The answers end at the name asked again: the rest of them are taken as
    // names of files that do not exist.
    Type(Build(a));
    EXPECT_EQ(FatalCodeOf([] { IFFormat(); }), kFatalEndOfFile) << c.name;
    std::string errors = Errors();
    EXPECT_EQ(errors.find(expected), 0u) << errors;
    EXPECT_NE(Screen().find("to leave, end the input (Ctrl-D)"), std::string::npos) << c.name;
    if (name == "b.txt") {
      EXPECT_EQ(dataset.csm_Float.get(), nullptr) << c.message;
      EXPECT_EQ(dataset.chLabel.get(), nullptr) << c.message;
    }
    if (name == "w.txt") {
      EXPECT_EQ(dataset.cadat.get(), nullptr);
    }
    if (name == "f.txt") {
      EXPECT_EQ(dataset.phylogenyRese.get(), nullptr);
    }
    EXPECT_FALSE(Exists("testFormda.txt")) << c.name;
    dataset.ReleaseArrays();

    if (name == "b.txt") {
      a.bSizes = std::to_string(c.otus) + "\n" + c.retry;
    } else if (name == "w.txt") {
      a.wRetry = c.retry;
    } else {
      a.phylogeny += c.retry;
    }
    Run(a);
    errors = Errors();
    EXPECT_EQ(errors, expected) << c.message;
    LoadWritten();
    ASSERT_EQ(dataset.tcst, 3) << c.message;
    ASSERT_EQ(dataset.nch, 2);
    ASSERT_EQ(dataset.ncsm, 2);
    for (int o = 0; o < 3; ++o) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(dataset.csm_Float[o][k], 2 * o + k + 1) << c.message;
        EXPECT_EQ(dataset.cadat[o][k], name == "w.txt" ? 2 * o + k + 1 : 1) << c.message;
      }
    }
    if (name == "f.txt") {
      ASSERT_TRUE(dataset.hasPhylogeny);
      EXPECT_EQ(dataset.phylogenyRese[0][1], 0.5);
      EXPECT_EQ(dataset.phylogenyRese[2][1], 0.3);
    }
    EXPECT_EQ(dataset.dataName, Path(name == "b.txt" ? "good_b.txt" : "b.txt") + " ") << c.message;
    dataset.ReleaseArrays();
  }
}

TEST_F(RawSetupTest, PhylogenyFormats) {
  struct Case {
    const char* file;
    const char* format;
    int type;
    double expected[3][3];
    bool normalized;
  } cases[] = {
      {"0 2 4\n2 0 -999\n4 -999 0\n", "1", 3, {{0, 0.5, 1}, {0.5, 0, -999}, {1, -999, 0}}, true},
      {"0 0.5 1\n0.5 0 0.25\n1 0.25 0\n", "1", 3, {{0, 0.5, 1}, {0.5, 0, 0.25}, {1, 0.25, 0}}, false},
      {"1 0.5 0.2\n0.5 1 0.3\n0.2 0.3 1\n", "2", 1, {{1, 0.5, 0.2}, {0.5, 1, 0.3}, {0.2, 0.3, 1}}, false},
      {"1\n0.5 1\n0.2 0.3 1\n", "3", 1, {{1, 0.5, 0.2}, {0.5, 1, 0.3}, {0.2, 0.3, 1}}, false},
  };
  for (const Case& c : cases) {
    WriteText("b.txt", "1 2 3 4 5 6\n");
    WriteText("w.txt", "1 1 1 1 1 1\n");
    WriteText("f.txt", c.file);
    Answers a;
    a.f = "f.txt";
    a.phylogeny = std::string(c.format) + "\n";
    Run(a);
    Errors();
    EXPECT_EQ(Screen().find("Dnorm = D/Dmax") != std::string::npos, c.normalized) << c.file;
    LoadWritten();
    ASSERT_TRUE(dataset.hasPhylogeny);
    EXPECT_EQ(dataset.phylogenyMatrixType, c.type);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(dataset.phylogenyRese[i][j], c.expected[i][j]) << c.file << i << j;
  }
}

TEST_F(RawSetupTest, OneVectorPerCommunityRefusesCountsBeyondTheOtus) {
  WriteText("b.txt", "1 2 3 4 5 6 7 8 9 10\n");
  WriteText("w.txt", "1 2 3 4 5\n");
  Answers a;
  a.otus = 5;
  a.wOrientation = "3";
  a.wVectors = "k\n3 3\ny\nk\n2 -2\ny\nk\n2 3\ny\n";
  Run(a);
  Errors();
  const std::string screen = Screen();
  size_t first = screen.find("\nError!! Reenter!!\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(screen.find("\nError!! Reenter!!\n", first + 1), std::string::npos);
  // Each refusal says what the counts must be and how to leave.
  EXPECT_EQ(screen.find("\nError!! Reenter!!\nThe counts must not be negative and add up to at "
                        "most 5 OTUs; to leave, end the input (Ctrl-D)"),
            first);
  LoadWritten();
  const double W[5][2] = {{1, 0}, {2, 0}, {0, 3}, {0, 4}, {0, 5}};
  for (int o = 0; o < 5; ++o)
    for (int k = 0; k < 2; ++k) EXPECT_EQ(dataset.cadat[o][k], W[o][k]);
}

TEST_F(RawSetupTest, CompositionWarningsForEmptyCommunitiesOnly) {
  WriteText("b.txt", "1 2 3 4 5 6\n");
  WriteText("w.txt", "0 -999 1\n0 0 0\n0 -999 0\n");
  WriteText("e.txt", "-999 -999 -999 1 -999 2\n");
  Answers a;
  a.communities = 3;
  a.e = "e.txt";
  a.environment = "2\n1\n2\nt\n";
  Run(a);
  Errors();
  const std::string screen = Screen();
  const std::string w1 = "Sampling unit 1 has all values zero or missing (-999)";
  const std::string w2 = "Sampling unit 2 has all values zero or missing (-999)";
  const std::string w3 = "Sampling unit 3 has all values zero or missing (-999)";
  EXPECT_NE(screen.find(w1), std::string::npos);
  EXPECT_EQ(screen.find(w1), screen.rfind(w1));
  EXPECT_NE(screen.find(w2), std::string::npos);
  EXPECT_EQ(screen.find(w3), std::string::npos);
  // E by variables: community 2 has only missing values.
  const std::string e2 = "\nPlease check matrix E. Sampling unit 2 has all values missing (-999)";
  EXPECT_NE(screen.find(e2), std::string::npos);
  EXPECT_EQ(screen.find("matrix E. Sampling unit 1"), std::string::npos);
  EXPECT_EQ(screen.find("matrix E. Sampling unit 3"), std::string::npos);
}

// Separators that are not blanks are skipped in W; in the strictly read E a
// word ends the program with the file, line and the item as it stands (an R
// export's quotes are its own), and how E must be written; so does a value
// that is not finite or too large to compute with, and an E file too short
// for the typed sizes, with the counts expected and found.  Nothing is
// written.
TEST_F(RawSetupTest, SeparatorsAreSkippedInWButAWordEndsTheProgramInE) {
  const std::string advice =
      "Write E with numbers only: no header line, no quotes, no row names, factors as integer "
      "codes.\n";
  const std::string range = "expected a number from -1e+50 to 1e+50 (-999 marks a missing value)\n";
  constexpr double kNotMade = -1;  // E is not made
  struct Case {
    const char* e;
    int variables;
    const char* labels;  // the labels answer
    std::string message;
    bool malformed;
    double first;  // E[0][0] when the program ended
  } cases[] = {
      {"7 x 8\n", 1, "1", " line 1: found x, expected a number\n" + advice, true, 7},
      {"Aspect Slope\n1 2\n3 4\n", 2, "1", " line 1: found Aspect, expected a number\n" + advice,
       true, 0},
      {"\"1\" \"2\"\n\"3\" \"4\"\n", 2, "1", " line 1: found \"1\", expected a number\n" + advice,
       true, 0},
      {"1,2\n3,4\n", 2, "1", " line 1: found 1,2, expected a number\n" + advice, true, 0},
      {"1 2\nnan 4\n", 2, "1", " line 2: found nan, " + range, true, 1},
      {"1 2\n3 INF\n", 2, "1", " line 2: found INF, " + range, true, 1},
      {"1 2\n3 -1e309\n", 2, "1", " line 2: found -1e309, " + range, true, 1},
      {"1 2\n3 2e50\n", 2, "1", " line 2: found 2e50, " + range, true, 1},
      {"1 2 3 -1.5e50\n", 2, "1", " line 1: found -1.5e50, " + range, true, 1},
      {"1 2\n33333\n", 2, "1", " ended: expected 4 numbers, found 3\n", false, 1},
      {"1 2 3 4\nslope\n", 2, "2", " ended: expected 2 labels after the numbers, found 1\n", false,
       1},
      {"1 2 3\n", 1000000000, "1",
       " ends before its 2000000000 numbers (2 communities by 1000000000 variables)\n", false,
       kNotMade},
  };
  for (const Case& c : cases) {
    WriteText("b.txt", "1 2 3 4 5 6\n");
    WriteText("w.txt", "1 , 2 ; 3 \"4\" 5 6\n");
    WriteText("e.txt", c.e);
    Answers a;
    a.e = "e.txt";
    a.environment = std::to_string(c.variables) + "\n" + c.labels + "\n1\nt\n";
    Type(Build(a));
    bool malformed = false;
    try {
      IFFormat();
      ADD_FAILURE() << c.e;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.code(), kFatalEndOfFile);
      malformed = error.malformed();
    }
    EXPECT_EQ(malformed, c.malformed) << c.e;
    EXPECT_EQ(Errors(), "\nfile " + Path("e.txt") + c.message);
    EXPECT_EQ(dataset.cadat[0][1], 2.0);
    EXPECT_EQ(dataset.cadat[1][0], 3.0);
    if (c.first == kNotMade) {
      EXPECT_EQ(dataset.env.get(), nullptr);
    } else {
      EXPECT_EQ(dataset.env[0][0], c.first) << c.e;
    }
    EXPECT_FALSE(Exists("testFormda.txt"));
    dataset.ReleaseArrays();
  }
}

TEST_F(RawSetupTest, EnvironmentKindsTypesAndOrientation) {
  struct Case {
    const char* answers;
    int kind;
    int types[2];
    double E[2][2];  // communities x variables
  } cases[] = {
      {"2\n2\n1\nn\n", 1, {3, 3}, {{1, 2}, {3, 4}}},
      {"2\n2\n3\nt\n", 3, {2, 2}, {{1, 3}, {2, 4}}},
      {"2\n2\n4\nt\n", 4, {1, 1}, {{1, 3}, {2, 4}}},
      // several types declared, only nominal given, not corrected: kind 3
      {"2\n2\n5\nk\n2 2\ny\nn\nt\n", 3, {2, 2}, {{1, 3}, {2, 4}}},
      // only quantitative and ordinal: kind 2; corrected once to a mix
      {"2\n2\n5\nk\n3 4\ny\nn\nt\n", 2, {3, 4}, {{1, 3}, {2, 4}}},
      {"2\n2\n5\nk\n3 3\ny\ny\nk\n1 3\ny\nt\n", 5, {1, 3}, {{1, 3}, {2, 4}}},
  };
  for (const Case& c : cases) {
    WriteText("b.txt", "1 2 3 4 5 6\n");
    WriteText("w.txt", "1 1 1 1 1 1\n");
    WriteText("e.txt", "1 2 3 4 pH alt\n");
    Answers a;
    a.e = "e.txt";
    a.environment = c.answers;
    Run(a);
    Errors();
    LoadWritten();
    EXPECT_EQ(dataset.nenv, 2);
    EXPECT_EQ(dataset.optEnvVarType, c.kind) << c.answers;
    for (int v = 0; v < 2; ++v) {
      EXPECT_EQ(dataset.envVarType[v], c.types[v]) << c.answers;
      for (int k = 0; k < 2; ++k) EXPECT_EQ(dataset.env[k][v], c.E[k][v]) << c.answers;
    }
    EXPECT_STREQ(dataset.envLabel[1], "alt");
  }
}

TEST_F(RawSetupTest, ASingleVariableIsNotAskedItsOrientation) {
  WriteText("b.txt", "1 2 3 4 5 6\n");
  WriteText("w.txt", "1 1 1 1 1 1\n");
  WriteText("e.txt", "5 6\n");
  Answers a;
  a.e = "e.txt";
  a.environment = "1\n1\n1\n";
  Run(a);
  Errors();
  EXPECT_EQ(Screen().find("Data entered by communities"), std::string::npos);
  LoadWritten();
  EXPECT_EQ(dataset.env[0][0], 5.0);
  EXPECT_EQ(dataset.env[1][0], 6.0);
  EXPECT_STREQ(dataset.envLabel[0], "1");
}

TEST_F(RawSetupTest, SpeciesNamesAreCutAt70CharactersAndFused) {
  const std::string longName(75, 'x');
  WriteText("b.txt", "1 2 3 4 5 6\n");
  WriteText("w.txt", "1 0 0 1 1 0\n");
  WriteText("s.txt", "\n  Abies\talba\n" + longName + "\nAbies alba\n");
  Answers a;
  a.s = "s.txt";
  a.species = "1\n";
  Run(a);
  Errors();
  LoadWritten();
  ASSERT_EQ(dataset.nSpp, 2);
  EXPECT_STREQ(dataset.spp[0], "Abies alba");
  EXPECT_EQ(std::string(dataset.spp[1]), longName.substr(0, 70));
  EXPECT_EQ(std::string(dataset.cstSppMap[0], 2), "10");
  EXPECT_EQ(std::string(dataset.cstSppMap[1], 2), "01");
  EXPECT_EQ(std::string(dataset.cstSppMap[2], 2), "10");
  EXPECT_EQ(std::string(dataset.sppRelMap[0], 2), "10");
  EXPECT_EQ(std::string(dataset.sppRelMap[1], 2), "01");
}

TEST_F(RawSetupTest, ASpeciesFileWithTooFewNamesEndsTheProgram) {
  WriteText("b.txt", "1 2 3 4 5 6\n");
  WriteText("w.txt", "1 1 1 1 1 1\n");
  WriteText("s.txt", "Abies alba\nPinus\n");
  Answers a;
  a.s = "s.txt";
  a.species = "1\n";
  Type(Build(a));
  EXPECT_EQ(FatalCodeOf([] { IFFormat(); }), kFatalEndOfFile);
  EXPECT_NE(Errors().find("\nfile " + Path("s.txt") + " "), std::string::npos);
}

TEST_F(RawSetupTest, StandAloneEnvironmentReader) {
  WriteText("e.txt", "1 2\n3 4\n5 6\n");
  Type("2\n2\nk\npH alt\ny\n" + Path("missing.txt") + "\n" + Path("e.txt") + "\nn\n2\n");
  char name[151] = "";
  int variables = 0;
  double** E = nullptr;
  OpenEnv(name, 3, &variables, &E);
  const std::string errors = Errors();
  EXPECT_NE(errors.find("\ncan't open " + Path("missing.txt") + " \n"), std::string::npos);
  EXPECT_EQ(std::string(name), Path("e.txt"));
  ASSERT_EQ(variables, 2);
  EXPECT_EQ(E[0][1], 2.0);
  EXPECT_EQ(E[2][0], 5.0);
  EXPECT_STREQ(dataset.envLabel[1], "alt");
  EXPECT_EQ(dataset.optEnvVarType, 2);
  EXPECT_EQ(dataset.envVarType[1], 3);
  free2D(E, 3);
}

// The end of E at its exact edge: single-character numbers and no final
// newline.  The last number ends the file and is read; one number fewer
// (next test) is the end of the file before E is complete.
TEST_F(RawSetupTest, EnvironmentEndingOnItsLastNumberWithoutANewline) {
  WriteText("e.txt", "1 2\n3 4\n5 6");
  Type("2\n2\nk\npH alt\ny\n" + Path("e.txt") + "\nn\n2\n");
  char name[151] = "";
  int variables = 0;
  double** E = nullptr;
  OpenEnv(name, 3, &variables, &E);
  ASSERT_EQ(variables, 2);
  EXPECT_EQ(E[2][0], 5.0);
  EXPECT_EQ(E[2][1], 6.0);
  free2D(E, 3);
}

TEST_F(RawSetupTest, EnvironmentOneSingleCharacterNumberShortEndsTheProgram) {
  WriteText("e.txt", "1 2\n3 4\n5");
  Type("2\n2\nk\npH alt\ny\n" + Path("e.txt") + "\nn\n2\n");
  double** shortE = nullptr;
  EXPECT_EQ(FatalCodeOf([&shortE] {
              char shortName[151] = "";
              int n = 0;
              OpenEnv(shortName, 3, &n, &shortE);
            }),
            kFatalEndOfFile);
  // The program ends at the fatal error; the test releases what it holds.
  if (shortE != nullptr) free2D(shortE, 3);
  EXPECT_NE(Errors().find(Path("e.txt")), std::string::npos);
}

}  // namespace
