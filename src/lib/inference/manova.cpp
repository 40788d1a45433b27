// Randomization MANOVA on dissimilarities: partitions, sums of squares,
// draws and the three ways of running the test.
#include "lib/inference/manova.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "lib/core/fatal.h"
#include "lib/core/missing.h"
#include "lib/core/numeric.h"
#include "lib/core/progress.h"
#include "lib/groups/group_ss.h"
#include "lib/inference/manova_report.h"
#include "lib/inference/ordered_draws.h"
#include "lib/random/permutation_lists.h"
#include "lib/random/random_generator.h"

namespace {

// Computes sums of squares for factors, cells, interactions and contrasts from a dissimilarity
// matrix, repeats them under random permutations and turns the counts of extreme values into
// probabilities. Setup must come first: it builds a Partition per grouping and sizes the arrays.
// ObservedStatistics then fills observed_ and starts the counts, RunParallel or RunSerial draws
// and counts, and FinishProbabilities divides by N_. RunAlternative takes a similar course with
// one statistic per factor. The lower triangle of the matrix keeps the observed values throughout;
// the upper one may receive permuted values until MirrorLowerToUpper restores it.
bool Exceeds(double random, double observed) {
  return random > observed || AlmostEqual2sComplement(random, observed, 1);
}

// The flag tells that d is already squared, so true returns it unchanged and false multiplies it
// by itself.
template <class T>
double Square(T d, bool squared) {
  return squared ? static_cast<double>(d) : static_cast<double>(d) * static_cast<double>(d);
}

}  // namespace

// --- sums of squares ----------------------------------------------------------

namespace {

// Mean over the m marked units of the summed squared dissimilarities of the
// marked pairs (u < v), read through perm when one is given.
template <class T>
double WithinSquares(int n, T** D, const bool* mask1, const bool* mask2, const int* perm,
                     bool squared) {
  // For three marked units with plain distances 3, 4 and 5 the sum is 9 + 16 + 25 = 50 and the
  // result 50 / 3.
  double sum = 0.0;
  int m = 0;
  for (int u = 0; u < n; ++u) {
    // A unit takes part only where both masks are true, usually a group mask and the current
    // subsample.
    if (!mask1[u] || !mask2[u]) continue;
    ++m;
    // Without perm the upper triangle is read as it stands, so the caller decides whether it holds
    // observed or permuted values.
    if (perm == nullptr) {
      for (int v = u + 1; v < n; ++v)
        if (mask1[v] && mask2[v]) sum += Square(D[u][v], squared);
      continue;
    }
    // The masks belong to positions, and perm tells which unit's data sit there: groups keep their
    // places while the data move.
    const int pu = perm[u] - 1;
    for (int v = u + 1; v < n; ++v) {
      if (!mask1[v] || !mask2[v]) continue;
      const int pv = perm[v] - 1;
      // The larger index goes first, so the read stays in the lower triangle, which no run
      // overwrites. With perm 3, 1, 2 the positions 0 and 1 read D[2][0].
      sum += Square(pu >= pv ? D[pu][pv] : D[pv][pu], squared);
    }
  }
  // A group with no selected unit gives 0 instead of 0 / 0.
  return m == 0 ? 0.0 : sum / m;
}

// The contrast's sum of squares: all its units less its positive and its
// negative side; *sides gets the two sides' sum.
template <class T>
double ContrastSquares(int n, T** D, bool** masks, const bool* selection, const int* perm,
                       bool squared, double* sides) {
  HandleEventInfoWhere("GrContrastSS");
  // masks[0] is the union of the two sides, so what remains after both subtractions is the part
  // between them. With 20 for all and 2 for each side the contrast gets 16.
  double all = WithinSquares(n, D, masks[0], selection, perm, squared);
  double pos = WithinSquares(n, D, masks[1], selection, perm, squared);
  double neg = WithinSquares(n, D, masks[2], selection, perm, squared);
  *sides = pos + neg;
  return all - pos - neg;
}

}  // namespace

// Passing no permutation selects the upper triangle.
double RandomizationTestManova::WithinGrSqDissim(int n, double** D, bool* mask1, bool* mask2,
                                                 bool squared) {
  return WithinSquares(n, D, mask1, mask2, nullptr, squared);
}

// Passing a permutation selects the lower triangle, so the matrix need not be rearranged.
double RandomizationTestManova::WithinGrSqDissim(int n, double** D, bool* mask1, bool* mask2,
                                                 int* perm, bool squared) {
  return WithinSquares(n, D, mask1, mask2, perm, squared);
}

// The float forms share the templates above; each value is widened to double before it is squared
// or summed.
double RandomizationTestManova::WithinGrSqDissim(int n, float** D, bool* mask1, bool* mask2,
                                                 bool squared) {
  return WithinSquares(n, D, mask1, mask2, nullptr, squared);
}

double RandomizationTestManova::WithinGrSqDissim(int n, float** D, bool* mask1, bool* mask2,
                                                 int* perm, bool squared) {
  return WithinSquares(n, D, mask1, mask2, perm, squared);
}

double RandomizationTestManova::GrContrastSS(int n, double** D, bool** masks, bool* selection,
                                             bool squared, double* sides) {
  return ContrastSquares(n, D, masks, selection, nullptr, squared, sides);
}

double RandomizationTestManova::GrContrastSS(int n, double** D, bool** masks, bool* selection,
                                             int* perm, bool squared, double* sides) {
  return ContrastSquares(n, D, masks, selection, perm, squared, sides);
}

double RandomizationTestManova::GrContrastSS(int n, float** D, bool** masks, bool* selection,
                                             bool squared, double* sides) {
  return ContrastSquares(n, D, masks, selection, nullptr, squared, sides);
}

double RandomizationTestManova::GrContrastSS(int n, float** D, bool** masks, bool* selection,
                                             int* perm, bool squared, double* sides) {
  return ContrastSquares(n, D, masks, selection, perm, squared, sides);
}

// Splits the total of the selected units into a part within groups and a part between them. For
// points 0, 2 in one group and 4, 6 in the other, the total is 80 / 4 = 20, each group gives 4 / 2
// = 2, and *Qb is 16.
void RandomizationTestManova::GroupSqDissim(const Partition& part, int* perm, bool* selection,
                                            double* Qb, double* Qt) {
  HandleEventInfoWhere("GroupSqDissim");
  double** D = in_.dissimilarity;
  *Qt = WithinGrSqDissim(n_, D, allUnits_, selection, perm, in_.isSquared);
  double within = 0.0;
  for (int g = 0; g < part.groups(); ++g)
    within += WithinGrSqDissim(n_, D, part.masks[g], selection, perm, in_.isSquared);
  *Qb = *Qt - within;
}

// Uses the member permutation, which is the identity until a run changes it.
void RandomizationTestManova::GroupSqDissim(const Partition& part, bool* selection, double* Qb,
                                            double* Qt) {
  GroupSqDissim(part, perm_, selection, Qb, Qt);
}

// Numbers the pairs i < k row by row. With f = 3, (0,1) is 0, (0,2) is 1 and (1,2) is 2, the last
// as 2 + (2 - 1 - 1). Setup and SumOfSquaresStats both use it to find a pair's partition, so they
// must agree on it.
int ManovaResult::PairIndex(int i, int k) const {
  int index = 0;
  for (int a = 0; a < i; ++a) index += f - 1 - a;
  return index + (k - i - 1);
}

// blockFactor counts from 1 while i and k count from 0, hence the subtraction.
bool ManovaResult::ShowPair(int i, int k) const {
  if (!in.poolBlockInteractions) return true;
  return i != in.blockFactor - 1 && k != in.blockFactor - 1;
}

// Fills one complete set of statistics. The diagonal entries of the factors must be ready before
// the pairs, since each interaction subtracts two of them.
void RandomizationTestManova::SumOfSquaresStats(int* perm, bool* selection, SSet& out) {
  HandleEventInfoWhere("Randomization");
  double Qb = 0.0, Qt = 0.0;
  for (int i = 0; i < f_; ++i) {
    GroupSqDissim(parts_[i], perm, selection, &Qb, &Qt);
    out.ss[i][i] = Qb;
  }
  GroupSqDissim(parts_[f_], perm, selection, &Qb, &Qt);
  // Index f_ holds the sum of squares between the cells and f_ + 1 the total, which is why ss has
  // f_ + 2 rows.
  out.ss[f_][f_] = Qb;
  out.ss[f_ + 1][f_ + 1] = Qt;
  for (const Pair& pair : pairs_) {
    GroupSqDissim(parts_[f_ + 1 + r_.PairIndex(pair.i, pair.k)], perm, selection, &Qb, &Qt);
    // The crossed cells also carry both main effects. If they explain 30 and the factors 12 and
    // 10, the interaction is 8.
    out.ss[pair.i][pair.k] = Qb - out.ss[pair.i][pair.i] - out.ss[pair.k][pair.k];
  }
  // The three-way term is what the cells explain beyond the three main effects and the three
  // pairs; with another number of factors it stays 0.
  out.q3 = 0.0;
  if (f_ == 3) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int k = i; k < 3; ++k) sum += out.ss[i][k];
    out.q3 = out.ss[f_][f_] - sum;
  }
  // The residual is the total less the part between cells.
  out.qw = out.ss[f_ + 1][f_ + 1] - out.ss[f_][f_];
  // Pooling adds the interactions in row 0, and the three-way term if there is one, to the
  // residual; their own entries in ss stay as they are.
  if (in_.poolBlockInteractions) {
    for (int k = 1; k < f_; ++k) out.qw += out.ss[0][k];
    if (f_ == 3) out.qw += out.q3;
  }
}

void RandomizationTestManova::SumOfSquaresStats(bool* selection, SSet& out) {
  SumOfSquaresStats(perm_, selection, out);
}

// Pseudo-F: the degrees of freedom of every used entry are 1, so only the
// division by the Qw of the same data set changes the values, and only when
// the observed Qw is above 0.
void RandomizationTestManova::PseudoF(SSet& out) {
  // The test looks at the observed residual for every set, so observed and random values are
  // either both divided or both left raw and remain comparable. qw itself is never divided, so the
  // answer does not change during a run.
  if (!in_.usePseudoF || !(observed_.qw > 0.0)) return;
  // The loop stops at f_, which leaves the total at f_ + 1 undivided.
  for (int i = 0; i <= f_; ++i)
    for (int k = i; k <= f_; ++k) out.ss[i][k] /= out.qw;
  if (f_ == 3) out.q3 /= out.qw;
}

// With upperRead the permutation is ignored, and the caller must already have the wanted values in
// the upper triangle.
void RandomizationTestManova::ContrastStats(int i, int j, int* perm, bool* selection, SSet& out,
                                            bool upperRead) {
  const int index = i * maxContrasts_ + j;
  double sides = 0.0;
  double q = upperRead
                 ? GrContrastSS(n_, in_.dissimilarity, contrastMasks_[index], selection,
                                in_.isSquared, &sides)
                 : GrContrastSS(n_, in_.dissimilarity, contrastMasks_[index], selection, perm,
                                in_.isSquared, &sides);
  // The observed set is left undivided here because its own sides are only stored below;
  // ObservedStatistics divides it afterwards.
  if (in_.usePseudoF && &out != &observed_ && observed_.contrasts[i][j][2] > 0.0) q /= sides;
  // Slot 1 is left alone, as it holds the count that later becomes the probability.
  out.contrasts[i][j][0] = q;
  out.contrasts[i][j][2] = sides;
}

// --- set-up ---------------------------------------------------------------------

void RandomizationTestManova::BuildPartition(Partition& part, const std::vector<int>& labels) {
  // Turns arbitrary labels into groups numbered by sorted label. Labels 5, 2, 5, 9 give distinct
  // 2, 5, 9, the units go to groups 1, 0, 1, 2, and the sizes are 1, 2, 1.
  part.labels = labels;
  part.distinct = labels;
  std::sort(part.distinct.begin(), part.distinct.end());
  part.distinct.erase(std::unique(part.distinct.begin(), part.distinct.end()),
                      part.distinct.end());
  // Only the true entries are written below, so the masks have to start out false.
  part.masks.reset(part.groups(), n_);
  part.sizes.assign(part.groups(), 0);
  for (int u = 0; u < n_; ++u) {
    int g = static_cast<int>(std::lower_bound(part.distinct.begin(), part.distinct.end(),
                                              labels[u]) - part.distinct.begin());
    part.masks[g][u] = true;
    ++part.sizes[g];
  }
  // A value of 0 means that the groups are equally large and need no subsample. Otherwise it is
  // the size to which larger groups are reduced: sizes 4, 6, 5 give 4.
  part.smallest = 0;
  if (!part.sizes.empty()) {
    int lo = *std::min_element(part.sizes.begin(), part.sizes.end());
    int hi = *std::max_element(part.sizes.begin(), part.sizes.end());
    part.smallest = lo == hi ? 0 : lo;
  }
}

// Needs the finished partitions, because their number and their group counts set the array sizes.
void RandomizationTestManova::DimensionArrays() {
  maxGroups_ = 0;
  for (const Partition& part : parts_) maxGroups_ = std::max(maxGroups_, part.groups());
  // A maximum of 0 also serves as the sign for no contrasts; later loops test it before they touch
  // nContrasts, which may be null.
  maxContrasts_ = 0;
  const bool withCells = static_cast<int>(parts_.size()) > f_;  // no contrasts otherwise
  if (withCells && in_.hasContrasts && in_.nContrasts != nullptr)
    for (int i = 0; i < f_; ++i) maxContrasts_ = std::max(maxContrasts_, in_.nContrasts[i]);
  for (SSet* s : {&observed_, &spare_}) {
    s->ss.reset(f_ + 2, f_ + 2);
    // The three slots are the statistic, its count or probability, and the sum of squares within
    // the two sides.
    s->contrasts.reset(f_, maxContrasts_, 3);
    s->q3 = s->qw = 0.0;
  }
  pMatrix_.reset(f_ + 1, f_ + 1);
  // Factor and contrast are folded into one index, i * maxContrasts_ + j, so a factor with fewer
  // contrasts leaves some rows unused.
  contrastMasks_.reset(static_cast<DimExtent>(f_) * maxContrasts_, 3, n_);
  contrastSelection_.reset(static_cast<DimExtent>(f_) * maxContrasts_, 1, n_);
  contrastSmallest_.assign(static_cast<std::size_t>(f_) * maxContrasts_, 0);
  allUnits_.reset(n_);
  selection_.reset(n_);
  perm_.reset(n_);
  scratch_.reset(n_);
  const int p = in_.nVariables > 0 ? in_.nVariables : 0;
  groupMeans_.reset(static_cast<DimExtent>(parts_.size()), maxGroups_, p);
  groupSizes_.reset(static_cast<DimExtent>(parts_.size()), maxGroups_);
  presentCounts_.reset(static_cast<DimExtent>(parts_.size()), maxGroups_, p);
}

// Brings every member to its starting state for one run. Without withCells only the factor
// partitions exist, and contrasts and subsampling are off.
void RandomizationTestManova::Setup(manovaInput* input, bool withCells) {
  in_ = *input;
  n_ = in_.nUnits;
  f_ = in_.nFactors;
  // At least one iteration is kept, the observed data set itself, so the divisions by N_ are
  // defined.
  N_ = in_.nIterations < 1 ? 1 : in_.nIterations;
  report_ = in_.outStream;
  progress_ = hooks_.progress ? hooks_.progress : ManovaProgressLine(in_.language);
  intermediate_ = hooks_.intermediate ? hooks_.intermediate
                                      : ManovaIntermediateOutput(in_.outStream, in_.language);
  parts_.clear();
  pairs_.clear();
  // The order is the f_ factors, then the cells of all factors, then one partition for each pair
  // in PairIndex order.
  parts_.resize(withCells ? f_ + 1 + r_.Pairs() : f_);
  std::vector<int> labels(n_);
  for (int i = 0; i < f_; ++i) {
    for (int u = 0; u < n_; ++u) labels[u] = in_.factorLabels[i][u];
    BuildPartition(parts_[i], labels);
  }
  if (withCells) {
    // A unit's cell label: 1 + the first unit with the same labels.
    auto cellLabels = [&](auto same) {
      // Units with labels (1,1), (1,2), (1,1), (2,1) get cell labels 1, 2, 1, 4. Such a label also
      // names a unit of the cell, which the pair code below uses to look up its factor labels.
      for (int u = 0; u < n_; ++u) {
        int first = u;
        for (int v = 0; v < u; ++v)
          if (same(u, v)) {
            first = v;
            break;
          }
        labels[u] = first + 1;
      }
    };
    cellLabels([&](int u, int v) {
      for (int i = 0; i < f_; ++i)
        if (in_.factorLabels[i][u] != in_.factorLabels[i][v]) return false;
      return true;
    });
    BuildPartition(parts_[f_], labels);
    for (int i = 0; i < f_; ++i)
      for (int k = i + 1; k < f_; ++k) {
        cellLabels([&](int u, int v) {
          return in_.factorLabels[i][u] == in_.factorLabels[i][v] &&
                 in_.factorLabels[k][u] == in_.factorLabels[k][v];
        });
        Partition& part = parts_[f_ + 1 + r_.PairIndex(i, k)];
        BuildPartition(part, labels);
        Pair pair;
        pair.i = i;
        pair.k = k;
        for (int g = 0; g < part.groups(); ++g) {
          // Undoes the + 1 of the cell label to reach the cell's first unit.
          int unit = part.distinct[g] - 1;
          pair.cellLabelI.push_back(in_.factorLabels[i][unit]);
          pair.cellLabelK.push_back(in_.factorLabels[k][unit]);
        }
        // True when every combination of levels occurs: 2 and 3 levels need 6 cells, and 5 cells
        // mean that one is empty.
        pair.crossed = part.groups() == parts_[i].groups() * parts_[k].groups();
        pairs_.push_back(std::move(pair));
      }
  }
  // Has to run before the loops below, which write into the arrays it sizes.
  DimensionArrays();
  for (int u = 0; u < n_; ++u) {
    allUnits_[u] = true;
    selection_[u] = true;
    perm_[u] = u + 1;
  }
  // maxContrasts_ is tested before nContrasts is read.
  for (int i = 0; i < f_ && maxContrasts_ > 0; ++i)
    for (int j = 0; j < in_.nContrasts[i]; ++j) {
      bool** masks = contrastMasks_[i * maxContrasts_ + j];
      int nPos = 0, nNeg = 0;
      for (int u = 0; u < n_; ++u) {
        const Partition& part = parts_[i];
        // Coefficients follow the sorted labels, not the label values. With levels 10, 20, 30 and
        // coefficients 1, 0, -1, a unit labelled 30 has g = 2 and falls on the negative side.
        int g = static_cast<int>(std::lower_bound(part.distinct.begin(), part.distinct.end(),
                                                  part.labels[u]) - part.distinct.begin());
        double coefficient = in_.contrastCoefficients[i][j][g];
        masks[0][u] = coefficient != 0.0;
        masks[1][u] = coefficient > 0.0;
        masks[2][u] = coefficient < 0.0;
        nPos += masks[1][u];
        nNeg += masks[2][u];
        // Without subsampling this selection, all units with a non-zero coefficient, stays in
        // force for the whole run.
        contrastSelection_[i * maxContrasts_ + j][0][u] = masks[0][u];
      }
      // Sides of 6 and 4 units give 4. Equal sides give 0, meaning no reduction, and so does an
      // empty side.
      contrastSmallest_[i * maxContrasts_ + j] = nPos == nNeg ? 0 : std::min(nPos, nNeg);
    }
  subsampling_ = false;
  // One unequal partition of any kind is enough to turn subsampling on, unless alwaysBalance
  // already does so.
  if (in_.balance && withCells) {
    bool unequal = false;
    for (const Partition& part : parts_) unequal = unequal || part.smallest != 0;
    subsampling_ = in_.alwaysBalance || unequal;
  }
  for (int i = 0; i <= f_; ++i)
    for (int k = 0; k <= f_; ++k) pMatrix_[i][k] = 0.0;
  // Stays at 1 unless there are three factors, since only then is it counted and divided.
  p3_ = 1.0;
  runningCount_ = 0;
}

// Without initGenerator the generator goes on from its present state. A seed of 0 is replaced by
// the current time and stored, so in_.seed tells which seed was used.
void RandomizationTestManova::Seed() {
  if (!in_.initGenerator) return;
  if (in_.seed == 0) in_.seed = static_cast<unsigned int>(std::time(nullptr));
  InitRndNumberGenerator(in_.seed);
}

// --- draws ---------------------------------------------------------------------------

void RandomizationTestManova::RndListSelect_(int n, int* perm, bool* mask) {
  // Starting from the identity keeps unmarked units in their own places and makes the result
  // independent of earlier draws.
  for (int u = 0; u < n; ++u) perm[u] = u + 1;
  RndListSelect(n, perm, mask);
}

void RandomizationTestManova::RndListTwoSelect_(int n, int* perm, bool* mask1, bool* mask2) {
  // Restricts the shuffle to units marked in both masks.
  Dim1<bool> both(n);
  for (int u = 0; u < n; ++u) both[u] = mask1[u] && mask2[u];
  RndListSelect_(n, perm, both);
}

// The members of mask on its first m member positions after a shuffle of
// the members among themselves are selected (all members when m is 0).
static void SelectShuffled(int n, bool* mask, int m, int* scratch, bool* selection) {
  int position = 0;
  for (int u = 0; u < n; ++u) {
    if (!mask[u]) continue;
    // scratch must come from a shuffle with the same mask. With members 0, 2, 4, scratch 5, 2, 1,
    // 4, 3 and m = 2, positions 0 and 2 select units 4 and 0, and unit 2 is left out.
    if (m == 0 || position < m) selection[scratch[u] - 1] = true;
    ++position;
  }
}

// Draws a subsample in which every cell keeps as many units as the smallest one, so that the cells
// weigh the same.
void RandomizationTestManova::SampleObjSelect(bool* selection, int* scratch) {
  const Partition& cells = parts_[f_];
  for (int u = 0; u < n_; ++u) selection[u] = false;
  if (cells.smallest == 0 && !in_.alwaysBalance) {
    for (int u = 0; u < n_; ++u) selection[u] = true;
    return;
  }
  for (int g = 0; g < cells.groups(); ++g) {
    // A cell that already has the smallest size is taken whole and uses no random numbers.
    if (!in_.alwaysBalance && cells.sizes[g] == cells.smallest) {
      for (int u = 0; u < n_; ++u)
        if (cells.masks[g][u]) selection[u] = true;
      continue;
    }
    // With alwaysBalance equal cells come here too; smallest is then 0 and all members are
    // selected, though the shuffle still advances the generator.
    RndListSelect_(n_, scratch, cells.masks[g]);
    SelectShuffled(n_, cells.masks[g], cells.smallest, scratch, selection);
  }
}

// Balances the two sides of each contrast separately, so different contrasts may use different
// units.
void RandomizationTestManova::SampleObjSelect_Contrasts(Dim3<bool>& selection, int* scratch) {
  for (int i = 0; i < f_ && maxContrasts_ > 0; ++i)
    for (int j = 0; j < in_.nContrasts[i]; ++j) {
      const int index = i * maxContrasts_ + j;
      bool** masks = contrastMasks_[index];
      bool* sel = selection[index][0];
      const int m = contrastSmallest_[index];
      for (int u = 0; u < n_; ++u) sel[u] = false;
      if (m == 0 && !in_.alwaysBalance) {
        // Nothing to reduce: every unit with a non-zero coefficient takes part.
        for (int u = 0; u < n_; ++u) sel[u] = masks[0][u];
        continue;
      }
      // Each side gives m units, including the side that has just m.
      for (int side = 1; side <= 2; ++side) {
        RndListSelect_(n_, scratch, masks[side]);
        SelectShuffled(n_, masks[side], m, scratch, sel);
      }
    }
}

// Restricted designs permute within nesting groups or by bundles and do not look at selection.
// Otherwise the shuffle works on the list as it stands, so perm must hold a valid 1-based list on
// entry.
void RandomizationTestManova::DrawPermutation(int* perm, bool* selection) {
  if (in_.permuteWithinNesting || in_.permuteBundles) {
    if (in_.synchronizePermutations)
      RndListNestedSynchronized(n_, in_.permuteWithinNesting, in_.nestingLabels,
                                in_.permuteBundles, in_.bundleLabels, in_.bundlesWithinNesting,
                                perm, true, nullptr);
    else
      RndListNestedNew(n_, in_.permuteWithinNesting, in_.nestingLabels, in_.permuteBundles,
                       in_.bundleLabels, in_.bundlesWithinNesting, perm);
  } else {
    RndListSelect(n_, perm, selection);
  }
}

// The contrast form passes the selection to the nested draw as well, and the free shuffle starts
// from the identity each time.
void RandomizationTestManova::DrawContrastPermutation(int* perm, bool* selection) {
  if (in_.permuteWithinNesting || in_.permuteBundles) {
    RndListNestedSelect(n_, in_.permuteWithinNesting, in_.nestingLabels, in_.permuteBundles,
                        in_.bundleLabels, in_.bundlesWithinNesting, perm, selection);
  } else {
    for (int u = 0; u < n_; ++u) perm[u] = u + 1;
    RndListSelect(n_, perm, selection);
  }
}

// --- counting and results ---------------------------------------------------------------

void RandomizationTestManova::MirrorLowerToUpper() {
  // Brings the observed values back to the upper triangle after runs that wrote permuted ones
  // there.
  double** D = in_.dissimilarity;
  for (int u = 0; u < n_; ++u)
    for (int v = u + 1; v < n_; ++v) D[u][v] = D[v][u];
}

// Takes the means over the original groups with all their units, without regard to permutations or
// subsamples.
void RandomizationTestManova::ComputeGroupMeans() {
  if (!in_.computeGroupMeans || in_.rawData == nullptr) return;
  const int p = in_.nVariables;
  for (std::size_t t = 0; t < parts_.size(); ++t) {
    const Partition& part = parts_[t];
    for (int g = 0; g < part.groups(); ++g) {
      groupSizes_[t][g] = part.sizes[g];
      for (int v = 0; v < p; ++v) {
        double sum = 0.0;
        int count = 0;
        for (int u = 0; u < n_; ++u)
          if (part.masks[g][u] && !IsMissing(in_.rawData[u][v])) {
            sum += in_.rawData[u][v];
            ++count;
          }
        // The count can be below the group size because missing values are skipped. Values 2,
        // missing, 4 give count 2 and mean 3; a group without values gets MissingValue.
        presentCounts_[t][g][v] = count;
        groupMeans_[t][g][v] = count > 0 ? sum / count : MissingValue;
      }
    }
  }
}

// The returned pointer refers to a member, so it is valid only as long as this object lives.
ManovaResults* RandomizationTestManova::GetManovaResults() {
  results_.ssMatrix = observed_.ss;
  results_.pMatrix = pMatrix_;
  results_.q3 = observed_.q3;
  results_.p3 = p3_;
  results_.contrasts = maxContrasts_ > 0 ? observed_.contrasts.get() : nullptr;
  results_.groupMeans = groupMeans_;
  results_.elapsedSeconds = elapsed_;
  return &results_;
}

// Overwrites the upper triangle of the probabilities and, unless contrastP is null, those of the
// contrasts; the statistics stay unchanged.
void RandomizationTestManova::ReplaceProbabilities(double** P, double** contrastP) {
  for (int i = 0; i <= f_; ++i)
    for (int k = i; k <= f_; ++k) pMatrix_[i][k] = P[i][k];
  if (contrastP != nullptr)
    for (int i = 0; i < f_ && maxContrasts_ > 0; ++i)
      for (int j = 0; j < in_.nContrasts[i]; ++j) observed_.contrasts[i][j][1] = contrastP[i][j];
}

void RandomizationTestManova::SetElapsedTime(float seconds) { elapsed_ = seconds; }

// Counts of one thread (or of the serial run) for one permutation.
struct ManovaCounts {
  // These hold random hits only. The 1 for the observed data set is already in pMatrix_, so it is
  // not counted again for each thread.
  Dim2<double> p;
  double p3 = 0.0;
  Dim2<double> contrasts;
  ManovaCounts(int f, int c) : p(f + 1, f + 1), contrasts(f, c) {}
};

// --- the sum-of-squares test ---------------------------------------------------------------

RandomizationTestManova::RandomizationTestManova(manovaInput* input, ManovaHooks hooks)
    : hooks_(std::move(hooks)) {
  // The test runs inside the constructor, so the results are ready once the object exists.
  Setup(input, true);
  RunParallel();
}

void RandomizationTestManova::Progress(ManovaProgress::Run run, int count, int threads, bool done) {
  ManovaProgress p;
  p.run = run;
  p.testNumber = in_.testNumber;
  p.nTests = in_.nTests;
  p.permutations = N_;
  p.count = count;
  p.threads = threads;
  p.done = done;
  progress_(p);
}

namespace {

// Adds 1 to counts where the permutation's value reaches the observed one.
template <class Set>
void CountInto(int f, int nFactors, const int* nContrasts, bool hasContrasts, const Set& random,
               const Set& observed, ManovaCounts& counts) {
  (void)nFactors;
  // Both sets must be in the same form, raw or pseudo-F. Ties count as hits, so a permutation that
  // reproduces the observed grouping is not lost to rounding.
  for (int i = 0; i < f; ++i)
    if (Exceeds(random.ss[i][i], observed.ss[i][i])) counts.p[i][i] += 1.0;
  for (int i = 0; i < f; ++i)
    for (int k = i + 1; k < f; ++k)
      if (Exceeds(random.ss[i][k], observed.ss[i][k])) counts.p[i][k] += 1.0;
  // With a single factor the cells are the factor's own groups, so a separate count would repeat
  // the first one.
  if (f > 1 && Exceeds(random.ss[f][f], observed.ss[f][f])) counts.p[f][f] += 1.0;
  if (f == 3 && Exceeds(random.q3, observed.q3)) counts.p3 += 1.0;
  if (hasContrasts)
    for (int i = 0; i < f; ++i)
      for (int j = 0; j < nContrasts[i]; ++j)
        if (Exceeds(random.contrasts[i][j][0], observed.contrasts[i][j][0]))
          counts.contrasts[i][j] += 1.0;
}

}  // namespace

// To be called once, after all counts have been added: with N_ = 1000 a count of 50 becomes 0.05.
void RandomizationTestManova::FinishProbabilities() {
  for (int i = 0; i <= f_; ++i)
    for (int k = i; k <= f_; ++k) pMatrix_[i][k] /= N_;
  if (f_ == 3) p3_ /= N_;
  for (int i = 0; i < f_ && maxContrasts_ > 0; ++i)
    for (int j = 0; j < in_.nContrasts[i]; ++j) observed_.contrasts[i][j][1] /= N_;
}

// Observed values, counts at 1, and the intermediate output of the observed
// data set.
static void StartCounts(int f, double** P, double* p3) {
  // The observed data set is one of the N_ arrangements, so no probability can fall below 1 / N_.
  for (int i = 0; i <= f; ++i)
    for (int k = i; k <= f; ++k) P[i][k] = 1.0;
  *p3 = 1.0;
}

// The observed statistics, their counts at 1 (pseudo-F of the contrasts
// after their sides' Qw is known) and the output of the observed data set.
void RandomizationTestManova::ObservedStatistics() {
  const bool contrasts = maxContrasts_ > 0;
  // Reads the lower triangle through the identity permutation, while the contrasts below read the
  // upper one. Both triangles must therefore hold the same values at this point.
  SumOfSquaresStats(allUnits_, observed_);
  for (int i = 0; i < f_ && contrasts; ++i)
    for (int j = 0; j < in_.nContrasts[i]; ++j) {
      ContrastStats(i, j, perm_, contrastSelection_[i * maxContrasts_ + j][0], observed_, true);
      observed_.contrasts[i][j][1] = 1.0;
    }
  StartCounts(f_, pMatrix_, &p3_);
  // The division comes last because it needs the residuals and sides computed above.
  if (in_.usePseudoF) {
    PseudoF(observed_);
    for (int i = 0; i < f_ && contrasts; ++i)
      for (int j = 0; j < in_.nContrasts[i]; ++j)
        if (observed_.contrasts[i][j][2] > 0.0)
          observed_.contrasts[i][j][0] /= observed_.contrasts[i][j][2];
  }
  // Number 0 stands for the observed data set.
  if (in_.printEachPermutation || in_.printIntermediateTable) intermediate_(r_, 0);
}

void RandomizationTestManova::RunParallel() {
  Seed();
  const double mark = omp_get_wtime();
  const bool contrasts = maxContrasts_ > 0;
  ObservedStatistics();
  const bool printing = in_.printEachPermutation || in_.printIntermediateTable;

  const long long iterations = N_ - 1;
  // Printing forces one thread because it puts a permutation's values into observed_ for a moment,
  // and other threads would be comparing against them.
  const int maxThreads = printing ? 1 : omp_get_max_threads();
  struct ThreadState {
    Dim1<int> perm, scratch;
    Dim2<int> contrastPerms;
    Dim1<bool> selection;
    Dim3<bool> contrastSelection;
    SSet set;
    ManovaCounts counts;
    ThreadState(int n, int f, int c)
        : perm(n), scratch(n), contrastPerms(static_cast<DimExtent>(f) * c, n), selection(n),
          contrastSelection(static_cast<DimExtent>(f) * c, 1, n), counts(f, c) {
      set.ss.reset(f + 2, f + 2);
      set.contrasts.reset(f, c, 3);
      for (int u = 0; u < n; ++u) {
        perm[u] = u + 1;
        selection[u] = true;
      }
    }
  };
  std::vector<std::unique_ptr<ThreadState>> states;
  for (int t = 0; t < maxThreads; ++t) {
    states.push_back(std::make_unique<ThreadState>(n_, f_, maxContrasts_));
    ThreadState& s = *states.back();
    // Gives each thread its own masks, which stay as they are unless subsampling redraws them.
    for (int idx = 0; idx < f_ * maxContrasts_; ++idx)
      for (int u = 0; u < n_; ++u) s.contrastSelection[idx][0][u] = contrastSelection_[idx][0][u];
  }
  // One iteration takes one turn, however many lists it draws.
  RunOrderedBlocks(iterations, 1, maxThreads,
                   [&](int t, int T, long long begin, long long end, OrderedDraws& draws) {
    ThreadState& s = *states[t];
    long long turn = 0;
    for (long long it = begin; it < end; ++it) {
      // All random numbers of a permutation are drawn in this one turn, so their order does not
      // depend on how fast the threads are. The sums of squares are computed outside it.
      bool drawn = draws.Take(t, turn++, [&] {
        if (in_.showProgress)
          Progress(ManovaProgress::kParallel, static_cast<int>(++runningCount_), T);
        // The subsample comes before the permutation because the free shuffle moves only selected
        // units.
        if (subsampling_) SampleObjSelect(s.selection, s.scratch);
        DrawPermutation(s.perm, s.selection);
        if (contrasts && subsampling_) SampleObjSelect_Contrasts(s.contrastSelection, s.scratch);
        for (int i = 0; i < f_ && contrasts; ++i)
          for (int j = 0; j < in_.nContrasts[i]; ++j) {
            const int index = i * maxContrasts_ + j;
            DrawContrastPermutation(s.contrastPerms[index], s.contrastSelection[index][0]);
          }
      });
      if (!drawn) break;
      // The matrix is read through the permutation and not written, so all threads can share it.
      SumOfSquaresStats(s.perm, s.selection, s.set);
      PseudoF(s.set);
      for (int i = 0; i < f_ && contrasts; ++i)
        for (int j = 0; j < in_.nContrasts[i]; ++j) {
          const int index = i * maxContrasts_ + j;
          ContrastStats(i, j, s.contrastPerms[index], s.contrastSelection[index][0], s.set,
                        false);
        }
      CountInto(f_, f_, in_.nContrasts, contrasts, s.set, observed_, s.counts);
      if (printing) {
        draws.Locked([&] {
          // The output routine gets r_ and no separate set, so the permutation's list and values
          // are put in the members' place for the call. A second exchange restores them.
          auto exchange = [&] {
            std::swap(perm_, s.perm);
            std::swap(observed_.ss, s.set.ss);
            std::swap(observed_.q3, s.set.q3);
            std::swap(observed_.qw, s.set.qw);
            for (int i = 0; i < f_ && contrasts; ++i)
              for (int j = 0; j < in_.nContrasts[i]; ++j) {
                // Slots 0 and 2 are exchanged, but not slot 1, which collects the counts.
                std::swap(observed_.contrasts[i][j][0], s.set.contrasts[i][j][0]);
                std::swap(observed_.contrasts[i][j][2], s.set.contrasts[i][j][2]);
              }
          };
          exchange();
          intermediate_(r_, static_cast<int>(it + 1));
          exchange();
        });
      }
    }
    // Each thread adds its counts once, under the lock, after its last iteration.
    draws.Locked([&] {
      for (int i = 0; i <= f_; ++i)
        for (int k = i; k <= f_; ++k) pMatrix_[i][k] += s.counts.p[i][k];
      p3_ += s.counts.p3;
      for (int i = 0; i < f_ && contrasts; ++i)
        for (int j = 0; j < in_.nContrasts[i]; ++j)
          observed_.contrasts[i][j][1] += s.counts.contrasts[i][j];
    });
  });
  // Comes after the parallel part, when the counts of all threads have been added.
  FinishProbabilities();
  ComputeGroupMeans();
  MirrorLowerToUpper();
  elapsed_ = difftime_Clock(mark);
  if (in_.showProgress) Progress(ManovaProgress::kParallel, 0, 1, true);
}

// --- the serial variant ----------------------------------------------------------------------

double RandomizationTestManova::RandomizationTestManova_NotThreadSafe(manovaInput* input) {
  // Keeps permutations and statistics in members and writes into the upper triangle, so one object
  // cannot serve two such calls at once.
  Setup(input, true);
  RunSerial();
  return elapsed_;
}

void RandomizationTestManova::RunSerial() {
  Seed();
  const long mark = static_cast<long>(std::clock());
  const bool contrasts = maxContrasts_ > 0;
  double** D = in_.dissimilarity;
  ObservedStatistics();

  ManovaCounts counts(f_, maxContrasts_);
  // Starts at 1 because the observed data set is iteration 0.
  for (int a = 1; a < N_; ++a) {
    if (in_.showProgress) Progress(ManovaProgress::kSerial, a + 1, 1);
    if (subsampling_) SampleObjSelect(selection_, scratch_);
    // The free shuffle restarts from the identity each time, unlike the one in DrawPermutation.
    if (in_.permuteWithinNesting || in_.permuteBundles)
      DrawPermutation(perm_, selection_);
    else
      RndListSelect_(n_, perm_, selection_);
    SumOfSquaresStats(perm_, selection_, spare_);
    PseudoF(spare_);
    if (contrasts) {
      if (subsampling_) SampleObjSelect_Contrasts(contrastSelection_, scratch_);
      for (int i = 0; i < f_; ++i)
        for (int j = 0; j < in_.nContrasts[i]; ++j) {
          bool* sel = contrastSelection_[i * maxContrasts_ + j][0];
          if (in_.permuteWithinNesting || in_.permuteBundles)
            DrawContrastPermutation(perm_, sel);
          else
            RndListSelect_(n_, perm_, sel);
          // Builds the permuted matrix in the upper triangle from the lower one alone, so each
          // contrast starts from observed values whatever the previous one left behind.
          for (int u = 0; u < n_; ++u)
            for (int v = u + 1; v < n_; ++v) {
              const int pu = perm_[u] - 1, pv = perm_[v] - 1;
              D[u][v] = pu >= pv ? D[pu][pv] : D[pv][pu];
            }
          // The upper triangle is already permuted; applying perm_ again would permute twice.
          ContrastStats(i, j, perm_, sel, spare_, true);
        }
    }
    // These counts cover one permutation and are added to the totals below, so they must be
    // cleared each time.
    for (int i = 0; i <= f_; ++i)
      for (int k = 0; k <= f_; ++k) counts.p[i][k] = 0.0;
    counts.p3 = 0.0;
    for (int i = 0; i < f_; ++i)
      for (int j = 0; j < maxContrasts_; ++j) counts.contrasts[i][j] = 0.0;
    CountInto(f_, f_, in_.nContrasts, contrasts, spare_, observed_, counts);
    for (int i = 0; i <= f_; ++i)
      for (int k = i; k <= f_; ++k) pMatrix_[i][k] += counts.p[i][k];
    p3_ += counts.p3;
    for (int i = 0; i < f_ && contrasts; ++i)
      for (int j = 0; j < in_.nContrasts[i]; ++j)
        observed_.contrasts[i][j][1] += counts.contrasts[i][j];
    if (in_.printEachPermutation || in_.printIntermediateTable) intermediate_(r_, a);
  }
  FinishProbabilities();
  ComputeGroupMeans();
  // The upper triangle may still hold the permuted values of the last contrast.
  MirrorLowerToUpper();
  elapsed_ = difftime_Clock(mark);
  if (in_.showProgress) Progress(ManovaProgress::kSerial, 0, 1, true);
}

// --- the alternative statistics ------------------------------------------------------------------

RandomizationTestManova::RandomizationTestManova(manovaInput* input, int statistic,
                                                 ManovaHooks hooks)
    : hooks_(std::move(hooks)) {
  // An unknown statistic is refused before any set-up.
  if (statistic < kManovaFSum || statistic > kManovaANOSIM) Fatal(kFatalOutOfMemory);
  alternative_ = statistic;
  Setup(input, false);
  RunAlternative(statistic);
}

// Runs one test per factor and ignores interactions. The first two statistics use the raw data,
// the other two the dissimilarities.
void RandomizationTestManova::RunAlternative(int statistic) {
  Seed();
  const long mark = static_cast<long>(std::clock());
  const int p = in_.nVariables;
  double** D = in_.dissimilarity;
  Dim2<double> permuted;
  // The comparison relies on the codes of the two raw-data statistics lying below those of the
  // other two.
  if (statistic <= kManovaLRInd) permuted.reset(n_, p);
  // The data argument matters only to the raw-data statistics; the others read the upper triangle
  // of D, which must be up to date before the call.
  auto compute = [&](double** data, SSet& out) {
    for (int i = 0; i < f_; ++i) {
      int* labels = parts_[i].labels.data();
      double value = 0.0;
      switch (statistic) {
        case kManovaFSum: value = F_SUM(n_, p, labels, data); break;
        case kManovaLRInd: value = LR_IND(n_, p, labels, data); break;
        case kManovaMRPP:
          value = MRPP(n_, parts_[i].groups(), labels, D, in_.isSquared, in_.mrppSquared);
          break;
        default: value = ANOSIM(n_, parts_[i].groups(), labels, D, false); break;
      }
      out.ss[i][i] = value;
    }
  };
  compute(in_.rawData, observed_);
  for (int i = 0; i < f_; ++i) pMatrix_[i][i] = 1.0;
  if (in_.printEachPermutation) intermediate_(r_, 0);
  for (int a = 1; a < N_; ++a) {
    if (in_.showProgress) Progress(ManovaProgress::kAlternative, a + 1, 1);
    if (in_.permuteWithinNesting || in_.permuteBundles)
      RndListNestedNew(n_, in_.permuteWithinNesting, in_.nestingLabels, in_.permuteBundles,
                       in_.bundleLabels, in_.bundlesWithinNesting, perm_);
    else
      RndList(n_, perm_);
    if (statistic <= kManovaLRInd) {
      // Whole rows move, so the values of one unit stay together, and the copy always starts from
      // the original data.
      for (int j = 0; j < n_; ++j)
        for (int v = 0; v < p; ++v) permuted[j][v] = in_.rawData[perm_[j] - 1][v];
    } else {
      // Same scheme as in the serial run: permuted values go into the upper triangle, and the
      // lower one stays as the source.
      for (int u = 0; u < n_; ++u)
        for (int v = u + 1; v < n_; ++v) {
          const int pu = perm_[u] - 1, pv = perm_[v] - 1;
          D[u][v] = pu >= pv ? D[pu][pv] : D[pv][pu];
        }
    }
    compute(permuted, spare_);
    for (int i = 0; i < f_; ++i) {
      const double drawn = spare_.ss[i][i], o = observed_.ss[i][i];
      // MRPP averages dissimilarities within groups, so well separated groups give small values
      // and its hits lie in the lower tail.
      const bool hit = statistic == kManovaMRPP
                           ? (drawn < o || AlmostEqual2sComplement(drawn, o, 1))
                           : Exceeds(drawn, o);
      if (hit) pMatrix_[i][i] += 1.0;
    }
    if (in_.printEachPermutation) intermediate_(r_, a);
  }
  for (int i = 0; i < f_; ++i) pMatrix_[i][i] /= N_;
  ComputeGroupMeans();
  // Only the dissimilarity statistics have written into the matrix.
  if (statistic >= kManovaMRPP) MirrorLowerToUpper();
  elapsed_ = difftime_Clock(mark);
  if (in_.showProgress) Progress(ManovaProgress::kAlternative, 0, 1, true);
}
