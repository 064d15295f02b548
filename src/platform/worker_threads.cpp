#include "platform/worker_threads.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvel::platform {
namespace {

constexpr std::size_t kMostWorkers = 16;  // past this the reads wait on memory, not on processors

std::size_t WorkerLimit() {
  // Asked once: the system reads it from a file each time.
  static const std::size_t processors = std::thread::hardware_concurrency();
  std::size_t limit = std::clamp<std::size_t>(processors, 1, kMostWorkers);
  // ORVEL_LOAD_THREADS is the name of earlier versions, which shared loads only.
  for (const char* variable : {"ORVEL_THREADS", "ORVEL_LOAD_THREADS"}) {
    const char* setting = std::getenv(variable);
    if (setting == nullptr || *setting == '\0') continue;
    char* end = nullptr;
    const unsigned long asked = std::strtoul(setting, &end, 10);
    if (*end == '\0' && asked >= 1) limit = std::min<std::size_t>(limit, asked);
  }
  return limit;
}

}  // namespace

std::size_t WorkersFor(std::size_t items, std::size_t items_per_worker) {
  return std::clamp<std::size_t>(items / items_per_worker, 1, WorkerLimit());
}

void RunOnWorkers(std::size_t workers, const std::function<void(std::size_t worker)>& job) {
  std::mutex mutex;
  std::exception_ptr failure;
  const auto run = [&](std::size_t worker) {
    try {
      job(worker);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<std::size_t> left_over;
  threads.reserve(workers);
  left_over.reserve(workers);
  for (std::size_t worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(run, worker);
    } catch (const std::exception&) {  // no thread to be had (std::system_error), or no memory for one
      left_over.push_back(worker);
    }
  }
  run(0);
  for (std::size_t worker : left_over) run(worker);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvel::platform
