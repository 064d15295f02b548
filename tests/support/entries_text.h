// The entries of a list as comparable text: each with its numbers' exact bits
// (positions as their float bits), after a unit separator, then its text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/subtitle_list.h"
#include "text/utf8.h"

namespace orvel::testing {

inline std::string EntriesText(const SubtitleList& entries) {
  std::string text;
  for (const SubtitleEntry& e : entries) {
    std::uint32_t x, y;
    std::memcpy(&x, &e.position_x, 4);
    std::memcpy(&y, &e.position_y, 4);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\x1F%d %lld %lld %08x %08x ", e.id, static_cast<long long>(e.start_time),
                  static_cast<long long>(e.end_time), x, y);
    text += numbers;
    text += Utf16ToUtf8(e.text);
  }
  return text;
}

}  // namespace orvel::testing
