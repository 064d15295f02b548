// Conversion between narrow text in the system's narrow encoding and UTF-16.
// Windows: the ANSI code page. Linux: the codeset of the process locale, UTF-8
// when that locale is plain C/POSIX. A character the narrow encoding cannot
// hold becomes "?"; narrow bytes that are not valid text become U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "text/wide_string.h"

namespace orvel::platform {

WideString NarrowToWide(std::string_view narrow);
std::string WideToNarrow(WideStringView wide);

// A path must name exactly the file its caller meant: these fail (false)
// where the other encoding cannot hold every character, instead of replacing it.
bool NarrowPathToWide(std::string_view narrow, WideString* wide);
bool WidePathToNarrow(WideStringView wide, std::string* narrow);

}  // namespace orvel::platform
