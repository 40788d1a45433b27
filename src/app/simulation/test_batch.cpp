#include "app/simulation/test_batch.h"

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "lib/core/fatal.h"
#include "lib/core/parallel.h"
#include "lib/core/team_failure.h"

namespace {

// The most tests a batch holds, and the most bytes their stored draws, null
// values and workers may take (two batches are held at a time, one on the
// team and one being prepared; a batch is only for small data, whose test
// one at a time takes far less).
constexpr int kMostTests = 64;
constexpr std::size_t kMostBytes = std::size_t{64} << 20;

template <class T>
void CopyArray(const Dim2<T>& src, Dim2<T>& dst) {
  if (dst.get() == nullptr || dst.rows() != src.rows() || dst.cols() != src.cols())
    dst.reset(src.rows(), src.cols());
  for (DimExtent i = 0; i < src.rows(); ++i)
    for (DimExtent j = 0; j < src.cols(); ++j) dst[i][j] = src[i][j];
}

template <class T>
void CopyArray(const Dim1<T>& src, Dim1<T>& dst) {
  if (dst.get() == nullptr || dst.size() != src.size()) dst.reset(src.size());
  for (DimExtent i = 0; i < src.size(); ++i) dst[i] = src[i];
}

// A block written on a stream in memory.
class MemoryText {
 public:
  MemoryText() : file_(open_memstream(&text_, &size_)) {
    if (file_ == nullptr) Fatal(kFatalOutOfMemory);
  }
  ~MemoryText() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  MemoryText(const MemoryText&) = delete;
  MemoryText& operator=(const MemoryText&) = delete;
  FILE* file() const { return file_; }
  // Closes the stream and gives its text.
  std::string Take() {
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) Fatal(kFatalOutOfMemory);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  FILE* file_;
};

}  // namespace

// One held data set: what its test reads and what its tallies and report
// read after the test, copied from the study when the test was prepared, the
// blocks written before the test, the record and the test.
struct TestBatch::Pending {
  int dataSet = 0, nKept = 0, removed = 0, nSelected = 0, pcoaAxes = 0;
  Dim2<double> B, Wcwm, E, Sb, U, Etest, DE, DY, Y, pcoaScores;
  Dim1<int> finalRichness, traitSel, factorSel;
  TestResultArrays results;
  std::string earlier;  // FinalSimulatedData.txt blocks written before the test
  PermTest_FunctionalPhyl_Correl_Input record;
  std::unique_ptr<PendingPermutationTest> test;

  // Copies the study's current data set into this one (the result arrays
  // are the test's to write: they are only allocated).
  void CopyFrom(const SimulationStudy& st) {
    dataSet = st.eval.dataSet;
    nKept = st.eval.nKept;
    removed = st.eval.removed;
    nSelected = st.eval.nSelected;
    pcoaAxes = st.eval.pcoaAxes;
    CopyArray(st.data.B, B);
    CopyArray(st.data.Wcwm, Wcwm);
    CopyArray(st.data.E, E);
    CopyArray(st.eval.Sb, Sb);
    CopyArray(st.eval.U, U);
    CopyArray(st.eval.Etest, Etest);
    CopyArray(st.eval.DE, DE);
    CopyArray(st.eval.DY, DY);
    CopyArray(st.eval.Y, Y);
    CopyArray(st.eval.pcoaScores, pcoaScores);
    CopyArray(st.data.finalRichness, finalRichness);
    CopyArray(st.eval.traitSel, traitSel);
    CopyArray(st.eval.factorSel, factorSel);
    if (results.ro.get() == nullptr) results.Allocate(EvaluationResultSizes(st));
  }
  // This data set and the study's current one change places.
  void Exchange(SimulationStudy& st) {
    std::swap(st.eval.dataSet, dataSet);
    std::swap(st.eval.nKept, nKept);
    std::swap(st.eval.removed, removed);
    std::swap(st.eval.nSelected, nSelected);
    std::swap(st.eval.pcoaAxes, pcoaAxes);
    std::swap(st.data.B, B);
    std::swap(st.data.Wcwm, Wcwm);
    std::swap(st.data.E, E);
    std::swap(st.eval.Sb, Sb);
    std::swap(st.eval.U, U);
    std::swap(st.eval.Etest, Etest);
    std::swap(st.eval.DE, DE);
    std::swap(st.eval.DY, DY);
    std::swap(st.eval.Y, Y);
    std::swap(st.eval.pcoaScores, pcoaScores);
    std::swap(st.data.finalRichness, finalRichness);
    std::swap(st.eval.traitSel, traitSel);
    std::swap(st.eval.factorSel, factorSel);
    std::swap(st.eval.results, results);
  }
};

namespace {

// While alive, the held data set stands in the study in place of the
// current one.
class Standing {
 public:
  Standing(SimulationStudy& st, TestBatch::Pending& p) : st_(st), p_(p) { p_.Exchange(st_); }
  ~Standing() { p_.Exchange(st_); }
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;

 private:
  SimulationStudy& st_;
  TestBatch::Pending& p_;
};

int MostThreads() { return omp_in_parallel() ? 1 : omp_get_max_threads(); }

}  // namespace

TestBatch::TestBatch(SimulationStudy& st) : st_(st), threads_(MostThreads()) {}

TestBatch::~TestBatch() { Drop(); }

bool TestBatch::Pays(const SimulationStudy& st) {
  const StudyAnswers& a = st.answers;
  if (!a.powerMode || a.printDataSet || a.saveSteps || st.eval.allCombos) return false;
  const int limit = MostThreads();
  const long long iterations = st.eval.niter - 1;
  if (limit <= 1 || iterations < 1) return false;
  if (st.eval.testThreads >= (iterations < limit ? iterations : limit)) return false;
  // Small data only: two tests of every community at least in a batch.
  PermTest_FunctionalPhyl_Correl_Input t;
  FillTestRecord(st, t);
  t.nCommunities = st.answers.nSites;
  return 2 * PendingPermutationTest::BytesFor(t, limit) <= kMostBytes;
}

void TestBatch::Begin(int remaining) {
  const long long iterations = st_.eval.niter > 1 ? st_.eval.niter - 1 : 1;
  const long long units =
      UnitsForFullTeam(st_.eval.iterationSeconds, threads_, threads_ > 1 ? MachineLoad() : 0.0);
  long long tests = units / iterations + (units % iterations != 0 ? 1 : 0);
  if (tests > kMostTests) tests = kMostTests;
  if (tests > remaining) tests = remaining;
  capacity_ = tests > 1 ? static_cast<int>(tests) : 1;
}

bool TestBatch::Full() const { return held_ >= capacity_ || bytes_ >= kMostBytes; }

TestBatch::Pending& TestBatch::Slot() {
  if (static_cast<int>(slots_.size()) <= held_) slots_.push_back(std::make_unique<Pending>());
  return *slots_[static_cast<std::size_t>(held_)];
}

void TestBatch::DeferPCoABlock() {
  MemoryText text;
  WritePCoABlock(st_, text.file());
  Slot().earlier = text.Take();
}

void TestBatch::Hold() {
  Pending& p = Slot();
  p.CopyFrom(st_);
  p.record = PermTest_FunctionalPhyl_Correl_Input();
  {
    // The record points at the copies.
    Standing standing(st_, p);
    FillTestRecord(st_, p.record);
  }
  p.test = std::make_unique<PendingPermutationTest>(p.record);
  bytes_ += p.test->Bytes(threads_);
  ++held_;
  ++heldSoFar_;
}

void TestBatch::Finish(Pending& p) {
  if (!p.earlier.empty()) AppendToFinalFile(p.earlier);
  Standing standing(st_, p);
  FinishAnalysis(st_, p.record);
}

void TestBatch::Empty(std::vector<std::unique_ptr<Pending>>& group, int& count) {
  for (int i = 0; i < count; ++i) {
    group[static_cast<std::size_t>(i)]->test.reset();
    group[static_cast<std::size_t>(i)]->earlier.clear();
  }
  count = 0;
}

void TestBatch::Launch() {
  std::swap(slots_, launched_);
  nLaunched_ = held_;
  held_ = 0;
  bytes_ = 0;
  if (nLaunched_ == 0) return;
  tests_.resize(static_cast<std::size_t>(nLaunched_));
  for (int i = 0; i < nLaunched_; ++i)
    tests_[static_cast<std::size_t>(i)] = launched_[static_cast<std::size_t>(i)]->test.get();
  failure_ = std::make_unique<TeamFailure>();
  evaluation_ = std::make_unique<PendingTestsEvaluation>(tests_.data(), nLaunched_, *failure_);
  // The next batch is sized by the time of these iterations.
  evaluation_->Start(threads_, st_.eval.iterationSeconds);
}

void TestBatch::Land() {
  if (nLaunched_ == 0) return;
  struct Emptying {
    TestBatch& b;
    ~Emptying() {
      b.evaluation_.reset();
      Empty(b.launched_, b.nLaunched_);
    }
  } emptying{*this};
  int threads = 1;
  const int failed = evaluation_->Join(threads);
  for (int i = 0; i < failed; ++i) Finish(*launched_[static_cast<std::size_t>(i)]);
  failure_->Rethrow();
}

void TestBatch::Drop() noexcept {
  evaluation_.reset();  // joins
  Empty(launched_, nLaunched_);
}
