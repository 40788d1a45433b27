#include "app/simulation/result_files.h"

#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/file_input.h"

FILE* OpenResultFile(const char* name, const char* mode) {
  FILE* file = fopenck(name, "", mode);
  if (file == nullptr) Fatal(kFatalOpenFile);
  return file;
}

void CloseResultFile(FILE* file, const char* name) {
  if (const int error = CloseWrittenStream(file); error != 0) FatalWriteFailure(name, error);
}

void CreateEmptyResultFile(const char* name) { CloseResultFile(OpenResultFile(name, "w"), name); }
