#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvel::platform {
namespace {

// Which thread ran each job of a round on `pool`, by job.
std::vector<std::thread::id> RunRound(WorkerPool& pool, std::size_t workers) {
  std::vector<std::thread::id> ran_on(workers);
  std::vector<std::atomic<int>> runs(workers);
  pool.Run(workers, [&](std::size_t worker) {
    ran_on[worker] = std::this_thread::get_id();
    ++runs[worker];
  });
  for (std::size_t worker = 0; worker < workers; ++worker) EXPECT_EQ(runs[worker], 1) << worker;
  return ran_on;
}

// Rounds of every size, growing and shrinking, on one pool and each on a
// pool of its own: each job runs once, job 0 on the caller, every other on a
// thread of its own.
TEST(Workers, RunEveryJobOnceInRoundsOfAnySize) {
  for (const bool pooled : {false, true}) {
    SCOPED_TRACE(pooled);
    std::set<std::thread::id> pool_threads;
    {
      WorkerPool shared;
      for (const std::size_t workers : {1, 2, 5, 3, 16, 1, 7, 16}) {
        std::optional<WorkerPool> own;
        const std::vector<std::thread::id> ran_on = RunRound(pooled ? shared : own.emplace(), workers);
        EXPECT_EQ(ran_on[0], std::this_thread::get_id());
        const std::set<std::thread::id> distinct(ran_on.begin(), ran_on.end());
        EXPECT_EQ(distinct.size(), workers);
        pool_threads.insert(ran_on.begin() + 1, ran_on.end());
      }
    }
    // A pool keeps its threads from round to round: as many as the largest round needs.
    if (pooled) {
      EXPECT_EQ(pool_threads.size(), 15u);
    }
  }
}

TEST(Workers, RethrowTheFirstFailureOnceTheRoundHasEnded) {
  for (const bool pooled : {false, true}) {
    SCOPED_TRACE(pooled);
    WorkerPool pool;
    if (pooled) RunRound(pool, 8);  // its threads stand before the round that fails
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.Run(8,
                          [&](std::size_t worker) {
                            ++ended;
                            if (worker % 3 == 1) throw std::runtime_error("job failed");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ended, 8);
    // The pool goes on serving after a failed round.
    EXPECT_EQ(RunRound(pool, 4).size(), 4u);
  }
}

// A job that asks its own pool for a round, on the calling thread or on a
// thread of the pool, gets threads of its own for it; the pool serves the
// next round as before.
TEST(Workers, RoundsAskedForInsideARoundComplete) {
  WorkerPool pool;
  std::mutex mutex;
  std::multiset<std::size_t> inner_jobs;
  std::set<std::thread::id> outer_threads;
  pool.Run(4, [&](std::size_t) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      outer_threads.insert(std::this_thread::get_id());
    }
    pool.Run(3, [&](std::size_t inner) {
      const std::lock_guard<std::mutex> lock(mutex);
      inner_jobs.insert(inner);
    });
  });
  EXPECT_EQ(inner_jobs, (std::multiset<std::size_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(outer_threads.size(), 4u);
  EXPECT_EQ(RunRound(pool, 6).size(), 6u);
}

}  // namespace
}  // namespace orvel::platform
