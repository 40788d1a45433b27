#include <gtest/gtest.h>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"

TEST(Dim, ZeroFilledMatrix) {
  Dim2<double> m(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], 0.0);
}

TEST(Dim, NegativeExtentIsFatalCode1) {
  try {
    dim1Double(-1);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), 1);
  }
}
