#include "app/simulation/simulation_study.h"

// placeholder until the simulation study is built: returns to the main menu as
// if the user went back.
void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error() {}
