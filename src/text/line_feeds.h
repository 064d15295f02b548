// How read text puts down its line breaks. A document holds a line break as a
// line feed; a reader puts each line feed down as CR LF unless a carriage
// return already stands before it, so a text saved with CR LF reads back
// unchanged.
#pragma once

#include "text/wide_string.h"

namespace orvel {

enum class LineFeeds { kAsTheyAre, kAsCrLf };

// A line feed put down at `out` by the kAsCrLf rule, `start` being where the
// text began; returns the end of what was written (at most two units).
inline WideChar* PutLineFeedAsCrLf(WideChar* out, const WideChar* start) {
  if (out == start || out[-1] != '\r') *out++ = '\r';
  *out++ = '\n';
  return out;
}

// `text` with its line feeds put down as CR LF.
WideString WithCarriageReturns(WideStringView text);

}  // namespace orvel
