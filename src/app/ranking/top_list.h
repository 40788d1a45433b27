// The kept results of a trait-subset search: the best subset of each size
// and the list of the best subsets over all sizes.
//
// Every comparison is strict, so a later candidate with an equal value never
// displaces an earlier one (ties go to the first in scan order), and a value
// that is not a number never wins.  With byAbsolute the values compare by
// absolute value (partial statistics), otherwise by signed value.
#pragma once

#include <vector>

#include "lib/core/dim.h"

// True when v beats kept under the rule above.
bool RankingBeats(double v, double kept, bool byAbsolute);

// The best subset of one size.
struct SizeBest {
  double value = 0;
  bool has = false;  // a subset was kept
  int groups = 0;    // number of OTU types of its evaluation
  Dim1<int> traits;  // its trait numbers (1-based, ascending)
};

// Best subsets of the sizes 1 .. maxSize, each starting at `start`.
class SizeBestTable {
 public:
  SizeBestTable(int maxSize, double start);
  // Takes (v, groups, traits[0 .. k-1]) for size k when v beats the kept value.
  bool Offer(int k, double v, int groups, const int* traits, bool byAbsolute);
  const SizeBest& operator[](int k) const { return best_[k]; }

 private:
  std::vector<SizeBest> best_;
};

// A list of `entries` kept results (value, number of types, size, trait
// numbers), all 0 at the start.  Entry 0 is always the weakest: a value that
// beats it takes its place, then the entries are re-ordered by ascending
// absolute value (a stable order, so entries with equal absolute values keep
// their places relative to each other).  The list is held twice, the current
// arrays and a spare set that receives the new order, and the two change
// roles, so an entry costs no allocation.
class RankingTopList {
 public:
  RankingTopList(int entries, int maxSize);
  bool Offer(double v, int groups, int k, const int* traits, bool byAbsolute);
  int entries() const { return entries_; }
  double value(int i) const { return cur_->value[i]; }
  int groups(int i) const { return cur_->groups[i]; }
  int size(int i) const { return cur_->size[i]; }
  const int* traits(int i) const { return cur_->traits[i]; }

 private:
  struct Arrays {
    Dim1<double> value;
    Dim1<int> groups, size;
    Dim2<int> traits;
  };
  int entries_, maxSize_;
  Arrays a_, b_;
  Arrays* cur_;
  Arrays* spare_;
  Dim1<double> order_;
};
