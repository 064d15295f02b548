#include "html_references.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

#include "format_support.h"
#include "document/document_reader.h"

namespace tool {
namespace {

struct NamedReference {
  std::string_view name;  // with its ";" where HTML needs one
  std::string_view utf8;
};

constexpr NamedReference kNamed[] = {
#include "html_reference_table.inc"
};
constexpr std::size_t kLongestName = 32;

char32_t NumericReference(std::uint32_t value) {
  static const char32_t kC1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (value >= 0x80 && value <= 0x9F) return kC1[value - 0x80];
  return orvel::reader::IsXmlCharacter(value) ? value : 0xFFFD;
}

const NamedReference* FindNamed(std::string_view name) {
  const auto found = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                                      [](const NamedReference& row, std::string_view key) { return row.name < key; });
  return found != std::end(kNamed) && found->name == name ? found : nullptr;
}

}  // namespace

std::size_t HtmlCharacterReference(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hexadecimal = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hexadecimal) ++i;
    const std::size_t start = i;
    std::uint32_t value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) && (hexadecimal || IsDigit(text[i]));
         ++i) {
      const int digit = IsDigit(text[i]) ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10;
      value = std::min<std::uint32_t>(0x110000, value * (hexadecimal ? 16 : 10) + digit);
    }
    if (i == start) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    out = Utf8Of(NumericReference(value));
    return i - at;
  }
  std::size_t end = i;
  while (end < text.size() && end - i < kLongestName && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
  if (end < text.size() && text[end] == ';') ++end;
  // The longest name of the table the text starts with.
  for (std::size_t length = end - i; length > 0; --length) {
    if (const NamedReference* named = FindNamed(text.substr(i, length))) {
      out = named->utf8;
      return length + 1;
    }
  }
  return 0;
}

}  // namespace tool
