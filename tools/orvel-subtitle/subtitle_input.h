// A subtitle file read for a command: its format by --from or the extension,
// its encoding by --encoding or detection, --strict honoured, the warnings
// printed to standard error.
#pragma once

#include <cstddef>
#include <string>

#include "command_line.h"
#include "text_formats.h"

namespace tool {

struct SubtitleInput {
  ReadResult read;
  std::size_t skipped = 0;  // malformed cues left out
  std::string encoding;
};

// Whether the commands take `path` for a subtitle file rather than a document.
bool IsSubtitleFile(const std::string& path, const Arguments& arguments);

// --fps for the formats timed in frames; 0 when not given. Throws a UsageError for a bad rate.
double FrameRateOption(const Arguments& arguments);

// Throws a WorkError when no cue is readable. With `keep_markup`, the inline
// styles readers keep are not reported as dropped.
SubtitleInput ReadSubtitleFile(const std::string& path, const Arguments& arguments, bool keep_markup = false);

}  // namespace tool
