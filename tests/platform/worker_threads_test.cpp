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

// Which thread ran each job of a round, by job.
std::vector<std::thread::id> RunRound(std::size_t workers) {
  std::vector<std::thread::id> ran_on(workers);
  std::vector<std::atomic<int>> runs(workers);
  RunOnWorkers(workers, [&](std::size_t worker) {
    ran_on[worker] = std::this_thread::get_id();
    ++runs[worker];
  });
  for (std::size_t worker = 0; worker < workers; ++worker) EXPECT_EQ(runs[worker], 1) << worker;
  return ran_on;
}

// Rounds of every size, growing and shrinking, with and without a pool: each
// job runs once, job 0 on the caller, every other on a thread of its own.
TEST(Workers, RunEveryJobOnceInRoundsOfAnySize) {
  for (const bool pooled : {false, true}) {
    SCOPED_TRACE(pooled);
    std::set<std::thread::id> pool_threads;
    {
      std::optional<WorkerPool> pool;
      if (pooled) pool.emplace();
      for (const std::size_t workers : {1, 2, 5, 3, 16, 1, 7, 16}) {
        const std::vector<std::thread::id> ran_on = RunRound(workers);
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
    std::optional<WorkerPool> pool;
    if (pooled) pool.emplace();
    std::atomic<int> ended{0};
    EXPECT_THROW(RunOnWorkers(8,
                              [&](std::size_t worker) {
                                ++ended;
                                if (worker % 3 == 1) throw std::runtime_error("job failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(ended, 8);
    // The pool goes on serving after a failed round.
    EXPECT_EQ(RunRound(4).size(), 4u);
  }
}

// A job that runs a round of its own, inside a pool's round, gets threads of
// its own; pools stand inside one another, the innermost taking the rounds.
TEST(Workers, NestedRoundsAndPoolsComplete) {
  WorkerPool outer;
  std::mutex mutex;
  std::multiset<std::size_t> inner_jobs;
  RunOnWorkers(4, [&](std::size_t) {
    RunOnWorkers(3, [&](std::size_t inner) {
      const std::lock_guard<std::mutex> lock(mutex);
      inner_jobs.insert(inner);
    });
  });
  EXPECT_EQ(inner_jobs, (std::multiset<std::size_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
  {
    WorkerPool inner;
    EXPECT_EQ(RunRound(6).size(), 6u);
  }
  EXPECT_EQ(RunRound(6).size(), 6u);
}

}  // namespace
}  // namespace orvel::platform
