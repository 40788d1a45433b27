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

// Gives a test its own folder and redirects the session's volume name to it, so that code under
// test and the helpers here meet at the same files. The data set is global: a test fills it with
// MakeDataSet, and TearDown releases it.
class SessionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelcor_session_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedVolume_ = shell.volumeName;
    // The volume name carries its own slash, while dir_ has none and Path adds it.
    shell.volumeName = dir_ + "/";
  }
  // The folder is deleted last with whatever the test left in it, so tests need not remove their
  // files.
  void TearDown() override {
    dataset.ReleaseArrays();
    shell.volumeName = savedVolume_;
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Matches by prefix, because temporary names continue after ".tmp" with parts that vary.
  bool FileExistsTemp(const std::string& name) const {
    return !test_support::NamesStartingWith(dir_, name + ".tmp").empty();
  }

  void WriteText(const std::string& name, const std::string& text) const {
    test_support::WriteFileText(Path(name), text);
  }
  std::string ReadText(const std::string& name) const { return test_support::FileText(Path(name)); }
  // The line end is dropped and a final one adds no empty entry: "a\nb\n" gives two lines, and an
  // empty text gives none. Blank lines in between are kept.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream s(text);
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
  }

  // Copies without a length check, so the row must have room for the text and its closing null
  // character.
  static void SetLabel(char* row, const char* text) { std::strcpy(row, text); }

  // Two traits, three communities, two OTUs, with the optional blocks.
  // phylogeny: 0 none, else the phylogeny type (1, 2, 3, or another code).
  static void MakeDataSet(bool withEnv, bool withSpecies, int phylogeny, bool groups) {
    // Lets a test call this again with other options. The counts are set next because the
    // allocations below take their sizes from them.
    dataset.ReleaseArrays();
    dataset.nch = 2;
    dataset.ncsm = 3;
    dataset.tcst = 2;
    dataset.chLabel = Dim2<char>(dataset.nch, kLabelRoom);
    SetLabel(dataset.chLabel[0], "height");
    SetLabel(dataset.chLabel[1], "leaf");
    dataset.chtype = Dim1<int>(dataset.nch);
    dataset.chtype[0] = 3;
    dataset.chtype[1] = 1;
    dataset.onsta = Dim1<int>(dataset.nch);
    dataset.onsta[0] = 2;
    dataset.onsta[1] = 2;
    dataset.chrange = Dim1<double>(dataset.nch);
    dataset.chrange[0] = 0.5;  // never stored
    dataset.reLabel = Dim2<char>(dataset.ncsm, kLabelRoom);
    SetLabel(dataset.reLabel[0], "r1");
    SetLabel(dataset.reLabel[1], "r2");
    SetLabel(dataset.reLabel[2], "r3");
    dataset.ncst = Dim1<int>(dataset.ncsm);
    dataset.ncst[0] = 5;  // never stored
    dataset.csm_Float = Dim2<double>(dataset.tcst, dataset.nch);
    dataset.csm_Float[0][0] = 1.5;
    dataset.csm_Float[0][1] = -999;
    // Has more digits than the six that "%g" keeps by default, so lost precision shows after a
    // round trip.
    dataset.csm_Float[1][0] = 0.123456789;
    dataset.csm_Float[1][1] = 1;
    dataset.cadat = Dim2<double>(dataset.tcst, dataset.ncsm);
    dataset.cadat[0][0] = 1;
    dataset.cadat[0][2] = 2.5;
    dataset.cadat[1][1] = 3;
    // A very small value, which fixed six-decimal output would turn into zero.
    dataset.cadat[1][2] = 1e-7;
    dataset.nenv = 0;
    if (withEnv) {
      dataset.nenv = 2;
      dataset.optEnvVarType = 2;
      dataset.envVarType = Dim1<int>(dataset.nenv);
      dataset.envVarType[0] = 3;
      dataset.envVarType[1] = 3;
      dataset.envLabel = Dim2<char>(dataset.nenv, kLabelRoom);
      SetLabel(dataset.envLabel[0], "pH");
      SetLabel(dataset.envLabel[1], "alt");
      dataset.envName = "env.txt";
      dataset.env = Dim2<double>(dataset.ncsm, dataset.nenv);
      // One row for each community and one column for each variable; the fixed 3 by 2 shape must
      // follow ncsm and nenv if those change.
      const double values[3][2] = {{6.5, 100}, {7, 200}, {7.25, 300.5}};
      for (int c = 0; c < dataset.ncsm; ++c)
        for (int v = 0; v < dataset.nenv; ++v) dataset.env[c][v] = values[c][v];
    }
    dataset.nSpp = 0;
    if (withSpecies) {
      dataset.nSpp = 1;
      dataset.whichSpp = "spp.txt";
      dataset.spp = Dim2<char>(dataset.nSpp, kLabelRoom);
      SetLabel(dataset.spp[0], "Abies alba");
      // One character for each community plus the closing null, so "110" fills its four places
      // exactly. The map below has one character for each species in the same way.
      dataset.sppRelMap = Dim2<char>(dataset.nSpp, dataset.ncsm + 1);
      SetLabel(dataset.sppRelMap[0], "110");
      dataset.cstSppMap = Dim2<char>(dataset.tcst, dataset.nSpp + 1);
      SetLabel(dataset.cstSppMap[0], "1");
      SetLabel(dataset.cstSppMap[1], "1");
    }
    dataset.SMWSize = 2;
    dataset.hasPhylogeny = phylogeny != 0;
    dataset.phylogenyMatrixType = phylogeny;
    // Types 1 and 3 share the same symmetric matrix and differ in the value off the diagonal, 0.5
    // or 0.25, so a mix-up of the two can be noticed. Any other code except 2 sets hasPhylogeny
    // but fills no phylogeny array.
    if (phylogeny == 1 || phylogeny == 3) {
      dataset.phylogenyRese = Dim2<double>(dataset.tcst, dataset.tcst);
      dataset.phylogenyRese[0][0] = dataset.phylogenyRese[1][1] = 1;
      dataset.phylogenyRese[0][1] = dataset.phylogenyRese[1][0] = phylogeny == 1 ? 0.5 : 0.25;
    } else if (phylogeny == 2) {
      // Type 2 stores a table with three columns for each OTU instead of a square matrix, and its
      // column types go with it.
      dataset.nClados = 3;
      dataset.phylogenyVarType = Dim1<int>(dataset.nClados);
      dataset.phylogenyVarType[0] = 2;
      dataset.phylogenyVarType[1] = 2;
      dataset.phylogenyVarType[2] = 3;
      dataset.phylogenyData = Dim2<double>(dataset.tcst, dataset.nClados);
      dataset.phylogenyData[0][0] = 1;
      dataset.phylogenyData[0][1] = 4;
      dataset.phylogenyData[0][2] = 0.75;
      dataset.phylogenyData[1][0] = 2;
      dataset.phylogenyData[1][1] = 4;
      dataset.phylogenyData[1][2] = -999;
    }
    dataset.hasTraitGroups = groups;
    // Allocated even without groups, so hasTraitGroups, and not the presence of the array, tells
    // whether groups were given.
    dataset.traitGroups = Dim1<int>(dataset.nch);
    if (groups) {
      dataset.traitGroups[0] = 1;
      dataset.traitGroups[1] = 2;
    }
  }

  std::string dir_;
  std::string savedVolume_;
};
