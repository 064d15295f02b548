// The ordered list of timed subtitles of a host. It checks nothing about the
// entries: ids may repeat, times may overlap or run backwards.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "text/wide_string.h"

namespace orvel {

struct SubtitleEntry {
  std::int32_t id = 0;
  WideString text;
  std::int64_t start_time = 0;
  std::int64_t end_time = 0;
  float position_x = 0.0f;  // normalised to the 320 by 240 reference canvas
  float position_y = 0.0f;
};

class SubtitleList {
 public:
  // Empties the list, keeping its storage, and reserves room for the announced
  // entries and three more. Room that is negative, or beyond the signed 32-bit
  // range, throws std::length_error("vector too long") with the list empty.
  void Begin(std::int32_t expected_count);

  // Appends one entry and returns the new count. If this throws (out of
  // memory), the list is as it was before the call.
  std::int32_t Append(std::int32_t id, WideString text, std::int64_t start_time, std::int64_t end_time,
                      float position_x, float position_y);

  // The same for an entry already made.
  std::int32_t Append(SubtitleEntry entry);
  // Replaces every entry, taking over their storage.
  void Assign(std::vector<SubtitleEntry> entries) { entries_ = std::move(entries); }
  // Every entry, with its storage; the list is left empty.
  std::vector<SubtitleEntry> TakeEntries() { return std::exchange(entries_, {}); }

  // Only ever enlarges the capacity, to exactly `count`.
  void Reserve(std::size_t count) { entries_.reserve(count); }

  bool empty() const { return entries_.empty(); }
  std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
  std::size_t capacity() const { return entries_.capacity(); }
  const SubtitleEntry& at(std::size_t index) const { return entries_[index]; }
  std::vector<SubtitleEntry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<SubtitleEntry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<SubtitleEntry> entries_;
};

}  // namespace orvel
