// Criteria and permutation tests of the number of interpretable ordination
// axes.
#include "lib/ordination/axis_significance.h"

#include <gsl/gsl_cdf.h>
#include <omp.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <string>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/file_input.h"
#include "lib/core/numeric.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/ordination/ordination.h"
#include "lib/random/permutation_lists.h"
#include "lib/resemblance/dispatcher.h"
#include "lib/stats/covariance.h"

namespace {

// Judges how many ordination axes deserve interpretation, by closed formulas over the eigenvalues
// and by two permutation tests. Both tests shuffle columns, recompute the resemblance, ordinate
// again and compare the random statistic with the observed one through AtLeast. RVDIMPermutation_D
// permutes residual matrices rebuilt from scores and loadings, with one ordination per axis,
// whereas EigenPermutation_D permutes the data themselves and tests its axes together from one
// ordination. The lists come from a shared generator, so adding or moving an RndList call changes
// the results for a given seed.
constexpr const char* kReportName = "Tolvak.txt";
constexpr const char* kDashes =
    "-------------------------------------------------------------------------------";
// Must stay the logarithm of the 1e-10 that Bartlett_u adds to S, so that both sums replace the
// eigenvalue by the same number.
constexpr double kLogFloor = -23.025850929940457;  // ln 1e-10

// Takes the return value of fprintf, which is negative on failure. The write is evaluated before
// this body runs, so errno still belongs to it.
void Check(int written) {
  if (written < 0) FatalWriteFailure(kReportName, errno);
}

void Heading(FILE* f, const char* text) {
  Check(std::fprintf(f, "\n%s\n", kDashes));
  Check(std::fprintf(f, "%s", text));
  Check(std::fprintf(f, "\n%s\n", kDashes));
}

// The columns of source shuffled independently into target: a fresh
// RndList(n) per column, target[j][col] = source[perm[j] - 1][col].
void PermuteColumns(int n, int p, double** source, double** target, int* perm) {
  for (int col = 0; col < p; ++col) {
    RndList(n, perm);
    // The lists are 1-based, hence the - 1: perm[0] = 3 fetches row 2 of source. Target must be a
    // different matrix, because shuffling in place would overwrite rows still to be read.
    for (int j = 0; j < n; ++j) target[j][col] = source[perm[j] - 1][col];
  }
}

// A random value is a hit when almost equal to the observed one or above it.
bool AtLeast(double random, double observed) {
  // The tolerance keeps a permutation that reproduces the observed value from being lost as a hit
  // through rounding in the last digits.
  return AlmostEqual2sComplement(random, observed, 1) || random > observed;
}

void ProgressPermutation(int N, int k) {
  char text[64];
  std::snprintf(text, sizeof text, "Permutation RVDIM: %d %d", N, k);
  HandleEventInfoWhere2(text);
}

// Owner of the report file so that a fatal code on the way closes it.
struct ReportFile {
  // Stays null when no report is wanted; the tests then must not write, which is why their output
  // sits behind the report flag.
  FILE* f = nullptr;
  explicit ReportFile(bool open) {
    if (!open) return;
    // Append mode keeps the reports of earlier tests in the same file.
    f = fopenck(kReportName, "", "a");
    if (f == nullptr) Fatal(4);
  }
  ~ReportFile() {
    // The null test is needed because fclose must not be given a null pointer.
    if (f != nullptr) std::fclose(f);
  }
  // A copy would close the same FILE a second time.
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
};

void PrintValues(FILE* f, int m, const double* x) {
  for (int i = 0; i < m; ++i) Check(std::fprintf(f, "%g\t", x[i]));
  Check(std::fprintf(f, "\n"));
}

void PrintEigenvalues(FILE* f, int m, const double* lambda) {
  Check(std::fprintf(f, "Eigenvalues (first %d): ", m));
  for (int i = 0; i < m; ++i) Check(std::fprintf(f, "%g ", lambda[i]));
  Check(std::fprintf(f, "\n"));
}

// The unpermuted data are printed as permutation 1, which is why the loops of both tests number
// their own permutations from 2.
void ReportHeader(FILE* f, int N, const char* criterion, int n, int p, double** data,
                  int digits) {
  Heading(f, "RANDOMIZATION TEST: Data and results of each permutation\n");
  TimeStamp(f);
  Check(std::fprintf(f, "Number of permutations: %d\n", N));
  Check(std::fprintf(f, "%s", criterion));
  Check(std::fprintf(f, "Permutation 1:\n"));
  PrintMatrixTab(f, n, p, data, digits);
}

void ReportFinalHeading(FILE* f, double mark) {
  Check(std::fprintf(f, "\n%s\n", kDashes));
  Check(std::fprintf(f, "RANDOMIZATION TEST"));
  Check(std::fprintf(f, ": Final results"));
  Check(std::fprintf(f, "\n%s\n", kDashes));
  TimeStamp(f);
  Check(std::fprintf(f, "Elapsed time: %g seconds\n", difftime_Clock(mark)));
}

}  // namespace

// For p = 3 the shares are (1 + 1/2 + 1/3)/3 = 0.611, (1/2 + 1/3)/3 = 0.278 and (1/3)/3 = 0.111,
// which add up to 1. The 1.0 keeps the division out of integer arithmetic.
double BrokenStick(int k, int p) {
  double sum = 0.0;
  for (int i = k; i <= p; ++i) sum += 1.0 / i;
  return sum / p;
}

double Bartlett_u(int, int k, double* lambda, int n, int p) {
  double S = 0.0;
  double L = 0.0;
  for (int i = k; i <= p; ++i) {
    double x = lambda[i - 1];
    // The logarithm of zero or of a small negative rounding result would spoil the whole sum, so
    // such an eigenvalue enters both sums at the floor.
    if (x <= 0.0) {
      S += 1e-10;
      L += kLogFloor;
    } else {
      S += x;
      L += std::log(x);
    }
  }
  double c = p - k + 1;
  // With k = p + 1 the loop adds nothing and c is 0; testing S first avoids 0 / 0 and u becomes 0.
  double logMean = S <= 0.0 ? 0.0 : std::log(S / c);
  return (n - (2.0 * p + 11.0) / 6.0) * (c * logMean - L);
}

double Bartlett_uProb(int q, int k, double* lambda, int n, int p) {
  double u = Bartlett_u(q, k, lambda, n, p);
  // The two factors differ by 3, so one of them is even and the halving is exact: q = 4, k = 2
  // gives 2 * 5 / 2 = 5. The case k = q gives 0 and takes the early return.
  int df = (q - k) * (q - k + 3) / 2;
  if (df <= 0) return 1.0;
  return gsl_cdf_chisq_Q(u, df);
}

// Eigenvalues 4 and 3 give 4/5 = 0.8 for axis 1 and 3/3 = 1 for axis 2. Earlier axes do not enter,
// and a positive last eigenvalue yields 1 whatever its size.
double RVDIM(int p, int k, double* lambda) {
  double sum = 0.0;
  for (int i = k; i <= p; ++i) sum += lambda[i - 1] * lambda[i - 1];
  if (sum <= 0.0) return 0.0;
  return lambda[k - 1] / std::sqrt(sum);
}

// With eigenvalues 5, 3, 2, 1 and k = 1 the result is 5 / (3 + 2) = 1. The result depends on p, so
// observed and random ratios are comparable only when taken with the same p.
double PseudoF_eig(int p, int k, double* lambda) {
  double sum = 0.0;
  for (int i = k + 1; i <= p - 1; ++i) sum += lambda[i - 1];
  return lambda[k - 1] / sum;
}

double CompareLambda(double* a, double* b, double* counter) {
  if (*a >= *b) {
    *counter += 1.0;
    return *counter;
  }
  return *a;
}

void ScoreCorrComp(int s, int n, double** scores, double** variables, int v, int orientation,
                   int largest, double** result) {
  HandleEventInfoWhere("ScoreCorrComp");
  // Clamping m to 0..s keeps the copy within the score rows that exist; a negative limit leaves
  // only the variables.
  int m = s < largest ? s : largest;
  if (m < 0) m = 0;
  // Score rows come first and variables after them, because CorrelationPartition is told the two
  // block sizes in that order.
  Dim2<double> joined(m + v, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) joined[i][j] = scores[i][j];
  for (int k = 0; k < v; ++k)
    for (int j = 0; j < n; ++j)
      joined[m + k][j] = orientation == 1 ? variables[k][j] : variables[j][k];
  CorrelationPartition(m, v, n, joined, result);
}

// Axis i + 1 is tested on a matrix from which the earlier axes have been removed, so its random
// counterpart is the first axis of the permuted residuals, not axis i + 1.
void RVDIMPermutation_D(int n, int p, int m, int N, double** data, double** loadings,
                        double** scores, double* lambda, int ordinationType, int, int, int,
                        int dimension, int ordinationCode, int* types, double param1,
                        double param2, bool flag, double* rvdimObserved, double* P, char print,
                        int digits) {
  HandleEventInfoWhere("RVDIMPermutation_D");
  const bool report = print == 'y';
  const double mark = omp_get_wtime();
  const int objects = dimension == 2 ? p : n;  // the ordination's matrix is objects x objects
  const int others = dimension == 2 ? n : p;
  const int orientation = dimension == 2 ? 2 : 1;
  // A score row holds one value per object for principal coordinates but one per other unit for
  // the remaining types, so the buffer takes the larger extent.
  const int width = objects > others ? objects : others;

  for (int i = 0; i < m; ++i) rvdimObserved[i] = RVDIM(m, i + 1, lambda);

  // Layers and residual matrices: residual i = layers i..m.
  Dim3<double> layers(m, n, p);
  Dim3<double> residuals(m, n, p);
  for (int i = 0; i < m; ++i) VectorOuterProd(n, p, scores[i], loadings[i], layers[i]);
  // Running backwards lets each residual reuse the next one: with m = 3, residuals[2] is layer 2,
  // residuals[1] adds layer 1 and residuals[0] is the sum of all three layers.
  for (int i = m - 1; i >= 0; --i)
    for (int j = 0; j < n; ++j)
      for (int c = 0; c < p; ++c)
        residuals[i][j][c] = layers[i][j][c] + (i + 1 < m ? residuals[i + 1][j][c] : 0.0);

  ReportFile file(report);
  if (report) {
    ReportHeader(file.f, N, "Test criterion: RVDIM (Dray 2008)\n", n, p, data, digits);
    Check(std::fprintf(file.f, "\nObserved RVDIM in the data (axes 1 to %d):\t", m));
    PrintValues(file.f, m, rvdimObserved);
    for (int i = 0; i < m; ++i) {
      Check(std::fprintf(file.f, "Data matrix layer corresponding to dimension %d:\n", i + 1));
      PrintMatrixTab(file.f, n, p, layers[i], digits);
      Check(std::fprintf(file.f, "Matrix of residuals corresponding to dimension %d:\n", i + 1));
      PrintMatrixTab(file.f, n, p, residuals[i], digits);
    }
  }

  Dim1<int> perm(n);
  Dim2<double> permuted(n, p);
  Dim2<double> R(objects, objects);
  Dim2<double> V(objects, objects);
  Dim2<double> randomScores(objects, width);
  Dim1<double> randomLambda(objects + 1);
  // Both counters are only incremented below, so they must start at zero.
  Dim1<int> hits(m);
  Dim1<int> effective(m);

  for (int k = 2; k <= N; ++k) {
    ProgressPermutation(N, k);
    if (report) Check(std::fprintf(file.f, "Iteration: %d\n", k));
    for (int i = 0; i < m; ++i) {
      PermuteColumns(n, p, residuals[i], permuted, perm);
      ResemblanceLib(n, p, permuted, R, dimension, 1, types, param1, param2, 0, flag);
      int nAxes = 0;
      bool ok = true;
      OrdinationLib_D(objects, others, permuted, R, V, randomScores, &nAxes, randomLambda, &ok,
                      ordinationType, ordinationCode, orientation);
      // Only the first nAxes eigenvalues are read; a permutation without axes gets 0 and is not
      // counted further down.
      double value = nAxes > 0 ? RVDIM(nAxes, 1, randomLambda) : 0.0;
      if (report) {
        Check(std::fprintf(file.f, "Permuted residual matrix, for testing dimension %d:\n",
                           i + 1));
        PrintMatrixTab(file.f, n, p, permuted, digits);
        PrintEigenvalues(file.f, nAxes, randomLambda);
        Check(std::fprintf(file.f,
                           "RVDIM 1, computed with permuted residual matrix, for testing "
                           "dimension %d:\t%g\n",
                           i + 1, value));
      }
      // Only an ordination with more than i axes tests axis i.
      if (i < nAxes) {
        ++effective[i];
        if (AtLeast(value, rvdimObserved[i])) ++hits[i];
      }
    }
  }
  // The 1 in both terms is the observed value. With 2 hits in 18 effective permutations P = 3/19 =
  // 0.158; with no effective permutation P = 1.
  for (int i = 0; i < m; ++i) P[i] = (1.0 + hits[i]) / (1.0 + effective[i]);

  if (report) {
    ReportFinalHeading(file.f, mark);
    Check(std::fprintf(
        file.f, "Number of effective permutations for each axis (specified number = %d permutations):\n",
        N));
    for (int i = 0; i < m; ++i)
      Check(std::fprintf(file.f, "Axis %d:\t%d\n", i + 1, effective[i] + 1));
    Check(std::fprintf(file.f,
                       "RVDIM and corresponding probabilities p(RVDIM_rnd >= RVDIM_obs) (Dray 2008)\n"));
    PrintValues(file.f, m, rvdimObserved);
    PrintValues(file.f, m, P);
  }
  ClearLine();
}

// Unlike the RVDIM test, each permutation counts for every axis, so the divisor of the
// probabilities is N itself.
void EigenPermutation_D(int n, int p, int a, int b, int m, int N, double** data, double**,
                        double* lambda, int ordinationType, int valueCode, int colCode,
                        int rowCode, int dimension, int reseCode, int* types, double param1,
                        double param2, bool flag, double* Peig, double* Ppseudo,
                        int* meanAtLeast, char print, int digits) {
  HandleEventInfoWhere("EigenPermutation_D");
  const bool report = print == 'y';
  const double mark = omp_get_wtime();
  const int orientation = dimension == 2 ? 2 : 1;
  const int width = a > b ? a : b;
  // Number of values OrdinationLib_D writes per score row: a for principal coordinates, b for the
  // other types.
  const int units = ordinationType == 1 ? a : b;

  Dim1<double> pseudoObserved(m);
  // The observed and the random ratios both run over m eigenvalues, which makes them comparable.
  for (int k = 0; k < m; ++k) pseudoObserved[k] = PseudoF_eig(m, k + 1, lambda);

  ReportFile file(report);
  if (report) {
    ReportHeader(file.f, N,
                 "Test criterion: eigenvalue itself (ter Braak 1988), pseudo-F ratio (ter Braak "
                 "1988)\n",
                 n, p, data, digits);
    Check(std::fprintf(file.f, "\nObserved eigenvalue in the data (axes 1 to %d):\t", m));
    PrintValues(file.f, m, pseudoObserved);
  }

  Dim1<int> perm(n);
  Dim2<double> permuted(n, p);
  Dim2<double> untransformed(n, p);
  Dim2<double> R(a, a);
  Dim2<double> V(a, a);
  Dim2<double> randomScores(a, width);
  Dim1<double> randomLambda(a + 1);
  Dim1<double> pseudoRandom(m);
  Dim1<double> sums(m);
  Dim1<int> hitsEig(m);
  Dim1<int> hitsPseudo(m);

  for (int k = 2; k <= N; ++k) {
    ProgressPermutation(N, k);
    PermuteColumns(n, p, data, permuted, perm);
    // The copy has to be taken before the transformation, which overwrites permuted.
    CopyMatrix(n, p, permuted, untransformed);
    DataTransformationsLib_D(n, p, permuted, valueCode, colCode, rowCode, 0, 0);
    ResemblanceLib(n, p, permuted, R, dimension, reseCode, types, param1, param2, 0, flag);
    // The loop over m reads randomLambda whatever nAxes is, so values left from the previous
    // permutation must not survive. It also requires m <= a.
    for (int i = 0; i < a; ++i) randomLambda[i] = 0.0;
    int nAxes = 0;
    bool ok = true;
    // Correspondence analysis derives its scores from the row and column totals of the matrix
    // passed here, whereas R has been computed from the transformed copy.
    OrdinationLib_D(a, b, ordinationType == 3 ? untransformed.get() : permuted.get(), R, V,
                    randomScores, &nAxes, randomLambda, &ok, ordinationType, reseCode,
                    orientation);
    for (int i = 0; i < m; ++i) {
      pseudoRandom[i] = PseudoF_eig(m, i + 1, randomLambda);
      sums[i] += randomLambda[i];
      if (AtLeast(randomLambda[i], lambda[i])) ++hitsEig[i];
      if (AtLeast(pseudoRandom[i], pseudoObserved[i])) ++hitsPseudo[i];
    }
    if (report) {
      Check(std::fprintf(file.f, "Iteration: %d\n", k));
      Check(std::fprintf(file.f, "Random data:\n"));
      PrintMatrixTab(file.f, n, p, permuted, digits);
      PrintEigenvalues(file.f, m, randomLambda);
      Check(std::fprintf(file.f, "\nSampling units:\t"));
      PrintVectorTab(file.f, n, perm.get());
      // Score rows from nAxes on are not written in this permutation and may hold older values.
      int shown = nAxes < m ? nAxes : m;
      Check(std::fprintf(file.f,
                         "\nScores of %d sampling units on the first %d permuted ordination "
                         "axis(es) of permuted sample: \n",
                         units, shown));
      for (int i = 0; i < shown; ++i) {
        Check(std::fprintf(file.f, "Axis %d:       \t", i + 1));
        PrintVectorTab(file.f, units, randomScores[i], digits);
      }
      Check(std::fprintf(file.f, "\nEigenvalue in the permuted data (axes 1 to %d):\t", m));
      PrintValues(file.f, m, pseudoRandom);
    }
  }
  for (int i = 0; i < m; ++i) {
    // With N = 1000 and 49 hits the probability is 50/1000 = 0.05; the smallest possible value is
    // 1/N.
    Peig[i] = (1.0 + hitsEig[i]) / N;
    Ppseudo[i] = (1.0 + hitsPseudo[i]) / N;
    // The sum holds only the N - 1 random eigenvalues, so the observed one is not part of the
    // mean; N > 1 prevents a division by zero.
    meanAtLeast[i] = N > 1 && sums[i] / (N - 1) >= lambda[i] ? 1 : 0;
  }

  if (report) {
    ReportFinalHeading(file.f, mark);
    Check(std::fprintf(file.f, "Number of permutations: %d\n", N));
    Check(std::fprintf(
        file.f, "Eigenvalues and corresponding probabilities p(Eig_rnd >= Eig_obs) (ter Braak 1998)\n"));
    Check(std::fprintf(file.f, "Results:\n"));
    PrintValues(file.f, m, lambda);
    PrintValues(file.f, m, Peig);
    Check(std::fprintf(file.f,
                       "Pseudo-F ratios and corresponding probabilities p(Pseudo-F_rnd >= "
                       "Pseudo-F_obs) (ter Braak 1998)\n"));
    Check(std::fprintf(file.f, "Results:\n"));
    PrintValues(file.f, m, pseudoObserved);
    PrintValues(file.f, m, Ppseudo);
  }
  ClearLine();
}
