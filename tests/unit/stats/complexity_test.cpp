// Huffman codes and code-length complexity: code lengths of a textbook
// example, prefix-free code words, and mean code lengths worked out by hand.
#include "lib/stats/complexity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/core/dim.h"

namespace {

// A code of n symbols in caller-owned arrays of 4n entries (indices 1..4n-1).
struct Code {
  explicit Code(int n) : icod(4 * n), ncod(4 * n), left(4 * n), right(4 * n) {
    code = huffcode{icod.data(), ncod.data(), left.data(), right.data(), 0, 0};
  }
  std::vector<unsigned long> icod, ncod, left, right;
  huffcode code;
};

// The code word of symbol j as bits read from the root: bit d of the word is
// the step at depth d above the symbol, so the highest bit comes first.
std::string Bits(const huffcode& c, int j) {
  std::string s;
  for (unsigned long d = c.ncod[j]; d-- > 0;) s += ((c.icod[j] >> d) & 1UL) ? '1' : '0';
  return s;
}

TEST(Huffman, TextbookFrequencies) {
  // Frequencies 45, 13, 12, 16, 9, 5: optimal lengths 1, 3, 3, 3, 4, 4.
  std::vector<unsigned long> freq = {0, 45, 13, 12, 16, 9, 5};
  Code c(6);
  int longest = -1;
  unsigned long maxLength = 0;
  hufmak(freq.data(), 6, &longest, &maxLength, &c.code);
  const std::vector<unsigned long> lengths = {1, 3, 3, 3, 4, 4};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(c.code.ncod[j], lengths[j - 1]) << j;
  EXPECT_EQ(longest, 4);  // 0-based: the first symbol of length 4
  EXPECT_EQ(maxLength, 4UL);
  EXPECT_EQ(c.code.nch, 6);
  EXPECT_EQ(c.code.nodemax, 11);
  // No code word is a prefix of another.
  for (int a = 1; a <= 6; ++a)
    for (int b = 1; b <= 6; ++b)
      if (a != b) {
        EXPECT_NE(Bits(c.code, b).rfind(Bits(c.code, a), 0), 0u) << a << " " << b;
      }
}

TEST(Huffman, ZeroFrequenciesGetNoCode) {
  std::vector<unsigned long> freq = {0, 0, 3, 0, 1, 1};
  Code c(5);
  int longest = -1;
  unsigned long maxLength = 0;
  hufmak(freq.data(), 5, &longest, &maxLength, &c.code);
  EXPECT_EQ(c.code.ncod[1], 0UL);
  EXPECT_EQ(c.code.ncod[3], 0UL);
  EXPECT_EQ(c.code.ncod[2], 1UL);
  EXPECT_EQ(c.code.ncod[4], 2UL);
  EXPECT_EQ(c.code.ncod[5], 2UL);
  EXPECT_EQ(c.code.nodemax, 5 + 3 - 1);
  EXPECT_EQ(longest, 3);
}

TEST(Huffman, SiftPutsTheSmallestOnTop) {
  std::vector<unsigned long> weight = {0, 9, 2, 7, 1};
  std::vector<unsigned long> heap = {0, 1, 2, 3, 4};
  hufapp(heap.data(), weight.data(), 4, 1);
  EXPECT_EQ(heap[1], 2UL);
  EXPECT_EQ(heap[2], 4UL);
  EXPECT_EQ(heap[4], 1UL);
}

TEST(Complexity, ProfilesWorkedOutByHand) {
  struct Case {
    std::vector<double> x;
    double expected;
  };
  const Case cases[] = {
      {{1, 1, 0}, 0.0},                // only two entries above 0
      {{1, 1, 1, 1}, 2.0},             // four equal frequencies, 2 bits each
      {{2, 1, 1}, 1.5},                // lengths 1, 2, 2
      {{4, 2, 1, 1}, 1.75},            // lengths 1, 2, 3, 3
      {{0, 3, 3, 3, 3, 0}, 2.0},       // zeros take no part
      {{-5, 1, 1, 1, 1}, 2.0},         // nor do negative entries
      {{8, 8, 8, 8, 8, 8, 8, 8}, 3.0}, // eight equal, 3 bits each
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    std::vector<float> xf(c.x.begin(), c.x.end());
    std::vector<double> xd = c.x;
    EXPECT_NEAR(ComplexityVector(n, xf.data()), c.expected, 1e-6);
    std::vector<unsigned long> L(n, 99);
    EXPECT_NEAR(ComplexityVectorHuffCode(n, xd.data(), L.data()), c.expected, 1e-6);
  }
}

TEST(Complexity, CodeLengthsOfTheEntries) {
  float xf[3] = {2, 1, 1};
  double xd[3] = {2, 1, 1};
  for (int form = 0; form < 2; ++form) {
    unsigned long L[3] = {9, 9, 9};
    const double c = form == 0 ? ComplexityVectorHuffCode(3, xf, L) : ComplexityVectorHuffCode(3, xd, L);
    EXPECT_DOUBLE_EQ(c, 1.5);
    EXPECT_EQ(L[0], 1UL);
    EXPECT_EQ(L[1], 2UL);
    EXPECT_EQ(L[2], 2UL);
  }
  unsigned long L[3] = {9, 9, 9};
  double few[3] = {1, 0, 1};
  EXPECT_EQ(ComplexityVectorHuffCode(3, few, L), 0.0);
  EXPECT_EQ(L[0] + L[1] + L[2], 0UL);
}

TEST(Complexity, RowsUseTheRowTotals) {
  Dim2<float> A(4, 2);
  const float cells[4][2] = {{1, 1}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0, 0.5f}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) A[i][j] = cells[i][j];
  // Totals 2, 1, 0.5, 0.5: lengths 1, 2, 3, 3, mean 1.75.
  EXPECT_NEAR(ComplexityRows(4, 2, A), 1.75, 1e-6);
}

}  // namespace
