// Agglomerative clusterings and their fusion updates; see clustering.h.
#include "lib/groups/clustering.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "lib/algebra/eigen.h"
#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
#include "lib/stats/covariance.h"

namespace {

// x rounded to single precision.  The volatile store keeps the rounding: GCC
// 12 at -O3 dropped a plain float cast of the sum-of-squares levels here.
double SinglePrecision(double x) {
  volatile float f = static_cast<float>(x);
  return f;
}

// Cell (x, y) of an upper-triangle matrix, x != y.
template <class T>
T& Up(T** M, int x, int y) {
  return x < y ? M[x][y] : M[y][x];
}

// Removes place j from the upper triangle of an m x m matrix: the later rows
// and columns move up one place.  Only cells above the diagonal are touched.
template <class T>
void RemovePlace(int m, int j, T** M) {
  // Ascending p and q make the shift work in place, since each source cell lies at or beyond its
  // target and has not been overwritten yet. With m = 4 and j = 1, cell (0,1) takes (0,2), (0,2)
  // takes (0,3) and (1,2) takes (2,3).
  for (int p = 0; p < m - 1; ++p) {
    int ps = p >= j ? p + 1 : p;
    for (int q = p + 1; q < m - 1; ++q) {
      int qs = q >= j ? q + 1 : q;
      M[p][q] = M[ps][qs];
    }
  }
}

// The array keeps its length; the entry at m - 1 is left stale and must not be read as a cluster
// afterwards.
void RemoveSize(int m, int j, int* sizes) {
  for (int p = j; p < m - 1; ++p) sizes[p] = sizes[p + 1];
}

// Member lists of the current clusters, in place order.
using Members = std::vector<std::vector<int>>;

// Object numbers in the lists are 1-based, while places in the list are 0-based.
Members Singletons(int n) {
  Members list(n);
  for (int o = 0; o < n; ++o) list[o].push_back(o + 1);
  return list;
}

// Joins place j to place i in the member lists and writes the record's
// members, nMembers and lastMember.
void JoinMembers(Members& list, int i, int j, clusterReport& record) {
  // Must be read before the insert: it is the last member of cluster i, which marks where the
  // members of j begin in the joined list.
  record.lastMember = list[i].back();
  list[i].insert(list[i].end(), list[j].begin(), list[j].end());
  // Erasing j closes the gap just as RemovePlace does in the matrices, so list places and matrix
  // places stay equal. Place i keeps its number because the scans return i < j.
  list.erase(list.begin() + j);
  record.nMembers = static_cast<int>(list[i].size());
  for (int t = 0; t < record.nMembers; ++t) record.members[t] = list[i][t];
}

// The kept pair of one scan: the first pair with the extreme value (value(i, j)
// strictly better than the kept one), the start value `start`; (0, 1) when no
// pair beats it.
template <class Value>
void ScanPairs(int m, double start, bool smallest, Value value, int* bi, int* bj) {
  // The strict comparison keeps the first of tied pairs in row order, and a NaN value never wins.
  double best = start;
  *bi = 0;
  *bj = 1;
  for (int i = 0; i < m - 1; ++i)
    for (int j = i + 1; j < m; ++j) {
      double v = value(i, j);
      if (smallest ? v < best : v > best) {
        best = v;
        *bi = i;
        *bj = j;
      }
    }
}

// Working copy of the upper triangle of R, squared when asked.
void CopyUpper(int n, double** R, double** W, bool square) {
  // The diagonal and the lower triangle of W are not filled, so later reads must stay above the
  // diagonal.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) W[i][j] = square ? R[i][j] * R[i][j] : R[i][j];
}

// Shared frame of the sum-of-squares clusterings.  adjacency null: every pair
// may fuse (search from the largest double, values rounded to float);
// otherwise only flagged pairs (search from the largest float, values kept in
// double precision), and the best pair of all when none is flagged.
void SumOfSquares(int n, double** D, int** adjacency, clusterReport* records,
                  bool alreadySquared) {
  if (n < 2) return;
  Dim2<double> W(n, n);
  CopyUpper(n, D, W, !alreadySquared);
  Dim2<int> adj;
  // The fusions rewrite the flags, so they work on a 0/1 copy and the caller's adjacency stays
  // unchanged.
  if (adjacency != nullptr) {
    adj.reset(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) adj[i][j] = adjacency[i][j] != 0 ? 1 : 0;
  }
  std::vector<int> sizes(n, 1);
  // Sum of the squared distances over the member pairs of each cluster, each pair counted once;
  // zero for a single object.
  std::vector<double> within(n, 0.0);
  Members list = Singletons(n);
  // Reads the original D by 1-based object number. W cannot serve here, because after a fusion its
  // cells hold distances between clusters.
  auto squared = [&](int a, int b) {
    double d = Up(D, a - 1, b - 1);
    return alreadySquared ? d : d * d;
  };
  for (int f = 0; f < n - 1; ++f) {
    int m = n - f;
    // The size-weighted cluster distance, for Euclidean input the growth in the within-cluster sum
    // of squares: sizes 2 and 1 with W = 3 give 2 * 3 * 1 / 3 = 2.
    auto criterion = [&](int i, int j) {
      double ni = sizes[i], nj = sizes[j];
      return ni * W[i][j] * nj / (ni + nj);
    };
    int bi = 0, bj = 1;
    if (adjacency == nullptr) {
      ScanPairs(m, DBL_MAX, true, criterion, &bi, &bj);
    } else {
      bool anyFlagged = false;
      double best = FLT_MAX;
      for (int i = 0; i < m - 1; ++i)
        for (int j = i + 1; j < m; ++j) {
          if (adj[i][j] == 0) continue;
          // The first flagged pair is kept as a fallback, so a flagged pair is still chosen when
          // no criterion falls below the start value.
          if (!anyFlagged) {
            anyFlagged = true;
            bi = i;
            bj = j;
          }
          double v = criterion(i, j);
          if (v < best) {
            best = v;
            bi = i;
            bj = j;
          }
        }
      // With no flagged pair left, the restriction is dropped for this fusion so that all n - 1
      // records get filled.
      if (!anyFlagged) ScanPairs(m, FLT_MAX, true, criterion, &bi, &bj);
    }
    clusterReport& rec = records[f];
    double ni = sizes[bi], nj = sizes[bj];
    double crit = criterion(bi, bj);
    // Each cluster's own level has to be taken before within[bi] is overwritten and within[bj]
    // erased; the branch lengths are measured from it.
    double ownA = within[bi] / ni, ownB = within[bj] / nj;
    double cross = 0.0;
    for (int a : list[bi])
      for (int b : list[bj]) cross += squared(a, b);
    double joined = within[bi] + within[bj] + cross;
    bool restrained = adjacency != nullptr;
    // Dividing the pair sum by the cluster size gives, for Euclidean input, the sum of squares
    // about the centroid. Two single objects at squared distance 4 give a level of 4 / 2 = 2, and
    // both branches are 2.
    double level = joined / (ni + nj);
    if (!restrained) {
      // Rounding comes before the branch lengths, so these are measured from the level as stored
      // in the record.
      crit = SinglePrecision(crit);
      level = SinglePrecision(level);
    }
    rec.criterion = crit;
    rec.level = level;
    rec.branchA = level - ownA;
    rec.branchB = level - ownB;
    JoinMembers(list, bi, bj, rec);
    within[bi] = joined;
    within.erase(within.begin() + bj);
    if (restrained) TopologyFusion(m, sizes.data(), bi, bj, adj);
    // Runs after the criterion and level are taken, since it changes both W and sizes. It gets the
    // old cluster count m; the pop_back then drops the stale last size.
    FusionMatrix(m, sizes.data(), bi, bj, W, true);
    sizes.pop_back();
  }
}

}  // namespace

void TrimRese(int n, int k, int* labels, double** R, double** Rk) {
  HandleEventInfoWhere("TrimRese");
  // Each group is represented by the first object with its label; a label in 1..k that no object
  // carries keeps index 0.
  std::vector<int> rep(k, 0);
  for (int g = 1; g <= k; ++g)
    for (int o = 0; o < n; ++o)
      if (labels[o] == g) {
        rep[g - 1] = o;
        break;
      }
  for (int a = 0; a < k; ++a)
    for (int b = a; b < k; ++b) {
      // Representatives need not ascend with the group number, so the indices are swapped where
      // needed to read only the upper triangle of R.
      int x = rep[a], y = rep[b];
      Rk[a][b] = x <= y ? R[x][y] : R[y][x];
    }
}

// The joined cluster takes place i and place j is removed, so the caller passes i < j and counts
// one cluster fewer afterwards. Any method other than 1, 2, 4 and 5 keeps the old values of
// cluster i.
void LinkageFusion(int clusters, int* sizes, int i, int j, double** M, bool isDissimilarity,
                   int method) {
  double ni = sizes[i], nj = sizes[j];
  for (int h = 0; h < clusters; ++h) {
    if (h == i || h == j) continue;
    double a = Up(M, i, h), b = Up(M, j, h), v = a;
    switch (method) {
      case 1:
        v = isDissimilarity ? Fmin(a, b) : Fmax(a, b);
        break;
      case 2:
        v = isDissimilarity ? Fmax(a, b) : Fmin(a, b);
        break;
      case 4:
        // Weights by cluster size, whereas method 5 treats both clusters alike: sizes 3 and 1 with
        // values 2 and 6 give 3 here and 4 there.
        v = (ni * a + nj * b) / (ni + nj);
        break;
      case 5:
        v = (a + b) / 2.0;
        break;
      default:
        break;
    }
    Up(M, i, h) = v;
  }
  sizes[i] += sizes[j];
  RemoveSize(clusters, j, sizes);
  RemovePlace(clusters, j, M);
}

void FusionMatrix(int clusters, int* sizes, int i, int j, double** M, bool isDissimilarity) {
  double ni = sizes[i], nj = sizes[j], n = ni + nj;
  double dij = Up(M, i, j);
  for (int h = 0; h < clusters; ++h) {
    if (h == i || h == j) continue;
    // Centroid update for squared distances. For points 0 and 2 on a line joined against 5: 9/2 +
    // 25/2 - 4/4 = 16, the square of the distance from 5 to the midpoint 1. The similarity branch
    // is the same rule with 1 - s as the distance.
    double v = (nj / n) * Up(M, j, h) + (ni / n) * Up(M, i, h);
    if (isDissimilarity)
      v -= (ni * nj / (n * n)) * dij;
    else
      v += (ni * nj / (n * n)) * (1.0 - dij);
    Up(M, i, h) = v;
  }
  // Changed only after the loop, with the weights above held in ni and nj; the sizes then shift in
  // step with the matrix.
  sizes[i] += sizes[j];
  RemoveSize(clusters, j, sizes);
  RemovePlace(clusters, j, M);
}

void TopologyFusion(int clusters, int* /*sizes*/, int i, int j, int** adjacency) {
  for (int h = 0; h < clusters; ++h) {
    if (h == i || h == j) continue;
    // The joined cluster is adjacent to h when either part was, so contact is never lost by a
    // fusion.
    Up(adjacency, i, h) = (Up(adjacency, i, h) != 0 || Up(adjacency, j, h) != 0) ? 1 : 0;
  }
  RemovePlace(clusters, j, adjacency);
}

void LinkageCluster(int n, double** R, clusterReport* records, bool isDissimilarity,
                    bool sqrtLevels, int method, bool workOnCopy) {
  HandleEventInfoWhere("LinkageCluster");
  if (n < 2) return;
  Dim2<double> copy;
  double** W = R;
  // Without the copy, the fusions, and any square roots taken below, overwrite the upper triangle
  // of R itself.
  if (workOnCopy) {
    copy.reset(n, n);
    CopyUpper(n, R, copy, false);
    W = copy;
  }
  // Averages depend on whether roots are taken first: 4 and 16 average to 3 as roots, but the root
  // of their mean is about 3.16. The averaging methods therefore take roots up front, and clearing
  // the flag prevents a second root at each level. Minimum and maximum keep their order under the
  // root, so those methods can wait.
  if (isDissimilarity && (method == 4 || method == 5) && sqrtLevels) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) W[i][j] = std::sqrt(W[i][j]);
    sqrtLevels = false;
  }
  std::vector<int> sizes(n, 1);
  Members list = Singletons(n);
  for (int f = 0; f < n - 1; ++f) {
    int m = n - f;
    int bi = 0, bj = 1;
    ScanPairs(m, isDissimilarity ? DBL_MAX : -DBL_MAX, isDissimilarity,
              [W](int i, int j) { return W[i][j]; }, &bi, &bj);
    double value = W[bi][bj];
    if (isDissimilarity && sqrtLevels) value = std::sqrt(value);
    clusterReport& rec = records[f];
    rec.level = SinglePrecision(value);
    JoinMembers(list, bi, bj, rec);
    LinkageFusion(m, sizes.data(), bi, bj, W, isDissimilarity, method);
  }
}

void SumSqCluster(int n, double** D, clusterReport* records, bool alreadySquared) {
  HandleEventInfoWhere("SumSqCluster");
  SumOfSquares(n, D, nullptr, records, alreadySquared);
}

void SumSqClusterRestrained(int n, double** D, int** adjacency, clusterReport* records,
                            bool alreadySquared) {
  HandleEventInfoWhere("SumSqClusterRestrained");
  SumOfSquares(n, D, adjacency, records, alreadySquared);
}

// Writes records of varying length one after another: level, member count, then the 1-based
// members. For n = 3 that is 4 + 5 = 9 values; in general the list needs room for up to 2(n - 1) +
// n(n + 1)/2 - 1.
void AvLinkCluster(int n, double** R, double* list, bool isDissimilarity, bool alreadySquared) {
  HandleEventInfoWhere("AvLinkCluster");
  if (n < 2) return;
  Dim2<double> W(n, n);
  CopyUpper(n, R, W, isDissimilarity && !alreadySquared);
  std::vector<int> sizes(n, 1);
  Members groups = Singletons(n);
  long at = 0;
  for (int f = 0; f < n - 1; ++f) {
    int m = n - f;
    int bi = 0, bj = 1;
    double** w = W;
    ScanPairs(m, isDissimilarity ? DBL_MAX : -DBL_MAX, isDissimilarity,
              [w](int i, int j) { return w[i][j]; }, &bi, &bj);
    double value = W[bi][bj];
    // Dissimilarities are held squared in W for the centroid update, so the root brings the level
    // back to the input's scale.
    list[at++] = isDissimilarity ? std::sqrt(value) : value;
    groups[bi].insert(groups[bi].end(), groups[bj].begin(), groups[bj].end());
    groups.erase(groups.begin() + bj);
    list[at++] = static_cast<double>(groups[bi].size());
    for (int o : groups[bi]) list[at++] = o;
    FusionMatrix(m, sizes.data(), bi, bj, W, isDissimilarity);
  }
}

void HierFactorialEigen(int m, double* x, double* y, double* lambda1, double* lambda2, double* p,
                        double* q) {
  HandleEventInfoWhere("HierFactorialEigen");
  Dim2<double> C(2, 2), V(2, 2);
  double lambda[2] = {0.0, 0.0};
  // For two rows of unit length without missing values the diagonal is 1 and the off-diagonal
  // their cross product r, so r = 0.6 gives eigenvalues 1.6 and 0.4. Eigenvectors are read from
  // the rows of V. Only lambda2 must be non-null; the other outputs are optional.
  C[0][0] = CrossProduct2VecMV(m, x, x);
  C[0][1] = C[1][0] = CrossProduct2VecMV(m, x, y);
  C[1][1] = CrossProduct2VecMV(m, y, y);
  EigenHouseholderQL_GSL_D(2, C, V, lambda);
  *lambda2 = lambda[1];
  if (lambda1 != nullptr) *lambda1 = lambda[0];
  if (p != nullptr) {
    p[0] = V[0][0];
    p[1] = V[0][1];
  }
  if (q != nullptr) {
    q[0] = V[1][0];
    q[1] = V[1][1];
  }
}

void HierFactorialClustering(int v, int m, double** data, clusterReport* records) {
  HandleEventInfoWhere("HierFactorialClustering");
  if (v < 2) return;
  // Centering, scaling and the later replacement of rows by scores all happen in this copy, so
  // data is left as it was.
  Dim2<double> X(v, m);
  CopyMatrix(v, m, data, X);
  CenterRowsMV(v, m, X, X);
  NormalizeRowsMV(v, m, X, X);
  // Eigen results are cached for pairs a < b, so each fusion recomputes only the pairs that
  // involve the new row.
  Dim2<double> l1(v, v), l2(v, v);
  Dim3<double> P(v, v, 2), Q(v, v, 2);
  auto pairEigen = [&](int a, int b) {
    HierFactorialEigen(m, X[a], X[b], &l1[a][b], &l2[a][b], P[a][b], Q[a][b]);
  };
  for (int a = 0; a < v; ++a)
    for (int b = a + 1; b < v; ++b) pairEigen(a, b);
  // Joined variables are switched off instead of removed, so row numbers in X and in the caches
  // stay valid throughout.
  std::vector<bool> active(v, true);
  Members list = Singletons(v);
  std::vector<double> s1(m), s2(m);
  for (int f = 0; f < v - 1; ++f) {
    int ba = -1, bb = -1;
    double best = DBL_MAX;
    for (int a = 0; a < v; ++a) {
      if (!active[a]) continue;
      for (int b = a + 1; b < v; ++b) {
        if (!active[b]) continue;
        // The first active pair is the fallback, so ba and bb are set even when no l2 lies below
        // the start value.
        if (ba < 0) {
          ba = a;
          bb = b;
        }
        if (l2[a][b] < best) {
          best = l2[a][b];
          ba = a;
          bb = b;
        }
      }
    }
    clusterReport& rec = records[f];
    rec.level = l2[ba][bb];
    rec.criterion = l1[ba][bb];
    const double* p = P[ba][bb];
    const double* q = Q[ba][bb];
    for (int o = 0; o < m; ++o) {
      double x = X[ba][o], y = X[bb][o];
      // An object missing in either row scores 0 on both axes, so the row stored for the joined
      // cluster no longer has missing values.
      bool missing = IsMissing(x) || IsMissing(y);
      s1[o] = missing ? 0.0 : p[0] * x + p[1] * y;
      s2[o] = missing ? 0.0 : q[0] * x + q[1] * y;
    }
    if (rec.eigvec1 != nullptr) rec.eigvec1[0] = p[0], rec.eigvec1[1] = p[1];
    if (rec.eigvec2 != nullptr) rec.eigvec2[0] = q[0], rec.eigvec2[1] = q[1];
    for (int o = 0; o < m; ++o) {
      if (rec.scores1 != nullptr) rec.scores1[o] = s1[o];
      if (rec.scores2 != nullptr) rec.scores2[o] = s2[o];
    }
    // Members by variable index: the list keeps one entry per variable.
    rec.lastMember = list[ba].back();
    list[ba].insert(list[ba].end(), list[bb].begin(), list[bb].end());
    list[bb].clear();
    rec.nMembers = static_cast<int>(list[ba].size());
    for (int t = 0; t < rec.nMembers; ++t) rec.members[t] = list[ba][t];
    active[bb] = false;
    // The joined cluster is represented by its first-axis scores, which are not rescaled: its
    // length carries into the later cross products.
    for (int o = 0; o < m; ++o) X[ba][o] = s1[o];
    for (int h = 0; h < v; ++h) {
      if (h == ba || !active[h]) continue;
      // The lower index goes first because the search reads only cells a < b, and the first
      // eigenvector coefficient belongs to the first row.
      if (h < ba)
        pairEigen(h, ba);
      else
        pairEigen(ba, h);
    }
  }
}
