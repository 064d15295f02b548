// How many processors the process may keep busy at once: what its CPU set
// holds, fewer where a container's CPU quota allows less.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvel::platform {

// The processors of the process's CPU set, cut to its CPU quota (rounded up),
// at least 1. Asks the system each time.
std::size_t UsableProcessors();

// The processors a cgroup `cpu.max` text ("QUOTA PERIOD" in microseconds, or
// "max PERIOD") gives, rounded up; 0 for no limit or text that is not one.
std::size_t ProcessorsInQuota(std::string_view cpu_max);

}  // namespace orvel::platform
