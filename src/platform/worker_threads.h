// Threads a load or a save may share its work with: started for one
// operation and joined before it returns, so a host never sees them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvel::platform {
namespace native {
class JoinedThread;
}

// How many workers share `items` items: one for every `items_per_worker` at
// least, at most the processors the process may use (UsableProcessors;
// sixteen at most). ORVEL_THREADS in the environment caps the number; 1 turns them off.
std::size_t WorkersFor(std::size_t items, std::size_t items_per_worker);
// The most workers any round may have under that cap: 1 when threads are off.
std::size_t MostWorkers();

// Threads that one load or save shares its work with, held by what runs the
// operation for its length and handed to each step that runs rounds on them:
// started when a round first needs them (on these machines a thread takes
// some 40 microseconds to start and join, and a load runs several rounds),
// kept from round to round, joined when the pool goes. A pool that no round
// needs starts no thread.
class WorkerPool {
 public:
  WorkerPool() noexcept;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs job(0) to job(workers - 1), job(0) on the calling thread and each
  // other on a thread of the pool, and returns once all have ended. The first
  // exception a job throws is rethrown here. Where no thread can be started,
  // the calling thread runs that job too. A round asked for from inside a job
  // of this pool runs on threads started for it alone.
  void Run(std::size_t workers, const std::function<void(std::size_t worker)>& job);

 private:
  // A round of `workers` jobs, two or more, while no other runs.
  void RunRound(std::size_t workers, const std::function<void(std::size_t worker)>& job);
  void Grow(std::size_t threads) noexcept;
  void Serve(std::size_t index);
  void RunJob(std::size_t worker);
  template <typename T>
  T AwaitChange(const std::atomic<T>& value, T seen);
  void WakeSleepers();

  std::atomic<bool> running_round_{false};
  std::vector<std::unique_ptr<native::JoinedThread>> threads_;

  // A round is published by its word: the count of rounds above, and the
  // workers that take part in it (threads 1 to that less one, and the
  // caller) in the low byte. The job is written before the word changes;
  // only the threads taking part read it, and the round ends after them.
  static constexpr std::uint32_t kWorkersMask = 0xFF, kNextRound = 0x100;
  std::atomic<std::uint32_t> round_{0};
  std::atomic<bool> stopping_{false};
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::atomic<std::size_t> threads_busy_{0};
  // Where the pool's threads, and its owner, sleep between changes.
  std::mutex sleep_mutex_;
  std::condition_variable woken_;
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

}  // namespace orvel::platform
