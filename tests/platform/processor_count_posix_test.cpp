#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "platform/processor_count.h"

namespace orvel::platform {
namespace {

// A thread whose CPU set holds the first `count` processors of this one's
// counts that many, as a process started under such a mask does.
TEST(ProcessorCount, FollowTheCpuSet) {
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own)) allowed.push_back(cpu);
  }
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    if (allowed.size() < count) continue;
    std::size_t seen = 0;
    std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &set);
      ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
      seen = UsableProcessors();
    }).join();
    EXPECT_EQ(seen, count);
  }
}

}  // namespace
}  // namespace orvel::platform
