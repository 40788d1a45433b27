/*
 * Turns trait data into resemblances between OTUs, computes distances between the rows of a table,
 * and permutes per-trait data. The per-trait stage fills a cube of partial similarities and must
 * run before either averaging overload, which reduces that cube to one matrix for a chosen set of
 * traits. A new subset therefore needs only a new average, not another pass over the traits.
 * Nothing is kept between calls; the cube belongs to the caller and carries all the shared data.
 */
#include "lib/functional/trait_resemblance.h"

#include <cstring>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/missing.h"
#include "lib/core/progress.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/gower.h"
#include "lib/stats/covariance.h"

namespace {

// True when every entry of order is a position 1..n.
bool IsOrderOfPositions(int n, const int* order) {
  // Checks the range only, which keeps the reads in PermuteInPlace inside the scratch copy; a
  // repeated position passes and copies its entry twice.
  for (int i = 0; i < n; ++i)
    if (order[i] < 1 || order[i] > n) return false;
  return true;
}

template <class T>
void PermuteInPlace(int n, const int* order, T* v, std::vector<T>& scratch) {
  if (v == nullptr) return;
  // The copy is needed because a later place may still want a value already overwritten: order {2,
  // 3, 1} on {a, b, c} gives {b, c, a}.
  scratch.assign(v, v + n);
  for (int i = 0; i < n; ++i) v[i] = scratch[order[i] - 1];
}

}  // namespace

void gower_similarityPartial(int nTraits, double** B, int nOTUs, double*** partial, int* types,
                             double* ranges, double* weights, int countDoubleAbsence) {
  HandleEventInfoWhere("gower_similarityPartial");
  if (nTraits <= 0 || nOTUs <= 0) return;
  // One row per trait, so that ranking an ordinal trait leaves B as it is.
  Dim2<double> traitRows(nTraits, nOTUs);
  Dim2<double> S(nOTUs, nOTUs);
  TransposeMatrix(nOTUs, nTraits, B, traitRows);
  for (int t = 0; t < nTraits; ++t) {
    // S is reused for each trait, so its upper triangle must be copied into the cube before the
    // next pass.
    GowerMVPartial_dAbsences(nOTUs, types[t], traitRows[t], S, ranges[t], weights[t],
                             countDoubleAbsence);
    for (int j = 0; j < nOTUs; ++j)
      for (int k = j; k < nOTUs; ++k) partial[j][k][t] = S[j][k];
  }
}

void gower_similarityAverage(int nTraits, int nOTUs, double*** partial, double** S, int* flags) {
  HandleEventInfoWhere("gower_similarityAverage");
  for (int i = 0; i < nOTUs; ++i) {
    for (int j = i; j < nOTUs; ++j) {
      const double* cell = partial[i][j];
      double sum = 0.0;
      double count = 0.0;
      for (int t = 0; t < nTraits; ++t) {
        // A missing partial value leaves both sum and count alone, so each pair is averaged over
        // its own comparable traits.
        if (flags[t] != 1 || IsMissing(cell[t])) continue;
        sum += cell[t];
        count += 1.0;
      }
      S[i][j] = count > 0.0 ? sum / count : MissingValue;
    }
  }
}

void gower_similarityAverage(int nTraits, int nOTUs, double*** partial, double** S,
                             double* weights) {
  HandleEventInfoWhere("gower_similarityAverage");
  for (int i = 0; i < nOTUs; ++i) {
    for (int j = i; j < nOTUs; ++j) {
      const double* cell = partial[i][j];
      double sum = 0.0;
      double weightSum = 0.0;
      for (int t = 0; t < nTraits; ++t) {
        // The negated test also skips a NaN weight. The cell already contains its weight, so only
        // the divisor adds it: similarities 0.5 and 1 with weights 2 and 1 are stored as 1 and 1
        // and give 2/3.
        if (!(weights[t] > 0.0) || IsMissing(cell[t])) continue;
        sum += cell[t];
        weightSum += weights[t];
      }
      S[i][j] = weightSum > 0.0 ? sum / weightSum : MissingValue;
    }
  }
}

void NominalReseNonHier(int nRows, int nCols, double** A, double** D, int reseOpt) {
  HandleEventInfoWhere("NominalReseNonHier");
  switch (reseOpt) {
    case 6:
    case 7:
      EucliDistMV(nRows, nCols, A, D);
      break;
    case 8:
    case 9:
      // The city-block routine writes the upper triangle only; every reader
      // of D (the Rd correlation among them) reads the whole matrix.
      AbsValFunctionMV(nRows, nCols, A, D);
      UpperToLowerMatrix(nRows, D);
      break;
    case 10: {
      // Rows are scaled in a work matrix so that A keeps its values.
      Dim2<double> unitRows(nRows, nCols);
      NormalizeRowsMV(nRows, nCols, A, unitRows);
      EucliDistMV(nRows, nCols, unitRows, D);
      break;
    }
    default:
      break;
  }
}

void ReorderVectors(int n, int* order, int* a, int* b, double* c, double* d) {
  HandleEventInfoWhere("ReorderVectors");
  if (n <= 0 || order == nullptr || !IsOrderOfPositions(n, order)) return;
  std::vector<int> intScratch;
  std::vector<double> doubleScratch;
  PermuteInPlace(n, order, a, intScratch);
  PermuteInPlace(n, order, b, intScratch);
  PermuteInPlace(n, order, c, doubleScratch);
  PermuteInPlace(n, order, d, doubleScratch);
}

void Reorder(int n, int nStrings, int* order, int* a, char** codes, int* b, double* c,
             double* d) {
  HandleEventInfoWhere("Reorder");
  // The order is checked here as well because ReorderVectors returns silently on a bad one, and
  // the texts below would still be moved.
  if (n <= 0 || order == nullptr || !IsOrderOfPositions(n, order)) return;
  ReorderVectors(n, order, a, b, c, d);
  if (codes == nullptr) return;
  std::vector<char> old(2 * static_cast<std::size_t>(n));
  for (int s = 0; s < nStrings; ++s) {
    char* text = codes[s];
    if (text == nullptr) continue;
    // Exactly 2n characters are read and rewritten, so a terminator after them stays put. With
    // order {2, 1}, "0102" becomes "0201".
    std::memcpy(old.data(), text, old.size());
    for (int j = 0; j < n; ++j) {
      text[2 * j] = old[2 * (order[j] - 1)];
      text[2 * j + 1] = old[2 * (order[j] - 1) + 1];
    }
  }
}

bool HasQualitTrait(int n, int* types) {
  for (int t = 0; t < n; ++t)
    if (types[t] == 2) return true;
  return false;
}

bool HasQualitTraitSelect(int n, int* types, int* flags) {
  for (int t = 0; t < n; ++t)
    if (flags[t] == 1 && types[t] == 2) return true;
  return false;
}
