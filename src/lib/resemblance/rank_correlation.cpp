// Spearman rank correlation of two vectors.
#include "lib/core/dim.h"
#include "lib/resemblance/distances.h"
#include "lib/stats/ranks.h"

// Ranks copies of x and y as two matrix rows, then takes 1 - 6 Sd^2 / (p^3 - p) from the squared
// distance between the ranks.
double Spearman2Vec(int p, double* x, double* y) {
  Dim2<double> values(2, p), ranks(2, p);
  for (int k = 0; k < p; ++k) {
    values[0][k] = x[k];
    values[1][k] = y[k];
  }
  RankRowsAdj(2, p, values, ranks);
  double sumSq = EucliDistSq2Vec(p, ranks[0], ranks[1]);
  float fp = static_cast<float>(p);
  // With p = 3 this is 24; reversed ranks give sumSq 8, so the result is 1 - 48 / 24 = -1.
  float denominator = fp * fp * fp - fp;
  return 1.0 - 6.0 * sumSq / denominator;
}
