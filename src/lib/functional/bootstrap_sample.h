// One thread's bootstrap sample of the permutation test.
#pragma once

#include <memory>

#include "lib/core/dim.h"
#include "lib/functional/test_record.h"

namespace permutation_parts {

// A thread's bootstrap sample: a copy of the record whose per-community
// inputs (W0, W, Y, E, Egroups, DE, DY, richness) are the thread's own rows,
// refilled from the caller's data for every bootstrap list, and the work
// record and result arrays of the sample's statistics.  The caller's record
// is never written.
class BootstrapSample {
 public:
  BootstrapSample(const PermTest_FunctionalPhyl_Correl_Input& source, bool printing);
  BootstrapSample(const BootstrapSample&) = delete;
  BootstrapSample& operator=(const BootstrapSample&) = delete;

  // The communities of the bootstrap list, then the statistics of the sample.
  void Draw(const int* list);

  PermTest_FunctionalPhyl_Correl_Input& record() { return record_; }
  const FunctionalPhyl_Stats_Lib_Input& work() const { return *work_; }
  const FunctionalResultTargets& targets() const { return scratch_->targets(); }

 private:
  static void Own(double** M, int rows, int cols, Dim2<double>& copy, double**& view);
  void Rows(double** src, double** dst, int cols, int* list);

  const PermTest_FunctionalPhyl_Correl_Input& source_;
  PermTest_FunctionalPhyl_Correl_Input record_;
  Dim2<double> W0_, W_, Y_, E_, Egroups_, DE_, DY_;
  Dim1<int> richness_;
  std::unique_ptr<FunctionalPhyl_Stats_Lib_Input> work_;
  std::unique_ptr<ScratchResultArrays> scratch_;
};

}  // namespace permutation_parts
