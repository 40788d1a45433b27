/*
 * Prints a dialog header whose title and session name are padded to 47 and 23 columns, 70
 * together.
 */
#include "app/console/menu.h"

#include <cstdio>

#include "app/console/console.h"
#include "app/state/shell_state.h"
#include "lib/core/progress.h"

void Menu(const char* title) {
  ClearLine();
  std::fprintf(out, "\n\n%-47s", title);
  if (shell.sessionName != "NULL") std::fprintf(out, "%23s", shell.sessionShortName.c_str());
  std::fprintf(out, "\n%s\n", lineL);
}
