// What is on screen when: a document's entries, which may overlap, as a
// sequence of frames that do not, each showing every entry active in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool::disc {

struct EntryTime {
  std::int64_t start_ms = 0, end_ms = 0;
};

struct Frame {
  std::int64_t start_ms = 0, end_ms = 0;
  std::vector<std::int32_t> entries;  // document indices, in document order
  bool cleared_after = true;          // false when the next frame starts as this one ends
};

struct Timeline {
  std::vector<Frame> frames;
  std::vector<std::string> notes;  // entries left out, with their index
};

// An entry whose end is not after its start shows nothing and is left out
// with a note; overlapping entries share the frames in which both are active.
Timeline PlanFrames(const std::vector<EntryTime>& entries);

}  // namespace tool::disc
