// The generator's stream and the lists drawn from it, replayed from an
// independent MT19937.  tests/data/random/golden_lists.txt holds lists written
// by the replay (run the disabled test WriteGoldenLists to rewrite it); every
// case also records the next raw draw, so a list that draws one number too many
// or too few fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/random/permutation_lists.h"
#include "lib/random/random_generator.h"
#include "reference_mt19937.h"

namespace {

// Checks the library's random stream and its lists against a stored fixture and a separate replay.
// CaseDefinitions sets the inputs, Replay fills in the expected list and the draw after it, and
// Format and ReadGolden turn a case into a line of text and back. One test proves that the fixture
// equals the replay, another that the library equals the fixture, so a failure tells which side
// moved. RunLibrary reseeds r and leaves it just behind the list, where the caller has to take the
// next draw at once.
const std::string kGoldenFile = std::string(ZELCOR_TEST_DATA) + "/random/golden_lists.txt";

struct GoldenCase {
  std::string kind;  // RndList, Bootstrap, Specified (mode = number of calls), Nested
  std::uint32_t seed = 0;
  int mode = 0;
  // Holds group labels for Nested; for the other kinds the values are unused zeros and the size
  // alone gives n. The expected list has the same length, so a fixture line stores n once.
  std::vector<int> labels;
  std::vector<int> expected;
  std::uint32_t next = 0;
};

// The cases the fixture covers (expected lists filled by the replay).
std::vector<GoldenCase> CaseDefinitions() {
  // Each seed gives 10 + 1 + 20 = 31 cases, 124 in all. The fixture is compared position by
  // position, so adding, removing or reordering cases means writing the file again.
  std::vector<GoldenCase> cases;
  const std::uint32_t seeds[] = {0, 42, 20240501u, 4294967295u};
  for (std::uint32_t seed : seeds) {
    for (int n : {1, 2, 5, 10, 30}) {
      GoldenCase c;
      c.kind = "RndList";
      c.seed = seed;
      c.labels.assign(static_cast<size_t>(n), 0);
      cases.push_back(c);
      // The case was copied into the vector, so changing the kind here makes a second case with
      // the same seed and size.
      c.kind = "Bootstrap";
      cases.push_back(c);
    }
    GoldenCase s;
    s.kind = "Specified";
    s.seed = seed;
    s.mode = 3;
    s.labels.assign(8, 0);
    cases.push_back(s);
    const std::vector<std::vector<int>> labelSets = {
        {2, 1, 2, 1, 3, 3},           // three groups of two
        {3, 1, 2, 3, 1, 2, 3, 1, 2},  // three interleaved groups of three
        {5, 5, 1, 1, 1, 9, 9},        // sizes 3, 2, 2: no exchange
        {-4, 7, -4, 7, 7, -4},        // negative labels, two groups of three
        {1, 1, 1, 1},                 // one group
    };
    for (const auto& labels : labelSets) {
      for (int mode : {1, 2, 3, 4}) {
        GoldenCase c;
        c.kind = "Nested";
        c.seed = seed;
        c.mode = mode;
        c.labels = labels;
        cases.push_back(c);
      }
    }
  }
  return cases;
}

void Replay(GoldenCase& c) {
  ReferenceMt19937 g(c.seed);
  const int n = static_cast<int>(c.labels.size());
  if (c.kind == "RndList") {
    c.expected = replay::Permutation(g, n);
  } else if (c.kind == "Bootstrap") {
    c.expected = replay::Bootstrap(g, n);
  } else if (c.kind == "Specified") {
    std::vector<int> list(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) list[i] = i + 1;
    for (int rep = 0; rep < c.mode; ++rep) {
      std::vector<int> pi = replay::Permutation(g, n);  // the same exchanges
      std::vector<int> next(static_cast<size_t>(n));
      // Applies the exchanges to the current list instead of to 1..n. For list (3, 1, 2) and pi
      // (2, 3, 1) the result is (1, 2, 3).
      for (int i = 0; i < n; ++i) next[i] = list[pi[i] - 1];
      list = next;
    }
    c.expected = list;
  } else {
    c.expected = replay::Nested(g, c.labels, c.mode);
  }
  // Has to follow the list, since it records where the stream stands after the last draw used.
  c.next = g.Next();
}

std::vector<int> RunLibrary(const GoldenCase& c) {
  InitRndNumberGenerator(c.seed);
  const int n = static_cast<int>(c.labels.size());
  // The extra last element is a guard: list entries run from 1 to n, so a -1 that has changed
  // means a write past the end.
  std::vector<int> out(static_cast<size_t>(n) + 1, -1);
  std::vector<int> labels = c.labels;
  if (c.kind == "RndList") {
    RndList(n, out.data());
  } else if (c.kind == "Bootstrap") {
    RndListBootstrap(n, out.data());
  } else if (c.kind == "Specified") {
    for (int i = 0; i < n; ++i) out[i] = i + 1;
    for (int rep = 0; rep < c.mode; ++rep) RndListSpecified(n, out.data());
  } else {
    RndListNestedNew(n, labels.data(), c.mode, out.data());
  }
  EXPECT_EQ(out[n], -1) << "wrote past the list";
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Format(const GoldenCase& c) {
  std::ostringstream s;
  // A list of one object with seed 42 begins "RndList 42 0 1 0 | 1 |", followed by the next raw
  // draw. ReadGolden depends on this order and on the spaces around the bars.
  s << c.kind << ' ' << c.seed << ' ' << c.mode << ' ' << c.labels.size();
  for (int v : c.labels) s << ' ' << v;
  s << " |";
  for (int v : c.expected) s << ' ' << v;
  s << " | " << c.next;
  return s.str();
}

std::vector<GoldenCase> ReadGolden() {
  std::vector<GoldenCase> cases;
  std::ifstream in(kGoldenFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    GoldenCase c;
    size_t n = 0;
    std::string bar;
    s >> c.kind >> c.seed >> c.mode >> n;
    // The count sizes both lists before they are read, so it has to come first on the line.
    c.labels.resize(n);
    for (int& v : c.labels) s >> v;
    s >> bar;
    c.expected.resize(n);
    for (int& v : c.expected) s >> v;
    s >> bar >> c.next;
    // A failed read leaves the stream failed, so one check at the end covers each field. The case
    // is still stored, which keeps later lines at their positions.
    if (!s) ADD_FAILURE() << "malformed fixture line: " << line;
    cases.push_back(c);
  }
  return cases;
}

TEST(GeneratorStream, RawStreamMatchesReferenceAcrossRegeneration) {
  for (std::uint32_t seed : {0u, 1u, 4357u, 5489u, 123456789u, 4294967295u}) {
    InitRndNumberGenerator(seed);
    ReferenceMt19937 g(seed);
    // The generator renews its 624 words of state at a time, so 2000 draws cross three renewals.
    // ASSERT stops at the first mismatch instead of reporting each later one.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(gsl_rng_get(r), g.Next()) << "seed " << seed << " draw " << i;
  }
}

TEST(GeneratorStream, SeedZeroIsSeed4357) {
  InitRndNumberGenerator(0);
  std::vector<unsigned long> zero;
  for (int i = 0; i < 10; ++i) zero.push_back(gsl_rng_get(r));
  InitRndNumberGenerator(4357);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gsl_rng_get(r), zero[i]);
}

TEST(GeneratorStream, BoundedDrawsMatchReferenceReduction) {
  InitRndNumberGenerator(777);
  ReferenceMt19937 g(777);
  // GSL divides the raw value by a whole-number scale and redraws results that are too large. For
  // 2147483649 the scale is 1 and nearly half the raw values are redrawn, so this bound tests the
  // rejection.
  for (std::uint32_t m : {1u, 2u, 3u, 7u, 10u, 1000u, 2147483649u, 4294967295u})
    for (int i = 0; i < 500; ++i) ASSERT_EQ(gsl_rng_uniform_int(r, m), g.Uniform(m)) << "m " << m;
}

TEST(GoldenLists, FixtureIsTheReferenceReplay) {
  std::vector<GoldenCase> stored = ReadGolden();
  std::vector<GoldenCase> defined = CaseDefinitions();
  // Has to stop the test on a mismatch, because the loop indexes both vectors with the same i.
  ASSERT_EQ(stored.size(), defined.size());
  for (size_t i = 0; i < defined.size(); ++i) {
    Replay(defined[i]);
    EXPECT_EQ(Format(stored[i]), Format(defined[i]));
  }
}

TEST(GoldenLists, LibraryReproducesListsAndNumberOfDraws) {
  std::vector<GoldenCase> stored = ReadGolden();
  // A missing file reads as no cases, and the loop below would then pass without testing anything.
  ASSERT_FALSE(stored.empty()) << kGoldenFile;
  for (const GoldenCase& c : stored) {
    SCOPED_TRACE(Format(c));
    EXPECT_EQ(RunLibrary(c), c.expected);
    EXPECT_EQ(gsl_rng_get(r), c.next) << "the list made a different number of draws";
  }
}

// GoogleTest skips names that begin with DISABLED_ unless told otherwise, so a normal run leaves
// the fixture alone. The lists come from Replay, not from the library, so rewriting cannot turn a
// library error into the expected result.
TEST(GoldenLists, DISABLED_WriteGoldenLists) {
  std::ofstream outFile(kGoldenFile);
  outFile << "# kind seed mode n labels | list | next raw draw (replayed from a reference MT19937)\n";
  for (GoldenCase& c : CaseDefinitions()) {
    Replay(c);
    outFile << Format(c) << '\n';
  }
}

}  // namespace
