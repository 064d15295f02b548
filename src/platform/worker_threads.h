// Threads a load or a save may share its work with: started for one
// operation and joined before it returns, so a host never sees them.
#pragma once

#include <cstddef>
#include <functional>

namespace orvel::platform {

// How many workers share `items` items: one for every `items_per_worker` at
// least, at most the processors (sixteen at most). ORVEL_THREADS (or
// ORVEL_LOAD_THREADS) in the environment caps the number; 1 turns them off.
std::size_t WorkersFor(std::size_t items, std::size_t items_per_worker);

// Runs job(0) to job(workers - 1), job(0) on the calling thread and each
// other on a thread of its own, and returns once all have ended. The first
// exception a job throws is rethrown here. Where no thread can be started,
// the calling thread runs that job too.
void RunOnWorkers(std::size_t workers, const std::function<void(std::size_t worker)>& job);

}  // namespace orvel::platform
