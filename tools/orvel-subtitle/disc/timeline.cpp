/*
 * Sweeps through the moments at which entries start or end, keeping the set of active ones, and
 * closes and opens a frame at each moment. Entries 0 (0 to 3000 ms) and 1 (1000 to 2000 ms) give
 * three frames: 0 alone, both, then 0 alone again.
 */
#include "disc/timeline.h"

#include <algorithm>
#include <set>

namespace tool::disc {

Timeline PlanFrames(const std::vector<EntryTime>& entries) {
  Timeline timeline;
  struct Change {
    std::int64_t at;
    bool starts;
    std::int32_t entry;
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    if (entries[i].end_ms <= entries[i].start_ms) {
      timeline.notes.push_back("entry " + std::to_string(index) + " ends at " + std::to_string(entries[i].end_ms) +
                               " ms, not after its start at " + std::to_string(entries[i].start_ms) + " ms: left out");
      continue;
    }
    changes.push_back({entries[i].start_ms, true, index});
    changes.push_back({entries[i].end_ms, false, index});
  }
  // Order among equal times does not matter: they are handled as one group, and an entry's own
  // start and end differ.
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  std::set<std::int32_t> active;
  bool open = false;
  for (std::size_t i = 0; i < changes.size();) {
    const std::int64_t at = changes[i].at;
    for (; i < changes.size() && changes[i].at == at; ++i) {
      if (changes[i].starts)
        active.insert(changes[i].entry);
      else
        active.erase(changes[i].entry);
    }
    // Each frame lasts until the next change.
    if (open) timeline.frames.back().end_ms = at;
    open = !active.empty();
    // The end is provisional until the next moment sets it. The last moment empties the set, so no
    // frame is left without its end.
    if (open) timeline.frames.push_back({at, at, {active.begin(), active.end()}, true});
  }
  for (std::size_t i = 0; i + 1 < timeline.frames.size(); ++i) {
    timeline.frames[i].cleared_after = timeline.frames[i + 1].start_ms != timeline.frames[i].end_ms;
  }
  return timeline;
}

}  // namespace tool::disc
