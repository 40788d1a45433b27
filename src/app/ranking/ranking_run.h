// The frame shared by the two trait-subset searches: the files a search
// opens (random-data file, structures file, report), the count of subsets
// and the enumeration of one size with its progress line and its skipping of
// subsets that hold a trait of weight 0.
#pragma once

#include <cstdio>

#include <optional>

#include "app/functional/report.h"
#include "app/ranking/ranking_matrices.h"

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

// Runs score() for every subset of size k whose traits all have a weight
// above 0 (d.subset then holds its k trait numbers first and d.select its
// flags); every subset counts in `visited` and the progress line.
template <class Score>
void ForEachRankingSubset(RankingData& d, int k, long long total, long long& visited,
                          Score&& score);

// --- implementation ---------------------------------------------------------
void ShowRankingProgress(long long visited, long long total, int k);
int RankingNextSubset(RankingData& d, int k, bool restart);
long long RankingCombinations(int p, int k);

template <class Score>
void ForEachRankingSubset(RankingData& d, int k, long long total, long long& visited,
                          Score&& score) {
  for (int t = 0; t < d.p; ++t) d.subset[t] = t + 1;
  const long long count = RankingCombinations(d.p, k);
  for (long long i = 0; i < count; ++i) {
    ++visited;
    ShowRankingProgress(visited, total, k);
    if (RankingNextSubset(d, k, i == 0) == 0) return;
    if (RankingSelect(d, k) < k) continue;
    score();
  }
}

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
void StructRankingTraits(FILE* f, RankingData& d, int k);
void StructRankingOTUSimilarity(FILE* f, RankingData& d, int k);
void StructRankingTypes(FILE* f, RankingData& d);
