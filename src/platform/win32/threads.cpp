#include <windows.h>

#include <bit>
#include <thread>
#include <utility>

#include "platform/native_calls.h"

namespace orvel::platform::native {

// The system's default stack: the Windows DOM shares no load or save with
// threads, so only tests start any here.
struct JoinedThread::Running {
  std::thread thread;
};

JoinedThread::JoinedThread(std::size_t, std::function<void()> run)
    : running_(std::make_unique<Running>(Running{std::thread(std::move(run))})) {}

JoinedThread::~JoinedThread() { running_->thread.join(); }

std::size_t AffinityProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
}

// A job object's CPU rate limit is not read.
std::vector<std::string> CpuQuotaTexts() { return {}; }

}  // namespace orvel::platform::native
