// Main-menu letter A: the simulation study of community assembly.
#pragma once

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error();
