// Pooling of communities by groups, change between paired communities and
// moving-window pooling, and the dialog that pairs the communities.
#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "app/setup/derived_data.h"
#include "app/state/dataset.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/progress.h"

namespace {

void Say(const char* text) { std::fputs(text, out); }

// Copies at most kGroupLabelLength characters and closes them with a null character, so the
// destination needs room for one character more. Longer text is cut.
void SetLabel(char* destination, const std::string& text) {
  const std::size_t k = text.size() < kGroupLabelLength ? text.size() : kGroupLabelLength;
  text.copy(destination, k);
  destination[k] = '\0';
}

}  // namespace

// Pairs n communities into n / 2 units. pairOf gets, in file order, the unit number of each
// community counted from 1, or 0 for none; ReleveChange later reads this list.
void SettingNewReleves(int n, int* pairs, int* pairOf, char** labels) {
  HandleEventInfoWhere("SettingNewReleves");
  const int count = n / 2;
  *pairs = count;
  Say("\nLabels for new communities: \n");
  Say("   1  given by default \n");
  Say("   2  specify new labels \n");
  Say("Type option no.: ");
  if (ReadIntIn("%d\n", "1 2") == 1) {
    for (int p = 0; p < count; ++p) SetLabel(labels[p], std::to_string(p + 1));
  } else {
    do {
      Say("\nEnter labels (max. 4 alphanumeric characters):\n");
      for (int p = 0; p < count; ++p) std::fprintf(out, "%2d ", p + 1);
      Say("\n");
      for (int p = 0; p < count; ++p) {
        std::string word;
        ReadStringIn("%4s ", word);
        SetLabel(labels[p], word);
      }
      Say("Are these correct? y/n ");
    } while (ReadCharIn("y n") != 'y');
  }
  Say("\nOrder of the communities in the formda file: \n");
  Say("   1  all 2nd communities are after all 1st communities, in the same order \n");
  Say("   2  each 2nd community follows the corresponding 1st community \n");
  Say("Type option no.: ");
  const int order = ReadIntIn("%d\n", "1 2");
  // With n = 5 there are 2 pairs: order 1 gives 1 2 1 2 0 and order 2 gives 1 1 2 2 0.
  for (int k = 1; k <= n; ++k) {
    int pair = order == 1 ? (k <= count ? k : k - count) : (k + 1) / 2;
    if (pair > count) pair = 0;  // the last community of an odd number has no pair
    pairOf[k - 1] = pair;
  }
}

// Averages A over row groups and column groups at once. Group numbers start at 1, and a row or
// column with a number outside the range is left out. Missing cells count neither in the sum nor
// in the divisor, so 2, 4 and a missing value give 3.
void ConcentrateGroups(int rows, int cols, double** A, double** result, int rowGroups,
                       int* rowGroup, int colGroups, int* colGroup, int mode) {
  HandleEventInfoWhere("ConcentrateGroups");
  Dim2<double> sums(rowGroups, colGroups);
  Dim2<long long> present(rowGroups, colGroups);
  for (int i = 0; i < rows; ++i) {
    const int g = rowGroup[i] - 1;
    if (g < 0 || g >= rowGroups) continue;
    for (int j = 0; j < cols; ++j) {
      const int h = colGroup[j] - 1;
      if (h < 0 || h >= colGroups || IsMissing(A[i][j])) continue;
      sums[g][h] += A[i][j];
      ++present[g][h];
    }
  }
  double total = 0.0;
  double meanSum = 0.0;
  for (int g = 0; g < rowGroups; ++g) {
    for (int h = 0; h < colGroups; ++h) {
      if (present[g][h] == 0) {
        result[g][h] = MissingValue;
        continue;
      }
      result[g][h] = sums[g][h] / static_cast<double>(present[g][h]);
      total += sums[g][h];
      meanSum += result[g][h];
    }
  }
  // Mode 1 multiplies the means by one factor so that they add up to the total of the pooled
  // values. Sums 6 (two cells) and 4 (one cell) give means 3 and 4 and the factor 10 / 7.
  if (mode != 1 || meanSum == 0.0) return;
  const double scale = total / meanSum;
  for (int g = 0; g < rowGroups; ++g)
    for (int h = 0; h < colGroups; ++h)
      if (present[g][h] > 0) result[g][h] *= scale;
}

// The result must hold zeros on entry, because each cell carries the first community's value until
// the second is met. Values 3 and then 5 give 3 - 0 = 3, then 5 - 3 = 2. Once a cell is missing it
// stays missing.
void ReleveChange(int cols, double** A, double** result, int rows, int pairs, int* pairOf) {
  HandleEventInfoWhere("ReleveChange");
  for (int p = 1; p <= pairs; ++p) {
    for (int j = 0; j < cols; ++j) {
      if (pairOf[j] != p) continue;
      for (int r = 0; r < rows; ++r) {
        double& cell = result[r][p - 1];
        cell = IsMissing(A[r][j]) || IsMissing(cell) ? MissingValue : A[r][j] - cell;
      }
    }
  }
}

// Averages w neighbouring positions, moving on by one: a series of 10 with w = 3 gives 8 windows,
// the last over positions 7 to 9 counted from 0. Only the first *count rows or columns of the
// result are filled; a w that does not fit sets *count to 0 and leaves the result untouched.
void SplitMovingWinPool(int rows, int cols, double** A, double** result, int w, int* count,
                        bool overRows) {
  HandleEventInfoWhere("SplitMovingWinPool");
  const int along = overRows ? rows : cols;
  const int across = overRows ? cols : rows;
  if (w < 1 || w > along) {
    *count = 0;
    return;
  }
  *count = along - w + 1;
  for (int i = 0; i < *count; ++i) {
    for (int k = 0; k < across; ++k) {
      double sum = 0.0;
      int present = 0;
      for (int s = i; s < i + w; ++s) {
        const double v = overRows ? A[s][k] : A[k][s];
        if (IsMissing(v)) continue;
        sum += v;
        ++present;
      }
      const double mean = present == 0 ? MissingValue : sum / present;
      if (overRows)
        result[i][k] = mean;
      else
        result[k][i] = mean;
    }
  }
}
