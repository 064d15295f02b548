#include "format_support.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "document/document_reader.h"

namespace tool {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF is one break, so "a\r\nb" has two lines, not three.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A final break adds no empty line: "a\n" gives one line, "a\n\n" two.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// substr stops at the end of a shorter text, which then compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::int64_t> TakeDigits(std::string_view text, std::size_t& at, std::size_t max_digits,
                                       std::size_t* count) {
  const std::size_t start = at;
  std::int64_t value = 0;
  bool overflow = false;
  while (at < text.size() && IsDigit(text[at])) {
    // Tested before multiplying, with room for a digit of 9, so the signed value cannot overflow.
    if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) overflow = true;
    if (!overflow && at - start < max_digits) value = value * 10 + (text[at] - '0');
    // All the digits are passed over even when the number is refused: "1234" with max_digits 3
    // returns nothing, moves `at` by 4 and sets the count to 4.
    ++at;
  }
  if (count != nullptr) *count = at - start;
  // More digits than any time or percentage holds is no number.
  if (at == start || at - start > max_digits || overflow) return std::nullopt;
  return value;
}

std::string FormatClock(std::int64_t ms, char separator, int hour_digits, int fraction_digits) {
  if (ms < 0) ms = 0;
  // Hundredths are cut, not rounded, so no carry into the seconds arises: 3723456 ms with one hour
  // digit and two fraction digits is 1:02:03.45.
  const std::int64_t fraction = fraction_digits == 2 ? ms % 1000 / 10 : ms % 1000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%0*lld:%02lld:%02lld%c%0*lld", hour_digits,
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), separator, fraction_digits, static_cast<long long>(fraction));
  return buffer;
}

std::string FormatDecimal(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // Without a point the zeros are significant, and "100" must not become "1". With one, "1.50"
  // becomes "1.5" and "2.00" becomes "2".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

std::string Utf8Of(char32_t c) {
  std::string utf8;
  orvel::reader::AppendUtf8(c, utf8);
  return utf8;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values, which a plain char above 0x7F can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace tool
