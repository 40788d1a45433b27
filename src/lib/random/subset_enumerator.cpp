#include "lib/random/subset_enumerator.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Enumeration {
  int n = 0;
  int k = 0;
  std::vector<int> list;       // first k entries: the combination as 0-based positions
  std::vector<int> arrayTemp;  // 1..n
  std::vector<char> isIn;      // positions chosen in the current output
  int counter = 0;             // combinations returned since the restart
  int nPermutations = 0;       // C(n, k)
};

std::unique_ptr<Enumeration>& State() {
  static std::unique_ptr<Enumeration> state;
  return state;
}

}  // namespace

std::int64_t CombinationCount(int n, int k) {
  if (n < 0 || k < 0 || k > n) return 0;
  if (k > n - k) k = n - k;
  // After step i the value is C(n - k + i, i), an integer; the product is
  // formed in 128 bits so the division is exact before the overflow check.
  unsigned __int128 c = 1;
  for (int i = 1; i <= k; ++i) {
    c = c * static_cast<unsigned>(n - k + i) / static_cast<unsigned>(i);
    if (c > static_cast<unsigned __int128>(INT64_MAX)) return 0;
  }
  return static_cast<std::int64_t>(c);
}

int PermuteArray(int n, int k, int* out, bool restart) {
  std::unique_ptr<Enumeration>& state = State();
  if (restart) {
    state.reset();
    if (n < 0 || k < 0 || k > n) return 0;
    std::int64_t count = CombinationCount(n, k);
    if (count <= 0 || count > INT_MAX) {
      std::fprintf(stderr, "\nCannot enumerate the combinations of %d out of %d: more than %d.\n",
                   k, n, INT_MAX);
      return 0;
    }
    auto e = std::make_unique<Enumeration>();
    e->n = n;
    e->k = k;
    e->list.resize(static_cast<size_t>(n));
    e->arrayTemp.resize(static_cast<size_t>(n));
    e->isIn.assign(static_cast<size_t>(n), 0);
    e->nPermutations = static_cast<int>(count);
    for (int i = 0; i < n; ++i) {
      e->list[i] = i;
      e->arrayTemp[i] = i + 1;
    }
    state = std::move(e);
  } else {
    if (!state) return 0;
    Enumeration& e = *state;
    // Advance: the largest i < k that can still grow.
    int i = e.k - 1;
    while (i >= 0 && e.list[i] >= e.n - e.k + i) --i;
    if (i >= 0) {
      ++e.list[i];
      for (int j = i + 1; j < e.k; ++j) e.list[j] = e.list[j - 1] + 1;
    }
  }

  Enumeration& e = *state;
  std::fill(e.isIn.begin(), e.isIn.end(), 0);
  for (int t = 0; t < e.k; ++t) {
    out[t] = e.arrayTemp[e.list[t]];
    e.isIn[e.list[t]] = 1;
  }
  int t = e.k;
  for (int p = 0; p < e.n; ++p)
    if (!e.isIn[p]) out[t++] = e.arrayTemp[p];

  int result = ++e.counter;
  if (result == e.nPermutations) state.reset();
  return result;
}
