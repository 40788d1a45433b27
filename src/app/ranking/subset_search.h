// The exhaustive trait-subset search of the trait ranking: every subset of
// the weighted traits whose size lies in nMinTraitsChRank .. nMaxTraitsChRank
// is scored by one statistic; the best subset of each size and the 100 best
// subsets overall go to the report file whichChorder.
#pragma once

// Statistic codes of ChRankLib.
enum RankingStatistic {
  kRankRE = 1,    // r(RE)
  kRankXE_TR = 2, // r(XE.TR), partial
  kRankSE = 3,    // r(SE), dark diversity
  kRankPX = 4,    // r(PX)
  kRankPT = 5,    // r(PT)
  kRankPX_T = 6,  // r(PX.T), partial
  kRankXY = 7,    // r(XY)
  kRankTY = 8,    // r(TY)
  kRankXY_T = 9,  // r(XY.T), partial
  kRankXE = 10,   // r(XE)
  kRankTE = 11,   // r(TE)
  kRankXE_T = 12, // r(XE.T), partial
};

// What a statistic needs and how it ranks.
bool StatisticIsPartial(int statistic);
bool StatisticUsesT(int statistic);
bool StatisticUsesX(int statistic);  // X enters its value (DX with congruence measure 1)
bool StatisticUsesY(int statistic);
bool StatisticUsesP(int statistic);

// The search for one statistic (1 to 12).  Reads the session data set, the
// analysis and ranking options and the preferences; writes time0,
// nKeepTrack, whichRndData, chrange and, for congruence measures 2 and 3,
// opt_MatrixCorr.
void ChRankLib(int statistic);

// Loop-direction helpers kept with the search; nothing calls them.
bool test_k(int i);
bool test_m(int i);
int incr_k(int i);
int incr_i(int i);
int incr_m(int i);
