// Agglomerative clustering of a resemblance matrix (single, complete and
// average linkage, incremental sum of squares, a sum-of-squares clustering
// restricted to adjacent groups, the hierarchical factorial clustering of
// variables) and the cutting of the resulting dendrogram into groups.
//
// Every clustering of n objects makes n - 1 fusions.  Each fusion scans the
// pairs of current clusters (i, j), i < j, i ascending and j ascending for
// each i, and keeps the pair with the extreme criterion; a later pair replaces
// the kept one only when strictly better, so ties go to the first pair in scan
// order.  The fused cluster keeps place i; place j is removed and the later
// clusters move up one place.  Objects are numbered from 1 in the records.
//
// Resemblance matrices are n x n; only their upper triangle (i < j) is read.
#pragma once

#include <memory>
#include <string>

// One record per fusion.  The caller allocates n - 1 records and, in each,
// `members` with room for n ints (and, for the factorial clustering, eigvec1
// and eigvec2 with 2 doubles and scores1 and scores2 with one per observation).
struct clusterReport {
  double level;      // height of the fusion
  double criterion;  // merging criterion (sum of squares, factorial clustering)
  int nMembers;      // size of the new group
  int* members;      // the first group's members, then the second group's (1-based)
  int lastMember;    // last object of the first group
  double branchA;    // level minus the first group's own level (sum of squares)
  double branchB;    // level minus the second group's own level
  double* eigvec1;   // factorial clustering: first eigenvector of the pair
  double* scores1;   // component scores on it
  double* eigvec2;   // second eigenvector
  double* scores2;   // component scores on it
};

// --- reached from the analyses ------------------------------------------------
// Resemblance among the k representatives of labels 1..k (the first object
// carrying each label, object 1 when none does): Rk[a][b] for b >= a, read
// from the upper triangle (or diagonal) of R.
void TrimRese(int n, int k, int* labels, double** R, double** Rk);

// Incremental sum-of-squares clustering of the dissimilarities D (squared
// first unless alreadySquared): the pair minimising n_i d2 n_j / (n_i + n_j)
// is fused; criterion = that value, level = within-group sum of squares of
// the new group divided by its size (both rounded to single precision);
// branchA/branchB = level minus the parts' own levels.  D is not changed.
void SumSqCluster(int n, double** D, clusterReport* records, bool alreadySquared);

// Linkage clustering; method 1 single, 2 complete, 4 average (UPGMA), 5
// weighted average (WPGMA).  Dissimilarities: the smallest value is fused;
// similarities: the largest.  With workOnCopy R is left as it was; otherwise
// its upper triangle is the working matrix and is overwritten.  For
// dissimilarities with method 4 or 5 and sqrtLevels, the cells are first
// replaced by their square roots and sqrtLevels is then ignored; otherwise
// sqrtLevels makes the levels of dissimilarities their square roots.  Levels
// are rounded to single precision; criterion is not written.
void LinkageCluster(int n, double** R, clusterReport* records, bool isDissimilarity,
                    bool sqrtLevels, int method, bool workOnCopy);

// One linkage fusion of places i < j among the `clusters` current ones: the
// resemblance of the new cluster at i with every other h from a (old with i)
// and b (old with j): method 1 the nearer, 2 the farther, 4 (n_i a + n_j b) /
// (n_i + n_j), 5 (a + b) / 2, other methods leave a.  sizes[i] becomes
// n_i + n_j; place j leaves sizes and the upper triangle of the matrix.
void LinkageFusion(int clusters, int* sizes, int i, int j, double** M, bool isDissimilarity,
                   int method);

// One centroid fusion of places i < j on squared dissimilarities:
// d2(h, i+j) = (n_j / n) d2(h, j) + (n_i / n) d2(h, i) - (n_i n_j / n^2) d2(i, j),
// n = n_i + n_j; for similarities the last term is + (n_i n_j / n^2)(1 - s(i, j)).
// Sizes and places are merged as in LinkageFusion.
void FusionMatrix(int clusters, int* sizes, int i, int j, double** M, bool isDissimilarity);

// Cuts the dendrogram into k groups: labels 1..k (k is kept within 1..n).
// The records are applied in fusion order; with method 3 (sum of squares) in
// ascending order of level, each fusion taken at the highest level of itself
// and the fusions below it, equal levels keeping fusion order, so that the cut
// always gives exactly k groups.
void GetClusterPartitionNew(int n, int k, int* labels, clusterReport* records, int method);

// 2 x 2 cross products x.x, x.y, y.y over the observations where neither is
// -999, decomposed: lambda2 = the smaller eigenvalue; lambda1 and the two
// eigenvectors p, q (2 values each) when not null.
void HierFactorialEigen(int m, double* x, double* y, double* lambda1, double* lambda2, double* p,
                        double* q);

// --- not reached from the analyses ----------------------------------------------
// The cut on the records in fusion order; returns k.
int GetClusterPartition(int n, int k, int* labels, clusterReport* records);
// As GetClusterPartitionNew; *level = 0 when no record is applied, else the
// level of the last record applied.
void GetClusterPartitionLevel(int n, int k, int* labels, double* level, clusterReport* records,
                              int method);
// Cuts the records (fusion order) into k groups (labels) and into k - 1
// groups; which[0] and which[1] = the label among k - 1 and among k groups of
// the first object whose two labels differ (0 and 0 when k < 2).
void GetClusterPartitionWhich(int n, int k, int* labels, int* which, clusterReport* records);
// As SumSqCluster, only pairs flagged in the upper triangle of adjacency may
// fuse (searched from the largest float); level and criterion stay in double
// precision.  When no flagged pair is left, the best pair of all is fused.
// adjacency is not changed.
void SumSqClusterRestrained(int n, double** D, int** adjacency, clusterReport* records,
                            bool alreadySquared);
// Adjacency update of one fusion of places i < j: the new cluster at i is
// adjacent to every cluster adjacent to i or j; place j leaves the upper
// triangle.  sizes is not changed (the resemblance update merges them).
void TopologyFusion(int clusters, int* sizes, int i, int j, int** adjacency);
// Centroid clustering on squared dissimilarities (R as is when
// alreadySquared) or similarities; every fusion appends to list: its level
// (square root of the squared dissimilarity, or the similarity), the size of
// the new group and its members.
void AvLinkCluster(int n, double** R, double* list, bool isDissimilarity, bool alreadySquared);
// Hierarchical factorial clustering of v variables (rows of data, m
// observations); data is not changed.
void HierFactorialClustering(int v, int m, double** data, clusterReport* records);
// The dendrogram in Newick form, objects in the order of the last record's
// members, labels[o - 1] for object o (its number when labels is null); with
// branchLengths, ":%g" lengths from branchA and branchB.
std::string NewickFormat(int n, clusterReport* records, int, char** labels, bool branchLengths,
                         bool);

// A tree node: a value and three null links.
struct TreeNode {
  int value;
  TreeNode* parent;
  TreeNode* left;
  TreeNode* right;
};
std::unique_ptr<TreeNode> NewNode(int value);
