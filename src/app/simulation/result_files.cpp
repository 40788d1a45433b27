/*
 * Opens files through fopenck, raises a fatal error on a null handle and otherwise passes
 * ownership to a FileOwner.
 */
#include "app/simulation/result_files.h"

#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

FileOwner OpenResultFile(const char* name, const char* mode) {
  FILE* file = fopenck(name, "", mode);
  if (file == nullptr) Fatal(kFatalOpenFile);
  return FileOwner(file, name);
}

void CreateEmptyResultFile(const char* name) { OpenResultFile(name, "w").Close(); }
