/*
 * Keeps the winners of a subset search by size and overall, both judged by RankingBeats. The size
 * table overwrites its slot in place, while the list overwrites entry 0 and rebuilds its order in
 * the spare arrays. Neither Offer locks, so calls must come one at a time.
 */
#include "app/ranking/top_list.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "lib/stats/ranks.h"

bool RankingBeats(double v, double kept, bool byAbsolute) {
  return byAbsolute ? std::fabs(v) > std::fabs(kept) : v > kept;
}

// One slot more than maxSize lets the size itself be the index.
SizeBestTable::SizeBestTable(int maxSize, double start) : best_(maxSize > 0 ? maxSize + 1 : 1) {
  for (std::size_t k = 0; k < best_.size(); ++k) {
    best_[k].value = start;
    best_[k].traits = Dim1<int>(maxSize > 0 ? maxSize : 1);
  }
}

bool SizeBestTable::Offer(int k, double v, int groups, const int* traits, bool byAbsolute) {
  SizeBest& b = best_[k];
  if (!RankingBeats(v, b.value, byAbsolute)) return false;
  b.value = v;
  b.has = true;
  b.groups = groups;
  for (int i = 0; i < k; ++i) b.traits[i] = traits[i];
  return true;
}

RankingTopList::RankingTopList(int entries, int maxSize)
    : entries_(entries), maxSize_(maxSize > 0 ? maxSize : 1), cur_(&a_), spare_(&b_),
      order_(entries) {
  for (Arrays* s : {&a_, &b_}) {
    s->value = Dim1<double>(entries);
    s->groups = Dim1<int>(entries);
    s->size = Dim1<int>(entries);
    s->traits = Dim2<int>(entries, maxSize_);
  }
}

bool RankingTopList::Offer(double v, int groups, int k, const int* traits, bool byAbsolute) {
  if (!RankingBeats(v, cur_->value[0], byAbsolute)) return false;
  cur_->value[0] = v;
  cur_->groups[0] = groups;
  cur_->size[0] = k;
  for (int i = 0; i < k; ++i) cur_->traits[0][i] = traits[i];
  RankVectorAbs(entries_, cur_->value, order_);
  for (int i = 0; i < entries_; ++i) {
    // order_ holds entry numbers counted from 1: values 0.5, 0.2, 0.4 give 2, 3, 1, so the spare
    // set receives 0.2, 0.4, 0.5.
    const int from = static_cast<int>(order_[i]) - 1;
    spare_->value[i] = cur_->value[from];
    spare_->groups[i] = cur_->groups[from];
    spare_->size[i] = cur_->size[from];
    // Numbers past the size may be left over from earlier entries.
    for (int t = 0; t < cur_->size[from]; ++t) spare_->traits[i][t] = cur_->traits[from][t];
  }
  std::swap(cur_, spare_);
  return true;
}
