// A small loaded data set and a console driven from memory for the settings
// dialog: 4 OTUs, 3 communities, 2 traits (or 3 with trait groups), one
// environmental variable; no species, phylogeny or trait groups unless a test
// adds them.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../console/console_fixture.h"
#include "app/state/analysis_options.h"
#include "app/state/dataset.h"
#include "app/state/saved_settings.h"
#include "app/state/shell_state.h"

// The dialog works on the shared dataset, analysis, saved and shell objects, which outlive a test.
// SetUp therefore puts back the values that decide which questions are asked, and a test changes
// them before it calls Type and the dialog.
class SettingsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    LoadDataSet(4, 3, 2, 1);
    // 'H' asks for the functional analysis; tests of trait ranking and of the simulation study
    // overwrite it with 'K' and 'A'.
    shell.optmain = 'H';
    analysis.opt_struct = 9;
    analysis.includePhylogeny = false;
    // Emptied so that a test finding these arrays filled knows that its own run of the dialog did
    // it.
    analysis.partition_OTUs_Phyl = Dim1<int>();
    analysis.nestingMembershipOTUs = Dim1<int>();
    analysis.optRestrictPermutNullModel = 0;
    analysis.runMacro = false;
    // One name per process: CTest runs the tests of this file in parallel.
    resultFile_ = ::testing::TempDir() + "settings_test_" + std::to_string(getpid()) + "_Tolvak.txt";
    // A file left under the same name would bring up the erase-or-append question, for which the
    // usual script has no answer.
    std::remove(resultFile_.c_str());
    saved.whichTolvak = resultFile_;
    shell.sessionName = "NULL";
  }

  void TearDown() override {
    std::remove(resultFile_.c_str());
    for (const auto& f : files_) std::remove(f.c_str());
    ConsoleTest::TearDown();
  }

  // Numbers start at 1: stem "c" with n = 3 gives c1, c2 and c3, the names the dialog prints when
  // it asks for a selection.
  static void Labels(Dim2<char>& labels, int n, const char* stem) {
    labels = Dim2<char>(n, kLabelRoom);
    for (int i = 0; i < n; ++i) std::snprintf(labels[i], kLabelRoom, "%s%d", stem, i + 1);
  }

  // Tests call this again after SetUp when they need other dimensions. The counts are set first
  // because the arrays below take their sizes from them.
  static void LoadDataSet(int otus, int communities, int traits, int variables) {
    dataset.tcst = otus;
    dataset.ncsm = communities;
    dataset.nch = traits;
    dataset.nenv = variables;
    dataset.nSpp = 0;
    dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv > 0 ? dataset.nenv : 0);
    Labels(dataset.chLabel, dataset.nch, "t");
    Labels(dataset.reLabel, dataset.ncsm, "c");
    Labels(dataset.envLabel, dataset.nenv, "e");
    dataset.chtype = Dim1<int>(dataset.nch);
    dataset.traitGroups = Dim1<int>(dataset.nch);
    dataset.weight = Dim1<double>(dataset.nch);
    dataset.nchor = Dim1<int>(dataset.nch);
    dataset.nGrPoly = Dim1<int>(dataset.nch);
    dataset.weight_OTUs = Dim1<int>(dataset.tcst);
    dataset.partition_OTUs = Dim1<int>(dataset.tcst);
    dataset.relSelect = Dim1<int>(dataset.ncsm);
    dataset.envVarType = Dim1<int>(dataset.nenv);
    dataset.eVarSelect = Dim1<int>(dataset.nenv);
    for (int t = 0; t < dataset.nch; ++t) dataset.chtype[t] = 3;
    for (int k = 0; k < dataset.nenv; ++k) dataset.envVarType[k] = 3;
    // Marks E as purely quantitative: congruence measures 1 to 4 are then accepted and 5 is
    // refused. Tests flip these two flags to get the other refusals.
    dataset.temEnvQual = 0;
    dataset.temEnvQuant = 1;
    dataset.temEnvBin = 0;
    dataset.hasTraitGroups = false;
    dataset.hasPhylogeny = false;
  }

  // Answers one per line.
  static std::string Lines(std::initializer_list<const char*> answers) {
    std::string text;
    for (const char* a : answers) text += std::string(a) + "\n";
    return text;
  }

  // The stem must differ between two files of one test, since the rest of the name is the same and
  // the second would overwrite the first.
  std::string WriteFile(const std::string& stem, const std::string& content) {
    std::string name = ::testing::TempDir() + "settings_test_" + std::to_string(getpid()) + "_" + stem;
    FILE* f = std::fopen(name.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fputs(content.c_str(), f);
    std::fclose(f);
    // Remembered so that TearDown deletes it, also when the test fails.
    files_.push_back(name);
    return name;
  }

  // Copies the first n entries so that a whole list is compared and printed at once; v must hold
  // at least n entries.
  static std::vector<int> Ints(const int* v, int n) { return std::vector<int>(v, v + n); }
  static std::vector<double> Doubles(const double* v, int n) {
    return std::vector<double>(v, v + n);
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  std::string resultFile_;
  std::vector<std::string> files_;
};
