// Creation of 4-character species labels.
#include <cctype>
#include <cstring>
#include <string>

#include "app/setup/species_checks.h"
#include "app/setup/species_rows.h"
#include "app/state/dataset.h"

namespace {

constexpr std::size_t kNameKept = 65;
constexpr int kChanges = 8;

// The label of a name: its first 2 characters, then the first 2 of the first
// word that starts at index 3 or later (a non-blank after a blank).
std::string FirstLabel(const char* name) {
  const std::size_t length = std::strlen(name);
  std::string label(name, std::min<std::size_t>(2, length));
  for (std::size_t p = 3; p < length; ++p) {
    if (name[p] != ' ' && name[p - 1] == ' ') {
      label.append(name + p, std::min<std::size_t>(2, length - p));
      break;
    }
  }
  return label;
}

// Change number `change` (0 to 7) of the label: upper case of character
// change + 1, then a code raised by one of character change - 3.  A character
// the label does not have, or a raise that would leave the printable
// characters, is not changed.
void ChangeLabel(std::string& label, int change) {
  const std::size_t k = static_cast<std::size_t>(change % 4);
  if (k >= label.size()) return;
  unsigned char c = static_cast<unsigned char>(label[k]);
  if (change < 4) {
    label[k] = static_cast<char>(std::toupper(c));
  } else if (std::isgraph(c + 1) != 0 && c + 1 < 127) {
    label[k] = static_cast<char>(c + 1);
  }
}

}  // namespace

int CheckIdenticalLabels(const char* label, char** names, int n) {
  for (int k = 0; k < n; ++k) {
    if (std::strncmp(label, names[k], 4) == 0) return 1;
  }
  return 0;
}

void CreateSpeciesLabels(char** names, int n) {
  for (int s = 0; s < n; ++s) {
    std::string label = FirstLabel(names[s]);
    for (int change = 0; change < kChanges && CheckIdenticalLabels(label.c_str(), names, s) == 1;
         ++change) {
      ChangeLabel(label, change);
    }
    std::string name = label + " " + std::string(names[s]).substr(0, kNameKept);
    name.resize(std::min<std::size_t>(name.size(), kLabelLength));
    std::memcpy(names[s], name.c_str(), name.size() + 1);
  }
}
