// Formatted-data texts built from small tables, for the tests of derived and
// merged data sets.
#pragma once

#include <string>
#include <vector>

namespace derived_test {

using Rows = std::vector<std::vector<double>>;

// Builds the text of a formatted-data file from in-memory tables, so a test can change one field
// and write the result to disk. The defaults describe the smallest set: one OTU, one trait and one
// community, with no environment, species or phylogeny. FormdaText walks the fields in the fixed
// order of the file and derives the counts it writes from the vector sizes. It does not compare
// the tables with each other, so a test that adds a trait, community or OTU must extend each table
// that depends on it.
struct FormdaSpec {
  std::string title = "raw.txt";
  std::vector<std::string> traitLabels{"t1"};
  std::vector<int> traitTypes{3};
  // One row per OTU and one value per trait. The OTU count in the text comes from W, so B needs as
  // many rows as W.
  Rows B{{1}};
  std::vector<std::string> communityLabels{"a"};
  Rows W{{1}};
  std::string matrixTag = "25Jun2016";
  // Environment: no variables when envLabels is empty.
  int envKind = 2;
  std::vector<int> envTypes;
  std::vector<std::string> envLabels;
  Rows E;  // one row per variable, one value per community
  std::string envFile = "env.txt";
  // Species: none when names is empty.
  std::vector<std::string> species;
  std::vector<std::string> speciesCommunities;  // one '0'/'1' row per species
  std::vector<std::string> otuSpecies;          // one '0'/'1' row per OTU
  Rows phylogeny;                               // type 1 when not empty
};

// %g keeps six significant digits: 5 is written as "5", but 0.1234567 becomes "0.123457", so table
// values should fit in six digits to be read back unchanged.
inline std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

inline std::string FormdaText(const FormdaSpec& s) {
  std::string t = s.title + " \n";
  t += std::to_string(s.traitLabels.size()) + " \n";
  for (const auto& l : s.traitLabels) t += l + "\t";
  t += "\n";
  for (int v : s.traitTypes) t += std::to_string(v) + "\t";
  t += "\n";
  for (std::size_t j = 0; j < s.traitTypes.size(); ++j) t += "0\t";
  t += "\n";
  for (std::size_t j = 0; j < s.traitTypes.size(); ++j) t += "2\t";
  t += "\n" + std::to_string(s.communityLabels.size()) + " \n";
  for (const auto& l : s.communityLabels) t += l + "\t";
  t += "\n" + std::to_string(s.W.size()) + " \n";
  for (std::size_t c = 0; c < s.communityLabels.size(); ++c) t += "0\t";
  t += "\n0\t0\t0\t0\t0\t0\t0\t\n\n" + s.matrixTag + " \n";
  for (const auto& row : s.B) {
    for (double v : row) t += Number(v) + "\t";
    t += "\n";
  }
  t += "\n";
  for (const auto& row : s.W) {
    for (double v : row) t += Number(v) + "\t";
    t += "\n";
  }
  t += "\n" + std::to_string(s.envLabels.size()) + " \n";
  // Only envLabels decides whether this block is written. Clearing it alone gives a count of 0 and
  // drops the types, file name and E, even when those fields are still filled.
  if (!s.envLabels.empty()) {
    t += "97Sep08 \n" + std::to_string(s.envKind) + " \n";
    for (int v : s.envTypes) t += std::to_string(v) + "\t";
    t += "\n";
    for (const auto& l : s.envLabels) t += l + "\t";
    t += "\n" + s.envFile + " \n";
    for (const auto& row : s.E) {
      for (double v : row) t += Number(v) + "\t";
      t += "\n";
    }
  }
  t += std::to_string(s.species.size()) + " \n";
  if (!s.species.empty()) {
    t += "spp.txt \n";
    for (const auto& n : s.species) t += n + "\n";
    for (const auto& r : s.speciesCommunities) t += r + "\n";
    for (const auto& r : s.otuSpecies) t += r + "\n";
  }
  t += "SMW 1\n";
  if (s.phylogeny.empty()) {
    t += "0\n";
  } else {
    t += "1\n1\n";
    for (const auto& row : s.phylogeny) {
      for (double v : row) t += Number(v) + "\t";
      t += "\n";
    }
  }
  // This tag's layout has one more line, a 0 before the date; with another tag the date follows
  // the phylogeny directly.
  if (s.matrixTag == "25Jun2016") t += "0\n";
  t += "Mon Jan  1 00:00:00 2024\n";
  return t;
}

}  // namespace derived_test
