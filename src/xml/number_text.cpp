#include "xml/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvel::xml {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view SkipSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

// Takes an optional sign off the front; true when it was a minus.
bool TakeSign(std::string_view& text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
  }
  return false;
}

int DigitValue(char c, int base) {
  if (base == 10) {
    const unsigned decimal = static_cast<unsigned char>(c) - unsigned{'0'};
    return decimal < 10 ? static_cast<int>(decimal) : -1;
  }
  int value = 36;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'z')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

struct Magnitude {
  std::uint64_t value = 0;
  bool overflow = false;  // beyond `limit`
};

// Leading digits of `text` in `base`, saturating above `limit`.
Magnitude ReadDigits(std::string_view text, int base, std::uint64_t limit) {
  if (base == 10) {
    // Up to 19 decimal digits fit 64 bits unchecked, which covers every
    // number a document normally holds; longer runs take the checked loop.
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (; count < text.size() && count < 19; ++count) {
      const unsigned digit = static_cast<unsigned char>(text[count]) - unsigned{'0'};
      if (digit >= 10) break;
      value = value * 10 + digit;
    }
    if (count == text.size() || DigitValue(text[count], 10) < 0) return Magnitude{value, value > limit};
  }
  const auto radix = static_cast<std::uint64_t>(base);
  // value * radix + digit stays within limit while value < cutoff, or equals it
  // with digit <= last_digit.
  const std::uint64_t cutoff = limit / radix;
  const std::uint64_t last_digit = limit % radix;
  Magnitude magnitude;
  for (char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) break;
    if (magnitude.overflow) continue;
    const auto d = static_cast<std::uint64_t>(digit);
    if (magnitude.value > cutoff || (magnitude.value == cutoff && d > last_digit)) {
      magnitude.overflow = true;
    } else {
      magnitude.value = magnitude.value * radix + d;
    }
  }
  return magnitude;
}

// A signed decimal clamped to [min, max].
template <typename Int>
Int ParseSignedDecimal(std::string_view text) {
  text = SkipSpace(text);
  const bool negative = TakeSign(text);
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
  const std::uint64_t limit = negative ? max + 1 : max;
  const Magnitude magnitude = ReadDigits(text, 10, limit);
  if (magnitude.overflow) return negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
  if (negative) return static_cast<Int>(0 - magnitude.value);  // two's complement, no overflow
  return static_cast<Int>(magnitude.value);
}

std::uint32_t ParseHexadecimal(std::string_view text) {
  text = SkipSpace(text);
  const bool negative = TakeSign(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      DigitValue(text.size() > 2 ? text[2] : ' ', 16) >= 0) {
    text.remove_prefix(2);
  }
  const Magnitude magnitude = ReadDigits(text, 16, 0xFFFFFFFFu);
  if (magnitude.overflow) return 0xFFFFFFFFu;
  const auto value = static_cast<std::uint32_t>(magnitude.value);
  return negative ? 0u - value : value;
}

// Decimal exponent of the leading digit of a number that from_chars found out
// of range: positive means it overflowed, otherwise it underflowed.
bool OverflowedRange(std::string_view number, bool hexadecimal) {
  long long exponent = 0;
  long long leading = 0;
  bool seen_digit = false, after_point = false;
  size_t i = hexadecimal ? 2 : 0;
  const char exponent_letter = hexadecimal ? 'p' : 'e';
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.') {
      after_point = true;
    } else if (DigitValue(c, hexadecimal ? 16 : 10) >= 0) {
      if (c != '0') seen_digit = true;
      if (!seen_digit && after_point) --leading;
      if (seen_digit && !after_point) ++leading;
    } else {
      break;
    }
  }
  if (i < number.size() && (number[i] | 0x20) == exponent_letter) {
    exponent = ParseSignedDecimal<std::int32_t>(number.substr(i + 1));
  }
  return leading + exponent > 0;
}

// Double to float by IEEE rounding, also beyond the float range (to infinity).
float NarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    // Halfway between the largest float and the next power of two rounds up.
    const double halfway = kMax + std::ldexp(1.0, 103);
    const float edge =
        std::fabs(value) >= halfway ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return value < 0 ? -edge : edge;
  }
  return static_cast<float>(value);
}

// Plain decimals of at most 15 digits and no exponent, the form positions and
// sizes are written in. Digits and power of ten are then exact doubles, so
// one division rounds as the full conversion does; anything else is left to it.
// Reads from `text` while `more` holds for the next character; returns where
// it stopped, or null when the digits are none or too many.
template <typename More>
const char* ReadShortDecimal(const char* text, More more, double* value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t digits = 0;
  int digit_count = 0;
  int fraction_digits = 0;
  bool after_point = false;
  for (; more(text); ++text) {
    const unsigned digit = static_cast<unsigned char>(*text) - unsigned{'0'};
    if (digit < 10) {
      if (++digit_count > 15) return nullptr;
      digits = digits * 10 + digit;
      fraction_digits += after_point ? 1 : 0;
    } else if (*text == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  if (digit_count == 0) return nullptr;
  *value = static_cast<double>(digits) / kPowersOfTen[fraction_digits];
  return text;
}

bool ParseShortDecimal(std::string_view number, double* value) {
  const char* const end = number.data() + number.size();
  const char* const stop = ReadShortDecimal(
      number.data(), [end](const char* at) { return at != end; }, value);
  return stop != nullptr && (stop == end || (*stop | 0x20) != 'e');
}

// An optional minus and at most `most_digits` decimal digits, the whole of
// NUL-terminated `text`: too few digits to leave the range of Int.
template <typename Int>
bool ParsePlainInteger(const char* text, int most_digits, Int* value) {
  const bool negative = *text == '-';
  text += negative ? 1 : 0;
  std::uint64_t magnitude = 0;
  int count = 0;
  for (unsigned digit; (digit = static_cast<unsigned char>(*text) - unsigned{'0'}) < 10; ++text) {
    if (++count > most_digits) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (count == 0 || *text != '\0') return false;
  *value = static_cast<Int>(negative ? 0 - magnitude : magnitude);
  return true;
}

// The standard conversion, infinities and not-a-number included.
float ParseAnyFloat(std::string_view text) {
  text = SkipSpace(text);
  const bool negative = TakeSign(text);
  const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x';
  const std::string_view number = hexadecimal ? text.substr(2) : text;
  if (!number.empty() && number.front() == '-') return 0.0f;  // a second sign: no number
  double value = 0.0;
  if (!hexadecimal && ParseShortDecimal(number, &value)) return NarrowToFloat(negative ? -value : value);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            hexadecimal ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value = OverflowedRange(text, hexadecimal) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    value = 0.0;  // "0x" with no hexadecimal digit reads as the 0 before it
  }
  return NarrowToFloat(negative ? -value : value);
}

}  // namespace

const char* FormatBool(std::uint8_t value) { return value != 0 ? "true" : "false"; }

template <typename Int>
std::string_view FormatInteger(Int value, NumberBuffer& buffer) {
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, value);
  *end = '\0';
  return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

std::string_view FormatInt32(std::int32_t value, NumberBuffer& buffer) { return FormatInteger(value, buffer); }
std::string_view FormatUInt32(std::uint32_t value, NumberBuffer& buffer) { return FormatInteger(value, buffer); }
std::string_view FormatInt64(std::int64_t value, NumberBuffer& buffer) { return FormatInteger(value, buffer); }

namespace {

// "%.6g" of the number d.ddd x 10^exponent, whose digits (at most six, no
// trailing zero) are `digits`, into `out`; returns the end.
char* PrintG(bool negative, std::string_view digits, int exponent, char* out) {
  if (negative) *out++ = '-';
  if (exponent < -4 || exponent >= 6) {
    *out++ = digits[0];
    if (digits.size() > 1) {
      *out++ = '.';
      out = std::copy(digits.begin() + 1, digits.end(), out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    return std::copy(digits.begin(), digits.end(), out);
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  for (std::size_t i = 0; i < whole; ++i) *out++ = i < digits.size() ? digits[i] : '0';
  if (digits.size() > whole) {
    *out++ = '.';
    out = std::copy(digits.begin() + static_cast<std::ptrdiff_t>(whole), digits.end(), out);
  }
  return out;
}

std::string_view FormatFloatToPrecision(float value, NumberBuffer& buffer) {
  // to_chars with a precision is specified as printf's "%.6g" in the C locale.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, static_cast<double>(value),
                                          std::chars_format::general, 6);
  *end = '\0';
  return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

}  // namespace

std::string_view FormatFloat(float value, NumberBuffer& buffer) {
  // The shortest digits that read back as a normal float are its "%.6g"
  // digits whenever there are at most six of them (the float lies within half
  // its step, 2^-24 of it, of them: far nearer than to any other six-digit
  // number), and they come several times faster than a formatting to a
  // precision. Subnormal floats have coarser steps and take the long way.
  if (std::fpclassify(value) != FP_NORMAL && value != 0) return FormatFloatToPrecision(value, buffer);
  char shortest[32];
  const char* const shortest_end =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
  const std::string_view text(shortest, static_cast<std::size_t>(shortest_end - shortest));
  const bool negative = !text.empty() && text.front() == '-';
  const std::size_t e = text.find('e');
  if (e != std::string_view::npos) {
    char digits[16];  // a float's shortest form has at most nine
    std::size_t count = 0;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
      if (c != '.' && count < sizeof digits) digits[count++] = c;
    }
    int exponent = 0;
    std::from_chars(shortest + e + 1 + (text[e + 1] == '+' ? 1 : 0), shortest_end, exponent);
    if (count <= 6) {
      char* const end = PrintG(negative, std::string_view(digits, count), exponent, buffer.data());
      *end = '\0';
      return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
    }
  }
  return FormatFloatToPrecision(value, buffer);
}

std::uint8_t ParseBool(std::string_view text) {
  constexpr std::string_view kTrue = "true";
  if (text.size() != kTrue.size()) return 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((text[i] | 0x20) != kTrue[i]) return 0;
  }
  return 1;
}

std::uint32_t ParseInt32(std::string_view text) {
  if (!text.empty() && text.front() == '#') return ParseHexadecimal(text.substr(1));
  return static_cast<std::uint32_t>(ParseSignedDecimal<std::int32_t>(text));
}

std::uint32_t ParseUInt32(std::string_view text) {
  if (!text.empty() && text.front() == '#') return ParseHexadecimal(text.substr(1));
  const std::int64_t value = ParseSignedDecimal<std::int64_t>(text);
  // Negative decimals as for a signed field: clamped, then the 32-bit pattern.
  if (value < 0) return static_cast<std::uint32_t>(std::max<std::int64_t>(value, INT32_MIN));
  return value > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

std::int64_t ParseInt64(std::string_view text) { return ParseSignedDecimal<std::int64_t>(text); }

float ParseFloat(std::string_view text) {
  const float value = ParseAnyFloat(text);
  return std::isfinite(value) ? value : 0.0f;
}

bool ParsePlainNumber(const char* text, std::int32_t* value) { return ParsePlainInteger(text, 9, value); }

bool ParsePlainNumber(const char* text, std::int64_t* value) { return ParsePlainInteger(text, 18, value); }

bool ParsePlainNumber(const char* text, float* value) {
  const bool negative = *text == '-';
  double magnitude = 0.0;
  const char* const end = ReadShortDecimal(
      text + (negative ? 1 : 0), [](const char* at) { return *at != '\0'; }, &magnitude);
  if (end == nullptr || *end != '\0') return false;
  // Fifteen digits stay far inside the float range: no narrowing rule applies.
  *value = static_cast<float>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace orvel::xml

namespace orvel::xml {

const char* NumberText(WideStringView value, NumberBuffer& buffer) {
  if (value.size() >= buffer.size()) return nullptr;
  for (std::size_t i = 0; i < value.size(); ++i) {
    buffer[i] = value[i] < 0x80 ? static_cast<char>(value[i]) : '\x7F';
  }
  buffer[value.size()] = '\0';
  return buffer.data();
}

namespace {

// Plain ASCII is its own narrow text in every narrow encoding.
template <typename Number, typename Parse>
bool ParseAscii(const char* utf8, Number* value, Parse parse) {
  std::size_t length = 0;
  unsigned char bytes = 0;
  for (; utf8[length] != '\0' && length < kNumberTextCapacity; ++length) {
    bytes |= static_cast<unsigned char>(utf8[length]);
  }
  if (length >= kNumberTextCapacity || bytes >= 0x80) return false;
  *value = static_cast<Number>(parse(std::string_view(utf8, length)));
  return true;
}

}  // namespace

bool ParseAsciiNumber(const char* utf8, std::int32_t* value) { return ParseAscii(utf8, value, ParseInt32); }
bool ParseAsciiNumber(const char* utf8, std::int64_t* value) { return ParseAscii(utf8, value, ParseInt64); }
bool ParseAsciiNumber(const char* utf8, float* value) { return ParseAscii(utf8, value, ParseFloat); }

}  // namespace orvel::xml
