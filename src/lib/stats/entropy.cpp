// Information and entropy measures; see entropy.h.
#include "lib/stats/entropy.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cmath>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/file_input.h"
#include "lib/core/printers.h"
#include "lib/core/progress.h"
#include "lib/core/streams.h"

namespace {

inline bool Present(double v) { return !IsMissing(v); }

// Entropy of the values v[0..n-1] as proportions of total, terms with p <= 0
// left out.  A total that is not > 0, or a profile without a term, gives 0.
double EntropyOfTotals(int n, const double* v, double total, double alpha) {
  if (!(total > 0)) return 0.0;
  // Order 1 needs its own branch because the general formula divides by 1 - alpha; the sum of p *
  // log(p) is its limit there, up to the sign. Two equal values give p = 0.5 each and log(2),
  // about 0.693, in both branches: for alpha 2 the sum is 0.5 and log(0.5) / -1 is the same.
  if (alpha == 1.0) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      double p = v[i] / total;
      if (p > 0) sum += p * std::log(p);
    }
    return std::fabs(sum);
  }
  double sum = 0.0;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    double p = v[i] / total;
    if (p > 0) {
      sum += std::pow(p, alpha);
      any = true;
    }
  }
  if (!any) return 0.0;
  return std::log(sum) / (1.0 - alpha);
}

// Entropies of one order of a table: its present cells, column and row totals.
void TableEntropies(int rows, int cols, double** A, double alpha, double* Hjoint, double* Hcols,
                    double* Hrows) {
  // One pass gathers the present cells in a compact list together with both margins and the total.
  // The three entropies share that total, since the cells, the row totals and the column totals
  // each add up to it. For a table with rows 2, 0 and 0, 2 all three are log(2).
  std::vector<double> rowTot(rows, 0.0), colTot(cols, 0.0), cells;
  cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  double total = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      double v = A[i][j];
      if (!Present(v)) continue;
      rowTot[i] += v;
      colTot[j] += v;
      total += v;
      cells.push_back(v);
    }
  *Hjoint = EntropyOfTotals(static_cast<int>(cells.size()), cells.data(), total, alpha);
  *Hcols = EntropyOfTotals(cols, colTot.data(), total, alpha);
  *Hrows = EntropyOfTotals(rows, rowTot.data(), total, alpha);
}

// Coherence step of one order.
void Coherence(double Hjoint, double Hcols, double Hrows, double* I, double* a, double* b) {
  // info is what rows and columns share. When they determine each other, as in a table with rows
  // 2, 0 and 0, 2, the three entropies are equal, so a is 0 and b is 1. For four equal cells
  // Hjoint is the sum of the other two, so info is 0, a is 1 and b is 0.
  double info = Hrows + Hcols - Hjoint;
  // info can fall below 0 through rounding, or for orders other than 1, where the joint entropy
  // may exceed the sum of the two margins. Then a would pass 1 and the square root below would be
  // NaN; an Hjoint of 0 would be a zero divisor.
  if (info < 0 || Hjoint == 0.0) {
    *I = info < 0 ? 0.0 : info;
    *a = 1.0;
    *b = 0.0;
    return;
  }
  *I = info;
  *a = 1.0 - info / Hjoint;
  *b = std::sqrt(1.0 - *a * *a);
}

// A value as a state code: its whole part, when it is present and fits an int.
bool StateOf(double v, int* state) {
  if (!Present(v) || !std::isfinite(v)) return false;
  double t = std::trunc(v);
  // The range is checked before the cast because converting a double that does not fit an int is
  // undefined in C++. Truncation goes towards 0, so 2.7 gives 2 and -2.7 gives -2.
  if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) return false;
  *state = static_cast<int>(t);
  return true;
}

// States of a variable in order of first appearance.
std::vector<int> StatesOf(int n, const double* x) {
  // The order found here becomes the order of the rows or columns of the contingency tables: 3, 1,
  // 3, 2 gives 3, 1, 2.
  std::vector<int> states;
  for (int i = 0; i < n; ++i) {
    int s;
    if (!StateOf(x[i], &s)) continue;
    bool seen = false;
    for (int t : states)
      if (t == s) {
        seen = true;
        break;
      }
    if (!seen) states.push_back(s);
  }
  return states;
}

// Position of the state that the value equals as a double, or -1.
int StateIndex(const std::vector<int>& states, double v) {
  // The value is compared without truncation, so 2.7 does not match the state 2 that StatesOf
  // records for it, and ContingencyMV leaves such an observation out of the counts.
  for (std::size_t i = 0; i < states.size(); ++i)
    if (v == static_cast<double>(states[i])) return static_cast<int>(i);
  return -1;
}

// head is used as a printf format and must hold exactly one %d, which receives the number of
// states.
void PrintStates(FILE* file, const char* head, const std::vector<int>& states) {
  std::fprintf(file, head, static_cast<int>(states.size()));
  for (int s : states) std::fprintf(file, "%d\t", s);
}

// The largest number of states among the rows of A (at least 1).
int MaxStates(int nVars, int nObs, double** A) {
  // PairwiseTables and MutualEntropyTripletsMV size their shared table with this bound, which fits
  // because the table builders derive their states from the same rows through StatesOf. Starting
  // at 1 keeps the table non-empty when no value is present.
  int most = 1;
  for (int j = 0; j < nVars; ++j) {
    int k = static_cast<int>(StatesOf(nObs, A[j]).size());
    if (k > most) most = k;
  }
  return most;
}

// Owner of the optional table file.
class TableFile {
 public:
  TableFile(bool print, const char* name) {
    if (print) file_ = fopenck(name, nullptr, "w");
  }
  ~TableFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  FILE* get() const { return file_; }

 private:
  FILE* file_ = nullptr;
};

// The pairwise loop: for j <= k, the table of rows j and k and the measure of it.
template <class Measure>
void PairwiseTables(int nVars, int nObs, double** A, double** M, bool print, Measure measure) {
  // T is allocated once for the variable with the most states and reused. Each pair fills its own
  // states[0] x states[1] corner, and measure gets those sizes so that it does not read cells left
  // from an earlier pair. The pair j = k is included, and cells of M below the diagonal are not
  // written.
  int most = MaxStates(nVars, nObs, A);
  Dim2<double> T(most, most);
  TableFile tables(print, "Tables.txt");
  FILE* file = tables.get();
  for (int j = 0; j < nVars; ++j)
    for (int k = j; k < nVars; ++k) {
      int states[2];
      if (file != nullptr) std::fprintf(file, "\nContingency table var.%d x var.%d:\n", j + 1, k + 1);
      ContingencyMV(nObs, A[j], A[k], T, states, file);
      M[j][k] = measure(states[0], states[1], static_cast<double**>(T));
    }
}

double TableTotal(int rows, int cols, double** T) {
  double total = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (Present(T[i][j])) total += T[i][j];
  return total;
}

// One term of a mutual entropy of order alpha: observed p against expected e.
double DivergenceTerm(double p, double e, double alpha) {
  // Both callers pass p > 0, so the logarithm is finite for a positive e. With p = 0.5 and e =
  // 0.25 the term is 0.5 * log(2), about 0.347, for order 1 and 0.25 / 0.25 = 1 for order 2.
  if (alpha == 1.0) return p * std::log(p / e);
  return std::pow(p, alpha) / std::pow(e, alpha - 1.0);
}

// The mutual entropy from its summed terms (0 when there was none).
double DivergenceOfOrder(double sum, bool any, double alpha) {
  if (alpha == 1.0) return sum;
  if (!any) return 0.0;
  return std::log(sum) / (alpha - 1.0);
}

// A missing cell is negative and so counts as an absence.
bool IsPresence(double v) { return v > 0; }

// Presence counts: p[i] communities holding species i, q[j] species in
// community j.
void PresenceCounts(int rows, int cols, double** A, std::vector<double>& p,
                    std::vector<double>& q) {
  p.assign(rows, 0.0);
  q.assign(cols, 0.0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (IsPresence(A[i][j])) {
        p[i] += 1.0;
        q[j] += 1.0;
      }
}

double VectorEntropy(const std::vector<double>& v, double alpha) {
  double total = 0.0;
  for (double x : v) total += x;
  return EntropyOfTotals(static_cast<int>(v.size()), v.data(), total, alpha);
}

bool CheckSpeciesPresent(const std::vector<double>& p) {
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] == 0.0) {
      std::fprintf(CoreConsoleOutput(), "\nCheck species in row %d. It is completely absent!\n",
                   static_cast<int>(i) + 1);
      return false;
    }
  return true;
}

}  // namespace

// --- vector and table entropies -------------------------------------------------

double EntropyVector(int n, double* x, double alpha) {
  HandleEventInfoWhere("EntropyVector");
  double total = 0.0;
  for (int i = 0; i < n; ++i) total += x[i];
  return EntropyOfTotals(n, x, total, alpha);
}

double EntropyVectorCodeLength(int n, double* x, double alpha, double* L) {
  HandleEventInfoWhere("EntropyVectorCodeLength");
  double total = 0.0;
  for (int i = 0; i < n; ++i) total += x[i];
  double h = EntropyOfTotals(n, x, total, alpha);
  // Code lengths are produced for order 1 alone. L[i] is left untouched for any other order and
  // for entries without a positive share, so a caller that reads all n has to give them a starting
  // value. A share of 0.25 gives log(4), about 1.386.
  if (alpha == 1.0 && total > 0)
    for (int i = 0; i < n; ++i) {
      double p = x[i] / total;
      if (p > 0) L[i] = -std::log(p);
    }
  return h;
}

int EntropyMV(int rows, int cols, double** A, double* Hjoint, double* Hcols, double* Hrows,
              double alpha0, double alpha1, double step) {
  HandleEventInfoWhere("EntropyMV");
  if (!(step > 0)) return 0;
  int count = 0;
  for (;; ++count) {
    // alpha is computed from count instead of being added up, so rounding does not accumulate.
    // From 0 to 1 by 0.25 there are 5 orders, and the output arrays need a slot for each.
    double alpha = alpha0 + count * step;
    if (!(alpha <= alpha1)) break;
    TableEntropies(rows, cols, A, alpha, &Hjoint[count], &Hcols[count], &Hrows[count]);
  }
  return count;
}

int Entropy_MV(int rows, int cols, double** A, double* Hjoint, double* Hcols, double* Hrows,
               double* I, double* a, double* b, double alpha0, double alpha1, double step) {
  HandleEventInfoWhere("Entropy_MV");
  int count = EntropyMV(rows, cols, A, Hjoint, Hcols, Hrows, alpha0, alpha1, step);
  for (int i = 0; i < count; ++i) Coherence(Hjoint[i], Hcols[i], Hrows[i], &I[i], &a[i], &b[i]);
  return count;
}

double CoheCoefMV(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("CoheCoefMV");
  double hj, hc, hr, info, a, b;
  TableEntropies(rows, cols, A, alpha, &hj, &hc, &hr);
  Coherence(hj, hc, hr, &info, &a, &b);
  // The result is rounded to single precision, so it agrees with the b of Entropy_MV to about
  // seven digits.
  return static_cast<float>(b);
}

double EntropyRows(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("EntropyRows");
  double hj, hc, hr;
  TableEntropies(rows, cols, A, alpha, &hj, &hc, &hr);
  return hr;
}

double EntropyCols(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("EntropyCols");
  double hj, hc, hr;
  TableEntropies(rows, cols, A, alpha, &hj, &hc, &hr);
  return static_cast<float>(hc);
}

double MutualEntropyMV(int rows, int cols, double** T, double alpha) {
  HandleEventInfoWhere("MutualEntropyMV");
  double total = TableTotal(rows, cols, T);
  if (!(total > 0)) return 0.0;
  // Margins are kept as proportions, so r[i] * c[j] is directly the share expected if rows and
  // columns were independent. For a table with rows 2, 0 and 0, 2 each filled cell has p = 0.5
  // against 0.25, and the result is log(2).
  std::vector<double> r(rows, 0.0), c(cols, 0.0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (Present(T[i][j])) {
        r[i] += T[i][j] / total;
        c[j] += T[i][j] / total;
      }
  double sum = 0.0;
  bool any = false;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      if (!Present(T[i][j])) continue;
      double p = T[i][j] / total;
      if (!(p > 0)) continue;
      sum += DivergenceTerm(p, r[i] * c[j], alpha);
      any = true;
    }
  return DivergenceOfOrder(sum, any, alpha);
}

double MutualEntropy3D_MV(int r, int s, int t, double*** T3, double alpha) {
  HandleEventInfoWhere("MutualEntropy3D_MV");
  double total = 0.0;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < s; ++j)
      for (int k = 0; k < t; ++k)
        if (Present(T3[i][j][k])) total += T3[i][j][k];
  if (!(total > 0)) return 0.0;
  std::vector<double> si(r, 0.0), sj(s, 0.0), sk(t, 0.0);
  Dim2<double> sij(r, s), sik(r, t), sjk(s, t);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < s; ++j)
      for (int k = 0; k < t; ++k) {
        double v = T3[i][j][k];
        if (!Present(v)) continue;
        double p = v / total;
        si[i] += p;
        sj[j] += p;
        sk[k] += p;
        sij[i][j] += p;
        sik[i][k] += p;
        sjk[j][k] += p;
      }
  double sum = 0.0;
  bool any = false;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < s; ++j)
      for (int k = 0; k < t; ++k) {
        double v = T3[i][j][k];
        if (!Present(v)) continue;
        double p = v / total;
        if (!(p > 0)) continue;
        // The expected share is the product of the three pair margins over that of the three
        // single ones, so the measure reacts to what the pairs do not explain. Eight equal cells
        // in a 2 x 2 x 2 table give 0.25^3 / 0.5^3 = 0.125, equal to p, and the result is 0.
        double e = (sij[i][j] * sik[i][k] * sjk[j][k]) / (si[i] * sj[j] * sk[k]);
        sum += DivergenceTerm(p, e, alpha);
        any = true;
      }
  return DivergenceOfOrder(sum, any, alpha);
}

// --- contingency tables ----------------------------------------------------------

void ContingencyMV(int n, double* x, double* y, double** T, int* k, FILE* file) {
  HandleEventInfoWhere("ContingencyMV");
  // States are taken from each vector by itself, before pairing. A state that occurs only where
  // the other vector is missing therefore keeps a row or column of zeros in T.
  std::vector<int> sx = StatesOf(n, x), sy = StatesOf(n, y);
  int kx = static_cast<int>(sx.size()), ky = static_cast<int>(sy.size());
  for (int i = 0; i < kx; ++i)
    for (int j = 0; j < ky; ++j) T[i][j] = 0.0;
  for (int o = 0; o < n; ++o) {
    if (!Present(x[o]) || !Present(y[o])) continue;
    int i = StateIndex(sx, x[o]), j = StateIndex(sy, y[o]);
    if (i >= 0 && j >= 0) T[i][j] += 1.0;
  }
  k[0] = kx;
  k[1] = ky;
  if (file != nullptr) {
    PrintStates(file, "Row states (%d): ", sx);
    PrintStates(file, "\nColumn states (%d): ", sy);
    std::fputs("\n", file);
    PrintMatrixFloat(file, kx, ky, T, 6, 0);
  }
}

void Contingency3D_MV(int n, double* x, double* y, double* z, double*** T3, int* k, FILE* file) {
  HandleEventInfoWhere("Contingency3D_MV");
  std::vector<int> sx = StatesOf(n, x), sy = StatesOf(n, y), sz = StatesOf(n, z);
  int kx = static_cast<int>(sx.size()), ky = static_cast<int>(sy.size()),
      kz = static_cast<int>(sz.size());
  for (int i = 0; i < kx; ++i)
    for (int j = 0; j < ky; ++j)
      for (int l = 0; l < kz; ++l) T3[i][j][l] = 0.0;
  for (int o = 0; o < n; ++o) {
    if (!Present(x[o]) || !Present(y[o]) || !Present(z[o])) continue;
    int i = StateIndex(sx, x[o]), j = StateIndex(sy, y[o]), l = StateIndex(sz, z[o]);
    if (i >= 0 && j >= 0 && l >= 0) T3[i][j][l] += 1.0;
  }
  k[0] = kx;
  k[1] = ky;
  k[2] = kz;
  if (file != nullptr) {
    // The listing shows one y by z table per state of x, so its row states are those of y and its
    // column states those of z.
    PrintStates(file, "Row states (%d): ", sy);
    PrintStates(file, "\nColumn states (%d): ", sz);
    std::fputs("\n", file);
    for (int i = 0; i < kx; ++i) PrintMatrixFloat(file, ky, kz, T3[i], 6, 0);
  }
}

int ContingencyVector(int n, double* x, double* f, int* k, int* states) {
  HandleEventInfoWhere("ContingencyVector");
  int count = 0;
  // There is no missing test in this loop: -999 is finite and becomes a state of its own. Values
  // are counted by their whole part, so 2.1 and 2.7 both add to state 2.
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) continue;
    double t = std::trunc(x[i]);
    if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) continue;
    int s = static_cast<int>(t);
    int at = -1;
    for (int j = 0; j < count; ++j)
      if (states[j] == s) {
        at = j;
        break;
      }
    if (at < 0) {
      at = count++;
      states[at] = s;
      f[at] = 0.0;
    }
    f[at] += 1.0;
  }
  *k = count;
  return count;
}

double QuiSquareFromContingencyMV(int rows, int cols, double** T) {
  HandleEventInfoWhere("QuiSquareFromContingencyMV");
  std::vector<double> r(rows, 0.0), c(cols, 0.0);
  double total = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (Present(T[i][j])) {
        r[i] += T[i][j];
        c[j] += T[i][j];
        total += T[i][j];
      }
  if (!(total > 0)) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      if (!Present(T[i][j])) continue;
      // Unlike in the entropies, cells with a count of 0 add to the sum. In a table with rows 2, 0
      // and 0, 2 each expected count is 2 * 2 / 4 = 1, so the four cells add 1 each and the result
      // is 4.
      double e = r[i] * c[j] / total;
      if (e == 0.0) continue;  // a state seen only where the other variable is missing
      double d = T[i][j] - e;
      sum += d * d / e;
    }
  return sum;
}

// --- pairwise measures -------------------------------------------------------------

void MDISMV(int nVars, int nObs, double** A, double** M, bool print) {
  HandleEventInfoWhere("MDISMV");
  PairwiseTables(nVars, nObs, A, M, print, [](int r, int c, double** T) {
    // Twice the table total times the order-1 mutual entropy: a total of 4 and log(2) give about
    // 5.545. Observations missing in either variable are not in that total.
    return 2.0 * TableTotal(r, c, T) * MutualEntropyMV(r, c, T, 1.0);
  });
}

void MutualEntropyPairwiseMV(int nVars, int nObs, double** A, double** M, double alpha,
                             bool print) {
  HandleEventInfoWhere("MutualEntropyPairwiseMV");
  // The order passes through single precision, so 0.1 is slightly changed, while 1 is exact and
  // still reaches the order-1 branch.
  double order = static_cast<float>(alpha);
  PairwiseTables(nVars, nObs, A, M, print,
                 [order](int r, int c, double** T) { return MutualEntropyMV(r, c, T, order); });
}

void CoheCoefPairwiseMV(int nVars, int nObs, double** A, double** M, double alpha, bool print) {
  HandleEventInfoWhere("CoheCoefPairwiseMV");
  PairwiseTables(nVars, nObs, A, M, print,
                 [alpha](int r, int c, double** T) { return CoheCoefMV(r, c, T, alpha); });
}

void QuiSquareMV(int nVars, int nObs, double** A, double** M, bool print) {
  HandleEventInfoWhere("QuiSquareMV");
  PairwiseTables(nVars, nObs, A, M, print,
                 [](int r, int c, double** T) { return QuiSquareFromContingencyMV(r, c, T); });
}

void MutualEntropyTripletsMV(int nVars, int nObs, double** A, double*** M3, double alpha,
                             bool print) {
  HandleEventInfoWhere("MutualEntropyTripletsMV");
  int most = MaxStates(nVars, nObs, A);
  // Sized for the largest state count in all three directions and reused for each triplet. Results
  // go to cells of M3 with j <= k <= l; the others are not written.
  Dim3<double> T3(most, most, most);
  TableFile tables(print, "Tables3D.txt");
  FILE* file = tables.get();
  for (int j = 0; j < nVars; ++j)
    for (int k = j; k < nVars; ++k)
      for (int l = k; l < nVars; ++l) {
        int states[3];
        if (file != nullptr)
          std::fprintf(file, "\nContingency table var.%d x var.%d:\n", j + 1, k + 1);
        Contingency3D_MV(nObs, A[j], A[k], A[l], T3, states, file);
        M3[j][k][l] = MutualEntropy3D_MV(states[0], states[1], states[2], T3, alpha);
      }
}

// --- divergence and profile measures ---------------------------------------------

void IDivergenceMV(int rows, int cols, double** A, double** M) {
  HandleEventInfoWhere("IDivergenceMV");
  for (int i = 0; i < rows; ++i)
    for (int j = i; j < rows; ++j) {
      double first = 0.0, second = 0.0;
      for (int k = 0; k < cols; ++k) {
        double a = A[i][k], b = A[j][k];
        if (!Present(a) || !Present(b)) continue;
        // A value of 0 adds nothing, and the test keeps log(0) out. For a = 3 and b = 1 this term
        // is 3 * log(1.5), about 1.216, and the second loop adds log(0.5), about -0.693, together
        // 0.523.
        if (a > 0) first += a * std::log(2.0 * a / (a + b));
      }
      for (int k = 0; k < cols; ++k) {
        double a = A[i][k], b = A[j][k];
        if (!Present(a) || !Present(b)) continue;
        if (b > 0) second += b * std::log(2.0 * b / (a + b));
      }
      M[i][j] = first + second;
    }
}

void MutualInformationMV(int rows, int cols, double** A, double** M) {
  HandleEventInfoWhere("MutualInformationMV");
  // M first receives the divergence of the raw rows; the last loop takes off the part due to their
  // unequal totals. Rows 1, 1 and 3, 3 have divergence 1.047, their totals 2 and 6 give the same
  // 1.047, and the result is 0 up to rounding: proportional rows do not differ.
  IDivergenceMV(rows, cols, A, M);
  std::vector<double> t(rows, 0.0);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k)
      if (Present(A[i][k])) t[i] += A[i][k];
  for (int i = 0; i < rows; ++i)
    for (int j = i; j < rows; ++j) {
      double ti = t[i], tj = t[j], sub = 0.0;
      if (ti > 0) sub += ti * std::log(2.0 * ti / (ti + tj));
      if (tj > 0) sub += tj * std::log(2.0 * tj / (ti + tj));
      M[i][j] -= sub;
    }
}

double SumAbsDeviations(int n, double* x, double* y, bool squared) {
  HandleEventInfoWhere("SumAbsDeviations");
  double sx = 0.0, sy = 0.0;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  if (!(sx > 0) || !(sy > 0)) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = x[i] / sx - y[i] / sy;
    sum += squared ? d * d : std::fabs(d);
  }
  // The half brings the absolute form for non-negative data to at most 1: 1, 0 against 0, 1 gives
  // (1 + 1) / 2 = 1.
  return 0.5 * sum;
}

// --- presence-table measures ----------------------------------------------------

int ValenceInvalence(int rows, int cols, double** A, double* fa, double* fb, double* fc,
                     double* fd, double alpha) {
  HandleEventInfoWhere("ValenceInvalence");
  std::vector<double> p, q;
  PresenceCounts(rows, cols, A, p, q);
  // Both checks come before any output is written, so a return of 0 leaves fa to fd as they were.
  if (!CheckSpeciesPresent(p)) return 0;
  for (int j = 0; j < cols; ++j)
    if (q[j] == 0.0) {
      std::fprintf(CoreConsoleOutput(),
                   "\nCheck community in column %d. It is completely empty!\n", j + 1);
      return 0;
    }
  std::vector<double> notP(rows), notQ(cols);
  // These are counts of absences. A species found in each community gets 0 here and drops out of
  // that entropy.
  for (int i = 0; i < rows; ++i) notP[i] = cols - p[i];
  for (int j = 0; j < cols; ++j) notQ[j] = rows - q[j];
  *fa = VectorEntropy(p, alpha);
  *fb = VectorEntropy(q, alpha) / cols;
  *fc = VectorEntropy(notP, alpha);
  *fd = VectorEntropy(notQ, alpha) / cols;
  return 1;
}

namespace {
// fa, fb, fc, fd of ValenceInvalence (all 0 when it refuses the table).
std::array<double, 4> Valences(int rows, int cols, double** A, double alpha) {
  // The starting zeros matter because a refused table leaves the four values unwritten.
  std::array<double, 4> f{0.0, 0.0, 0.0, 0.0};
  ValenceInvalence(rows, cols, A, &f[0], &f[1], &f[2], &f[3], alpha);
  return f;
}
}  // namespace

double FloristicValence(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("FloristicValence");
  return Valences(rows, cols, A, alpha)[1];
}

double FloristicInvalence(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("FloristicInvalence");
  return Valences(rows, cols, A, alpha)[3];
}

double LocalInvalence(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("LocalInvalence");
  return Valences(rows, cols, A, alpha)[2];
}

double LocalDistinctiveness(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("LocalDistinctiveness");
  std::vector<double> p, q;
  PresenceCounts(rows, cols, A, p, q);
  if (!CheckSpeciesPresent(p)) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < rows; ++i) {
    // Presences and absences of one species add up to cols. At order 1 a species in 1 of 4
    // communities contributes about 0.562, one in 2 of 4 the maximum log(2), and one in all 4
    // nothing. Empty communities are accepted here, unlike in ValenceInvalence.
    double pair[2] = {p[i], cols - p[i]};
    sum += EntropyOfTotals(2, pair, pair[0] + pair[1], alpha);
  }
  return sum;
}

int CompareVector(int n, double* x, double* y) {
  for (int i = 0; i < n; ++i)
    if (!(x[i] == y[i])) return 0;
  return 1;
}

int FlorulaFrequencies(int rows, int cols, double** A, int* k, double* f) {
  HandleEventInfoWhere("FlorulaFrequencies");
  // Community c as a presence vector (values > 0 become 1, others stay as
  // they are), stored contiguously at presence[c * rows].
  std::vector<double> presence(static_cast<std::size_t>(rows) * (cols > 0 ? cols : 0));
  for (int c = 0; c < cols; ++c)
    for (int i = 0; i < rows; ++i)
      presence[static_cast<std::size_t>(c) * rows + i] = IsPresence(A[i][c]) ? 1.0 : A[i][c];
  auto column = [&presence, rows](int c) {
    return presence.data() + static_cast<std::size_t>(c) * rows;
  };
  std::vector<bool> counted(cols > 0 ? cols : 0, false);
  int florulas = 0;
  // The first column of each set of equal ones carries the size of the set and the later ones 0.
  // For columns P, Q, P, P this gives f = 3, 1, 0, 0 and k = 2.
  for (int c = 0; c < cols; ++c) {
    f[c] = 0.0;
    if (counted[c]) continue;
    counted[c] = true;
    ++florulas;
    double size = 1.0;
    for (int d = c + 1; d < cols; ++d) {
      if (counted[d]) continue;
      if (CompareVector(rows, column(c), column(d))) {
        counted[d] = true;
        size += 1.0;
      }
    }
    f[c] = size;
  }
  *k = florulas;
  return 1;
}

double FlorulaDiversity(int rows, int cols, double** A, double alpha) {
  HandleEventInfoWhere("FlorulaDiversity");
  Dim1<double> f(cols);
  int k = 0;
  FlorulaFrequencies(rows, cols, A, &k, f);
  // The zeros that FlorulaFrequencies leaves for repeated columns have p = 0 and are skipped by
  // the entropy, so the whole array can be passed. Sizes 3 and 1 give about 0.562 at order 1.
  return EntropyVector(cols, f, alpha);
}
