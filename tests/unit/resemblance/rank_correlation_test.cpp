/*
 * Checks Spearman2Vec on four untied values, at both extremes and once in between.
 */
#include <gtest/gtest.h>

#include "lib/resemblance/distances.h"

namespace {

TEST(Spearman, IdentityReverseAndHandValue) {
  double x[] = {1, 2, 3, 4}, rev[] = {4, 3, 2, 1}, y[] = {10, 30, 20, 40};
  EXPECT_DOUBLE_EQ(Spearman2Vec(4, x, x), 1.0);
  EXPECT_DOUBLE_EQ(Spearman2Vec(4, x, rev), -1.0);
  // The ranks of y are 1, 3, 2, 4, so squared rank differences sum to 2; 60 is 4 * (16 - 1).
  EXPECT_DOUBLE_EQ(Spearman2Vec(4, x, y), 1.0 - 6.0 * 2 / 60);
}

}  // namespace
