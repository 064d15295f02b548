#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <fstream>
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

std::vector<std::string> CpuQuotaTexts() {
  // Version 2 control groups: the process's group is the line "0::/PATH".
  std::ifstream groups("/proc/self/cgroup");
  std::string group;
  for (std::string line; std::getline(groups, line);) {
    if (line.rfind("0::", 0) == 0) group = line.substr(3);
  }
  std::vector<std::string> texts;
  if (group.empty() || group.front() != '/') return texts;
  for (;;) {
    std::ifstream cpu_max("/sys/fs/cgroup" + (group == "/" ? std::string() : group) + "/cpu.max");
    std::string text;
    if (cpu_max && std::getline(cpu_max, text)) texts.push_back(text);
    if (group == "/") break;
    const std::size_t slash = group.rfind('/');
    group.erase(slash == 0 ? 1 : slash);
  }
  return texts;
}

}  // namespace orvel::platform::native
