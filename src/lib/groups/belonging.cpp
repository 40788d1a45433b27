#include "lib/groups/belonging.h"

#include <omp.h>

#include <algorithm>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/numeric.h"
#include "lib/core/parallel.h"
#include "lib/stats/labels.h"
#include "lib/stats/standardize.h"

namespace {

// Labels, or 1..n in own when labels is null.
int* LabelsOrOwn(int n, int* labels, Dim1<int>& own) {
  if (labels != nullptr) return labels;
  own.reset(n);
  for (int i = 0; i < n; ++i) own[i] = i + 1;
  return own;
}

// Rows [first, first + count) of thread t among nThreads for a range of m
// rows: m / nThreads rows each, the first m % nThreads threads one more.
void RowBlock(int m, int t, int nThreads, int* first, int* count) {
  const int base = m / nThreads;
  const int extra = m % nThreads;
  *first = t * base + std::min(t, extra);
  *count = base + (t < extra ? 1 : 0);
}

}  // namespace

bool CrispBelonging(int n, int k, int* labels, double** U) {
  if (n <= 0) return true;
  Dim1<int> own;
  labels = LabelsOrOwn(n, labels, own);
  Dim1<int> distinct(n);
  int nGroups = 0;
  CountGroupsNew(n, labels, &nGroups, distinct);
  const int usable = std::min(k, nGroups);
  for (int i = 0; i < n; ++i) {
    for (int g = 0; g < k; ++g) U[i][g] = 0.0;
    for (int g = 0; g < usable; ++g) {
      if (distinct[g] == labels[i]) {
        U[i][g] = 1.0;
        break;
      }
    }
  }
  return true;
}

bool FuzzyBelonging(int n, int k, double** S, int* labels, double** U, bool isDissimilarity) {
  if (n < 0 || k < 0) return false;
  Dim1<int> own;
  labels = LabelsOrOwn(n, labels, own);
  Dim1<int> distinct(n);
  int nGroups = 0;
  CountGroupsNew(n, labels, &nGroups, distinct);
  if (nGroups != k) return false;
  if (n == 0) return true;

  Dim1<int> size(k);
  Dim1<int> groupOf(n);
  Dim1<int> representative(n);  // 1-based object number
  Dim1<char> marked(n);
  for (int i = 0; i < n; ++i) {
    groupOf[i] = static_cast<int>(std::lower_bound(distinct.get(), distinct.get() + k, labels[i]) -
                                  distinct.get());
    ++size[groupOf[i]];
    representative[i] = i + 1;
  }

  // Duplicate marking.  Rows go in ascending order; within a row, the later
  // objects are split in contiguous blocks among the threads.  A row's own
  // mark is final when its turn comes (only earlier rows mark it) and the
  // barrier after each row makes its marks visible to the next, so the marks
  // are those of the serial scan whatever the number of threads.
  const bool team = ParallelPays(0.5 * n * n);
#pragma omp parallel default(none) shared(n, S, isDissimilarity, size, groupOf, representative, marked) if (team)
  {
    const int nThreads = omp_get_num_threads();
    const int t = omp_get_thread_num();
    for (int i = 0; i + 1 < n; ++i) {
      if (!marked[i]) {
        int first = 0, count = 0;
        RowBlock(n - 1 - i, t, nThreads, &first, &count);
        const double* row = S[i];
        for (int j = i + 1 + first; j < i + 1 + first + count; ++j) {
          if (marked[j] || groupOf[j] != groupOf[i]) continue;
          const double similarity = isDissimilarity ? 1.0 - row[j] : row[j];
          if (!AlmostEqual2sComplement(similarity, 1.0, 1)) continue;
          marked[j] = 1;
          representative[j] = i + 1;
#pragma omp atomic
          --size[groupOf[i]];
        }
      }
#pragma omp barrier
    }
  }

  for (int i = 0; i < n; ++i)
    for (int g = 0; g < k; ++g) U[i][g] = MissingValue;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) S[j][i] = S[i][j];

  // Mean similarity of every object to every group; each thread fills its
  // own block of rows of U, summing over j in ascending order.
#pragma omp parallel default(none) shared(n, S, U, isDissimilarity, size, groupOf, representative, marked) if (team)
  {
    int first = 0, count = 0;
    RowBlock(n, omp_get_thread_num(), omp_get_num_threads(), &first, &count);
    for (int i = first; i < first + count; ++i) {
      double* u = U[i];
      const double* row = S[i];
      for (int j = 0; j < n; ++j) {
        if (j != i && (marked[j] || j + 1 == representative[i])) continue;
        const double s = row[j];
        if (IsMissing(s)) continue;
        const int g = groupOf[j];
        if (IsMissing(u[g])) u[g] = 0.0;
        u[g] += (isDissimilarity ? 1.0 - s : s) / size[g];
      }
    }
  }

  UnitSumRowsAdjMV(n, k, U, U);
  return true;
}

void ClusterIdenticals(int n, double** R, int* labels, int* k, bool isDissimilarity) {
  for (int i = 0; i < n; ++i) labels[i] = i + 1;
  const double target = isDissimilarity ? 0.0 : 1.0;
  for (int p = 0; p + 1 < n; ++p)
    for (int j = p + 1; j < n; ++j)
      if (R[p][j] == target) labels[j] = labels[p];
  int nGroups = 0;
  CountGroupsNew(n, labels, &nGroups, nullptr);
  RenamePartitionLabels(n, nGroups, labels);
  *k = nGroups;
}
