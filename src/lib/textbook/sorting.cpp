// Quicksort of paired arrays, index tables and ranking with ties, on 1-based
// arrays.
#include "lib/textbook/textbook.h"

#include <utility>

#include "lib/core/progress.h"

namespace textbook {

namespace {

// Partitions of this many elements or fewer (right - left < kInsertion) are
// finished by straight insertion.
constexpr long kInsertion = 7;
// Pending partitions kept on the stack; the larger part is pushed and the
// smaller processed first, so the depth stays below log2(n).
constexpr int kStack = 50;

// Sorts key[1..n] ascending, carrying other[1..n] along.  Median of the left,
// middle and right elements as the partitioning element.
template <class K, class O>
void SortPaired(unsigned long count, K* key, O* other, const char* overflow) {
  const long n = static_cast<long>(count);
  // Each pending partition takes two slots, so kStack = 50 holds 25 of them. Slot 0 stays unused
  // because top is raised before a store.
  long stack[kStack + 1];
  int top = 0;
  long left = 1, right = n;
  auto exchange = [&](long i, long j) {
    std::swap(key[i], key[j]);
    std::swap(other[i], other[j]);
  };
  for (;;) {
    HandleEventInfoWhere("sort");
    // With count 0 the range is 1..0, so the insertion loop does nothing and the empty stack ends
    // the sort.
    if (right - left < kInsertion) {
      for (long j = left + 1; j <= right; ++j) {
        const K k = key[j];
        const O o = other[j];
        long i = j - 1;
        // The bound on i is needed because the leftmost partition has no smaller element before it
        // to stop the shift.
        while (i >= left && key[i] > k) {
          key[i + 1] = key[i];
          other[i + 1] = other[i];
          --i;
        }
        key[i + 1] = k;
        other[i + 1] = o;
      }
      if (top == 0) return;
      // Popped in reverse of the push: the right bound lies above the left one.
      right = stack[top--];
      left = stack[top--];
      continue;
    }
    const long middle = (left + right) / 2;
    // The median ends up in left + 1. For keys 3, 1, 2 at left, left + 1 and right, the first test
    // gives 2, 1, 3 and the last 1, 2, 3.
    exchange(middle, left + 1);
    if (key[left] > key[right]) exchange(left, right);
    if (key[left + 1] > key[right]) exchange(left + 1, right);
    if (key[left] > key[left + 1]) exchange(left, left + 1);
    // key[left] <= key[left + 1] <= key[right]: the outer two are sentinels.
    long i = left + 1, j = right;
    const K pivotKey = key[left + 1];
    const O pivotOther = other[left + 1];
    for (;;) {
      // Neither scan checks bounds: i stops at right at the latest, j at left + 1, where the pivot
      // still sits. Both also stop on equal keys, so a run of equal keys is split near its middle.
      do ++i;
      while (key[i] < pivotKey);
      do --j;
      while (key[j] > pivotKey);
      if (j < i) break;
      exchange(i, j);
    }
    // Once the scans have crossed, key[j] is not above the pivot and may move to left + 1. The
    // pivot takes slot j, its final place, and neither remaining part includes it.
    key[left + 1] = key[j];
    other[left + 1] = other[j];
    key[j] = pivotKey;
    other[j] = pivotOther;
    top += 2;
    if (top > kStack) nrerror(overflow);
    // With left = 1, right = 10, i = 5 and j = 4 the parts hold 6 and 3 elements: 5..10 is pushed
    // and 1..3 comes next.
    if (right - i + 1 >= j - left) {
      stack[top] = right;
      stack[top - 1] = i;
      right = j - 1;
    } else {
      stack[top] = j - 1;
      stack[top - 1] = left;
      left = i;
    }
  }
}

}  // namespace

void sort2(unsigned long n, double* arr, double* brr) {
  SortPaired(n, arr, brr, "NSTACK too small in sort2.");
}

void sort2(unsigned long n, int* arr, int* brr) {
  SortPaired(n, arr, brr, "NSTACK too small in sort2.");
}

void indexx(unsigned long count, double* arr, unsigned long* indx) {
  const long n = static_cast<long>(count);
  // Starting from the identity and only moving entries keeps indx a permutation of 1..n.
  for (long j = 1; j <= n; ++j) indx[j] = static_cast<unsigned long>(j);
  long stack[kStack + 1];
  int top = 0;
  long left = 1, right = n;
  auto value = [&](long i) { return arr[indx[i]]; };
  for (;;) {
    if (right - left < kInsertion) {
      for (long j = left + 1; j <= right; ++j) {
        const unsigned long moving = indx[j];
        const double v = arr[moving];
        long i = j - 1;
        while (i >= left && value(i) > v) {
          indx[i + 1] = indx[i];
          --i;
        }
        indx[i + 1] = moving;
      }
      if (top == 0) return;
      right = stack[top--];
      left = stack[top--];
      continue;
    }
    const long middle = (left + right) / 2;
    std::swap(indx[middle], indx[left + 1]);
    if (value(left) > value(right)) std::swap(indx[left], indx[right]);
    if (value(left + 1) > value(right)) std::swap(indx[left + 1], indx[right]);
    if (value(left) > value(left + 1)) std::swap(indx[left], indx[left + 1]);
    long i = left + 1, j = right;
    const unsigned long pivotIndex = indx[left + 1];
    const double pivot = arr[pivotIndex];
    for (;;) {
      do ++i;
      while (value(i) < pivot);
      // indx[left + 1] still holds pivotIndex here, which stops this scan.
      do --j;
      while (value(j) > pivot);
      if (j < i) break;
      std::swap(indx[i], indx[j]);
    }
    indx[left + 1] = indx[j];
    indx[j] = pivotIndex;
    top += 2;
    if (top > kStack) nrerror("NSTACK too small in indexx.");
    if (right - i + 1 >= j - left) {
      stack[top] = right;
      stack[top - 1] = i;
      right = j - 1;
    } else {
      stack[top] = j - 1;
      stack[top - 1] = left;
      left = i;
    }
  }
}

void crank(unsigned long count, double* w, double* s) {
  const long n = static_cast<long>(count);
  double ties = 0.0;
  long j = 1;
  while (j < n) {
    HandleEventInfoWhere("rank");
    // Equal values must be adjacent for this test to find ties, hence the sorted input.
    if (w[j + 1] != w[j]) {
      w[j] = static_cast<double>(j);
      ++j;
      continue;
    }
    long end = j + 1;  // one past the last member of the tie group
    while (end <= n && w[end] == w[j]) ++end;
    // Mean of the positions j..end - 1. For 1, 2, 2, 3 the tie has j = 2 and end = 4, so both get
    // 2.5 and ties grows by 8 - 2 = 6.
    const double rank = 0.5 * static_cast<double>(j + end - 1);
    for (long t = j; t < end; ++t) w[t] = rank;
    const double size = static_cast<double>(end - j);
    ties += size * size * size - size;
    j = end;
  }
  // True only when the last element is not tied with the one before; a tie group reaching the end
  // leaves j = n + 1.
  if (j == n) w[n] = static_cast<double>(n);
  *s = ties;
}

}  // namespace textbook
