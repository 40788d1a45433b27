// A temporary working folder for the session files and a small data set.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/session/formda.h"
#include "app/state/dataset.h"
#include "app/state/shell_state.h"
#include "lib/core/fatal.h"
#include "support/text_files.h"

using test_support::FatalCodeOf;

class SessionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelcor_session_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedVolume_ = volumeName;
    volumeName = dir_ + "/";
  }
  void TearDown() override {
    FreeGlobals2();
    volumeName = savedVolume_;
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool FileExistsTemp(const std::string& name) const {
    return !test_support::NamesStartingWith(dir_, name + ".tmp").empty();
  }

  void WriteText(const std::string& name, const std::string& text) const {
    test_support::WriteFileText(Path(name), text);
  }
  std::string ReadText(const std::string& name) const { return test_support::FileText(Path(name)); }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream s(text);
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
  }

  static void SetLabel(char* row, const char* text) { std::strcpy(row, text); }

  // Two traits, three communities, two OTUs, with the optional blocks.
  // phylogeny: 0 none, else the phylogeny type (1, 2, 3, or another code).
  static void MakeDataSet(bool withEnv, bool withSpecies, int phylogeny, bool groups) {
    FreeGlobals2();
    nch = 2;
    ncsm = 3;
    tcst = 2;
    chLabel = Dim2<char>(nch, kLabelRoom);
    SetLabel(chLabel[0], "height");
    SetLabel(chLabel[1], "leaf");
    chtype = Dim1<int>(nch);
    chtype[0] = 3;
    chtype[1] = 1;
    onsta = Dim1<int>(nch);
    onsta[0] = 2;
    onsta[1] = 2;
    chrange = Dim1<double>(nch);
    chrange[0] = 0.5;  // never stored
    reLabel = Dim2<char>(ncsm, kLabelRoom);
    SetLabel(reLabel[0], "r1");
    SetLabel(reLabel[1], "r2");
    SetLabel(reLabel[2], "r3");
    ncst = Dim1<int>(ncsm);
    ncst[0] = 5;  // never stored
    csm_Float = Dim2<double>(tcst, nch);
    csm_Float[0][0] = 1.5;
    csm_Float[0][1] = -999;
    csm_Float[1][0] = 0.123456789;
    csm_Float[1][1] = 1;
    cadat = Dim2<double>(tcst, ncsm);
    cadat[0][0] = 1;
    cadat[0][2] = 2.5;
    cadat[1][1] = 3;
    cadat[1][2] = 1e-7;
    nenv = 0;
    if (withEnv) {
      nenv = 2;
      optEnvVarType = 2;
      envVarType = Dim1<int>(nenv);
      envVarType[0] = 3;
      envVarType[1] = 3;
      envLabel = Dim2<char>(nenv, kLabelRoom);
      SetLabel(envLabel[0], "pH");
      SetLabel(envLabel[1], "alt");
      envName = "env.txt";
      env = Dim2<double>(ncsm, nenv);
      const double values[3][2] = {{6.5, 100}, {7, 200}, {7.25, 300.5}};
      for (int c = 0; c < ncsm; ++c)
        for (int v = 0; v < nenv; ++v) env[c][v] = values[c][v];
    }
    nSpp = 0;
    if (withSpecies) {
      nSpp = 1;
      whichSpp = "spp.txt";
      spp = Dim2<char>(nSpp, kLabelRoom);
      SetLabel(spp[0], "Abies alba");
      sppRelMap = Dim2<char>(nSpp, ncsm + 1);
      SetLabel(sppRelMap[0], "110");
      cstSppMap = Dim2<char>(tcst, nSpp + 1);
      SetLabel(cstSppMap[0], "1");
      SetLabel(cstSppMap[1], "1");
    }
    SMWSize = 2;
    hasPhylogeny = phylogeny != 0;
    phylogenyMatrixType = phylogeny;
    if (phylogeny == 1 || phylogeny == 3) {
      phylogenyRese = Dim2<double>(tcst, tcst);
      phylogenyRese[0][0] = phylogenyRese[1][1] = 1;
      phylogenyRese[0][1] = phylogenyRese[1][0] = phylogeny == 1 ? 0.5 : 0.25;
    } else if (phylogeny == 2) {
      nClados = 3;
      phylogenyVarType = Dim1<int>(nClados);
      phylogenyVarType[0] = 2;
      phylogenyVarType[1] = 2;
      phylogenyVarType[2] = 3;
      phylogenyData = Dim2<double>(tcst, nClados);
      phylogenyData[0][0] = 1;
      phylogenyData[0][1] = 4;
      phylogenyData[0][2] = 0.75;
      phylogenyData[1][0] = 2;
      phylogenyData[1][1] = 4;
      phylogenyData[1][2] = -999;
    }
    hasTraitGroups = groups;
    traitGroups = Dim1<int>(nch);
    if (groups) {
      traitGroups[0] = 1;
      traitGroups[1] = 2;
    }
  }

  std::string dir_;
  std::string savedVolume_;
};
