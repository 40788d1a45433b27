// Resemblance and transformation dispatchers; see dispatcher.h.
#include "lib/resemblance/dispatcher.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
#include "lib/core/streams.h"
#include "lib/groups/clustering.h"
#include "lib/resemblance/beals.h"
#include "lib/resemblance/binary_coefficients.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/gower.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"
#include "lib/stats/entropy.h"
#include "lib/stats/ranks.h"
#include "lib/stats/standardize.h"

namespace {

// The objects of a dispatcher call: the data itself (rows as objects) or a
// transposed working copy (columns as objects) that goes back into the data
// when the call ends.
class Objects {
 public:
  // For any dimension but 2 no copy is made, so a measure that changes its input changes the
  // caller's data directly.
  Objects(int rows, int cols, double** data, int dimension)
      : rows_(rows), cols_(cols), data_(data), columns_(dimension == 2) {
    if (columns_) {
      work_.reset(cols, rows);
      TransposeMatrix(rows, cols, data, work_);
    }
  }
  // The write-back happens here, so data must outlive the object and holds a measure's changes to
  // the columns only once the object is gone.
  ~Objects() {
    if (columns_) TransposeMatrix(cols_, rows_, work_, data_);
  }
  // A copy would transpose its own working matrix back into the same data a second time, hence no
  // copying.
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;
  // For dimension 2 the pointer belongs to work_ and is valid only while the object lives.
  double** matrix() const { return columns_ ? work_.get() : data_; }
  int count() const { return columns_ ? cols_ : rows_; }
  int variables() const { return columns_ ? rows_ : cols_; }

 private:
  int rows_, cols_;
  double** data_;
  bool columns_;
  Dim2<double> work_;
};

// 1 - |r| of every pair of objects: the smaller eigenvalue of the cross
// products of the centred unit-length rows; diagonal not written.
void OneMinusAbsCorrelation(int n, int p, double** A, double** R) {
  // Centring and normalising happen in X, so A keeps its values. Centring comes first: only then
  // is the product of two unit rows their correlation r. The pair's matrix with 1 on the diagonal
  // and r beside it has the eigenvalues 1 + r and 1 - r, so r = -0.8 gives 0.2.
  Dim2<double> X(n, p);
  CopyMatrix(n, p, A, X);
  CenterRowsMV(n, p, X, X);
  NormalizeRowsMV(n, p, X, X);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) HierFactorialEigen(p, X[i], X[j], nullptr, &R[i][j], nullptr, nullptr);
}

// Fills the upper triangle of R for one code; mirroring is left to ResemblanceLib. p1 serves codes
// 7 to 9, p2 code 19, types and gowerOption code 5, and flag codes 6 to 10; the other measures
// ignore them.
void Measure(int n, int p, double** A, double** R, int code, int* types, double p1, double p2,
             int gowerOption, bool flag) {
  switch (code) {
    case 1: CrossProductMV(n, p, A, R); break;
    case 2: AbsValFunctionMV(n, p, A, R); break;
    case 3: EucliDistMV(n, p, A, R); break;
    case 4: MutualInformationMV(n, p, A, R); break;
    case 5: GowerMVOpt(n, p, types, A, R, nullptr, nullptr, gowerOption); break;
    case 6: MDISMV(n, p, A, R, flag); break;
    case 7: MutualEntropyPairwiseMV(n, p, A, R, p1, flag); break;
    case 8:
      // The coherence is first written into R and then replaced cell by cell, diagonal included: c
      // = 0.6 becomes 0.8. A c outside -1 to 1, whether by rounding or because it is -999, makes
      // the root NaN, which fails v > 0 and ends as 0.
      CoheCoefPairwiseMV(n, p, A, R, p1, flag);
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
          double c = R[i][j];
          double v = std::sqrt(1.0 - c * c);
          R[i][j] = v > 0 ? v : 0.0;  // also catches NaN
        }
      break;
    case 9: CoheCoefPairwiseMV(n, p, A, R, p1, flag); break;
    case 10: QuiSquareMV(n, p, A, R, flag); break;
    case 11: Jaccard(n, p, A, R); break;
    case 12: SimpleMatching(n, p, A, R); break;
    case 13: SokalMichener(n, p, A, R); break;
    case 14: Ochiai(n, p, A, R); break;
    case 15: Sorensen(n, p, A, R); break;
    case 16: MeanSquareContingency(n, p, A, R); break;
    case 17: CorrelationMV(n, p, A, R); break;
    case 18: ChordDistMV(n, p, A, R); break;
    case 19: LegendreChodorowski(n, p, A, R, nullptr, static_cast<float>(p2)); break;
    case 20: BrayCurtisMV(n, p, A, R); break;
    case 21: OneMinusAbsCorrelation(n, p, A, R); break;
    case 22: CovarianceMV(n, p, A, R); break;
    case 23: JaccardDissimilarity(n, p, A, R); break;
    case 24: JaccardTurnover(n, p, A, R); break;
    case 25: JaccardNestedness(n, p, A, R); break;
    case 26: SorensenDissimilarity(n, p, A, R); break;
    case 27: SorensenTurnover(n, p, A, R); break;
    case 28: SorensenNestedness(n, p, A, R); break;
    case 29: Mahalanobis(n, p, A, R); break;
    default: break;  // 0 and unknown codes compute nothing
  }
}

// --- transformations -----------------------------------------------------------

enum class Form { kEight, kEleven, kTwelve };

// Works cell by cell in place and leaves missing cells as they are under every code.
void ValueTransformation(int rows, int cols, double** A, int value) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      double& x = A[i][j];
      switch (value) {
        case 1:
          // Zero and negative cells, -999 among them, fail the test and stay unchanged.
          if (x > 0) x = 1.0;
          break;
        case 2:
          // The explicit test is needed because fabs would turn -999 into an ordinary value of
          // about 31.6.
          if (!IsMissing(x)) x = std::sqrt(std::fabs(x));
          break;
        case 3:
          // Adding 1 keeps the result positive for values below 1; 9 becomes 1 and 99 becomes 2.
          if (x > 0) x = std::log10(x + 1.0);
          break;
        default:
          // Leaves at the first cell, so code 0 or an unlisted code changes nothing.
          return;
      }
    }
}

// Classes (8) or ranks (9) of each line: the rows, or the columns through a
// transposed copy.
void PerLine(int rows, int cols, double** A, bool byColumn, int code, int classes) {
  // Each line is both input and output of the call, so the result replaces the values in place.
  auto line = [code, classes](int n, double* x) {
    if (code == 8)
      ClassesMV(n, x, x, classes);
    else
      RankVectorAdjMV(n, x, x);
  };
  if (!byColumn) {
    for (int i = 0; i < rows; ++i) line(cols, A[i]);
    return;
  }
  // A column is spread over the row pointers of A, while the line functions take one contiguous
  // vector; the transposed copy turns each column into such a vector.
  Dim2<double> T(cols, rows);
  TransposeMatrix(rows, cols, A, T);
  for (int j = 0; j < cols; ++j) line(rows, T[j]);
  TransposeMatrix(cols, rows, T, A);
}

void ColumnAdjustment(int rows, int cols, double** A, int code, int classes, Form form) {
  switch (code) {
    case 1: UnitSumColsAdjMV(rows, cols, A, A); break;
    case 2: CenterColsCovMV(rows, cols, A, A); break;
    case 3: CenterColsMV(rows, cols, A, A); break;
    case 4: NormalizeColsMV(rows, cols, A, A); break;
    case 5:
      // The order matters: centring after normalising would change the length of the column again.
      CenterColsMV(rows, cols, A, A);
      NormalizeColsMV(rows, cols, A, A);
      break;
    case 6:
      // The other two forms accept the code and skip the step without any sign to the caller.
      if (form == Form::kEight) DeviationsExpectationsMV(rows, cols, A, A);
      break;
    case 7: RangeColsAdjMV(rows, cols, A, A); break;
    case 8:
    case 9: PerLine(rows, cols, A, true, code, classes); break;
    case 10: HellingerColsAdjMV(rows, cols, A, A); break;
    default: break;
  }
}

void RowAdjustment(int rows, int cols, double** A, int code, int classes, Form form,
                   int bealsOption, bool includeTarget, bool unitSum, int* groups) {
  switch (code) {
    case 1: UnitSumRowsAdjMV(rows, cols, A, A); break;
    case 2: CenterRowsCovMV(rows, cols, A, A); break;
    case 3: CenterRowsMV(rows, cols, A, A); break;
    case 4: NormalizeRowsMV(rows, cols, A, A); break;
    case 5:
      CenterRowsMV(rows, cols, A, A);
      NormalizeRowsMV(rows, cols, A, A);
      break;
    case 6: DeviationsExpectationsMV(rows, cols, A, A); break;
    case 7: RangeRowsAdjMV(rows, cols, A, A); break;
    case 8:
    case 9: PerLine(rows, cols, A, false, code, classes); break;
    case 10: HellingerRowsAdjMV(rows, cols, A, A); break;
    case 11:
      if (form != Form::kEight) {
        // The smoothing writes into Y, so A is replaced only when the whole result is ready.
        Dim2<double> Y(rows, cols);
        BealsSmoothing(rows, cols, A, A, Y, includeTarget, bealsOption, unitSum);
        CopyMatrix(rows, cols, Y, A);
      }
      break;
    case 12:
      // Code 12 without group labels is skipped silently, also in the twelve-argument form.
      if (form == Form::kTwelve && groups != nullptr) DeviationsGroupMeansMV(rows, cols, A, A, groups);
      break;
    default: break;
  }
}

// Common body of the three public forms. Each step works on the result of the one before, so a
// later step can undo an earlier property: with unit sums for columns and then rows, 1 3 / 1 1
// becomes 0.5 0.75 / 0.5 0.25 and then 0.4 0.6 / 0.67 0.33, whose rows sum to 1 but whose columns
// no longer do.
int Transformations(int rows, int cols, double** A, int value, int colAdj, int rowAdj,
                    int colClasses, int rowClasses, Form form, int bealsOption,
                    bool includeTarget, bool unitSum, int* groups) {
  HandleEventInfoWhere("DataTransformationsLib");
  ValueTransformation(rows, cols, A, value);
  ColumnAdjustment(rows, cols, A, colAdj, colClasses, form);
  RowAdjustment(rows, cols, A, rowAdj, rowClasses, form, bealsOption, includeTarget, unitSum,
                groups);
  return 1;
}

}  // namespace

int ResemblanceLib(int rows, int cols, double** data, double** R, int dimension, int code,
                   int post, int* types, double p1, double p2, int gowerOption, bool flag) {
  HandleEventInfoWhere("ResemblanceLib");
  int n;
  {
    // The inner block ends the object's life right after the measure, which puts the transposed
    // copy back into data; n is kept outside because the later loops still need it.
    Objects objects(rows, cols, data, dimension);
    n = objects.count();
    Measure(n, objects.variables(), objects.matrix(), R, code, types, p1, p2, gowerOption, flag);
  }
  if (post == 1 || post == 2)
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        double& v = R[i][j];
        // Without this test -999 would become 998001 under code 1 and NaN under code 2.
        if (IsMissing(v)) continue;
        // Squaring loses the sign, so -0.5 becomes 0.25; the root of a negative cell, such as a
        // negative covariance, is NaN.
        v = post == 1 ? v * v : std::sqrt(v);
      }
  // Comes last so that the lower triangle receives the post-transformed values. It runs for code 0
  // too, where the caller's own upper triangle is mirrored.
  UpperToLowerMatrix(n, R);
  return 1;
}

int ResemblanceLib(int rows, int cols, double** data, double** R, int dimension, int code,
                   int* types, double p1, double p2, int gowerOption, bool flag) {
  return ResemblanceLib(rows, cols, data, R, dimension, code, 0, types, p1, p2, gowerOption,
                        flag);
}

int TranslateReseOpt_ZELCOR_VARNEX(int option) {
  HandleEventInfoWhere("TranslateReseOpt_ZELCOR_VARNEX");
  switch (option) {
    case 3: return 1;
    case 5: return 17;
    case 6:
    case 7: return 3;   // relative Euclidean distance: computed as Euclidean
    case 8:
    case 9: return 2;   // relative absolute value function: computed as absolute
    case 10: return 18;
    // Only these three options are fatal; an unlisted one, such as 0 or 11, quietly becomes code
    // 1, cross products.
    case 1:
    case 2:
    case 4:
      CoreBell();
      std::fputs("Undefined resemblance option!\n", stderr);
      Fatal(kFatalOutOfMemory);
    default: return 1;
  }
}

int ResemblanceLibTriplets(int rows, int cols, double** data, double*** T, int dimension,
                           int code, int* /*types*/, double parameter, bool flag) {
  HandleEventInfoWhere("ResemblanceLibTriplets");
  int n;
  {
    Objects objects(rows, cols, data, dimension);
    n = objects.count();
    // For any other code T keeps the caller's values, and the loops below still mirror them.
    if (code == 7)
      MutualEntropyTripletsMV(n, objects.variables(), objects.matrix(), T, parameter, flag);
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        // Only triplets of three different objects are copied. A cell with a repeated index, such
        // as T[i][i][k], stays in the one order in which the measure wrote it.
        double v = T[i][j][k];
        T[i][k][j] = T[j][i][k] = T[j][k][i] = T[k][i][j] = T[k][j][i] = v;
      }
  return 1;
}

int DataTransformationsLib(int rows, int cols, double** data, int value, int colAdj, int rowAdj,
                           int colClasses, int rowClasses, int bealsOption, bool includeTarget,
                           bool unitSum) {
  // kEleven opens row code 11, while the null groups and the form both keep row code 12 closed.
  return Transformations(rows, cols, data, value, colAdj, rowAdj, colClasses, rowClasses,
                         Form::kEleven, bealsOption, includeTarget, unitSum, nullptr);
}

int DataTransformationsLib(int rows, int cols, double** data, int value, int colAdj, int rowAdj,
                           int colClasses, int rowClasses, int bealsOption, bool includeTarget,
                           bool unitSum, int* groups) {
  return Transformations(rows, cols, data, value, colAdj, rowAdj, colClasses, rowClasses,
                         Form::kTwelve, bealsOption, includeTarget, unitSum, groups);
}

int DataTransformationsLib_D(int rows, int cols, double** data, int value, int colAdj,
                             int rowAdj, int colClasses, int rowClasses) {
  // The Beals arguments are mere fillers: row code 11, their only reader, is skipped for kEight.
  return Transformations(rows, cols, data, value, colAdj, rowAdj, colClasses, rowClasses,
                         Form::kEight, 0, false, false, nullptr);
}

void Binarize(int rows, int cols, bool* flags, double** data, double** result, int* nResultCols,
              int** states, int* nStates) {
  HandleEventInfoWhere("Binarize");
  std::vector<double> column(rows);
  int out = 0;
  for (int c = 0; c < cols; ++c) {
    // An unflagged column takes one result column, missing values included, and its states entry
    // is not touched, so that pointer may be unset.
    if (!flags[c]) {
      for (int i = 0; i < rows; ++i) result[i][out] = data[i][c];
      nStates[c] = 1;
      ++out;
      continue;
    }
    for (int i = 0; i < rows; ++i) column[i] = data[i][c];
    // Called twice, first for the number of states to size the list and then to fill it. When the
    // count is 0 the column gets no result column at all and nStates[c] is 0.
    int count = CountStates(rows, column.data());
    std::vector<int> listed(count > 0 ? count : 1, 0);
    CountStates(rows, column.data(), listed.data());
    // The listing leaves state 0 out; put it first when the column holds it.
    bool hasZero = false;
    for (int i = 0; i < rows; ++i) {
      // States are whole numbers reached by truncation, so 0.4 also belongs to state 0.
      double v = column[i];
      if (!IsMissing(v) && std::isfinite(v) && v >= 0 && v < 1) hasZero = true;
    }
    std::vector<int> all;
    if (hasZero) all.push_back(0);
    // The count includes state 0 but the listing does not, hence the subtraction. A column 2 0 5
    // -999 has count 3 and listing 2 5, which gives the states 0 2 5.
    for (int s = 0; s < count - (hasZero ? 1 : 0); ++s) all.push_back(listed[s]);
    nStates[c] = static_cast<int>(all.size());
    for (std::size_t s = 0; s < all.size(); ++s) {
      states[c][s] = all[s];
      for (int i = 0; i < rows; ++i) {
        double v = column[i];
        if (IsMissing(v)) {
          result[i][out] = MissingValue;
          continue;
        }
        // In that example the row holding 5 becomes 0 0 1, and 2.7 would match state 2. A
        // non-finite value that IsMissing lets through gets 0 in each state column.
        bool match = std::isfinite(v) && std::trunc(v) == static_cast<double>(all[s]);
        result[i][out] = match ? 1.0 : 0.0;
      }
      ++out;
    }
  }
  *nResultCols = out;
}
