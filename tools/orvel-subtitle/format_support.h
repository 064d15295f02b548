// Pieces every subtitle text format uses: lines, digits, clock times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The lines of a text; CR LF, lone LF and lone CR each end one. A last line
// without an ending counts; an ending at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Without leading and trailing spaces and tabs.
std::string_view Trim(std::string_view text);
bool IsBlank(std::string_view text);
bool IsDigit(char c);
bool StartsWith(std::string_view text, std::string_view prefix);
// Case-insensitive for ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The run of ASCII digits at `at`, advancing past it; its value when it has
// between 1 and `max_digits` digits.
std::optional<std::int64_t> TakeDigits(std::string_view text, std::size_t& at, std::size_t max_digits,
                                       std::size_t* count = nullptr);

// HH:MM:SS plus `separator` and the fraction in `fraction_digits` digits
// (3 for milliseconds, 2 for centiseconds); hours take as many digits as they
// need, at least `hour_digits`.
std::string FormatClock(std::int64_t ms, char separator, int hour_digits, int fraction_digits);

// A number for a text format: at most `decimals` decimals, no exponent, no trailing zeros.
std::string FormatDecimal(double value, int decimals);

// One code point as UTF-8.
std::string Utf8Of(char32_t code_point);

// Lower case for ASCII letters.
std::string ToLower(std::string_view text);

}  // namespace tool
