// The console streams as the foundation routines see them.
//
// The bell that precedes every complaint and the progress line go to the
// console output: standard output unless the console layer binds another
// stream.  The readers never close standard input nor the stream bound as the
// console input.
#pragma once

#include <cstdio>

// The console output (standard output by default).
FILE* CoreConsoleOutput();
// Binds the console output; nullptr restores standard output.
void SetCoreConsoleOutput(FILE* stream);
// Binds the console input (the keyboard); nullptr means standard input only.
void SetCoreConsoleInput(FILE* stream);
// True for standard input and for the stream bound as the console input.
bool IsCoreConsoleInput(FILE* stream);
// "\a" on the console output, flushed.
void CoreBell();
