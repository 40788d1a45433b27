// The power study with its tests evaluated in batches writes every file as
// the study one test at a time on one thread writes it: the end-to-end power
// studies against their expected files (written by the one-at-a-time study),
// and a longer study of more data sets than a batch holds against its own run
// on one thread.
#include "app/simulation/test_batch.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../console/console_fixture.h"
#include "app/simulation/simulation_study.h"
#include "app/state/preferences.h"
#include "lib/core/parallel.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(ZELCOR_TEST_DATA) / ".." / "e2e" / "cases";

std::string ReadWhole(const fs::path& name) {
  std::ifstream file(name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The time stamps and elapsed times masked, as the end-to-end runner masks
// them.
std::string Masked(const std::string& text) {
  static const std::regex stamp(
      "[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]{4}");
  static const std::regex elapsed("(Elapsed time[^0-9]*)[-+0-9.eE]*");
  return std::regex_replace(std::regex_replace(text, stamp, "<TIMESTAMP>"), elapsed, "$1<SECONDS>");
}

// The answers of an end-to-end case after the main menu's A and before its
// closing x; `dataSets` replaces the number of data sets when above 0.
std::string StudyAnswers(const std::string& caseName, int dataSets) {
  std::istringstream lines(ReadWhole(kCases / caseName / "answers.txt"));
  std::vector<std::string> all;
  std::string line;
  while (std::getline(lines, line)) all.push_back(line);
  EXPECT_EQ(all.front(), "A");
  EXPECT_EQ(all.back(), "x");
  EXPECT_EQ(all[40], "3") << "the number of data sets has moved";
  if (dataSets > 0) all[40] = std::to_string(dataSets);
  std::string text;
  for (std::size_t k = 1; k + 1 < all.size(); ++k) text += all[k] + "\n";
  return text;
}

// While alive, a test is timed by no iteration before its team is sized and
// a thread needs next to no work: the first data set's test, untimed, runs
// alone, so the study goes on in batches, and the batches, timed on their
// first iteration, take every thread allowed.
class ShortTestsInBatches {
 public:
  ShortTestsInBatches() : thread_(teamThreadSeconds), probe_(teamProbeSeconds) {
    teamThreadSeconds = 1e-12;
    teamProbeSeconds = 0;
  }
  ~ShortTestsInBatches() {
    teamThreadSeconds = thread_;
    teamProbeSeconds = probe_;
  }
  ShortTestsInBatches(const ShortTestsInBatches&) = delete;
  ShortTestsInBatches& operator=(const ShortTestsInBatches&) = delete;

 private:
  double thread_, probe_;
};

class StudyInBatchesTest : public ConsoleTest {
 protected:
  void SetUp() override {
    BindConsole(stdin, stdout);
    home_ = fs::current_path();
    threads_ = omp_get_max_threads();
    folder_ = fs::path(::testing::TempDir()) / ("study_batches_" + std::to_string(getpid()));
  }
  void TearDown() override {
    omp_set_num_threads(threads_);
    fs::current_path(home_);
    fs::remove_all(folder_);
    ConsoleTest::TearDown();
  }
  // Runs the study of the case's files on the answers in a fresh folder, on
  // `threads` threads; returns every file it wrote, masked, by name.
  std::map<std::string, std::string> Study(const std::string& caseName, const std::string& answers,
                                           int threads) {
    fs::current_path(home_);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& entry : fs::directory_iterator(kCases / caseName))
      if (entry.is_regular_file() && entry.path().filename() != "answers.txt")
        fs::copy_file(entry.path(), folder_ / entry.path().filename());
    std::map<std::string, bool> inputs;
    for (const auto& entry : fs::directory_iterator(folder_))
      inputs[entry.path().filename().string()] = true;
    fs::current_path(folder_);
    InitGlobals();
    omp_set_num_threads(threads);
    Type(answers);
    EXPECT_EQ(FatalCodeOf([] { IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error(); }), 0)
        << Errors();
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (!inputs.count(name)) files[name] = Masked(ReadWhole(entry.path()));
    }
    fs::current_path(home_);
    return files;
  }

  fs::path home_, folder_;
  int threads_ = 1;
};

struct BatchCase {
  const char* caseName;
  int dataSets;  // 0: the case's own; else compared with a run on one thread
  int threads;
};

TEST_F(StudyInBatchesTest, SameFilesAsOneTestAtATime) {
  const BatchCase cases[] = {
      {"a_power_study_rejection_proportions", 0, 4},  // with the ordination and results blocks
      {"a_power_study_rejection_proportions", 0, 2},
      {"a_power_study_without_detail", 0, 3},
      {"a_power_study_rejection_proportions", 70, 4},  // more data sets than a batch holds
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.caseName) + " data sets " + std::to_string(c.dataSets) +
                 " threads " + std::to_string(c.threads));
    const std::string answers = StudyAnswers(c.caseName, c.dataSets);
    std::map<std::string, std::string> expected;
    if (c.dataSets == 0) {
      for (const auto& entry : fs::directory_iterator(kCases / c.caseName / "expect"))
        if (entry.path().filename() != "status")
          expected[entry.path().filename().string()] = Masked(ReadWhole(entry.path()));
    } else {
      expected = Study(c.caseName, answers, 1);
      EXPECT_EQ(expected.count("FinalSimulatedData.txt"), 1u);
    }
    const long long before = TestBatch::HeldSoFar();
    std::map<std::string, std::string> files;
    {
      const ShortTestsInBatches batches;
      files = Study(c.caseName, answers, c.threads);
    }
    const int dataSets = c.dataSets > 0 ? c.dataSets : 3;
    EXPECT_EQ(TestBatch::HeldSoFar() - before, dataSets - 1)
        << "every data set after the first in a batch";
    for (const auto& [name, text] : expected) {
      ASSERT_EQ(files.count(name), 1u) << name;
      EXPECT_TRUE(files[name] == text) << name;
    }
  }
}

}  // namespace
