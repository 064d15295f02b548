// The one Unicode codec of the library, its engine and its tool: UTF-8 and
// UTF-16 into each other and into code points. Invalid input never fails: a
// malformed UTF-8 sequence or a lone surrogate becomes U+FFFD, so nothing is
// silently cut off (unless a caller asks for another rule, as below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_feeds.h"
#include "text/wide_string.h"

namespace orvel {

WideString Utf8ToUtf16(std::string_view utf8);
// The same conversion into `out`, replacing its text and reusing its storage;
// its line feeds put down as `line_feeds` says.
void Utf8ToUtf16(std::string_view utf8, WideString& out, LineFeeds line_feeds = LineFeeds::kAsTheyAre);
// The same conversion into `out`, which has room for Utf16Room units;
// returns the end of what was written. Where `readable` bytes from the text's
// start may be read, past its end, the conversion loads whole blocks up to there.
WideChar* Utf8ToUtf16(std::string_view utf8, WideChar* out, LineFeeds line_feeds, std::size_t readable = 0);
// Room for the conversion of `bytes` bytes: never more units than bytes, and
// under kAsCrLf a carriage return for each line feed; and sixteen more, which
// the conversion may write over while it puts down eight units at a time.
constexpr std::size_t Utf16Room(std::size_t bytes, LineFeeds line_feeds) {
  return (line_feeds == LineFeeds::kAsCrLf ? 2 * bytes : bytes) + 16;
}
std::string Utf16ToUtf8(WideStringView utf16);
// The same conversion into `out`, replacing its text and reusing its storage.
void Utf16ToUtf8(WideStringView utf16, std::string& out);

// UTF-16 little-endian bytes, `units` code units of them, as UTF-8 into
// [out, out_end), which holds all of it (three bytes a unit always do, and so
// does the measure below); returns the end of what was written, or null at a
// lone surrogate, which makes a file no document (XML refuses it). Nothing
// past `out_end` is touched.
char* Utf16LeBytesToUtf8(const unsigned char* bytes, std::size_t units, char* out, const char* out_end);
// How many bytes that conversion writes; kHoldsLoneSurrogate where it gives null.
inline constexpr std::size_t kHoldsLoneSurrogate = SIZE_MAX;
std::size_t Utf8LengthOfUtf16LeBytes(const unsigned char* bytes, std::size_t units);

// Code points of UTF-16 text, up to its end or its first NUL.
std::u32string Utf16ToCodePoints(std::u16string_view utf16);
std::u32string Utf16ToCodePoints(const char16_t* terminated);
// One code point appended as UTF-8; a surrogate or a value beyond U+10FFFF as U+FFFD.
void AppendUtf8(char32_t code_point, std::string& out);
// Whether the bytes are UTF-8 without a malformed, overlong or surrogate sequence.
bool IsValidUtf8(std::string_view bytes);

// The length of `utf8` without a multi-byte sequence that its end cuts short,
// so that text handed on in pieces is converted whole characters at a time.
std::size_t CompleteUtf8Length(std::string_view utf8);

}  // namespace orvel
