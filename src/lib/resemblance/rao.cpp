// Rao's quadratic entropy.
#include "lib/resemblance/rao.h"

#include <cmath>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"

namespace {

constexpr double kSqrtTolerance = 1e-6;

// Dissimilarity of a pair from its resemblance value; false when the pair
// must count as having no resemblance.
bool PairDissimilarity(double value, bool isDissimilarity, bool sqrtOpt, double* f) {
  double arg = isDissimilarity ? value : 1.0 - value;
  if (!sqrtOpt) {
    *f = arg;
    return true;
  }
  if (arg < 0) {
    if (arg <= -kSqrtTolerance) return false;
    arg = 0.0;
  }
  *f = std::sqrt(arg);
  return true;
}

double PairWeight(int* sel, bool bothSelected, int i, int j) {
  if (sel == nullptr) return 1.0;
  if (bothSelected) return static_cast<double>(sel[i] * sel[j]);
  return (sel[i] == 1 || sel[j] == 1) ? 1.0 : 0.0;
}

double SingleCommunity(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt,
                       int* sel, bool bothSelected) {
  double t = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] != MissingValue) t += x[i];
  UpperToLowerMatrix(n, D);
  if (!(t > 0)) return 0.0;
  double q = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] == MissingValue) continue;
    for (int j = 0; j < n; ++j) {
      if (x[j] == MissingValue || D[i][j] == MissingValue) continue;
      double f;
      if (!PairDissimilarity(D[i][j], isDissimilarity, sqrtOpt, &f)) continue;
      q += PairWeight(sel, bothSelected, i, j) * (x[i] / t) * (x[j] / t) * f;
    }
  }
  return q;
}

}  // namespace

double RaoIndex(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt) {
  return SingleCommunity(n, x, D, isDissimilarity, sqrtOpt, nullptr, false);
}

double RaoIndex(int n, double* x, double** D, bool isDissimilarity) {
  return SingleCommunity(n, x, D, isDissimilarity, !isDissimilarity, nullptr, false);
}

double RaoIndex_Weight(int n, double* x, double** D, bool isDissimilarity, int* sel,
                       bool bothSelected) {
  return SingleCommunity(n, x, D, isDissimilarity, !isDissimilarity, sel, bothSelected);
}

double RaoIndex_Weight(int n, double* x, double** D, bool isDissimilarity, bool sqrtOpt,
                       int* sel, bool bothSelected) {
  return SingleCommunity(n, x, D, isDissimilarity, sqrtOpt, sel, bothSelected);
}

bool RaoIndex_Weight_Matrix(int nComm, int nOTU, double** W, double** D, double* R,
                            bool isDissimilarity, bool sqrtOpt, int* sel, bool bothSelected,
                            bool unitSumRows) {
  Dim1<double> scaled(unitSumRows ? nOTU : 0);
  for (int i = 0; i < nComm; ++i) {
    double* p = W[i];
    if (unitSumRows) {
      double sum = 0;
      for (int j = 0; j < nOTU; ++j)
        if (W[i][j] != MissingValue) sum += W[i][j];
      for (int j = 0; j < nOTU; ++j) {
        if (W[i][j] == MissingValue)
          scaled[j] = MissingValue;
        else
          scaled[j] = sum > 0 ? W[i][j] / sum : 0.0;
      }
      p = scaled;
    }
    double q = 0, a = 0, b = 0;
    for (int j = 0; j < nOTU; ++j) {
      if (p[j] == MissingValue) continue;
      for (int k = j + 1; k < nOTU; ++k) {
        if (p[k] == MissingValue) continue;
        b += p[j] * p[k];
        if (D[j][k] == MissingValue) continue;
        double f;
        if (!PairDissimilarity(D[j][k], isDissimilarity, sqrtOpt, &f)) continue;
        q += PairWeight(sel, bothSelected, j, k) * f * p[j] * p[k];
        a += p[j] * p[k];
      }
    }
    if (a > 0 && b > 0) q *= b / a;
    R[i] = 2 * q;
  }
  return true;
}
