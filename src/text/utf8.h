// UTF-8 <-> UTF-16, for the parts of the library whose other side speaks UTF-8.
// Invalid input never fails: a malformed UTF-8 sequence or a lone surrogate
// becomes U+FFFD, so nothing is silently cut off.
#pragma once

#include <string>
#include <string_view>

#include "text/wide_string.h"

namespace orvel {

WideString Utf8ToUtf16(std::string_view utf8);
// The same conversion into `out`, replacing its text and reusing its storage.
void Utf8ToUtf16(std::string_view utf8, WideString& out);
std::string Utf16ToUtf8(WideStringView utf16);

}  // namespace orvel
