#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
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

std::size_t AffinityProcessors() {
  // The set is as large as the system's processor numbers reach: grown until it holds them.
  for (std::size_t capacity = 1024; capacity <= (std::size_t{1} << 20); capacity *= 2) {
    cpu_set_t* set = CPU_ALLOC(capacity);
    if (set == nullptr) return 0;
    const std::size_t bytes = CPU_ALLOC_SIZE(capacity);
    const bool read = sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<std::size_t>(count);
    if (errno != EINVAL) return 0;
  }
  return 0;
}

namespace {

// The first line of a small file, without its line end; empty when it cannot be read.
// Plain reads: a first stream in a process sets up its locale, which costs more than the read.
std::string FirstLine(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  char buffer[4096];
  const ssize_t size = read(file, buffer, sizeof buffer);
  close(file);
  if (size <= 0) return {};
  const std::string_view text(buffer, static_cast<std::size_t>(size));
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

std::vector<std::string> CpuQuotaTexts() {
  // Version 2 control groups: the process's group is the line "0::/PATH" (the only one on a system without version 1).
  const int file = open("/proc/self/cgroup", O_RDONLY | O_CLOEXEC);
  std::string groups;
  if (file >= 0) {
    char buffer[4096];
    for (ssize_t size; (size = read(file, buffer, sizeof buffer)) > 0;)
      groups.append(buffer, static_cast<std::size_t>(size));
    close(file);
  }
  std::string group;
  for (std::size_t start = 0; start < groups.size();) {
    const std::size_t end = std::min(groups.find('\n', start), groups.size());
    if (groups.compare(start, 3, "0::") == 0) group = groups.substr(start + 3, end - start - 3);
    start = end + 1;
  }
  std::vector<std::string> texts;
  if (group.empty() || group.front() != '/') return texts;
  for (;;) {
    std::string text = FirstLine("/sys/fs/cgroup" + (group == "/" ? std::string() : group) + "/cpu.max");
    if (!text.empty()) texts.push_back(std::move(text));
    if (group == "/") break;
    const std::size_t slash = group.rfind('/');
    group.erase(slash == 0 ? 1 : slash);
  }
  return texts;
}

}  // namespace orvel::platform::native
