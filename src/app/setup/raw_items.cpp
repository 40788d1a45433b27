// Item readers of the raw data files: lenient for B, F and W, strict for E and
// the species names.
#include <cstdio>
#include <cstring>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/setup/raw_setup.h"
#include "app/state/dataset.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

namespace {

// Runs a strict read; when it raises, the reader has closed the file already.
template <class F>
void Strict(RawFile& file, F read) {
  try {
    read();
  } catch (const FatalError&) {
    file.Forget();
    throw;
  }
}

}  // namespace

double LenientNumber(RawFile& file) {
  double value = 0.0;
  if (freadck1(file.get(), "%lf", &value, file.name().c_str()) == 0) Fatal(kFatalEndOfFile);
  return value;
}

bool LenientLabel(RawFile& file, char* label) {
  return freadck1(file.get(), "%s", label, kLabelRoom, file.name().c_str()) == 1;
}

double StrictNumber(RawFile& file) {
  double value = 0.0;
  Strict(file, [&] { freadck(file.get(), "%lf", &value, file.name().c_str()); });
  return value;
}

void StrictLabel(RawFile& file, char* label) {
  Strict(file, [&] { freadck(file.get(), "%s", label, kLabelRoom, file.name().c_str()); });
}

void StrictSpeciesName(RawFile& file, char* name) {
  int ended = 0;
  Strict(file, [&] { ended = freadlineckTEMP(file.get(), kLabelLength, name, file.name().c_str()); });
  if (ended == '\n' || ended == '\r' || ended == 0) return;
  // 70 characters were stored: the rest of the line belongs to no name.
  int c = ConsoleGetc(file.get());
  while (c != EOF && c != '\n' && c != '\r') c = ConsoleGetc(file.get());
}
