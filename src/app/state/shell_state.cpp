#include "app/state/shell_state.h"

const char* const version = "CHARACTER-BASED COMMUNITY ANALYSIS                    ZELCOR v.2.11.67";
const char* const lineL = "----------------------------------------------------------------------";
const char* const structExt = "Str.txt";

ShellState shell;
