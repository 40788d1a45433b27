#include "app/simulation/result_files.h"

#include "lib/core/fatal.h"
#include "lib/core/file_input.h"

FILE* OpenResultFile(const char* name, const char* mode) {
  FILE* file = fopenck(name, "", mode);
  if (file == nullptr) Fatal(kFatalOpenFile);
  return file;
}

void CloseResultFile(FILE* file, const char* /*name*/) {
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) Fatal(kFatalPrintOnFile);
}

void CreateEmptyResultFile(const char* name) { CloseResultFile(OpenResultFile(name, "w"), name); }
