// Option label tables: the texts that result files print for the option codes
// in force.  Each table is indexed by the code, or by the code minus 1 where
// its comment says so; the k*Size constants give the number of entries so that
// a report can check a code before it looks it up.
#pragma once

#include <cstddef>

constexpr std::size_t kYesNotInfoSize = 2;
constexpr std::size_t kPoolCSToptInfoSize = 2;
constexpr std::size_t kReseCSToptInfoSize = 2;
constexpr std::size_t kClusMethInfoSize = 6;
constexpr std::size_t kFuzzyInfoSize = 4;
constexpr std::size_t kOpt_roInfoSize = 3;
constexpr std::size_t kRankingAlgorithmInfoSize = 2;
constexpr std::size_t kRese_optInfoSize = 10;
constexpr std::size_t kOpt_structInfoSize = 24;

constexpr const char* YesNotInfo[kYesNotInfoSize] = {"not", "yes"};  // flag 0 / 1
constexpr const char* poolCSToptInfo[kPoolCSToptInfoSize] = {"1 (monothetic)",
                                                             "2 (polythetic)"};  // code - 1
constexpr const char* reseCSToptInfo[kReseCSToptInfoSize] = {"1 (Gower index)",
                                                             "2 (Euclidean distance)"};
constexpr const char* clusMethInfo[kClusMethInfoSize] = {
    "0 (none)",           "1 (single linkage)",        "2 (complete linkage)",
    "3 (sum of squares)", "4 (average linkage UPGMA)", "5 (average linkage WPGMA)"};
constexpr const char* fuzzyInfo[kFuzzyInfoSize] = {"none (crisp)", "fuzzy global", "fuzzy pairwise",
                                                   "fuzzy (fuzzy belonging of OTUs to types)"};
constexpr const char* opt_roInfo[kOpt_roInfoSize] = {
    "matrix correlation (Mantel or Rd)", "Procrustes (traceW)", "RV coefficient (Escoufier 1973)"};
constexpr const char* rankingAlgorithmInfo[kRankingAlgorithmInfoSize] = {
    "1 (stepwise)", "2 (all trait combinations)"};
constexpr const char* rese_optInfo[kRese_optInfoSize] = {"1 (information divergence within rows)",
                                                         "2 (information divergence mutual)",
                                                         "3 (cross product uncentered data)",
                                                         "4 (cross product centered data)",
                                                         "5 (correlation coefficient)",
                                                         "6 (Euclidean distance)",
                                                         "7 (relative Euclidean distance)",
                                                         "8 (absolute value function)",
                                                         "9 (relative absolute value function)",
                                                         "10 (chord distance)"};
// Criteria 21 to 24 are the congruences with the Beals-smoothed composition
// r(XY), r(TY), r(XY.T) and the dark-diversity correlation r(SE); they carry
// the texts of those statistics, with the names the reports give them (the
// unused 18 to 20 name the smoothed composition Z).
constexpr const char* opt_structInfo[kOpt_structInfoSize] = {
    "1 (both trait-divergence and trait-convergence assembly patterns)",
    "2 (convergence community groups)",
    "3 (divergence community groups)",
    "4 (trait redundancy in population data structure)",
    "5 (trait redundancy in community data structure)",
    "6 (criteria 1 and 5 combined)",
    "7 (criteria 2 and 5 combined)",
    "8 (sharpness in information structure)",
    "9 (Trait-divergence assembly patterns, TDAP)",
    "10 (Trait-convergence assembly patterns, TCAP)",
    "11 (correlation of phylogenetically structured assembly patterns, PSAP to both "
    "trait-divergence and trait-convergence assembly patterns, TDAP and TCAP)",
    "12 (correlation of phylogenetically structured assembly patterns, PSAP to trait-divergence, "
    "TDAP)",
    "13 (correlation of phylogenetically structured assembly patterns, PSAP to trait-convergence "
    "assembly patterns, TCAP)",
    "14 (beta niche conservation: ro(PT) * ro(TE))",
    "15 (alpha and beta niche conservation: ro(PX) * ro(XE))",
    "16 (alpha divergence: ro(RE))",
    "17 (beta divergence: ro(XE.TR))",
    "18 (congruence of fuzzy-weighted composition and composition predicted by DeCaceres (2008) "
    "smoothing: r(XZ))",
    "19 (trait convergence: r(TZ))",
    "20 (trait divergence: r(XZ.T))",
    "21 (congruence of fuzzy-weighted composition and composition predicted by DeCaceres (2008) "
    "smoothing: r(XY))",
    "22 (trait convergence: r(TY))",
    "23 (trait divergence: r(XY.T))",
    "24 (correlation between 'dark diversity' (for each community, sum of absolute differences "
    "between matrices X and W) and E: r(SE))"};
