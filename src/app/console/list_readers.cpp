// Lists of labels or numbers, the hierarchical level and the data-file name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "lib/core/file_input.h"

namespace {

constexpr int kFileNameLength = 150;
constexpr int kBackspaces = 57;

// "Read input from file (f) or from the keyboard (k)? f/k "; true for f.
bool FromFile() {
  std::fputs("Read input from file (f) or from the keyboard (k)? f/k ", out);
  int source = ScanChar(in, "f k", "keyboard");
  for (int i = 0; i < kBackspaces; ++i) std::fputc('\b', out);
  return source == 'f';
}

bool Confirmed() {
  std::fputs("Are these correct? y/n ", out);
  return ReadCharIn("y n") == 'y';
}

void StoreLabel(char* label, int width, const std::string& text) {
  std::size_t length = std::min<std::size_t>(text.size(), width < 0 ? 0 : width);
  std::memcpy(label, text.data(), length);
  label[length] = '\0';
}

// Labels from a list file; false when it does not open or ends early.
bool LabelsFromFile(int n, int width, char** labels, const char* what) {
  std::fputs("Enter name of file containing the labels: ", out);
  std::string fileName;
  if (!ScanString(in, kFileNameLength, fileName, nullptr, true, "keyboard")) return false;
  FILE* file = fopenck(fileName.c_str(), nullptr, "r");
  if (file == nullptr) return false;
  std::string token;
  for (int i = 0; i < n; ++i) {
    if (freadck1(file, "%s", &token, fileName.c_str()) == 0) {
      std::fclose(file);
      return false;
    }
    StoreLabel(labels[i], width, token);
  }
  std::fclose(file);
  std::fprintf(out, "%s:\t", what);
  for (int i = 0; i < n; ++i) std::fprintf(out, "%s\t", labels[i]);
  std::fputs("\n", out);
  return true;
}

bool LabelsFromKeyboard(int n, int width, char** labels, const char* what) {
  std::fprintf(out, "Enter %s:\t", what);
  std::string token;
  for (int i = 0; i < n; ++i) {
    if (!ScanString(in, width, token, nullptr, true, "input")) return false;
    StoreLabel(labels[i], width, token);
  }
  return true;
}

// Values from the keyboard or a file; false when abandoned (-1 or the end of a
// list file that does not open).
bool ValuesFrom(FILE* stream, const char* name, int n, int* values, const char* accepted) {
  for (int i = 0; i < n; ++i) {
    values[i] = ScanInt(stream, name, accepted);
    if (values[i] == -1) return false;
  }
  return true;
}

// Runs one entry after another until the user confirms a complete one (1);
// an abandoned entry gives 0, or a new entry once the user has answered n.
template <class Entry>
int EntryLoop(Entry entry) {
  bool answeredNo = false;
  while (true) {
    if (entry()) {
      if (Confirmed()) return 1;
      answeredNo = true;
      continue;
    }
    std::fputs("\n", out);
    if (!answeredNo) return 0;
  }
}

}  // namespace

int ReadLongInput(int n, int width, char** labels, const char* what) {
  return EntryLoop([&] {
    return FromFile() ? LabelsFromFile(n, width, labels, what)
                      : LabelsFromKeyboard(n, width, labels, what);
  });
}

int ReadLongInput(int n, int* values, const char* what, const char* accepted) {
  return EntryLoop([&] {
    if (!FromFile()) {
      std::fprintf(out, "Enter %s: \t", what);
      return ValuesFrom(in, "keyboard", n, values, accepted);
    }
    std::fprintf(out, "Enter name of file containing %s: ", what);
    std::string fileName;
    if (!ScanString(in, kFileNameLength, fileName, nullptr, true, "keyboard")) return false;
    FILE* file = fopenck(fileName.c_str(), nullptr, "r");
    if (file == nullptr) return false;
    bool complete = ValuesFrom(file, fileName.c_str(), n, values, accepted);
    std::fclose(file);
    if (complete) {
      std::fprintf(out, "%s:\t", what);
      for (int i = 0; i < n; ++i) std::fprintf(out, "%d\t", values[i]);
      std::fputs("\n", out);
    }
    return complete;
  });
}

void SettingWhichLevel(int& level, int nch, int poolCSTopt, int isHierarchical) {
  if (nch > 1 && poolCSTopt == 1 && isHierarchical == 1) {
    std::fputs("Specify hierarchical level: ", out);
    level = ScanInt(in, "input", "-", 1.0, static_cast<double>(nch));
  } else {
    level = 1;
  }
}

FILE* ReadDataFileName(std::string& name) {
  while (true) {
    std::fputs("Enter data file name: ", out);
    freadlineck(in, kFileNameLength, name, "input");
    FILE* file = fopenck(name.c_str(), nullptr, "r");
    if (file != nullptr) return file;
  }
}

FILE* ReadDataFileName(char* name) {
  std::string text;
  FILE* file = ReadDataFileName(text);
  std::memcpy(name, text.c_str(), text.size() + 1);
  return file;
}
