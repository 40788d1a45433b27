/*
 * Defines the one shell object that the header declares extern.
 */
#include "app/state/shell_state.h"

ShellState shell;
