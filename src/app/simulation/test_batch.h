// The tests of several data sets of a power study evaluated together.
//
// A power study's test of one data set may be too short to give a team of
// threads enough work (a few communities and OTUs, a few hundred
// iterations).  A batch then gathers the tests of the next data sets: each
// data set is generated, simulated and evaluated up to its test on the main
// thread as usual, and its test makes all its draws there (so the draws keep
// the order of the serial study: a data set's generation and simulation,
// then its test, then the next data set); the batch keeps a copy of what the
// test and the data set's report read, since the next data set overwrites
// the study's matrices, and the blocks the data set writes before its test
// (in memory).  Launch hands the iterations of the held tests to the team,
// which evaluates them while the main thread prepares the next batch; Land
// then waits for them and, in data-set order, finishes each test: its
// blocks, its rejection tallies and its results, so every file is written
// as the one-at-a-time study writes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/simulation/study_state.h"
#include "lib/functional/permutation_inference.h"

class TestBatch {
 public:
  explicit TestBatch(SimulationStudy& st);
  ~TestBatch();
  TestBatch(const TestBatch&) = delete;
  TestBatch& operator=(const TestBatch&) = delete;

  // Tests held by batches since the program started (the tests read it to
  // see that a study went through batches).
  static long long HeldSoFar() { return heldSoFar_; }

  // Whether the remaining data sets of the study go through batches: a power
  // study without per-data-set files but its details, analysing one
  // selection, whose first test (timed on its first iterations) did not take
  // every thread allowed, and whose tests are small enough for a batch to
  // hold two of them at least.  Decided after the first data set.
  static bool Pays(const SimulationStudy& st);

  // Starts a batch sized by the machine's load now: enough tests for every
  // thread of the team, at most `remaining`.
  void Begin(int remaining);
  // Whether the batch takes no more tests (its count, or its memory).
  bool Full() const;

  // During the evaluation of a data set: its ordination block of
  // FinalSimulatedData.txt, written into the batch, and its test (the
  // current analysis), copied, prepared and held.
  void DeferPCoABlock();
  void Hold();

  // The tests held go to the team (the calling thread runs their first
  // iterations, timed, then the other threads of the pool it runs in go on
  // with them), and the batch is empty again for the next tests.  The batch
  // launched before must have landed.
  void Launch();
  // Waits for the launched tests and finishes them in data-set order (see
  // above); nothing when none is launched.  A failure of an iteration is
  // raised after the tests before its own are finished, as the study one
  // test at a time raises it.
  void Land();
  // Waits for the launched tests and drops them (the study is leaving by a
  // failure).  Before the body of the pool's Run ends.
  void Drop() noexcept;

  struct Pending;

 private:
  // The place of the next test held.
  Pending& Slot();
  void Finish(Pending& p);
  // Empties a group of slots.
  static void Empty(std::vector<std::unique_ptr<Pending>>& group, int& count);

  SimulationStudy& st_;
  // The tests being held and those launched; the slots are kept between
  // batches for their arrays.
  std::vector<std::unique_ptr<Pending>> slots_, launched_;
  int held_ = 0, nLaunched_ = 0;
  int capacity_ = 0;
  std::size_t bytes_ = 0;
  int threads_ = 1;  // the most threads a team may have
  std::vector<PendingPermutationTest*> tests_;
  std::unique_ptr<TeamFailure> failure_;
  std::unique_ptr<PendingTestsEvaluation> evaluation_;
  static inline long long heldSoFar_ = 0;
};
