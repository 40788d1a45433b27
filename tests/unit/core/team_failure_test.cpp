// The failure of a thread team: the failure of the earliest unit is kept
// whole, whichever thread met its failure first, and raised again after the
// team; units that end normally leave nothing behind.
#include "lib/core/team_failure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

#include "lib/core/fatal.h"

namespace {

TEST(TeamFailure, NoFailureRaisesNothing) {
  TeamFailure failure;
  int ran = 0;
  for (long long unit = 0; unit < 5; ++unit) EXPECT_TRUE(failure.Run(unit, [&] { ++ran; }));
  EXPECT_EQ(ran, 5);
  EXPECT_FALSE(failure.Failed());
  EXPECT_FALSE(failure.FailedBefore(TeamFailure::kNone));
  EXPECT_EQ(failure.Unit(), TeamFailure::kNone);
  EXPECT_NO_THROW(failure.Rethrow());
}

// Unit 7 fails first (in time) on one thread, with a fatal code; unit 2 fails
// afterwards on another, with the kind of error that the case names; unit 9
// fails last.  The error of unit 2 is the one raised, unchanged.
template <class Raise>
void FailLateInTimeEarlyInOrder(TeamFailure& failure, Raise raise) {
  std::atomic<bool> sevenFailed{false};
  std::thread late([&] {
    EXPECT_FALSE(failure.Run(7, [] { throw FatalError(kFatalPrintOnFile); }));
    sevenFailed = true;
  });
  std::thread early([&] {
    while (!sevenFailed) std::this_thread::yield();
    EXPECT_TRUE(failure.FailedBefore(8));
    EXPECT_FALSE(failure.FailedBefore(7));
    EXPECT_FALSE(failure.Run(2, raise));
  });
  late.join();
  early.join();
  EXPECT_FALSE(failure.Run(9, [] { throw std::runtime_error("unit 9"); }));
  EXPECT_TRUE(failure.Failed());
  EXPECT_EQ(failure.Unit(), 2);
  EXPECT_TRUE(failure.FailedBefore(3));
  EXPECT_FALSE(failure.FailedBefore(2));
}

TEST(TeamFailure, KeepsTheEarliestUnitsFatalErrorWhole) {
  TeamFailure failure;
  FailLateInTimeEarlyInOrder(failure, [] { throw FatalError(kFatalEndOfFile, true); });
  try {
    failure.Rethrow();
    ADD_FAILURE() << "nothing raised";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), kFatalEndOfFile);
    EXPECT_TRUE(e.malformed());
    EXPECT_STREQ(e.what(), "\nMALFORMED FILE !!!\n");
  }
}

TEST(TeamFailure, KeepsOutOfMemoryAsItself) {
  TeamFailure failure;
  FailLateInTimeEarlyInOrder(failure, [] { throw std::bad_alloc(); });
  EXPECT_THROW(failure.Rethrow(), std::bad_alloc);
}

TEST(TeamFailure, KeepsErrorsThatAreNotFatalCodes) {
  TeamFailure failure;
  FailLateInTimeEarlyInOrder(failure, [] { throw std::runtime_error("unit 2"); });
  try {
    failure.Rethrow();
    ADD_FAILURE() << "nothing raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unit 2");
  }
  TeamFailure exit;
  FailLateInTimeEarlyInOrder(exit, [] { throw ProgramExit(1); });
  try {
    exit.Rethrow();
    ADD_FAILURE() << "nothing raised";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
}

}  // namespace
