/*
 * Pins down the edge cases of small helpers: comparing numbers by float steps, rounding,
 * factorials, counting distinct state codes, qsort comparators, text changes and a memory figure.
 * Each test builds its own data, but inside a test the order of steps can matter, as later checks
 * in the sorting test use arrays left by earlier sorts.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "lib/core/numeric.h"
#include "lib/core/sorting.h"
#include "lib/core/text.h"

namespace {

// The values are compared as floats, whose step just above 1 is about 1.2e-7. So 1.0 and 1.0 +
// 1e-9 become the same float, while 1.0001 lies hundreds of steps away and is refused at a limit
// of 1.
TEST(AlmostEqual, TableOfCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float one = 1.0f;
  const float up1 = std::nextafter(one, 2.0f);
  const float up2 = std::nextafter(up1, 2.0f);
  struct Case {
    double a, b;
    bool equal;
  } cases[] = {
      {0.1 + 0.2, 0.3, true},
      {1.0, 1.0 + 1e-9, true},
      {1.0, 1.0001, false},
      {one, up1, true},    // neighbouring floats: 1 ulp
      {one, up2, false},   // 2 ulps
      {0.0, -0.0, true},
      {2.0, -2.0, false},  // 2^31 apart: no wrap-around
      {FLT_MIN, -FLT_MIN, false},
      {std::nextafter(0.0f, 1.0f), -std::nextafter(0.0f, 1.0f), false},  // 2 ulps across 0
      {std::nextafter(0.0f, 1.0f), 0.0, true},
      // Beyond the float range: up to half a unit above FLT_MAX rounds to
      // FLT_MAX, from there on to infinity.
      {1e39, inf, true},
      {-1e39, -inf, true},
      {static_cast<double>(FLT_MAX) * (1 + 1e-9), FLT_MAX, true},
      {static_cast<double>(FLT_MAX) * (1 + 1e-9), inf, true},  // FLT_MAX and inf are neighbours
      {1e39, FLT_MAX, true},
      {1e300, 1e39, true},
      {1e300, -1e300, false},
      {nan, nan, false},
      {nan, 1.0, false},
      {inf, inf, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlmostEqual2sComplement(c.a, c.b, 1), c.equal) << c.a << " vs " << c.b;
    // The result must not depend on the order of the arguments.
    EXPECT_EQ(AlmostEqual2sComplement(c.b, c.a, 1), c.equal) << c.b << " vs " << c.a;
  }
  // Halfway between FLT_MAX and 2^128 rounds to infinity (ties to even), just
  // below it to FLT_MAX: both are one ulp from FLT_MAX, two apart from each
  // other only when FLT_MAX lies between.
  EXPECT_TRUE(AlmostEqual2sComplement(0x1.ffffffp+127, inf, 1));
  EXPECT_FALSE(AlmostEqual2sComplement(-0x1.ffffffp+127, inf, 1));
  // With true as the last argument the sign is ignored, so 2 and -2 compare as equal.
  EXPECT_TRUE(AlmostEqual2sComplement(2.0f, -2.0f, 1, true));
  EXPECT_TRUE(AlmostEqual2sComplement(-3.0, 3.0, 1, true));
  EXPECT_FALSE(AlmostEqual2sComplement(up2, one, 1));
  EXPECT_TRUE(AlmostEqual2sComplement(up2, one, 2));
}

TEST(AlmostEqual, LargerThanOrEqual) {
  EXPECT_TRUE(IsLargerThanOrEqual(0.5, 0.5, 1, false));
  // Here the flag makes the magnitudes count: 3 is larger than 2, though -3 is not.
  EXPECT_TRUE(IsLargerThanOrEqual(-3, 2, 1, true));
  EXPECT_FALSE(IsLargerThanOrEqual(-3, 2, 1, false));
  // As a double 0.1 + 0.2 is slightly above 0.3, but both give the same float, so the "or equal"
  // part holds.
  EXPECT_TRUE(IsLargerThanOrEqual(0.3, 0.1 + 0.2, 1, false));
  EXPECT_FALSE(IsLargerThanOrEqual(0.2999, 0.3, 1, false));
  // The tolerance itself is excluded. 1.0, 1.5 and 0.5 are exact in binary, so the difference is
  // exactly 0.5 and no rounding error decides the case.
  EXPECT_FALSE(AlmostEqual_Tolerance(1.0, 1.5, 0.5));
  EXPECT_TRUE(AlmostEqual_Tolerance(1.0, 1.4, 0.5));
  EXPECT_FALSE(AlmostEqual_Tolerance(1.0f, 1.5f, 0.5f));
}

TEST(Rounding, RoundAndRoundDigit) {
  EXPECT_DOUBLE_EQ(Round(3.14159, 2), 3.14);
  EXPECT_DOUBLE_EQ(Round(2.5, 0), 3.0);
  EXPECT_DOUBLE_EQ(Round(-2.5, 0), -2.0);  // floor(0.5 + x)
  // A negative count rounds to the left of the decimal point: 12.34 hundreds become 12, which
  // gives 1200.
  EXPECT_DOUBLE_EQ(Round(1234.0, -2), 1200.0);
  EXPECT_EQ(RoundDigit(3.14159, 3), 3.14);
  // RoundDigit counts significant digits, not decimals as Round does, so 2 keeps the 1 and the 2
  // of 123456.
  EXPECT_EQ(RoundDigit(123456.0, 2), 120000.0);
  EXPECT_EQ(RoundDigit(3.14159f, 3), 3.14f);
  // 17 significant digits identify any double, so the value must come back unchanged.
  EXPECT_EQ(RoundDigit(0.1 + 0.2, 17), 0.1 + 0.2);
}

TEST(Numbers, MaxMinFactorial) {
  EXPECT_EQ(Fmax(1.0, 2.0), 2.0);
  EXPECT_EQ(Fmin(1.0f, 2.0f), 1.0f);
  EXPECT_EQ(Fmax(-3, -4), -3);
  EXPECT_EQ(Fmin(-3, -4), -4);
  EXPECT_EQ(Factorial(0.0), 1.0);
  EXPECT_EQ(Factorial(1.0), 1.0);
  EXPECT_EQ(Factorial(5.0), 120.0);
  EXPECT_EQ(Factorial(5), 120.0L);
  // A float cannot hold 20! exactly, so a float argument must still give a wider result.
  EXPECT_EQ(Factorial(20.0f), 2432902008176640000.0L);
  EXPECT_EQ(Factorial(2.5), 2.5);        // x itself below 3
  // The factors after x are whole numbers, starting from x - 1 with its fraction cut: 3.5 becomes
  // 3, and 4.5 * 3 * 2 is 27.
  EXPECT_EQ(Factorial(4.5), 4.5 * 3 * 2);
  EXPECT_EQ(Factorial(-4.0), -4.0);
  EXPECT_TRUE(std::isinf(Factorial(1e300)));  // ends although k - 1 == k
  // 170! is the largest factorial within the range of a double.
  EXPECT_TRUE(std::isinf(Factorial(200.0)));
}

TEST(CountStates, MissingAndRepeatedStates) {
  double v[] = {0, 2, 2, -999};
  int states[4] = {-1, -1, -1, -1};
  EXPECT_EQ(CountStates(4, v), 2);
  // The list is optional. Entries that are not filled keep their old value, which the -1 filling
  // makes visible.
  EXPECT_EQ(CountStates(4, v, states), 2);
  EXPECT_EQ(states[0], 2);
  EXPECT_EQ(states[1], -1);  // state 0 is counted, not listed

  double w[] = {1, 2, 2, -999, 3.7, 3.2, 1e9};  // fractions cut; a large code needs no table
  // 3.7 and 3.2 both count as 3 and -999 is left out, so the states are 1, 2, 3 and 1000000000.
  EXPECT_EQ(CountStates(7, w, states), 4);
  EXPECT_EQ(states[0], 1);
  EXPECT_EQ(states[1], 2);
  EXPECT_EQ(states[2], 3);
  EXPECT_EQ(states[3], 1000000000);

  double none[] = {-999, -999};
  EXPECT_EQ(CountStates(2, none), 0);
  EXPECT_EQ(CountStates(0, none), 0);
  double odd[] = {-5, std::numeric_limits<double>::quiet_NaN(), 1};
  // Negative codes and NaN are left out like the missing value, so only 1 is counted.
  EXPECT_EQ(CountStates(3, odd), 1);
}

TEST(Sorting, ComparatorsWithQsort) {
  // The extremes of int are included because a comparator that simply subtracts would overflow on
  // them.
  int a[] = {3, -2147483647 - 1, 7, 2147483647, 0};
  std::qsort(a, 5, sizeof(int), compareInt);
  EXPECT_EQ(a[0], -2147483647 - 1);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[4], 2147483647);
  // After the sort a[1] is 0 and a[2] is 3.
  EXPECT_EQ(compareInt(&a[2], &a[1]), 3);  // the difference of small values
  std::qsort(a, 5, sizeof(int), compareIntDecreasing);
  EXPECT_EQ(a[0], 2147483647);

  double d[] = {0.5, -1, 2};
  std::qsort(d, 3, sizeof(double), compareDoubleDecreasing);
  EXPECT_EQ(d[0], 2);
  EXPECT_EQ(d[2], -1);
  std::qsort(d, 3, sizeof(double), compareDouble);
  EXPECT_EQ(d[0], -1);

  double r0[] = {3, 0}, r1[] = {1, 9}, r2[] = {2, 5};
  double* rows[] = {r0, r1, r2};
  // The rows are ordered by their first column, 1, 2, 3; the second column would give the reverse
  // order.
  std::qsort(rows, 3, sizeof(double*), compare2Double);
  EXPECT_EQ(rows[0], r1);
  EXPECT_EQ(rows[2], r0);

  const char* texts[] = {"b", "B", "a"};
  std::qsort(texts, 3, sizeof(char*), compareStr);
  // Capitals sort before small letters here, unlike in StrCmp below, which ignores case.
  EXPECT_STREQ(texts[0], "B");
  EXPECT_STREQ(texts[2], "b");

  swap(rows, 0, 2);
  EXPECT_EQ(rows[0], r0);
  double* p = r0;
  double* q = r1;
  // Only the two pointers change places; the numbers stay where they are.
  swapArray1D(p, q);
  EXPECT_EQ(p, r1);
  EXPECT_EQ(q, r0);
}

TEST(Text, TrimIntToAlphaCase) {
  char t[] = "  a   b c  ";
  // Each run of blanks shrinks to one and the run at the end goes entirely. One leading blank
  // remains, hence length 6.
  EXPECT_EQ(trimString(t), 6);
  EXPECT_STREQ(t, " a b c");
  std::string s = "x  ";
  EXPECT_EQ(trimString(s), 1);
  EXPECT_EQ(s, "x");

  char code[3] = {0, 0, 0};
  ASSERT_EQ(IntToAlpha(0, code), 1);
  EXPECT_STREQ(code, "00");
  // The code is a two-place number in base 62, with digits first, then capitals, then small
  // letters: 72 is 1 * 62 + 10, written "1A".
  IntToAlpha(62 + 10, code);
  EXPECT_STREQ(code, "1A");
  IntToAlpha(3843, code);
  EXPECT_STREQ(code, "zz");
  // 3844 is 62 * 62, the first number that needs a third place. A refused number returns 0 and
  // leaves the buffer as it was.
  EXPECT_EQ(IntToAlpha(3844, code), 0);
  EXPECT_EQ(IntToAlpha(-1, code), 0);
  EXPECT_STREQ(code, "zz");

  EXPECT_EQ(StrCmp("Abc", "aBC"), 0);
  EXPECT_LT(StrCmp("abc", "ABD"), 0);
  EXPECT_GT(StrCmp(std::string("b"), std::string("A")), 0);
  std::string u = "mIx3d";
  StrToUpper(u);
  EXPECT_EQ(u, "MIX3D");
}

TEST(Memory, CheckIsBounded) {
  long kb = MemoryCheck();
  EXPECT_GT(kb, 0);
  EXPECT_LE(kb, 1024L * 1024L - 2);
}

}  // namespace
