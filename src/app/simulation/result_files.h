// Opening and closing the simulation study's files: fixed names in the
// working folder, no folder prefix.
#pragma once

#include <cstdio>

// Opens name with the fopen mode; a file that cannot be opened raises fatal
// code 4 after fopenck's "\ncan't open %s \n".
FILE* OpenResultFile(const char* name, const char* mode);
// Closes the file; a write error or a failed close raises fatal code 3.
void CloseResultFile(FILE* file, const char* name);
// Creates the file empty ("w") and closes it.
void CreateEmptyResultFile(const char* name);
