// Opening the simulation study's files: fixed names in the working folder,
// no folder prefix.
#pragma once

#include "lib/core/file_owner.h"

// Opens name with the fopen mode; a file that cannot be opened raises fatal
// code 4 after fopenck's "\ncan't open %s \n".  The owner's Close raises
// fatal code 3, naming the file, after a write error or a failed close.
FileOwner OpenResultFile(const char* name, const char* mode);
// Creates the file empty ("w") and closes it.
void CreateEmptyResultFile(const char* name);
