/*
 * Checks BuildInteractionRows on small tables, once with room for the product rows and once
 * without.
 */
#include <gtest/gtest.h>

#include "app/simulation/metacommunity.h"
#include "lib/core/dim.h"

namespace {

// With three factors, rows 3, 4 and 5 hold the products of factors (1, 2),
// (1, 3) and (2, 3).
TEST(SimulationInteractions, ThreeFactorsGiveThreeProductRows) {
  Dim2<double> E(6, 2);
  const double factors[3][2] = {{1, 2}, {3, -1}, {0.5, 4}};
  for (int f = 0; f < 3; ++f)
    for (int s = 0; s < 2; ++s) E[f][s] = factors[f][s];
  BuildInteractionRows(3, 6, 2, E);
  const double expected[3][2] = {{3, -2}, {0.5, 8}, {1.5, -4}};
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 2; ++s) EXPECT_DOUBLE_EQ(E[3 + p][s], expected[p][s]) << p << " " << s;
}

TEST(SimulationInteractions, NoRowsBeyondThePredictors) {
  Dim2<double> E(2, 1);
  E[0][0] = 2;
  E[1][0] = 5;
  // Two rows hold just the two factors, so the product 2 * 5 = 10 has no place and must not
  // overwrite the last factor.
  BuildInteractionRows(2, 2, 1, E);
  EXPECT_EQ(E[1][0], 5);
}

}  // namespace
