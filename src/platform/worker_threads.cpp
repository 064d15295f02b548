#include "platform/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/native_calls.h"
#include "platform/processor_count.h"

namespace orvel::platform {
namespace {

constexpr std::size_t kMostWorkers = 16;  // past this the reads wait on memory, not on processors

// The jobs are loops over buffers, with little on their stacks. Small stacks
// start in half the time, and more of them stay in the system's cache of
// stacks, so that a thread's start and end map and unmap no memory.
constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 20;

}  // namespace

std::size_t MostWorkers() {
  // Asked once: the system reads it from files each time.
  static const std::size_t processors = UsableProcessors();
  std::size_t limit = std::clamp<std::size_t>(processors, 1, kMostWorkers);
  const char* setting = std::getenv("ORVEL_THREADS");
  if (setting != nullptr && *setting != '\0') {
    char* end = nullptr;
    const unsigned long asked = std::strtoul(setting, &end, 10);
    if (*end == '\0' && asked >= 1) limit = std::min<std::size_t>(limit, asked);
  }
  return limit;
}

std::size_t WorkersFor(std::size_t items, std::size_t items_per_worker) {
  // Work for one asks the system nothing: a small load in a fresh process would pay for it.
  const std::size_t wanted = items / items_per_worker;
  return wanted <= 1 ? 1 : std::min(wanted, MostWorkers());
}

WorkerPool::WorkerPool() noexcept = default;

WorkerPool::~WorkerPool() {
  stopping_.store(true, std::memory_order_relaxed);
  round_.fetch_add(kNextRound, std::memory_order_release);
  WakeSleepers();
  threads_.clear();  // joins them
}

void WorkerPool::Run(std::size_t workers, const std::function<void(std::size_t worker)>& job) {
  if (workers <= 1) {
    job(0);
    return;
  }
  // Only the owner starts a round, and only between rounds: any other asker is inside a job.
  if (running_round_.load(std::memory_order_acquire)) {
    WorkerPool own;
    own.RunRound(workers, job);
    return;
  }
  RunRound(workers, job);
}

void WorkerPool::Grow(std::size_t threads) noexcept {
  try {
    threads_.reserve(threads);
    while (threads_.size() < threads) {
      const std::size_t index = threads_.size() + 1;
      threads_.push_back(std::make_unique<native::JoinedThread>(kWorkerStackBytes, [this, index] { Serve(index); }));
    }
  } catch (const std::exception&) {
    // No thread (or no memory) to be had: the round runs on the threads there are.
  }
}

void WorkerPool::RunJob(std::size_t worker) {
  try {
    (*job_)(worker);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(failure_mutex_);
    if (!failure_) failure_ = std::current_exception();
  }
}

// Waits until `value` is no longer `seen`: a while awake, since the next
// round of a load usually comes within microseconds and waking a sleeping
// thread takes far longer, then asleep until WakeSleepers.
template <typename T>
T WorkerPool::AwaitChange(const std::atomic<T>& value, T seen) {
  constexpr int kAwakeTries = 256;
  for (int tries = 0; tries < kAwakeTries; ++tries) {
    const T now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
    std::this_thread::yield();
  }
  T now = seen;
  std::unique_lock<std::mutex> lock(sleep_mutex_);
  woken_.wait(lock, [&] { return (now = value.load(std::memory_order_acquire)) != seen; });
  return now;
}

// After a change a sleeper waits for: taking the lock first means no sleeper
// is between its last look at the value and its sleep.
void WorkerPool::WakeSleepers() {
  { const std::lock_guard<std::mutex> lock(sleep_mutex_); }
  woken_.notify_all();
}

void WorkerPool::Serve(std::size_t index) {
  std::uint32_t served = 0;
  for (;;) {
    served = AwaitChange(round_, served);
    if (stopping_.load(std::memory_order_relaxed)) return;
    if (index >= (served & kWorkersMask)) continue;  // not needed this round
    RunJob(index);
    if (threads_busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) WakeSleepers();
  }
}

void WorkerPool::RunRound(std::size_t workers, const std::function<void(std::size_t worker)>& job) {
  Grow(std::min<std::size_t>(workers - 1, kWorkersMask - 1));
  const std::size_t helpers = std::min(workers - 1, threads_.size());
  running_round_.store(true, std::memory_order_release);
  job_ = &job;
  failure_ = nullptr;
  threads_busy_.store(helpers, std::memory_order_relaxed);
  // Publishes the round's job; the threads that take part are in the number.
  const std::uint32_t number = (round_.load(std::memory_order_relaxed) & ~kWorkersMask) + kNextRound;
  round_.store(number | static_cast<std::uint32_t>(helpers + 1), std::memory_order_release);
  WakeSleepers();
  RunJob(0);
  for (std::size_t worker = helpers + 1; worker < workers; ++worker) RunJob(worker);
  for (std::size_t busy = threads_busy_.load(std::memory_order_acquire); busy != 0;
       busy = threads_busy_.load(std::memory_order_acquire)) {
    AwaitChange(threads_busy_, busy);
  }
  running_round_.store(false, std::memory_order_release);
  job_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace orvel::platform
