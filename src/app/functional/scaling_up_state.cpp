/*
 * Defines the three text-file suffixes shared by the analysis code.
 */
#include "app/functional/scaling_up_state.h"

const char* const tolvakExt = "Tolvak.txt";
const char* const hierExt = "Hie.txt";
const char* const rndDataExt = "RDa.txt";
