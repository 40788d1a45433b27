/*
 * Redraws the communities of the source record into private storage and recomputes the statistics
 * on them. The constructor points a copy of the record at that storage, then builds the work
 * record and result arrays from the copy. Each Draw refills the inputs before running the
 * statistics pass, so nothing of the previous list remains in them.
 */
#include "lib/functional/bootstrap_sample.h"

#include "lib/functional/observed_statistics.h"
#include "lib/functional/permutation_inference.h"
#include "lib/functional/permuted_copies.h"
#include "lib/functional/random_data_file.h"

namespace permutation_parts {

BootstrapSample::BootstrapSample(const PermTest_FunctionalPhyl_Correl_Input& source, bool printing)
    : source_(source), record_(source) {
  const int n = source.nCommunities;
  // The copied record still holds the source's pointers; without this redirection Draw would write
  // into the caller's matrices.
  Own(source.W0, n, source.nOTUs, W0_, record_.W0);
  Own(source.W, n, source.nOTUs, W_, record_.W);
  Own(source.Y, n, source.nOTUs, Y_, record_.Y);
  Own(source.E, n, source.nEnv, E_, record_.E);
  Own(source.Egroups, n, source.nEnv, Egroups_, record_.Egroups);
  Own(source.DE, n, n, DE_, record_.DE);
  Own(source.DY, n, n, DY_, record_.DY);
  if (source.richness != nullptr) {
    richness_.reset(n);
    record_.richness = richness_;
  }
  if (!printing) {
    record_.printIntermediate = false;
    record_.rndDataFile = nullptr;
  }
  work_ = std::make_unique<FunctionalPhyl_Stats_Lib_Input>(record_);
  scratch_ = std::make_unique<ScratchResultArrays>(record_);
  // Given these targets, the statistics pass does not write to the result arrays of the record.
  work_->resultTargets = &scratch_->targets();
  if (printing && record_.printIntermediate)
    work_->writeObservedBlock = &WriteObservedRandomDataBlock;
}

void BootstrapSample::Draw(const int* list) {
  const int n = source_.nCommunities;
  int* l = const_cast<int*>(list);
  Rows(source_.W0, record_.W0, source_.nOTUs, l);
  Rows(source_.W, record_.W, source_.nOTUs, l);
  Rows(source_.Y, record_.Y, source_.nOTUs, l);
  Rows(source_.E, record_.E, source_.nEnv, l);
  Rows(source_.Egroups, record_.Egroups, source_.nEnv, l);
  if (source_.DE != nullptr) PermuteSquare(n, source_.DE, record_.DE, list);
  if (source_.DY != nullptr) PermuteSquare(n, source_.DY, record_.DY, list);
  // List entries count from 1: a list starting 3, 3, 1 copies richness[2], richness[2],
  // richness[0].
  if (source_.richness != nullptr)
    for (int i = 0; i < n; ++i) record_.richness[i] = source_.richness[list[i] - 1];
  FunctionalPhyl_Stats_Lib(&record_, work_.get());
}

void BootstrapSample::Own(double** M, int rows, int cols, Dim2<double>& copy, double**& view) {
  // An absent input stays null in the copied record, and Draw skips it too.
  if (M == nullptr) return;
  copy.reset(rows, cols);
  view = copy;
}

void BootstrapSample::Rows(double** src, double** dst, int cols, int* list) {
  if (src == nullptr) return;
  const int n = source_.nCommunities;
  GetData(n, n, cols, nullptr, src, dst, list, 0);
}

}  // namespace permutation_parts
