// The failure of a thread team.
//
// Every unit of work of a team (an iteration, a subset, a thread's block) runs
// under Run, which catches whatever the unit throws: a FatalError, a
// std::bad_alloc, a ProgramExit or any other exception.  The failure of the
// earliest unit, in unit order, is kept whole (its exception_ptr, not only a
// code), whatever the order in which the threads met their failures; the
// calling thread raises it again with Rethrow once the team has ended.  No
// exception leaves an OpenMP region this way.  A team that skips the units
// after a failed one (FailedBefore) still runs every unit before it, so the
// error raised is the one the serial loop would meet first.
#pragma once

#include <atomic>
#include <exception>
#include <limits>
#include <mutex>

class TeamFailure {
 public:
  // The unit of no failure.
  static constexpr long long kNone = std::numeric_limits<long long>::max();

  // Runs body() as unit `unit`.  True when it ended normally; false when it
  // threw (the exception is kept if no earlier unit's is).
  template <class Body>
  bool Run(long long unit, Body&& body) noexcept {
    try {
      body();
      return true;
    } catch (...) {
      Keep(unit, std::current_exception());
      return false;
    }
  }

  // True once a unit before `unit` has failed: `unit`'s result is never used.
  bool FailedBefore(long long unit) const noexcept {
    return first_.load(std::memory_order_relaxed) < unit;
  }
  bool Failed() const noexcept { return first_.load() != kNone; }
  // The unit of the kept failure (kNone when none failed).
  long long Unit() const noexcept { return first_.load(); }
  // Raises the kept failure again; returns when no unit failed.
  void Rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Keep(long long unit, std::exception_ptr error) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit < first_.load()) {
      error_ = std::move(error);
      first_.store(unit);
    }
  }

  std::mutex mutex_;
  std::atomic<long long> first_{kNone};
  std::exception_ptr error_;
};
