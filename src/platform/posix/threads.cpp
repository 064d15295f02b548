/*
 * Runs a function on a pthread of a requested stack size and joins it on destruction. The function
 * lives in the heap-allocated Running, so the pointer given to the thread stays good until the
 * join.
 */
#include <pthread.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/native_calls.h"

namespace orvel::platform::native {

struct JoinedThread::Running {
  std::function<void()> run;
  pthread_t thread{};
};

namespace {

void* Start(void* running) {
  static_cast<std::function<void()>*>(running)->operator()();
  return nullptr;
}

}  // namespace

JoinedThread::JoinedThread(std::size_t stack_bytes, std::function<void()> run)
    : running_(std::make_unique<Running>(Running{std::move(run)})) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) throw std::system_error(ENOMEM, std::generic_category());
  // A size the system refuses leaves its default.
  pthread_attr_setstacksize(&attributes, stack_bytes);
  const int started = pthread_create(&running_->thread, &attributes, Start, &running_->run);
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error instead of setting errno. Throwing here leaves the destructor
  // unrun, so no unstarted thread is joined.
  if (started != 0) throw std::system_error(started, std::generic_category(), "no thread could be started");
}

JoinedThread::~JoinedThread() { pthread_join(running_->thread, nullptr); }

}  // namespace orvel::platform::native
