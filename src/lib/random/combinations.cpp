// Enumeration of the subsets of n items as rows of 0/1 flags, by size and,
// within a size, in lexicographic order of the chosen positions.
#include "lib/random/combinations.h"

#include "lib/core/dim.h"
#include "lib/core/fatal.h"

namespace {

// Largest item count whose subset count fits an int.
constexpr int kMaxItems = 30;

// Exact number of subsets of 1..kMax of n items (n <= kMaxItems).
long long SubsetCount(int kMax, int n) {
  long long total = 0;
  long long binomial = 1;  // C(n, 0)
  for (int k = 1; k <= kMax && k <= n; ++k) {
    binomial = binomial * (n - k + 1) / k;
    total += binomial;
  }
  return total;
}

// Clears M and writes every subset of sizes 1..kMax.  A matrix with fewer
// rows than subsets would be written past its end: that is refused with
// fatal code 1 before anything is written.
void FillCombinations(int** M, int rows, int kMax, int n) {
  if (n <= 0) return;
  if (n > kMaxItems || SubsetCount(kMax, n) > rows) Fatal(1);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < n; ++j) M[i][j] = 0;
  Dim1<int> work(n);
  Dim1<bool> flags(n);
  int next = 0;
  for (int k = 1; k <= kMax; ++k) Combi(M, &next, work, k, 0, 0, flags, n);
}

}  // namespace

// Summing C(n, i) for i = 0..n-1 gives 2^n - 1.  Binomials formed from
// factorials in doubles and truncated lose units from about 24 items on (the
// count then falls short of the rows the enumeration writes), so each term is
// formed exactly by the integer recurrence instead.
int NumberAllCombinations(int n) {
  // Beyond kMaxItems items the count does not fit an int (and no matrix of
  // that many rows can be allocated).
  if (n > kMaxItems) Fatal(1);
  return static_cast<int>(SubsetCount(n, n));
}

void AllCombinations(int** M, int rows, int n) { FillCombinations(M, rows, n, n); }

void AllCombinations(int** M, int rows, int kMax, int n) { FillCombinations(M, rows, kMax, n); }

int Combi(int** M, int* next, int* work, int k, int start, int chosen, bool* flags, int n) {
  int i = start;
  while (k >= chosen) {
    if (chosen == k) {
      for (int j = 0; j < n; ++j)
        if (flags[j]) M[*next][j] = 1;
      *next += 1;
      return *next;
    }
    if (i == n) break;
    flags[i] = true;
    Combi(M, next, work, k, i + 1, chosen + 1, flags, n);
    flags[i] = false;
    i += 1;
  }
  return *next;
}
