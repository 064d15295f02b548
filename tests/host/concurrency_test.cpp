// Many hosts at once, one per thread, each saving, loading and rendering:
// hosts share nothing, so every thread sees exactly its own work.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/call_log.h"
#include "support/hosts.h"
#include "support/test_platform.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 5;

// Returns the number of mismatches this thread saw.
int SaveLoadRender(const std::filesystem::path& path, int thread) {
  // Declared before the hosts, so it is destroyed last, once both are gone.
  ThreadApartment apartment;
  int mismatches = 0;
  std::vector<std::uint32_t> pixels(64 * 48);
  for (int round = 0; round < kRounds; ++round) {
    // Runs from 20 (thread 0, round 0) to 39 (thread 15, round 4). It grows by one each round, so
    // a file left from the round before shows up as a wrong count.
    const int entries = 20 + thread + round;
    {
      DumperHost writer = NewDumper();
      writer->SetFaceAlpha(thread);
      writer->BeginSubtitleList(entries);
      for (int i = 0; i < entries; ++i) {
        const std::basic_string<OrvelWideChar> text(static_cast<size_t>(1 + i % 7), 'a' + thread % 26);
        // The start time holds the thread in millions and the entry below it: thread 3, entry 5
        // gives 3000005. The index stays under 39, so two threads never share a start time.
        writer->AddSubtitle(i, text.c_str(), thread * 1000000LL + i, i, 0.5f, 0.9f);
      }
      mismatches += writer->SaveToFileW(Wide(path).c_str()) != S_OK;
    }
    ParserHost reader = NewParser();
    reader->SetCanvasSize(64, 48, 0);
    reader->SetRenderColors(0xFFFFFFFF, static_cast<std::uint32_t>(thread), 0);
    mismatches += reader->LoadFromFileW(Wide(path).c_str()) != S_OK;
    std::int32_t count = 0, alpha = -1;
    reader->GetSubtitleCount(&count);
    reader->GetFaceAlpha(&alpha);
    // The starting alpha of -1 equals no thread number, so a getter that writes nothing counts as
    // a mismatch.
    mismatches += count != entries || alpha != thread;
    for (std::int32_t i = 0; i < count; ++i) {
      std::int64_t start = 0, end = 0;
      mismatches += reader->RenderSubtitle(i, pixels.data(), &start, &end) != S_OK;
      mismatches += start != thread * 1000000LL + i || end != i;
      // The second render colour was the thread number, and the last pixel of the canvas must hold
      // it after each rendering.
      mismatches += pixels.back() != static_cast<std::uint32_t>(thread);
    }
  }
  return mismatches;
}

TEST(Concurrency, HostsOnManyThreadsDoNotDisturbEachOther) {
  TempDir dir;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while threads already
    // run. The rest is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] { mismatches += SaveLoadRender(dir / ("thread-" + std::to_string(t) + ".xml"), t); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Empties the process-wide call log, so that a later test in this process does not find these
  // calls.
  TakeCalls();
}

}  // namespace
}  // namespace orvel::testing
