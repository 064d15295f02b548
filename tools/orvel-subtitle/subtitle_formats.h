// SRT and WebVTT: cues in, cues out. Times are milliseconds; markup such as
// <i> is dropped from the text and counted.
#pragma once

#include <string>

#include "cues.h"

namespace tool {

enum class Format { kSrt, kWebVtt };

// The format a file name's extension names; throws a UsageError otherwise.
Format FormatOfName(const std::string& path);
Format FormatNamed(const std::string& name);

struct ParsedCues {
  Cues cues;
  int markup_dropped = 0;  // cues whose text lost markup
};

// Throws a WorkError naming `file_name` and the line at fault.
ParsedCues ParseCues(const std::u16string& text, Format format, const std::string& file_name);
std::string WriteCues(const Cues& cues, Format format);

}  // namespace tool
