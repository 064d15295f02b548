// A record the host hands to the engine. The engine's get fills its whole
// record, whose size is the engine's own: the host gives every record room
// beyond the fields it knows, zeroed before the get.
#pragma once

#include <cstddef>
#include <type_traits>

namespace orvel {

constexpr std::size_t kEngineRecordBytes = 256;

template <typename Record>
struct EngineRecord {
  static_assert(std::is_standard_layout_v<Record> && sizeof(Record) <= kEngineRecordBytes);

  Record* get() { return &fields; }

  Record fields{};  // at offset 0, where the engine's record starts
  unsigned char room[kEngineRecordBytes - sizeof(Record)]{};
};

}  // namespace orvel
