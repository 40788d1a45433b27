// Quantiles of null values as the permutation test's limits read them, for
// tests that recompute a null distribution by hand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Linear interpolation between order statistics at (n - 1) f.
inline double Quantile(std::vector<double> v, double f) {
  std::sort(v.begin(), v.end());
  const double at = (static_cast<double>(v.size()) - 1) * f;
  const std::size_t i = static_cast<std::size_t>(at);
  if (i + 1 >= v.size()) return v[i];
  return v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]);
}
