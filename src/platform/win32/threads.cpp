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

}  // namespace orvel::platform::native
