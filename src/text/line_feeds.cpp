/*
 * Counts the line feeds to size the result for the worst case, then copies line by line and trims.
 */
#include "text/line_feeds.h"

#include <algorithm>

namespace orvel {

WideString WithCarriageReturns(WideStringView text) {
  std::size_t line_feeds = 0;
  for (WideChar c : text) line_feeds += c == '\n' ? 1 : 0;  // a loop the compiler vectorises
  if (line_feeds == 0) return WideString(text);             // most texts: one line
  WideString result(text.size() + line_feeds, WideChar{});
  WideChar* out = result.data();
  const WideChar* const end = text.data() + text.size();
  for (const WideChar* line = text.data();;) {
    const WideChar* const line_end = std::find(line, end, WideChar('\n'));
    out = std::copy(line, line_end, out);
    if (line_end == end) break;
    out = PutLineFeedAsCrLf(out, result.data());
    line = line_end + 1;
  }
  // Line feeds already after a carriage return leave room over: "a\r\nb\n" reserves 7 units and
  // fills 6.
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace orvel
