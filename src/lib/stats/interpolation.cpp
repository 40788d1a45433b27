// Linear interpolation of tables onto a new whole-number time scale.
#include "lib/stats/interpolation.h"

#include <cmath>
#include <cerrno>
#include <cstdio>

#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/file_input.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"

namespace {

// Interpolated values below this become 0.
constexpr double kSmallest = 1e-5;

// Each column is first expanded onto a grid of unit time steps starting at t0. The new times are
// then looked up on that grid by exact equality, so no value is computed between grid points.
// Times 0, 2, 5 with values 0, 4, 10 give slopes 2 and 2 and the grid 0, 2, 4, 6, 8, 10.
template <class T>
int InterpolateAt(int count, int cols, T** A, T* t, int rows, T* tNew, int digits) {
  HandleEventInfoWhere("Interpolate");
  if (count < 1 || rows < 1 || cols < 0) return 0;
  const int t0 = static_cast<int>(t[0]);
  const int span = static_cast<int>(t[count - 1]) - t0;
  // Descending end times still leave one grid point, so unitGrid[0] exists for the first row's
  // value.
  const int points = span >= 0 ? span + 1 : 1;

  // A table without columns is accepted, and B then still gets a width of 1.
  Dim2<T> B(rows, cols > 0 ? cols : 1);
  Dim1<T> unitGrid(points);
  for (int c = 0; c < cols; ++c) {
    unitGrid[0] = A[0][c];
    // Interval j fills its length in consecutive grid points, each the
    // previous value plus the interval's slope.  Times that are not whole
    // numbers or not ascending could ask for more points than the grid has:
    // the walk stops at the end of the grid.
    int l = 0;
    for (int j = 0; j + 1 < count && l + 1 < points; ++j) {
      const T d = t[j + 1] - t[j];
      const T slope = (A[j + 1][c] - A[j][c]) / d;
      const int steps = static_cast<int>(d);
      // Values accumulate from the grid, not from A[j], so rounding carries over into later
      // intervals.
      for (int s = 0; s < steps && l + 1 < points; ++s, ++l) unitGrid[l + 1] = unitGrid[l] + slope;
    }
    for (int k = 0; k < rows; ++k) {
      // Entries after l were not filled by the walk and must not be read. A new time without a
      // match leaves its entry of B untouched.
      for (int g = 0; g <= l; ++g) {
        if (static_cast<T>(t0 + g) == tNew[k]) {
          B[k][c] = unitGrid[g];
          break;
        }
      }
    }
  }
  for (int k = 0; k < rows; ++k)
    for (int c = 0; c < cols; ++c)
      if (B[k][c] < static_cast<T>(kSmallest)) B[k][c] = 0;

  FILE* file = fopenck("Interpolated.txt", "", "w");
  if (file == nullptr) return 0;
  PrintMatrixTab(file, rows, cols, B.get(), digits);
  std::fprintf(file,
               "\nAbove matrix (Rows= %d sampling units, columns= %d variables)\ncontains interpolated data "
               "obtained from data originally with %d sampling units.\n",
               rows, cols, count);
  std::fputs("New time (or spatial) scale of interpolated data:\n", file);
  PrintVectorTab(file, rows, tNew, digits);
  std::fputs("\nSpecified time (or spatial) scale of original data:\n", file);
  PrintVectorTab(file, count, t, digits);
  // Buffered output may fail only when flushed, so the close result decides whether the file is
  // complete.
  if (const int error = CloseWrittenStream(file); error != 0)
    FatalWriteFailure("Interpolated.txt", error);
  return 1;
}

// Builds the new scale and passes it on: times 0 to 10 with step 2 give 6 rows at 0, 2, 4, 6, 8,
// 10.
template <class T>
int InterpolateByStep(int count, int cols, T** A, T* t, T step, int digits) {
  if (count < 1 || !(step > 0)) return 0;
  const double rowsExact = static_cast<double>((t[count - 1] - t[0]) / step + 1);
  // Checked before the cast, since converting NaN or a value beyond int range is undefined. The
  // negated test also catches NaN.
  if (!(rowsExact >= 1) || rowsExact > 2147483647.0) return 0;
  const int rows = static_cast<int>(rowsExact);
  const int t0 = static_cast<int>(t[0]);
  const double whole = std::ceil(static_cast<double>(step));
  Dim1<T> tNew(rows);
  for (int i = 0; i < rows; ++i) tNew[i] = static_cast<T>(t0 + i * whole);
  return InterpolateAt(count, cols, A, t, rows, tNew.get(), digits);
}

}  // namespace

int Interpolate(int count, int cols, double** A, double* t, int rows, double* tNew, int digits) {
  return InterpolateAt(count, cols, A, t, rows, tNew, digits);
}

int Interpolate(int count, int cols, double** A, double* t, double step, int digits) {
  return InterpolateByStep(count, cols, A, t, step, digits);
}

// Slopes and running sums stay in float here.
int Interpolate(int count, int cols, float** A, float* t, int rows, float* tNew, int digits) {
  return InterpolateAt(count, cols, A, t, rows, tNew, digits);
}

int Interpolate(int count, int cols, float** A, float* t, float step, int digits) {
  return InterpolateByStep(count, cols, A, t, step, digits);
}
