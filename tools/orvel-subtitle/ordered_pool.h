// Work items done on several threads, each thread with state of its own (a
// reading host), their results taken in item order on the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "document/document_reader.h"

namespace tool {

// Every processor the process may use unless asked otherwise.
inline std::size_t DefaultJobs() { return orvel::reader::UsableProcessors(); }

// `make_worker` runs once on each thread and returns what does one item there;
// `take` gets each result in order. Items run at most a few per thread ahead
// of `take`, so results never pile up. The first exception, from a worker or
// from `take`, stops the work and reaches the caller.
// A thread the system will not start leaves its share to the others; with
// none started the calling thread does all the work itself.
template <typename Result>
void RunInOrder(std::size_t count, std::size_t jobs,
                const std::function<std::function<Result(std::size_t)>()>& make_worker,
                const std::function<void(std::size_t, Result&&)>& take) {
  jobs = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
  const auto alone = [&] {
    const std::function<Result(std::size_t)> work = make_worker();
    for (std::size_t i = 0; i < count; ++i) take(i, work(i));
  };
  if (jobs == 1) return alone();
  const std::size_t ahead = 4 * jobs;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::size_t, Result> done;
  std::exception_ptr failure;
  std::size_t next = 0, taken = 0;
  bool stop = false;
  auto worker = [&] {
    try {
      const std::function<Result(std::size_t)> work = make_worker();
      for (;;) {
        std::size_t item;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return stop || next >= count || next < taken + ahead; });
          if (stop || next >= count) return;
          item = next++;
        }
        Result result = work(item);
        std::lock_guard lock(mutex);
        done.emplace(item, std::move(result));
        changed.notify_all();
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
      changed.notify_all();
    }
  };
  // Joined on every way out, so that no joinable thread is ever destroyed.
  struct Threads {
    std::vector<std::thread> started;
    ~Threads() {
      for (std::thread& thread : started) thread.join();
    }
  } threads;
  try {
    threads.started.reserve(jobs);
    for (std::size_t i = 0; i < jobs; ++i) threads.started.emplace_back(worker);
  } catch (const std::exception&) {
    // std::system_error (no thread to be had) or std::bad_alloc: fewer threads do the work.
  }
  if (threads.started.empty()) return alone();
  try {
    while (taken < count) {
      std::optional<Result> result;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failure || done.count(taken) != 0; });
        if (failure) break;
        const auto found = done.find(taken);
        result.emplace(std::move(found->second));
        done.erase(found);
      }
      take(taken, std::move(*result));
      std::lock_guard lock(mutex);
      ++taken;
      changed.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(mutex);
    if (!failure) failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& thread : threads.started) thread.join();
  threads.started.clear();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tool
