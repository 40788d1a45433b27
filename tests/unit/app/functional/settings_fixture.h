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

class SettingsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    LoadDataSet(4, 3, 2, 1);
    optmain = 'H';
    opt_struct = 9;
    includePhylogeny = false;
    partition_OTUs_Phyl = Dim1<int>();
    nestingMembershipOTUs = Dim1<int>();
    optRestrictPermutNullModel = 0;
    runMacro = false;
    // One name per process: CTest runs the tests of this file in parallel.
    resultFile_ = ::testing::TempDir() + "settings_test_" + std::to_string(getpid()) + "_Tolvak.txt";
    std::remove(resultFile_.c_str());
    whichTolvak = resultFile_;
    sessionName = "NULL";
  }

  void TearDown() override {
    std::remove(resultFile_.c_str());
    for (const auto& f : files_) std::remove(f.c_str());
    ConsoleTest::TearDown();
  }

  static void Labels(Dim2<char>& labels, int n, const char* stem) {
    labels = Dim2<char>(n, kLabelRoom);
    for (int i = 0; i < n; ++i) std::snprintf(labels[i], kLabelRoom, "%s%d", stem, i + 1);
  }

  static void LoadDataSet(int otus, int communities, int traits, int variables) {
    tcst = otus;
    ncsm = communities;
    nch = traits;
    nenv = variables;
    nSpp = 0;
    csm_Float = Dim2<double>(tcst, nch);
    cadat = Dim2<double>(tcst, ncsm);
    env = Dim2<double>(ncsm, nenv > 0 ? nenv : 0);
    Labels(chLabel, nch, "t");
    Labels(reLabel, ncsm, "c");
    Labels(envLabel, nenv, "e");
    chtype = Dim1<int>(nch);
    traitGroups = Dim1<int>(nch);
    weight = Dim1<double>(nch);
    nchor = Dim1<int>(nch);
    nGrPoly = Dim1<int>(nch);
    weight_OTUs = Dim1<int>(tcst);
    partition_OTUs = Dim1<int>(tcst);
    relSelect = Dim1<int>(ncsm);
    envVarType = Dim1<int>(nenv);
    eVarSelect = Dim1<int>(nenv);
    for (int t = 0; t < nch; ++t) chtype[t] = 3;
    for (int k = 0; k < nenv; ++k) envVarType[k] = 3;
    temEnvQual = 0;
    temEnvQuant = 1;
    temEnvBin = 0;
    hasTraitGroups = false;
    hasPhylogeny = false;
  }

  // Answers one per line.
  static std::string Lines(std::initializer_list<const char*> answers) {
    std::string text;
    for (const char* a : answers) text += std::string(a) + "\n";
    return text;
  }

  std::string WriteFile(const std::string& stem, const std::string& content) {
    std::string name = ::testing::TempDir() + "settings_test_" + std::to_string(getpid()) + "_" + stem;
    FILE* f = std::fopen(name.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fputs(content.c_str(), f);
    std::fclose(f);
    files_.push_back(name);
    return name;
  }

  static std::vector<int> Ints(const int* v, int n) { return std::vector<int>(v, v + n); }
  static std::vector<double> Doubles(const double* v, int n) {
    return std::vector<double>(v, v + n);
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  std::string resultFile_;
  std::vector<std::string> files_;
};
