#include "platform/processor_count.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <thread>

#include "platform/native_calls.h"

namespace orvel::platform {
namespace {

// A whole number at the start of `text`, which advances past it; false when there is none.
bool TakeNumber(std::string_view* text, unsigned long long* number) {
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), *number);
  if (error != std::errc() || end == text->data()) return false;
  text->remove_prefix(static_cast<std::size_t>(end - text->data()));
  return true;
}

}  // namespace

std::size_t ProcessorsInQuota(std::string_view cpu_max) {
  unsigned long long quota = 0, period = 0;
  if (!TakeNumber(&cpu_max, &quota) || cpu_max.empty() || cpu_max.front() != ' ') return 0;
  cpu_max.remove_prefix(1);
  if (!TakeNumber(&cpu_max, &period) || period == 0 || quota == 0) return 0;
  if (!cpu_max.empty() && cpu_max != "\n") return 0;
  return static_cast<std::size_t>(std::max<unsigned long long>(1, quota / period + (quota % period != 0)));
}

std::size_t UsableProcessors() {
  std::size_t processors = native::AffinityProcessors();
  if (processors == 0) processors = std::thread::hardware_concurrency();
  for (const std::string& cpu_max : native::CpuQuotaTexts()) {
    const std::size_t allowed = ProcessorsInQuota(cpu_max);
    if (allowed != 0) processors = std::min(processors, allowed);
  }
  return std::max<std::size_t>(processors, 1);
}

}  // namespace orvel::platform
