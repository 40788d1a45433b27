// Sums of squares of groups straight from dissimilarities, contrasts, the
// factorial partition of the sum of squares, group statistics and the test
// statistics of the randomization MANOVA.
#include "lib/groups/group_ss.h"

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/stats/conversions.h"
#include "lib/stats/ranks.h"

namespace {

double Squared(double d, bool alreadySquared) { return alreadySquared ? d : d * d; }

// Q of the objects i with in(i): the sum of squared dissimilarities over their
// pairs i < j, divided by their count.
template <class In>
double SetQ(int n, double** D, In in, bool alreadySquared) {
  // An object counts even when it forms no pair, so a lone object gives 0 / 1 = 0. On Euclidean
  // distances Q equals the sum of squares about the centroid: values 0, 2, 4 give (4 + 16 + 4) / 3
  // = 8, the same as 4 + 0 + 4 about their mean 2.
  int count = 0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!in(i)) continue;
    ++count;
    // Starting at i + 1 takes each pair once and reads only the upper triangle, so the lower one
    // may hold anything.
    for (int j = i + 1; j < n; ++j) {
      if (in(j)) sum += Squared(D[i][j], alreadySquared);
    }
  }
  return count == 0 ? 0.0 : sum / count;
}

// A null vector means that every object takes part; otherwise only the value 1 does, not any
// non-zero value.
bool Takes(const int* members, int i) { return members == nullptr || members[i] == 1; }

// Labels index from 1, so a label of 0 would read before the array. The callers test Takes first
// and && stops there, which keeps the labels of non-members from being used here.
int Coefficient(const int* coefficients, int label) { return coefficients[label - 1]; }

// Q(non-zero) - Q(positive) - Q(negative) over the members; *within gets
// Q(positive) + Q(negative).
double ContrastQ(int n, double** D, int* labels, int* coefficients, int* members,
                 bool alreadySquared, double* within) {
  // Only the signs of the coefficients matter, not their sizes: 2, -1, -1 sets group 1 against
  // groups 2 and 3 pooled into one side. Groups with coefficient 0 take no part.
  const double all = SetQ(
      n, D, [&](int i) { return Takes(members, i) && Coefficient(coefficients, labels[i]) != 0; },
      alreadySquared);
  const double pos = SetQ(
      n, D, [&](int i) { return Takes(members, i) && Coefficient(coefficients, labels[i]) > 0; },
      alreadySquared);
  const double neg = SetQ(
      n, D, [&](int i) { return Takes(members, i) && Coefficient(coefficients, labels[i]) < 0; },
      alreadySquared);
  if (within != nullptr) *within = pos + neg;
  return all - pos - neg;
}

// Contrast from three member vectors: both sides, positive, negative.
template <class Mask>
double SidesQ(int n, double** D, Mask** sides, bool alreadySquared, double* within) {
  // The difference is a between-sides sum of squares only if sides[0] marks exactly the objects of
  // sides[1] and sides[2] together; this is not checked.
  const double all = WithinGrSqDissim(n, D, sides[0], alreadySquared);
  const double pos = WithinGrSqDissim(n, D, sides[1], alreadySquared);
  const double neg = WithinGrSqDissim(n, D, sides[2], alreadySquared);
  if (within != nullptr) *within = pos + neg;
  return all - pos - neg;
}

template <class Mask>
void GroupQZ3(int n, double** D, bool alreadySquared, int g, Mask** groupMasks,
              Mask*** contrastMasks, double* Qb, double* Qt, int c, double** results,
              bool computeContrasts) {
  // Comparing with Mask(1) lets one lambda serve both bool and int masks; an int other than 1
  // leaves the object out.
  auto of = [](Mask* mask) { return [mask](int i) { return static_cast<bool>(mask[i] == Mask(1)); }; };
  *Qt = SetQ(n, D, [](int) { return true; }, alreadySquared);
  // The total runs over all n objects, so the masks should split them without gaps or overlaps;
  // the share of an object in no mask would stay in Qb.
  double qb = *Qt;
  for (int a = 0; a < g; ++a) qb -= SetQ(n, D, of(groupMasks[a]), alreadySquared);
  *Qb = qb;
  if (!computeContrasts) return;
  for (int k = 0; k < c; ++k) {
    const double q0 = SetQ(n, D, of(contrastMasks[k][0]), alreadySquared);
    const double sides = SetQ(n, D, of(contrastMasks[k][1]), alreadySquared) +
                         SetQ(n, D, of(contrastMasks[k][2]), alreadySquared);
    // Column 0 gets the contrast and column 2 the sum of squares within its two sides; column 1 is
    // not written here.
    results[k][0] = q0 - sides;
    results[k][2] = sides;
  }
}

// Cell labels 1..cells of the members: objects with equal labels in every
// factor listed share a cell (numbered in order of first occurrence);
// non-members get 0.  Returns the number of cells.
int CellLabels(int n, int** labels, const std::vector<int>& factors, int* members, int* cell) {
  // Only combinations that occur get a number, so the count returned is of occupied cells. Two
  // factors with labels 1 1 2 and 1 2 1 give cells 1, 2, 3.
  std::map<std::vector<int>, int> seen;
  std::vector<int> key(factors.size());
  for (int i = 0; i < n; ++i) {
    cell[i] = 0;
    if (!Takes(members, i)) continue;
    for (size_t a = 0; a < factors.size(); ++a) key[a] = labels[factors[a]][i];
    auto it = seen.find(key);
    if (it == seen.end()) it = seen.emplace(key, static_cast<int>(seen.size()) + 1).first;
    cell[i] = it->second;
  }
  return static_cast<int>(seen.size());
}

// Number of groups 1..g with members, g the count of leading labels present.
int LeadingGroups(int n, const int* labels) {
  // Labels 1, 1, 2, 4 give g = 2, because the count stops at the missing 3; GroupSS then leaves
  // out the object labelled 4. Labels below 1 are ignored.
  int maxLabel = 0;
  for (int i = 0; i < n; ++i) maxLabel = labels[i] > maxLabel ? labels[i] : maxLabel;
  std::vector<int> size(maxLabel + 2, 0);
  for (int i = 0; i < n; ++i) {
    if (labels[i] >= 1) ++size[labels[i]];
  }
  int g = 0;
  while (g + 1 <= maxLabel && size[g + 1] > 0) ++g;
  return g;
}

// Per variable: total T and between B sums of squares over the objects with
// labels 1..g, m their count.
struct VariableSS {
  double total, between, within;
};
// Groups 1..g must each have a member, since their sums are divided by their sizes; LeadingGroups
// provides such a g. Values 1, 3 in group 1 and 5, 7 in group 2 have mean 4, T = 9 + 1 + 1 + 9 =
// 20, B = 2 * 4 + 2 * 4 = 16 and within = 4.
VariableSS GroupSS(int n, int g, const int* labels, double** data, int v, int* m) {
  std::vector<double> sum(g + 1, 0.0);
  std::vector<int> size(g + 1, 0);
  double grand = 0.0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (labels[i] < 1 || labels[i] > g) continue;
    sum[labels[i]] += data[i][v];
    ++size[labels[i]];
    grand += data[i][v];
    ++count;
  }
  const double mean = grand / count;
  double T = 0.0;
  for (int i = 0; i < n; ++i) {
    if (labels[i] < 1 || labels[i] > g) continue;
    T += (data[i][v] - mean) * (data[i][v] - mean);
  }
  double B = 0.0;
  for (int a = 1; a <= g; ++a) {
    const double ma = sum[a] / size[a];
    B += size[a] * (ma - mean) * (ma - mean);
  }
  *m = count;
  return {T, B, T - B};
}

}  // namespace

// Unlike the functions that go through Takes, this one reads members directly, so it must not be
// null.
double WithinGrSqDissim(int n, double** D, int* members, bool alreadySquared) {
  return SetQ(n, D, [members](int i) { return members[i] == 1; }, alreadySquared);
}

double WithinGrSqDissim(int n, double** D, bool* members, bool alreadySquared) {
  return SetQ(n, D, [members](int i) { return members[i]; }, alreadySquared);
}

double SumSqDissim(int n, double** D, bool alreadySquared) {
  return SetQ(n, D, [](int) { return true; }, alreadySquared);
}

// Subtracts each group's own Q from the Q of all members. Groups are discovered during the scan,
// so labels can be any integers, with gaps or in any order. Both output pointers may be null; Qb
// is also the return value.
double BetweenGrSqDissim(int n, double** D, int* labels, double* Qb, double* Qt, int* members,
                         bool alreadySquared) {
  const double qt = SetQ(n, D, [members](int i) { return Takes(members, i); }, alreadySquared);
  double qb = qt;
  // The flags of the groups already taken, kept by the thread from call to
  // call (the permutation test calls this for every null data set).
  thread_local std::vector<char> handled;
  // assign clears the flags left by the previous call while reusing the storage. Without it,
  // groups already flagged would be skipped and their Q left in qb.
  handled.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    if (!Takes(members, i) || handled[i]) continue;
    const int label = labels[i];
    // Can start at i: an earlier member with this label would already have flagged i.
    for (int j = i; j < n; ++j) {
      if (Takes(members, j) && labels[j] == label) handled[j] = 1;
    }
    qb -= SetQ(
        n, D, [&](int j) { return Takes(members, j) && labels[j] == label; }, alreadySquared);
  }
  if (Qt != nullptr) *Qt = qt;
  if (Qb != nullptr) *Qb = qb;
  return qb;
}

double GrContrastSqDissim(int n, double** D, int* labels, int* coefficients,
                          bool alreadySquared) {
  return ContrastQ(n, D, labels, coefficients, nullptr, alreadySquared, nullptr);
}

double GrContrastSS(int n, double** D, int* labels, int* coefficients, bool alreadySquared,
                    double* within) {
  return ContrastQ(n, D, labels, coefficients, nullptr, alreadySquared, within);
}

double GrContrastSS(int n, double** D, int** sides, bool alreadySquared, double* within) {
  return SidesQ(n, D, sides, alreadySquared, within);
}

double GrContrastSS(int n, double** D, bool** sides, bool alreadySquared, double* within) {
  return SidesQ(n, D, sides, alreadySquared, within);
}

// The diagonal gets each group's own Q and the upper triangle the between-group sum of squares of
// the two groups taken alone; the lower triangle is not written. A label without objects has Q = 0
// and gives 0 with every other group.
void BetweenGrSSPairwise(int n, double** D, double** result, int* labels, int k,
                         bool alreadySquared) {
  std::vector<double> own(k + 1, 0.0);
  for (int a = 1; a <= k; ++a) {
    own[a] = SetQ(n, D, [&](int i) { return labels[i] == a; }, alreadySquared);
    result[a - 1][a - 1] = own[a];
  }
  for (int a = 1; a <= k; ++a) {
    for (int b = a + 1; b <= k; ++b) {
      const double both =
          SetQ(n, D, [&](int i) { return labels[i] == a || labels[i] == b; }, alreadySquared);
      result[a - 1][b - 1] = both - own[a] - own[b];
    }
  }
}

void GroupSqDissimQZ3(int n, double** D, bool alreadySquared, int g, bool** groupMasks,
                      bool*** contrastMasks, double* Qb, double* Qt, int c, double** results,
                      bool computeContrasts) {
  GroupQZ3(n, D, alreadySquared, g, groupMasks, contrastMasks, Qb, Qt, c, results,
           computeContrasts);
}

void GroupSqDissimQZ3(int n, double** D, bool alreadySquared, int g, int** groupMasks,
                      int*** contrastMasks, double* Qb, double* Qt, int c, double** results,
                      bool computeContrasts) {
  GroupQZ3(n, D, alreadySquared, g, groupMasks, contrastMasks, Qb, Qt, c, results,
           computeContrasts);
}

// Partitions the sum of squares of the members. The diagonal of Qfactor holds the main effects and
// its upper triangle the two-way interactions, while QbCells compares the cells formed by all f
// factors together. Interactions of three or more factors are not separated out.
void Manova(int n, double** D, int f, int** labels, int* members, double* QbCells,
            double** Qfactor, double* within, double* total, int* nContrasts,
            int*** coefficients, double** contrastResults, bool squared, bool* onePerCell,
            bool* cellsMissing) {
  // Squared dissimilarities in a full matrix.
  Dim2<double> D2(n, n);
  // Everything below works on D2 with alreadySquared set to true, so the values are not squared a
  // second time.
  if (squared) {
    CopyMatrix(n, n, D, D2);
  } else {
    ProdToSqDist(n, D, D2);
  }
  UpperToLowerMatrix(n, D2);

  // Kept apart from Qfactor because the interactions below subtract these main effects again.
  std::vector<double> factorQb(f, 0.0);
  for (int a = 0; a < f; ++a) {
    factorQb[a] = BetweenGrSqDissim(n, D2, labels[a], nullptr, nullptr, members, true);
    Qfactor[a][a] = factorQb[a];
    // A null nContrasts means no contrasts, and then coefficients and contrastResults are not
    // touched.
    const int contrasts = nContrasts == nullptr ? 0 : nContrasts[a];
    for (int k = 0; k < contrasts; ++k) {
      contrastResults[a][k] =
          ContrastQ(n, D2, labels[a], coefficients[a][k], members, true, nullptr);
    }
  }

  std::vector<int> all(f);
  for (int a = 0; a < f; ++a) all[a] = a;
  Dim1<int> cell(n);
  // The cells of the full crossing must be used up here, because the later calls of CellLabels
  // overwrite the same array.
  const int cells = CellLabels(n, labels, all, members, cell);
  double qt = 0.0;
  *QbCells = BetweenGrSqDissim(n, D2, cell, nullptr, &qt, members, true);
  *total = qt;
  *within = qt - *QbCells;

  int memberCount = 0;
  for (int i = 0; i < n; ++i) memberCount += Takes(members, i) ? 1 : 0;
  // The number of cells a full crossing would have, from the levels present among the members: 2
  // and 3 levels give 6, so 5 occupied cells mean one is missing. Held as a double so that many
  // factors cannot overflow an int.
  double levelProduct = 1.0;
  for (int a = 0; a < f; ++a) {
    levelProduct *= CellLabels(n, labels, std::vector<int>{a}, members, cell);
  }
  // As many cells as members means each member is alone in its cell; every cell then has Q = 0 and
  // nothing is left within. In that case cellsMissing stays false, even if some combinations do
  // not occur.
  const bool single = cells == memberCount;
  *onePerCell = single;
  *cellsMissing = !single && static_cast<double>(cells) < levelProduct;

  for (int a = 0; a < f; ++a) {
    for (int b = a + 1; b < f; ++b) {
      CellLabels(n, labels, std::vector<int>{a, b}, members, cell);
      const double crossed = BetweenGrSqDissim(n, D2, cell, nullptr, nullptr, members, true);
      // What the a x b cells explain beyond the two main effects. In unbalanced data the main
      // effects overlap and this can drop below zero; the largest double is then stored instead.
      const double interaction = crossed - factorQb[a] - factorQb[b];
      Qfactor[a][b] = interaction < 0.0 ? std::numeric_limits<double>::max() : interaction;
    }
  }
  if (single && f > 0) {
    for (int b = 0; b < f; ++b) Qfactor[0][b] = 0.0;
  }
}

// Averages the dissimilarities over all pairs with one object in each group; no centroid is
// computed. The mean is added to what result already holds, so the caller must set the upper
// triangle beforehand. A pair of groups without objects leaves its cell unchanged.
void CentroidDist(int n, double** D, int* labels, int k, double** result) {
  for (int a = 1; a <= k; ++a) {
    for (int b = a + 1; b <= k; ++b) {
      double sum = 0.0;
      int pairs = 0;
      for (int m = 0; m < n; ++m) {
        for (int o = m + 1; o < n; ++o) {
          // Both orders are tested because m < o does not say which group comes first, and only
          // the upper triangle of D is read.
          if ((labels[m] == a && labels[o] == b) || (labels[m] == b && labels[o] == a)) {
            sum += D[m][o];
            ++pairs;
          }
        }
      }
      if (pairs > 0) result[a - 1][b - 1] += sum / pairs;
    }
  }
}

// Averages over pairs of members from different groups, each pair weighing the same, so large
// groups dominate. With a single group there is no such pair and the result is 0.
double AverageDissim(int n, double** D, int* labels, int* members) {
  double sum = 0.0;
  int pairs = 0;
  for (int i = 0; i < n; ++i) {
    if (!Takes(members, i)) continue;
    for (int j = i + 1; j < n; ++j) {
      if (Takes(members, j) && labels[i] != labels[j]) {
        sum += D[i][j];
        ++pairs;
      }
    }
  }
  return pairs == 0 ? 0.0 : sum / pairs;
}

double AverageResemblance(int n, double** R) {
  double sum = 0.0;
  int pairs = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      sum += R[i][j];
      ++pairs;
    }
  }
  return pairs == 0 ? 0.0 : sum / pairs;
}

// Averages, over every member and every other group, the distance to the nearest member of that
// group. Both directions count because they differ: with group 1 at 0 and 1 and group 2 at 3, the
// distances are 3 and 2 one way and 2 the other, giving 7 / 3.
double NearNeighDist(int n, double** D, int* labels, int* members) {
  std::vector<int> groups;
  for (int i = 0; i < n; ++i) {
    if (!Takes(members, i)) continue;
    bool known = false;
    for (int g : groups) known = known || g == labels[i];
    if (!known) groups.push_back(labels[i]);
  }
  double sum = 0.0;
  int count = 0;
  for (int A : groups) {
    for (int B : groups) {
      if (A == B) continue;
      for (int i = 0; i < n; ++i) {
        if (!Takes(members, i) || labels[i] != A) continue;
        // Groups were listed from the members, so B has at least one candidate to replace this
        // starting value.
        double nearest = std::numeric_limits<double>::infinity();
        for (int j = 0; j < n; ++j) {
          if (!Takes(members, j) || labels[j] != B) continue;
          const double d = i < j ? D[i][j] : D[j][i];
          if (d < nearest) nearest = d;
        }
        sum += nearest;
        ++count;
      }
    }
  }
  return count == 0 ? 0.0 : sum / count;
}

// type is the number of factors removed, taken from the first entries of used, which are factor
// numbers from 1; outside 1..3 result is left untouched. Only main effects are removed, so
// interactions stay in the residuals.
void Residuals(int n, int p, int f, int** levels, int* nLevels, int** levelLabels, double** data,
               double** result, int type, int* used) {
  if (type < 1 || type > 3) return;
  (void)f;
  // Level means of every variable for the factors used.
  std::vector<Dim2<double>> means;
  // For each factor used, the level index of every object, or -1 when its level is not in
  // levelLabels. Such an object enters no level mean of that factor and has none subtracted, but
  // still counts in the grand mean.
  std::vector<std::vector<int>> levelOf;
  for (int u = 0; u < type; ++u) {
    const int a = used[u] - 1;
    const int L = nLevels[a];
    // The sums are accumulated straight into m, so this relies on Dim2 starting filled with zeros.
    Dim2<double> m(L, p);
    std::vector<int> size(L, 0), index(n, -1);
    for (int i = 0; i < n; ++i) {
      for (int l = 0; l < L; ++l) {
        if (levelLabels[a][l] == levels[a][i]) index[i] = l;
      }
      if (index[i] < 0) continue;
      ++size[index[i]];
      for (int v = 0; v < p; ++v) m[index[i]][v] += data[i][v];
    }
    for (int l = 0; l < L; ++l) {
      for (int v = 0; v < p; ++v) m[l][v] = size[l] == 0 ? 0.0 : m[l][v] / size[l];
    }
    means.push_back(std::move(m));
    levelOf.push_back(std::move(index));
  }
  std::vector<double> grand(p, 0.0);
  for (int v = 0; v < p; ++v) {
    for (int i = 0; i < n; ++i) grand[v] += data[i][v];
    grand[v] /= n;
  }
  for (int i = 0; i < n; ++i) {
    for (int v = 0; v < p; ++v) {
      double x = data[i][v];
      for (int u = 0; u < type; ++u) {
        const int l = levelOf[u][i];
        if (l >= 0) x -= means[u][l][v];
      }
      // Each level mean contains the grand mean, so subtracting several removes it too often; this
      // puts back the surplus. With x = 10, level means 7 and 8 and grand mean 6, the residual is
      // 10 - 7 - 8 + 6 = 1.
      x += (type - 1) * grand[v];
      result[i][v] = x;
    }
  }
}

double F_SUM(int n, int p, int* labels, double** data) {
  const int g = LeadingGroups(n, labels);
  double sum = 0.0;
  if (g < 2) return sum;  // no between-group degree of freedom
  for (int v = 0; v < p; ++v) {
    int m = 0;
    const VariableSS ss = GroupSS(n, g, labels, data, v, &m);
    // The one-way F ratio of this variable, added to those of the others. With T = 20, B = 16, two
    // groups and four objects it is (16 / 1) / (4 / 2) = 8. A variable without within-group
    // variation is skipped, which avoids dividing by zero.
    if (ss.within > 0.0) sum += (ss.between / (g - 1)) / (ss.within / (m - g));
  }
  return sum;
}

double LR_IND(int n, int p, int* labels, double** data) {
  const int g = LeadingGroups(n, labels);
  double sum = 0.0;
  for (int v = 0; v < p; ++v) {
    int m = 0;
    const VariableSS ss = GroupSS(n, g, labels, data, v, &m);
    // With T = 20, within = 4 and four objects this adds 4 ln 5, about 6.44. A single group has
    // total equal to within and adds ln 1 = 0, so no early return is needed as in F_SUM.
    if (ss.within > 0.0) sum += m * std::log(ss.total / ss.within);
  }
  return sum;
}

double MRPP(int n, int g, int* labels, double** D, bool squaredGiven, bool useSquared) {
  double statistic = 0.0;
  for (int a = 1; a <= g; ++a) {
    double sum = 0.0;
    int pairs = 0, size = 0;
    for (int i = 0; i < n; ++i) {
      if (labels[i] != a) continue;
      ++size;
      for (int j = i + 1; j < n; ++j) {
        if (labels[j] != a) continue;
        double d = D[i][j];
        // Brings d to the form asked for by useSquared; when the two flags agree, d is used as
        // given.
        if (squaredGiven && !useSquared) d = std::sqrt(d);
        if (!squaredGiven && useSquared) d = d * d;
        sum += d;
        ++pairs;
      }
    }
    const double mean = pairs == 0 ? 0.0 : sum / pairs;
    // Groups weigh by their degrees of freedom in the squared form, otherwise by their share of
    // the objects. In the squared form mean * (size - 1) is twice the group's Q: values 0, 2, 4
    // give 8 * 2 = 16. That form needs n > g.
    statistic += useSquared ? mean * (size - 1) / (n - g) : mean * size / n;
  }
  return statistic;
}

double ANOSIM(int n, int /*unused*/, int* labels, double** D, bool ranksGiven) {
  // Declared outside the branch because R points into it until the end of the function.
  Dim2<double> ranks;
  double** R = D;
  if (!ranksGiven) {
    ranks.reset(n, n);
    RankReseAdj(n, D, ranks);
    R = ranks;
  }
  double between = 0.0, withinSum = 0.0;
  int nb = 0, nw = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (labels[i] == labels[j]) {
        withinSum += R[i][j];
        ++nw;
      } else {
        between += R[i][j];
        ++nb;
      }
    }
  }
  const double rB = nb == 0 ? 0.0 : between / nb;
  const double rW = nw == 0 ? 0.0 : withinSum / nw;
  const double M = n * (n - 1) / 2.0;
  // Dividing by half the number of pairs scales the statistic to -1..1. Four objects in two groups
  // of two, with within ranks 1, 2 and between ranks 3 to 6, give (4.5 - 1.5) / 3 = 1.
  return (rB - rW) / (M / 2.0);
}
