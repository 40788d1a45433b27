// Permutation tests of single statistics (Mantel, limiting similarity,
// redundancy, ro(XE.T)).
#include "lib/inference/single_statistic_inference.h"

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/numeric.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/inference/partial.h"
#include "lib/random/permutation_lists.h"
#include "lib/resemblance/dispatcher.h"
#include "lib/resemblance/matrix_correlation.h"
#include "lib/resemblance/rao.h"

namespace {

constexpr int kDigits = 6;

// Wraps the fprintf calls of the reports, which return a negative count on failure. errno is read
// at once, before another call can change it.
void Out(FILE* f, int written) {
  if (written < 0) FatalWriteFailure(f, errno);
}

// The longest text in use, the redundancy one with two 10-digit numbers, takes 53 characters, so
// it fits the buffer; snprintf would cut a longer one.
void Progress(const char* format, int k, int N) {
  char text[64];
  std::snprintf(text, sizeof text, format, k, N);
  HandleEventInfoWhere2(text);
}

// Near-equal values count as hits here and in AtOrBelow, so a permutation that reproduces the
// observed arrangement is not lost to rounding.
bool AtOrAbove(double random, double observed) {
  return AlmostEqual2sComplement(random, observed, 1) || random > observed;
}
bool AtOrBelow(double random, double observed) {
  return AlmostEqual2sComplement(random, observed, 1) || random < observed;
}

// Writes into the caller's matrix, whose lower triangle is lost. The diagonal stays as it is.
void MirrorUpper(int n, double** R) {
  for (int j = 0; j < n; ++j)
    for (int k = j + 1; k < n; ++k) R[k][j] = R[j][k];
}

// The OTU list of the redundancy and ro(XE.T) tests: 1..s, or the OTUs
// present, community by community.
std::vector<int> OtuList(int s, int c, double** W, bool restrictToPresent) {
  // With W rows {1, 0, 2} and {0, 3, 1} the restricted list is {1, 3, 2, 3}. An OTU appears once
  // for each community that holds it, so the list can be longer or shorter than s.
  std::vector<int> list;
  if (!restrictToPresent) {
    for (int j = 0; j < s; ++j) list.push_back(j + 1);
    return list;
  }
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < s; ++j)
      if (W[i][j] > 0.0) list.push_back(j + 1);
  return list;
}

// The OTU at position j of the permuted order (1-based).
int ListedOtu(const std::vector<int>& list, int j) {
  // Positions past the end of a short list keep their own OTU: with list {2, 1} and s = 3,
  // position 2 gives OTU 3. Of a list longer than s the callers read just the first s entries, so
  // a permuted order may repeat one OTU and omit another.
  return j < static_cast<int>(list.size()) ? list[j] : j + 1;
}

void PrintList(FILE* f, int n, const int* list) {
  for (int j = 0; j < n; ++j) Out(f, std::fprintf(f, "%d\t", list[j]));
}

// ro of the single pair of two communities, or MatrixCorr.
double PairOrMatrixCorr(int c, double** A, double** B) {
  // Two communities have a single resemblance each, from which no correlation can be formed, so
  // the pair is compared by relative difference: 2 against 4 gives 1 - 2 / 4 = 0.5.
  if (c >= 3) return MatrixCorr(c, A, B);
  if (c < 2) return 0.0;
  double a = A[0][1], b = B[0][1];
  double largest = a > b ? a : b;
  double diff = std::fabs(a - b);
  // Also covers two zeros, for which the quotient below would be 0 / 0.
  if (diff == 0.0) return 1.0;
  return 1.0 - diff / largest;
}

}  // namespace

// Permutes the objects of A against a fixed B and counts the correlations that reach the observed
// one. N includes the observed arrangement and must be at least 1.
double ProbMantel(int n, int N, double** A, double** B, double* r) {
  HandleEventInfoWhere("ProbMantel");
  Dim2<double> S(n, n), Ap(n, n);
  // Builds a full symmetric copy from the upper triangle of A, because a permuted pair can fall on
  // either side of the diagonal. With perm starting {3, 1}, Ap[0][1] is S[2][0], which holds
  // A[0][2].
  for (int j = 0; j < n; ++j)
    for (int k = j; k < n; ++k) S[j][k] = S[k][j] = A[j][k];
  *r = MatrixCorr(n, A, B);
  Dim1<int> perm(n);
  // The observed arrangement is the first of the N, so the count starts at 1 and the loop at 2.
  // With N = 1000, 49 random hits give P = 50 / 1000 = 0.05.
  int hits = 1;
  for (int it = 2; it <= N; ++it) {
    Progress("Permutation test: %d of %d", it, N);
    RndList(n, perm);
    for (int j = 0; j < n; ++j)
      for (int k = j + 1; k < n; ++k) Ap[j][k] = S[perm[j] - 1][perm[k] - 1];
    double random = MatrixCorr(n, Ap, B);
    if (IsLargerThanOrEqual(random, *r, 1, true)) ++hits;
  }
  // With N = 1 the loop has shown no progress text, so there is no line to clear.
  if (N > 1) ClearLine();
  return static_cast<double>(hits) / N;
}

// Keeps W fixed and shuffles which OTU owns which row and column of R. If no community has two
// OTUs, the observed and random statistics are all the missing value, every iteration ties, and P
// is 1.
double Prob_LimitingSimilarity(int N, int s, int c, double** W, double** R,
                               bool isDissimilarity, bool print, FILE* report) {
  HandleEventInfoWhere("Prob_LimitingSimilarity");
  // Done once here, which is why the statistic is called with mirror = false throughout. The
  // caller's R is changed.
  MirrorUpper(s, R);
  const double observed =
      NearNeigAvgTraitResemblance_WithinCommunity(s, c, W, R, isDissimilarity, false, nullptr);
  if (print) {
    Out(report, std::fprintf(report, "\nPERMUTATION TEST for the \n"));
    Out(report, std::fprintf(report,
                             "\nTest statistic: Mean nearest-neighbour resemblance within "
                             "communities (it is the 'TS1 Mean NN ED' in Stubbs & Wilson 2004 if "
                             "the resemblance is Euclidean distance)\n"));
    Out(report, std::fprintf(report, "INTERMEDIATE RESULTS\n"));
    Out(report, std::fprintf(report,
                             isDissimilarity ? "\nObserved dissimilarity matrix of %d OTUs:\n"
                                             : "\nObserved similarity matrix of %d OTUs:\n",
                             s));
    PrintMatrixTab(report, s, s, R, kDigits);
    Out(report, std::fprintf(report, "\nCommunity data matrix (%d communities by %d OTUs):\n", c, s));
    PrintMatrixTab(report, c, s, W, kDigits);
    Out(report, std::fprintf(report, "\n\nObserved test statistic=\t%g\n", observed));
  }
  Dim2<double> Rp(s, s);
  // Supplies the diagonal of Rp, which the permutation loop does not write but the report prints.
  CopyMatrix(s, s, R, Rp);
  Dim1<int> perm(s);
  int hits = 1;
  for (int it = 2; it <= N; ++it) {
    Progress("Permutation test: %d of %d", it, N);
    RndList(s, perm);
    // Reads from R and not from the previous Rp, so each iteration permutes the observed matrix
    // afresh. Rows and columns move together, which keeps Rp symmetric.
    for (int j = 0; j < s; ++j)
      for (int k = j + 1; k < s; ++k) Rp[j][k] = Rp[k][j] = R[perm[j] - 1][perm[k] - 1];
    double random =
        NearNeigAvgTraitResemblance_WithinCommunity(s, c, W, Rp, isDissimilarity, false, nullptr);
    // The test looks for neighbours that are unusually unlike, which means large values for
    // dissimilarities but small ones for similarities.
    if (isDissimilarity ? AtOrAbove(random, observed) : AtOrBelow(random, observed)) ++hits;
    if (print) {
      Out(report, std::fprintf(report, "\n\nPermuted distance matrix:\n"));
      PrintMatrixTab(report, s, s, Rp, kDigits);
      Out(report, std::fprintf(report, "\n\nOrder of original OTUs in permuted matrix:\t"));
      PrintList(report, s, perm);
      Out(report, std::fprintf(report,
                               "\nIteration %d\tRandom test statistic=\t%g\tCummulative "
                               "frequency=%g\n",
                               it, random, static_cast<double>(hits)));
    }
  }
  if (N > 1) ClearLine();
  return static_cast<double>(hits) / N;
}

// Tests the redundancy of each community separately, using the same permuted matrix for all of
// them in an iteration. The unnamed int argument is not read, and R is mirrored in place.
bool Prob_Redundancy(int N, int s, int, int c, double* diversity, double* P, double** R,
                     double** W, bool raoOption, bool print, FILE* report,
                     bool restrictToPresent) {
  HandleEventInfoWhere("Prob_Redundancy");
  MirrorUpper(s, R);
  Dim1<double> observed(c), random(c);
  Dim1<int> hits(c);
  for (int i = 0; i < c; ++i) {
    // Redundancy is the given diversity less the Rao index. A diversity of 0.8 with an index of
    // 0.5 leaves 0.3.
    observed[i] = diversity[i] - RaoIndex(s, W[i], R, raoOption);
    hits[i] = 1;
  }
  if (print) {
    Out(report, std::fprintf(report, "\nPERMUTATION TEST FOR REDUNDANCY\n"));
    Out(report, std::fprintf(report, "INTERMEDIATE RESULTS\n"));
    Out(report, std::fprintf(report,
                             "\nObserved resemblance matrix between OTUs based on the traits:\n"));
    PrintMatrixTab(report, s, s, R, kDigits);
    Out(report, std::fprintf(report, "\nMatrix W (%d communities by %d OTUs):\n", c, s));
    PrintMatrixTab(report, c, s, W, kDigits);
    Out(report, std::fprintf(report, "\nObserved redundancy in %d communities\n", c));
    for (int i = 0; i < c; ++i) Out(report, std::fprintf(report, "%g\t", observed[i]));
    Out(report, std::fprintf(report, "\n"));
  }
  // Built once and then shuffled in place, so each iteration starts from the order the previous
  // one left.
  std::vector<int> list = OtuList(s, c, W, restrictToPresent);
  Dim2<double> Rp(s, s);
  Dim1<int> order(s);
  for (int it = 2; it <= N; ++it) {
    Progress("Permutation test redundancy: %d of %d", it, N);
    // The list is empty when the restriction finds no OTU present. The order is then 1..s, Rp
    // equals R, and each community ties with its observed value, giving P = 1.
    if (!list.empty()) RndListSpecified(static_cast<int>(list.size()), list.data());
    for (int j = 0; j < s; ++j) order[j] = ListedOtu(list, j);
    // Runs over the diagonal too, because order may repeat an OTU. Two positions that both hold
    // OTU 3 take R[2][2] as their resemblance.
    for (int j = 0; j < s; ++j)
      for (int k = 0; k < s; ++k) Rp[j][k] = R[order[j] - 1][order[k] - 1];
    for (int i = 0; i < c; ++i) {
      // The diversity does not depend on R, so it stays fixed and only the Rao index varies
      // between iterations.
      random[i] = diversity[i] - RaoIndex(s, W[i], Rp, raoOption);
      if (AtOrAbove(random[i], observed[i])) ++hits[i];
    }
    if (print) {
      Out(report, std::fprintf(report, "\n\nITERATION\t%d\n", it));
      Out(report, std::fprintf(
                      report, "\nOrder of OTUs in randomly permuted resemblance matrix between OTUs:\t"));
      PrintList(report, s, order);
      Out(report, std::fprintf(report,
                               "\nResemblance matrix between %d OTUs after rearrangement according "
                               "to OTUs permutation:\n",
                               s));
      PrintLowerHalfMatrixTab(report, s, Rp, kDigits);
      Out(report, std::fprintf(
                      report, "\nIteration %d\tRedundancy according to the null model in %d communities:\n",
                      it, c));
      for (int i = 0; i < c; ++i) Out(report, std::fprintf(report, "%g\t", random[i]));
      Out(report, std::fprintf(report, "\n"));
    }
  }
  for (int i = 0; i < c; ++i) P[i] = static_cast<double>(hits[i]) / N;
  if (N > 1) ClearLine();
  return true;
}

namespace {

// Shared body of the two public overloads. It permutes the rows of U, rebuilds X and its
// resemblance DX, and compares DX with the fixed DE and DT. The observed correlations are computed
// first because the loop reuses X and DX.
bool RoXET(int N, int s, int t, int c, double** U, double** W, double roTE, double** DT,
           double** DE, double* P_XE, double* P_XET, int reseOpt, bool print, FILE* report,
           bool keptList, bool restrictToPresent) {
  const int code = TranslateReseOpt_ZELCOR_VARNEX(reseOpt);
  Dim2<double> X(c, t), DX(c, c), Up(s, t);
  MatrixProd(c, s, s, t, W, U, X);
  ResemblanceLib(c, t, X, DX, 1, code, nullptr, 0.0, 0.0, 0, false);
  const double roXE = PairOrMatrixCorr(c, DE, DX);
  const double roXT = PairOrMatrixCorr(c, DX, DT);
  // T takes the place of the controlled variable, so the arguments are XE, XT and TE in that
  // order. roTE comes from the caller and holds for every permutation, since neither DT nor DE
  // changes.
  const double roXET = PartialCorrelation(roXE, roXT, roTE);
  if (print) {
    Out(report, std::fprintf(report, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XE.T)\n"));
    Out(report, std::fprintf(report, "INTERMEDIATE RESULTS\n"));
    Out(report, std::fprintf(report, "\nObserved belonging matrix (U):\n"));
    PrintMatrixTab(report, s, t, U, kDigits);
    Out(report, std::fprintf(report, "\nMatrix W (%d communities by %d OTUs):\n", c, s));
    PrintMatrixTab(report, c, s, W, kDigits);
    Out(report, std::fprintf(report,
                             "\nResemblance matrix DT between %d communities (based on matrix T "
                             "of traits by communities):\n",
                             c));
    PrintMatrixTab(report, c, c, DT, kDigits);
    Out(report, std::fprintf(report,
                             "\nResemblance matrix DE between %d communities (base don matrix E "
                             "of ecological variables by communities):\n",
                             c));
    PrintMatrixTab(report, c, c, DE, kDigits);
    Out(report, std::fprintf(report, "\nMatrix correlation between DT and DE:\t%g\n", roTE));
    Out(report, std::fprintf(report, "\nObserved ro(XT)=\t%g\n", roXT));
    Out(report, std::fprintf(report, "Observed ro(XE)=\t%g\n", roXE));
    Out(report, std::fprintf(report, "Observed ro(XE.T)=\t%g\n", roXET));
  }
  std::vector<int> list = OtuList(s, c, W, restrictToPresent);
  Dim1<int> order(s);
  int hitsXE = 1, hitsXET = 1;
  for (int it = 2; it <= N; ++it) {
    Progress("Permutation test: %d of %d", it, N);
    // The two ways of drawing differ in what they shuffle: a list kept between iterations, which
    // may hold repeated OTUs, or a new permutation of 1..s. The second ignores the list built
    // above.
    if (keptList) {
      if (!list.empty()) RndListSpecified(static_cast<int>(list.size()), list.data());
      for (int j = 0; j < s; ++j) order[j] = ListedOtu(list, j);
    } else {
      RndList(s, order);
    }
    // Moves whole rows of U, so an OTU's memberships stay together and only their link to the
    // columns of W is broken.
    for (int j = 0; j < s; ++j)
      for (int k = 0; k < t; ++k) Up[j][k] = U[order[j] - 1][k];
    MatrixProdMV(c, s, s, t, W, Up, X);
    // The resemblance code and options must match those of the observed DX above, or the random
    // values would not be comparable.
    ResemblanceLib(c, t, X, DX, 1, code, nullptr, 0.0, 0.0, 0, false);
    double rXE = PairOrMatrixCorr(c, DE, DX);
    double rXT = PairOrMatrixCorr(c, DX, DT);
    double rXET = PartialCorrelation(rXE, rXT, roTE);
    // Both statistics come from the same permutation but are counted apart, so their two P-values
    // can differ.
    if (AtOrAbove(rXE, roXE)) ++hitsXE;
    if (AtOrAbove(rXET, roXET)) ++hitsXET;
    if (print) {
      Out(report, std::fprintf(report, "\n\nITERATION\t%d\n", it));
      Out(report, std::fprintf(report, "Permuted belonging matrix (Urnd):\n"));
      PrintMatrixTab(report, s, t, Up, kDigits);
      Out(report, std::fprintf(report, "\nOrder of original OTUs in permuted belongin matrix Urnd:\t"));
      PrintList(report, s, order);
      Out(report, std::fprintf(report,
                               "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd "
                               "(Xrnd = W x Urnd):\n",
                               c, t));
      PrintMatrixTab(report, c, t, X, kDigits);
      Out(report, std::fprintf(report, "\nResemblance matrix DX between %d communities:\n", c));
      PrintMatrixTab(report, c, c, DX, kDigits);
      Out(report, std::fprintf(report,
                               "\nIteration %d\tRandom ro(XT) =\t%g\tRandom ro(XE) =\t%g\tRandom "
                               "ro(XE.T) =\t%g\tCummulative frequency for ro(XE)=%g\tCummulative "
                               "frequency for ro(XE.T)=%g\n",
                               it, rXT, rXE, rXET, static_cast<double>(hitsXE),
                               static_cast<double>(hitsXET)));
    }
  }
  *P_XE = static_cast<double>(hitsXE) / N;
  *P_XET = static_cast<double>(hitsXET) / N;
  // Both P-values are already stored here. They use the same N as divisor, so neither can fall
  // below 1 / N.
  if (N > 1) ClearLine();
  return true;
}

}  // namespace

// Draws a new permutation of the OTUs in each iteration, with no restriction to those present.
bool Prob_ro_XE_T(int N, int s, int t, int c, double** U, double** W, double roTE, double** DT,
                  double** DE, double* P_XE, double* P_XET, int reseOpt, bool print,
                  FILE* report) {
  HandleEventInfoWhere("Prob_ro_XE_T");
  return RoXET(N, s, t, c, U, W, roTE, DT, DE, P_XE, P_XET, reseOpt, print, report, false,
               false);
}

// Uses the kept list even when restrictToPresent is false. The list is then a plain 1..s, but it
// is reshuffled from its last order, so for the same generator state the orders need not match
// those of the other overload.
bool Prob_ro_XE_T(int N, int s, int t, int c, double** U, double** W, double roTE, double** DT,
                  double** DE, double* P_XE, double* P_XET, int reseOpt, bool print,
                  FILE* report, bool restrictToPresent) {
  HandleEventInfoWhere("Prob_ro_XE_T");
  return RoXET(N, s, t, c, U, W, roTE, DT, DE, P_XE, P_XET, reseOpt, print, report, true,
               restrictToPresent);
}
