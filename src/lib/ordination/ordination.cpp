// Principal coordinates, principal components and correspondence analysis.
#include "lib/ordination/ordination.h"

#include <cmath>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/stats/conversions.h"
#include "lib/stats/covariance.h"

namespace {

// Ordinates a resemblance matrix by one of three methods that share a single eigenvalue step.
// OrdinationLib_D prepares a working matrix from R, decomposes it, counts the axes worth keeping
// and hands the eigenvectors to the score routine of the chosen type. Eigenvectors and scores are
// stored by row, so V[k] and scores[k] belong to axis k. The component and correspondence routines
// rescale V in place, so the caller gets the rescaled vectors back. AOC is a separate
// correspondence analysis that builds its own matrix from the data table.
enum OrdinationType { kPrincipalCoordinates = 1, kPrincipalComponents = 2, kCorrespondence = 3 };

// Resemblance codes of similarities (and cross products); every other code
// marks a distance.
bool IsSimilarityCode(int code) {
  switch (code) {
    case 1: case 5: case 6: case 7: case 9: case 10: case 11: case 12:
    case 13: case 14: case 15: case 16: case 17: case 19: case 22:
      return true;
    default:
      return false;
  }
}

// Number of eigenvalues whose share of the sum of the positive eigenvalues,
// in percent, exceeds 1e-6; 0 when none is positive.
int CountAxes(int n, const double* lambda) {
  double positive = 0.0;
  for (int k = 0; k < n; ++k) {
    if (lambda[k] > 0.0) positive += lambda[k];
  }
  // Without a positive eigenvalue the shares below would divide by zero.
  if (!(positive > 0.0)) return 0;
  int axes = 0;
  for (int k = 0; k < n; ++k) {
    // Eigenvalues 3, 1 and -0.5 have a positive sum of 4 and shares of 75, 25 and -12.5 percent,
    // giving 2 axes. Callers use the count as the length of a leading run, so lambda must be in
    // descending order.
    if (lambda[k] * 100.0 / positive > 1e-6) ++axes;
  }
  return axes;
}

// Q (rows x cols) from data, transposed unless orientation is 1.
void CopyOriented(int rows, int cols, double** data, int orientation, double** Q) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) Q[i][j] = orientation == 1 ? data[i][j] : data[j][i];
  }
}

// The Gower-centred matrix of squared distances among the objects of R.
void CentredSquaredDistances(int n, double** R, int code, double** C) {
  // Both branches must leave a full symmetric matrix of squared distances in C before centring; a
  // distance of 3 enters as 9.
  if (IsSimilarityCode(code)) {
    ProdToSqDist(n, R, C);
    UpperToLowerMatrix(n, C);
  } else {
    for (int i = 0; i < n; ++i) {
      for (int j = i; j < n; ++j) C[i][j] = C[j][i] = R[i][j] * R[i][j];
    }
  }
  DissToCenterProdMatrix(n, C, C, true);
  UpperToLowerMatrix(n, C);
}

void PrincipalCoordinateScores(int rows, int nAxes, double** V, const double* lambda,
                               double** scores) {
  for (int k = 0; k < nAxes; ++k) {
    double ss = 0.0;
    for (int i = 0; i < rows; ++i) ss += V[k][i] * V[k][i];
    // Makes the sum of squares of the axis equal to its eigenvalue: V = (1, 1) with eigenvalue 8
    // has ss = 2, factor 2 and scores (2, 2). CountAxes admits only positive eigenvalues, so the
    // root is real.
    const double factor = std::sqrt(lambda[k] / ss);
    for (int i = 0; i < rows; ++i) scores[k][i] = V[k][i] * factor;
  }
}

void PrincipalComponentScores(int rows, int cols, double** data, int code, int orientation,
                              int nAxes, double** V, double** scores) {
  Dim2<double> Q(rows, cols);
  CopyOriented(rows, cols, data, orientation, Q);
  for (int k = 0; k < nAxes; ++k) {
    double ss = 0.0;
    for (int i = 0; i < rows; ++i) ss += V[k][i] * V[k][i];
    const double length = std::sqrt(ss);
    for (int i = 0; i < rows; ++i) V[k][i] /= length;
  }
  // The rows are standardised in the copy Q, which leaves data untouched; for other codes the
  // values are projected as they are.
  if (code == 17) {
    CenterRowsMV(rows, cols, Q, Q);
    NormalizeRowsMV(rows, cols, Q, Q);
  } else if (code == 22) {
    CenterRowsCovMV(rows, cols, Q, Q);
  }
  for (int k = 0; k < nAxes; ++k) {
    for (int j = 0; j < cols; ++j) {
      double sum = 0.0;
      for (int i = 0; i < rows; ++i) {
        // A missing cell adds nothing to the sum; in centred rows that equals placing it at the
        // row mean.
        if (!IsMissing(Q[i][j])) sum += V[k][i] * Q[i][j];
      }
      scores[k][j] = sum;
    }
  }
}

void CorrespondenceScores(int rows, int cols, double** data, int orientation, int nAxes,
                          double** V, const double* lambda, double** scores) {
  Dim2<double> Q(rows, cols);
  CopyOriented(rows, cols, data, orientation, Q);
  Dim1<double> r(rows);
  Dim1<double> c(cols);
  RowTotalsMV(rows, cols, Q, r);
  ColTotalsMV(rows, cols, Q, c);
  const double total = MatrixTotalMV(rows, cols, Q);
  for (int k = 0; k < nAxes; ++k) {
    for (int i = 0; i < rows; ++i) {
      // A row holding 25 of a total of 100 is scaled by 2. Empty rows keep their values, since the
      // quotient would divide by zero. This must precede the next loop, which reads the rescaled
      // V.
      if (r[i] > 0.0) V[k][i] = V[k][i] * std::sqrt(total / r[i]);
    }
  }
  for (int k = 0; k < nAxes; ++k) {
    const double root = std::sqrt(lambda[k]);
    for (int j = 0; j < cols; ++j) {
      double sum = 0.0;
      if (c[j] > 0.0) {
        for (int i = 0; i < rows; ++i) {
          // The column score is the mean of the rescaled row values weighted by the column's
          // entries, divided by the root of the eigenvalue. A column without mass gets 0.
          if (!IsMissing(Q[i][j])) sum += Q[i][j] * V[k][i] / (c[j] * root);
        }
      }
      scores[k][j] = sum;
    }
  }
}

}  // namespace

int OrdinationLib_D(int rows, int cols, double** data, double** R, double** V, double** scores,
                    int* nAxes, double* lambda, bool* ok, int type, int code, int orientation) {
  Dim2<double> C(rows, rows);
  if (type == kPrincipalCoordinates) {
    CentredSquaredDistances(rows, R, code, C);
  } else if (type == kPrincipalComponents || type == kCorrespondence) {
    // Working on a copy keeps the caller's R away from the eigenvalue routine.
    CopyMatrix(rows, rows, R, C);
  }
  *ok = EigenHouseholderQL_GSL_D(rows, C, V, lambda);
  *nAxes = CountAxes(rows, lambda);
  if (type == kPrincipalCoordinates) {
    PrincipalCoordinateScores(rows, *nAxes, V, lambda, scores);
  } else if (type == kPrincipalComponents) {
    PrincipalComponentScores(rows, cols, data, code, orientation, *nAxes, V, scores);
  } else if (type == kCorrespondence) {
    CorrespondenceScores(rows, cols, data, orientation, *nAxes, V, lambda, scores);
  }
  // The return value is the same in every case; the outcome of the decomposition is in *ok.
  return 1;
}

// For callers that need only scores and the number of axes: eigenvectors and eigenvalues live in
// local buffers and are dropped on return.
int OrdinationLib_Scores(int rows, int cols, double** data, double** R, double** scores, int type,
                         int code, int orientation) {
  Dim2<double> V(rows, rows);
  Dim1<double> lambda(rows);
  int nAxes = 0;
  bool ok = false;
  OrdinationLib_D(rows, cols, data, R, V, scores, &nAxes, lambda, &ok, type, code, orientation);
  return nAxes;
}

void AOC(int rows, int cols, double** X, double* lambda, double* inertia, double** rowScores,
         double** colScores) {
  Dim1<double> r(rows);
  Dim1<double> c(cols);
  RowTotals(rows, cols, X, r);
  ColTotals(rows, cols, X, c);
  const double total = MatrixTotal(rows, cols, X);

  // Chi-square deviations; a row or column without mass contributes none
  // (its deviation would be 0 / 0).
  Dim2<double> A(rows, cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const double mass = r[i] * c[j];
      // The deviation is 0 when a cell equals r c / total: 10 with both margins 20 and total 40
      // gives 10/20 - 20/40 = 0, while 15 gives 0.25.
      A[i][j] = mass > 0.0 && total > 0.0
                    ? X[i][j] / std::sqrt(mass) - std::sqrt(mass) / total
                    : 0.0;
    }
  }
  Dim2<double> C(rows + 1, rows + 1);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < rows; ++j) C[i][j] = VectorProd(cols, A[i], A[j]);
  }
  Dim2<double> V(rows + 1, rows + 1);
  EigenHouseholderQL(rows, C, V, lambda);
  const int nAxes = CountAxes(rows, lambda);

  for (int k = 0; k < rows; ++k) {
    for (int i = 0; i < rows; ++i) {
      rowScores[k][i] = r[i] > 0.0 ? V[k][i] * std::sqrt(total / r[i]) : V[k][i];
    }
  }
  for (int k = 0; k < rows; ++k) {
    // Beyond nAxes the eigenvalue may be zero or slightly negative and the root unusable; the k <
    // nAxes test below keeps it out of the sums, and those column scores are 0.
    const double root = std::sqrt(lambda[k]);
    for (int j = 0; j < cols; ++j) {
      double sum = 0.0;
      if (k < nAxes && c[j] > 0.0) {
        for (int i = 0; i < rows; ++i) sum += rowScores[k][i] * X[i][j] / (c[j] * root);
      }
      colScores[k][j] = sum;
    }
  }
  // The eigenvalues add up to chi-square / total, so the inertias add up to the chi-square
  // statistic of the table.
  for (int k = 0; k < rows; ++k) inertia[k] = lambda[k] * total;
}
