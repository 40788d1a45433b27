// Steps shared by the readers of the formatted-data layouts.
#pragma once

#include "app/session/strict_reader.h"

// Allocates, zero-filled, the vectors the analysis dialogs fill (nchor,
// weight, rcst, nGrPoly for nch; weight_OTUs, partition_OTUs for tcst;
// relSelect for ncsm; eVarSelect for nenv) and the ten community partitions
// (ncsm members) and ten OTU-type partitions (tcst members), and makes
// partition 0 of each kind current.
void AllocateAnalysisArrays();
// temEnvBin, temEnvQual, temEnvQuant from envVarType (types 1, 2, 3).
void SetEnvTypeFlags();
// Reads the nSpp species names, one a line, then the species x community map
// (sppRelMap, nSpp x ncsm) and the OTU x species map (cstSppMap, tcst x
// nSpp), allocating the three.
void ReadSpeciesMaps(StrictReader& r);
