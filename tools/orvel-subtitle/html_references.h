// Character references as HTML reads them in text, for the formats that take
// HTML's rules (WebVTT cue text, SAMI).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tool {

// The reference at `at`, where text[at] is '&': "&amp;", the legacy "&amp"
// without ";", "&#233;", "&#xE9;". Its length, 0 when there is none, and its
// text as UTF-8 in `out`. Names are matched longest first by HTML's table;
// numbers of C1 controls mean their Windows-1252 characters.
std::size_t HtmlCharacterReference(std::string_view text, std::size_t at, std::string& out);

}  // namespace tool
