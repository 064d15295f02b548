#include "platform/narrow_text.h"

#include <utility>

namespace orvel::platform {

// A conversion is exact when converting back gives the text it started from:
// every replacement character or default character breaks the round trip.
bool NarrowPathToWide(std::string_view narrow, WideString* wide) {
  WideString converted = NarrowToWide(narrow);
  if (WideToNarrow(converted) != narrow) return false;
  *wide = std::move(converted);
  return true;
}

bool WidePathToNarrow(WideStringView wide, std::string* narrow) {
  std::string converted = WideToNarrow(wide);
  if (NarrowToWide(converted) != wide) return false;
  *narrow = std::move(converted);
  return true;
}

}  // namespace orvel::platform
