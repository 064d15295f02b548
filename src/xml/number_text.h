// The text forms of booleans and numbers in documents, in one place. They are
// independent of the process locale: a point is always the decimal separator.
//
// Reading never fails: text without a number gives 0.
// - bool: 1 only for "true" in any letter case, the whole text.
// - int32: leading white space, a sign, decimal digits, clamped to the signed
//   32-bit range; text beginning with "#" is hexadecimal (optional "0x" after
//   the sign), a magnitude above 0xFFFFFFFF giving 0xFFFFFFFF, a minus sign the
//   two's complement. The result is the 32-bit pattern.
// - uint32: the same, but decimals up to 4294967295 read whole and larger ones
//   give 0xFFFFFFFF; negative decimals read as for int32.
// - int64: the same decimal rule, clamped to the signed 64-bit range.
// - float: as the C library's decimal conversion reads a double (white space,
//   sign, digits, point, exponent, inf, nan, hexadecimal form), then narrowed;
//   a result that is not finite (inf, nan, beyond the float range) gives 0.
// Writing: "%d", "%u", "%lld" and "%.6g" (correctly rounded, exponent form for
// exponents below -4 or from 6, at least two exponent digits).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "text/wide_string.h"

namespace orvel::xml {

// Numbers are formed and parsed in a buffer of this size, terminator included.
constexpr std::size_t kNumberTextCapacity = 260;
using NumberBuffer = std::array<char, kNumberTextCapacity>;

const char* FormatBool(std::uint8_t value);
std::string_view FormatInt32(std::int32_t value, NumberBuffer& buffer);
std::string_view FormatUInt32(std::uint32_t value, NumberBuffer& buffer);
std::string_view FormatInt64(std::int64_t value, NumberBuffer& buffer);
std::string_view FormatFloat(float value, NumberBuffer& buffer);

std::uint8_t ParseBool(std::string_view text);
std::uint32_t ParseInt32(std::string_view text);
std::uint32_t ParseUInt32(std::string_view text);
std::int64_t ParseInt64(std::string_view text);
float ParseFloat(std::string_view text);

// The readings above of the plain forms numbers are written in, straight from
// a NUL-terminated text without measuring it first: the whole text an optional
// minus and decimal digits (at most 9 for int32, 18 for int64), or for a float
// at most 15 digits with one point among them. False, nothing read, for any
// other text, which the readers above take.
bool ParsePlainNumber(const char* text, std::int32_t* value);
bool ParsePlainNumber(const char* text, std::int64_t* value);
bool ParsePlainNumber(const char* text, float* value);

// A boolean's or number's text from a UTF-16 value, terminated in `buffer`;
// null when it does not fit there with its terminator. Numbers and flags are
// ASCII: any other character stands as a byte no number or flag holds, never
// as a code page's nearest fit (a full-width digit is not a digit), so every
// build reads the same.
const char* NumberText(WideStringView value, NumberBuffer& buffer);

// A number from its terminated UTF-8 value, as the readers above read the
// same value's NumberText: false, nothing read, where only that form can take
// it (a value in other than plain ASCII). Inline, for the plain form nearly
// every value has; ParseAsciiNumber reads the others.
bool ParseAsciiNumber(const char* utf8, std::int32_t* value);
bool ParseAsciiNumber(const char* utf8, std::int64_t* value);
bool ParseAsciiNumber(const char* utf8, float* value);
template <typename Number>
bool ParseUtf8Number(const char* utf8, Number* value) {
  return ParsePlainNumber(utf8, value) || ParseAsciiNumber(utf8, value);
}

}  // namespace orvel::xml
