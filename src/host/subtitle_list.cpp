#include "host/subtitle_list.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace orvel {

void SubtitleList::Begin(std::int32_t expected_count) {
  entries_.clear();
  // The room is announced count + 3 in 32-bit arithmetic; computed wider so
  // that an overflow is caught as the negative room it would have wrapped to.
  const std::int64_t room = std::int64_t{expected_count} + 3;
  if (room < 0 || room > std::numeric_limits<std::int32_t>::max()) {
    throw std::length_error("vector too long");
  }
  Reserve(static_cast<std::size_t>(room));
}

std::int32_t SubtitleList::Append(std::int32_t id, WideString text, std::int64_t start_time, std::int64_t end_time,
                                  float position_x, float position_y) {
  return Append(SubtitleEntry{id, std::move(text), start_time, end_time, position_x, position_y});
}

std::int32_t SubtitleList::Append(SubtitleEntry entry) {
  entries_.push_back(std::move(entry));
  return count();
}

}  // namespace orvel
