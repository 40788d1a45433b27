// Huffman codes and the code-length complexity of profiles.
#include "lib/stats/complexity.h"

#include <vector>

#include "lib/core/dim.h"
#include "lib/core/progress.h"

namespace {

// The 32 bit values of a code word, bit d for depth d.
constexpr unsigned long kSetBit[32] = {
    1UL << 0,  1UL << 1,  1UL << 2,  1UL << 3,  1UL << 4,  1UL << 5,  1UL << 6,  1UL << 7,
    1UL << 8,  1UL << 9,  1UL << 10, 1UL << 11, 1UL << 12, 1UL << 13, 1UL << 14, 1UL << 15,
    1UL << 16, 1UL << 17, 1UL << 18, 1UL << 19, 1UL << 20, 1UL << 21, 1UL << 22, 1UL << 23,
    1UL << 24, 1UL << 25, 1UL << 26, 1UL << 27, 1UL << 28, 1UL << 29, 1UL << 30, 1UL << 31};

// Units the profile is spread over before coding.
constexpr double kUnits = 1000000.0;

// Codes the integer frequencies f[1..n] and returns the mean code length
// sum f_l / kUnits * length_l; lengths[0..n-1] (may be null) get the lengths.
double MeanCodeLength(int n, unsigned long* f, unsigned long* lengths) {
  const long size = 4L * n;
  std::vector<unsigned long> icod(size), ncod(size), left(size), right(size);
  huffcode code{icod.data(), ncod.data(), left.data(), right.data(), n, 0};
  int longest = 0;
  unsigned long maxLength = 0;
  hufmak(f, n, &longest, &maxLength, &code);
  double mean = 0.0;
  for (int l = 1; l <= n; ++l) {
    mean += (static_cast<double>(f[l]) / kUnits) * static_cast<double>(code.ncod[l]);
    if (lengths != nullptr) lengths[l - 1] = code.ncod[l];
  }
  return mean;
}

// The complexity of x[0..n-1] in the precision of T.  Entries that are not
// above 0 are absent from the profile: frequency 0, no code.
template <class T>
double Complexity(int n, const T* x, unsigned long* lengths) {
  if (lengths != nullptr)
    for (int l = 0; l < n; ++l) lengths[l] = 0;
  int present = 0;
  T S = 0;
  for (int l = 0; l < n; ++l) {
    if (x[l] > 0) {
      ++present;
      S += x[l];
    }
  }
  if (present < 3) return 0.0;
  if (S == 0) S = 1;
  std::vector<unsigned long> f(n + 1, 0);
  for (int l = 0; l < n; ++l) {
    if (x[l] > 0) {
      const T units = x[l] * static_cast<T>(kUnits);
      f[l + 1] = static_cast<unsigned long>(units / S);
    }
  }
  return MeanCodeLength(n, f.data(), lengths);
}

}  // namespace

void hufapp(unsigned long* heap, unsigned long* freq, int n, int i) {
  const unsigned long moving = heap[i];
  while (i <= n / 2) {
    int child = 2 * i;
    if (child < n && freq[heap[child]] > freq[heap[child + 1]]) ++child;
    if (freq[moving] <= freq[heap[child]]) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = moving;
}

void hufmak(unsigned long* freq, int n, int* longest, unsigned long* maxLength, huffcode* code) {
  HandleEventInfoWhere("hufmak");
  // Node weights (symbols 1..n, internal nodes n+1..2n-1), parent links (a
  // right child's link negated; 0 at the root) and the heap of node numbers.
  std::vector<unsigned long> weight(2 * static_cast<std::size_t>(n) + 1, 0);
  std::vector<long> parent(2 * static_cast<std::size_t>(n) + 1, 0);
  std::vector<unsigned long> heap(static_cast<std::size_t>(n) + 1, 0);
  code->nch = n;
  int k = 0;
  for (int j = 1; j <= n; ++j) {
    weight[j] = freq[j];
    code->icod[j] = 0;
    code->ncod[j] = 0;
    if (freq[j] != 0) heap[++k] = static_cast<unsigned long>(j);
  }
  for (int i = k / 2; i >= 1; --i) hufapp(heap.data(), weight.data(), k, i);

  int m = k;
  int node = n;
  while (m > 1) {
    const unsigned long first = heap[1];
    heap[1] = heap[m--];
    hufapp(heap.data(), weight.data(), m, 1);
    const unsigned long second = heap[1];
    ++node;
    weight[node] = weight[first] + weight[second];
    code->left[node] = first;
    code->right[node] = second;
    parent[first] = node;
    parent[second] = -node;
    heap[1] = static_cast<unsigned long>(node);
    hufapp(heap.data(), weight.data(), m, 1);
  }
  code->nodemax = k > 0 ? n + k - 1 : n;

  *longest = 0;
  *maxLength = 0;
  for (int j = 1; j <= n; ++j) {
    if (freq[j] == 0) continue;
    unsigned long word = 0;
    unsigned long depth = 0;
    for (long up = parent[j]; up != 0; ++depth) {
      if (up < 0) {
        // A code word holds 32 bits; deeper bits (possible only for extremely
        // skewed frequencies) are not representable and are left out.
        if (depth < 32) word |= kSetBit[depth];
        up = -up;
      }
      up = parent[up];
    }
    code->icod[j] = word;
    code->ncod[j] = depth;
    if (depth > *maxLength) {
      *maxLength = depth;
      *longest = j - 1;
    }
  }
}

double ComplexityVector(int n, float* x) { return Complexity(n, x, nullptr); }

double ComplexityRows(int rows, int cols, float** A) {
  Dim1<float> totals(rows);
  for (int i = 0; i < rows; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < cols; ++j) sum += A[i][j];
    totals[i] = sum;
  }
  return ComplexityVector(rows, totals);
}

double ComplexityVectorHuffCode(int n, float* x, unsigned long* L) { return Complexity(n, x, L); }

double ComplexityVectorHuffCode(int n, double* x, unsigned long* L) { return Complexity(n, x, L); }
