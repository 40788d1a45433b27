// The frame shared by the two trait-subset searches: the files a search
// opens (random-data file, structures file, report), the count of subsets,
// the enumeration of one size with its progress line and its skipping of
// subsets that hold a trait of weight 0, and (ranking_team.h) the team of
// threads that scores the enumerated subsets.
#pragma once

#include <cstdio>
#include <optional>

#include "app/functional/report.h"
#include "app/ranking/ranking_matrices.h"
#include "app/ranking/ranking_team.h"

// The files of one search; each is closed at the end of the search.
// Close raises fatal code 3 when a write or a close failed (ResultFile).
struct RankingFiles {
  std::optional<ResultFile> rnd;     // the random-data file, created empty when saveRndData is 'y'
  std::optional<ResultFile> struc;   // the structures file when saveStruct is 'y'
  std::optional<ResultFile> report;  // whichChorder
  FILE* Report() const { return report ? report->get() : nullptr; }
  FILE* Structures() const { return struc ? struc->get() : nullptr; }
  void Close();
};

// Steps that open the search: time0, the random-data file (an end with
// status 1 when it cannot be created), the generator seeded by the clock
// and the structures file (fatal code 4 when it cannot be opened).
void OpenRankingFiles(RankingFiles& files);
// nKeepTrack = 100 and the report file (fatal code 4 when it cannot be opened).
void OpenRankingReport(RankingFiles& files);

// Sum over the searched sizes of C(p, k).
long long RankingSubsetTotal(int p);

// --- report and structures-file pieces shared by the searches ------------------
// "Correlation measure: ..." and, for matrix correlations, the Mantel or Rd
// line with the squared-distances sentence.
void ReportCorrelationMeasure(FILE* f);
// Labels of the options in force; a code outside its table gives "".
const char* ReseCSTLabel();
const char* FuzzyLabel();
const char* ReseOptLabel();
// opt_MatrixCorr for the congruence measure: 'p' Procrustes (2), 'v' RV (3),
// the dialog's Mantel or Rd letter (1); measures without a defined ranking
// statistic (4, 5) get no letter, so that every correlation is 0 rather than
// that of a letter left by an earlier analysis.
void SetRankingCorrelationKind();
// The phylogeny blocks: resemblance between OTUs, taxa, Q, P and DP.
void StructPhylogeny(FILE* f, RankingData& d);
// The opening lines of a search report: version, title, time stamp, session,
// formatted data and the unit-totals line of the trait convergence step.
void ReportRankingOpening(FILE* f);
// The structures-file blocks of one scored subset of k traits: its labels
// with Traw and T; the OTU similarity SO; the partition, U and the crisp U.
void StructRankingTraits(FILE* f, const RankingData& d, const RankingWork& w, int k);
void StructRankingOTUSimilarity(FILE* f, const RankingData& d, const RankingWork& w, int k);
void StructRankingTypes(FILE* f, const RankingData& d, const RankingWork& w);
