// The library's wide text: UTF-16 code units in the platform's wide character
// type (char16_t on Linux, wchar_t on Windows).
#pragma once

#include <string>
#include <string_view>

#include "orvel_subtitle.h"

namespace orvel {

using WideChar = OrvelWideChar;
using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;

static_assert(sizeof(WideChar) == 2, "wide text is UTF-16");

}  // namespace orvel
