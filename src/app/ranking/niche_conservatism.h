// The trait-subset search of the two niche-conservatism criteria of the
// trait ranking: beta niche conservation r(PT) * r(TE) (criterion 14) and
// alpha and beta niche conservation r(PX) * r(XE) (criterion 15).  Every
// scored subset gets the fifteen phylogeny-by-trait statistics; the subsets
// are ranked by signed values and the report keeps two top lists (every
// evaluation, and each subset's best evaluation).
#pragma once

// The fifteen statistics of one evaluation, in their printing order.
enum NicheStatistic {
  kNichePT, kNichePX, kNicheXT, kNichePX_T, kNicheXE, kNicheTE, kNicheXE_T, kNichePE,
  kNicheTE_P, kNichePE_T, kNicheXE_P, kNicheXE_PT, kNicheBeta, kNicheAlphaBeta, kNicheAlpha,
  kNicheCount
};

// The statistics from the six matrix correlations among P, T, X and E.
void NicheStatistics(double rPT, double rPX, double rXT, double rXE, double rTE, double rPE,
                     double* out);
// The value ranked for the criterion: 11 ro(PX), 12 ro(PX.T), 13 ro(PT),
// 14 roBetaNiche, 15 roAlphaBetaNiche; 0 for any other criterion.
double NicheRankedValue(int criterion, const double* statistics);

// The search; reads the same variables as ChRankLib and poolCSTopt and
// clusMethPoolCSTs; does not change opt_MatrixCorr.
void ChRank_Phylogeny_x_Trait_Assembly();
