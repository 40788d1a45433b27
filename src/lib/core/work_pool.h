// One team of threads kept across many batches of independent work, whose
// items are claimed by whichever thread runs.
//
// WorkPool::Run opens one OpenMP team: the calling thread runs the body (the
// serial part of an analysis: its draws, its files) while the other threads
// of the team sleep until the body hands out a batch with ForEach.  Each item
// of a batch is claimed by the first thread to reach it, the calling thread
// included, so a thread that the machine has not scheduled holds no item and
// ForEach returns as soon as every claimed item has ended; the team's end,
// which waits for every thread, comes once, when the body ends.  Items write
// only what their own index and thread slot own, so the results are the same
// whoever claims them.  A batch may also be handed out with Start, the
// calling thread going on with other work until it joins the batch with Join
// (the simulation study prepares its next tests so).
#pragma once

#include <omp.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "lib/core/team_failure.h"

class WorkPool {
 public:
  // Runs body() on the calling thread with a pool of `threads` threads (its
  // own thread included) waiting for its batches.  One thread, or a caller
  // already on a team: body() alone, with no pool.  What body throws is
  // raised again here once the team has ended.
  template <class Body>
  static void Run(int threads, Body&& body);

  // The pool whose body the calling thread runs (nullptr when none).
  static WorkPool* Current() { return current_; }

  // Threads of the pool: the slots passed to the items are below it.
  int Size() const { return size_; }

  // item(slot, k) for every k in [0, count), each once, on the threads of
  // slots below `width` (the calling thread is slot 0), whichever claims it
  // first; returns when every item has ended.  An item must not throw (run
  // its work under a TeamFailure).
  template <class Item>
  void ForEach(long long count, int width, Item&& item);

 private:
  struct Batch {
    void (*call)(void* item, int slot, long long k);
    void* item;
    long long count;
    int width;
    std::atomic<long long> next{0};
    std::atomic<long long> ended{0};
  };

 public:
  // A batch whose items run while the calling thread does other work: Start
  // hands item(slot, k), k in [0, count), to the other threads of the pool
  // (slots 1 to width - 1) and returns at once; Join takes the calling
  // thread in (slot 0) for the items left and returns when every item has
  // ended.  Between the two the calling thread hands out no other batch;
  // item must live until Join, and Join must come before the body of Run
  // ends.  ForEach is Start then Join.
  class Handout {
   public:
    Handout() = default;
    Handout(const Handout&) = delete;
    Handout& operator=(const Handout&) = delete;
    // Started and not joined yet.
    bool Out() const { return pool_ != nullptr; }

   private:
    friend class WorkPool;
    Batch batch_{};
    WorkPool* pool_ = nullptr;
  };
  template <class Item>
  void Start(Handout& h, long long count, int width, Item& item);
  void Join(Handout& h);

 private:
  explicit WorkPool(int size) : size_(size) {}
  void Serve(int slot);
  void Claim(Batch& b, int slot);

  static inline thread_local WorkPool* current_ = nullptr;

  const int size_;
  std::mutex mutex_;
  std::condition_variable work_;   // a batch is out, or the body has ended
  std::condition_variable ended_;  // an item or a thread's claims have ended
  Batch* batch_ = nullptr;         // the batch out, under mutex_
  std::uint64_t generation_ = 0;   // batches handed out so far
  int claiming_ = 0;               // threads other than the caller inside batch_
  bool done_ = false;
};

// --- implementation ---------------------------------------------------------

template <class Body>
void WorkPool::Run(int threads, Body&& body) {
  if (threads <= 1 || omp_in_parallel()) {
    body();
    return;
  }
  WorkPool pool(threads);
  TeamFailure failure;
#pragma omp parallel num_threads(threads)
  {
    if (omp_get_thread_num() == 0) {
      WorkPool* saved = current_;
      current_ = &pool;
      failure.Run(0, body);
      current_ = saved;
      {
        std::lock_guard<std::mutex> lock(pool.mutex_);
        pool.done_ = true;
      }
      pool.work_.notify_all();
    } else {
      pool.Serve(omp_get_thread_num());
    }
  }
  failure.Rethrow();
}

template <class Item>
void WorkPool::ForEach(long long count, int width, Item&& item) {
  Handout h;
  Start(h, count, width, item);
  Join(h);
}

template <class Item>
void WorkPool::Start(Handout& h, long long count, int width, Item& item) {
  if (count <= 0) return;
  using Plain = std::remove_reference_t<Item>;
  Batch& b = h.batch_;
  b.call = [](void* it, int slot, long long k) { (*static_cast<Plain*>(it))(slot, k); };
  b.item = const_cast<void*>(static_cast<const void*>(&item));
  b.count = count;
  b.width = width;
  b.next.store(0);
  b.ended.store(0);
  h.pool_ = this;
  if (width > 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch_ = &b;
      ++generation_;
    }
    work_.notify_all();
  }
}

inline void WorkPool::Join(Handout& h) {
  if (h.pool_ == nullptr) return;
  h.pool_ = nullptr;
  Batch& b = h.batch_;
  Claim(b, 0);
  if (b.width <= 1) return;
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [&] { return b.ended.load() == b.count && claiming_ == 0; });
  batch_ = nullptr;
}

inline void WorkPool::Claim(Batch& b, int slot) {
  for (;;) {
    const long long k = b.next.fetch_add(1);
    if (k >= b.count) return;
    b.call(b.item, slot, k);
    if (b.ended.fetch_add(1) + 1 == b.count) {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_.notify_all();
    }
  }
}

inline void WorkPool::Serve(int slot) {
  std::uint64_t seen = 0;
  for (;;) {
    Batch* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return done_ || (batch_ != nullptr && generation_ != seen); });
      if (done_) return;
      seen = generation_;
      if (slot >= batch_->width) continue;
      b = batch_;
      ++claiming_;
    }
    Claim(*b, slot);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --claiming_;
    }
    ended_.notify_all();
  }
}
