#include "app/ranking/niche_conservatism.h"

void NicheStatistics(double, double, double, double, double, double, double*) {}
double NicheRankedValue(int, const double*) { return 0; }
void ChRank_Phylogeny_x_Trait_Assembly() {}
