#include "xml/xml_characters.h"

#include <algorithm>

namespace orvel::xml {
namespace {

constexpr WideChar kReplacement = 0xFFFD;

bool IsHighSurrogate(WideChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether the unit at `i` starts no allowed character: a lone surrogate takes
// its neighbour into account, a pair stands for a character beyond U+FFFF.
bool IsForbiddenAt(WideStringView text, std::size_t i) {
  const WideChar unit = text[i];
  if (unit >= 0x20 && unit < 0xD800) return false;  // nearly every unit of a real text
  if (IsHighSurrogate(unit)) return i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(unit)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return !IsXmlCharacter(unit);
}

}  // namespace

bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

WideStringView WithXmlCharactersOnly(WideStringView text, WideString& storage) {
  std::size_t i = 0;
  while (i < text.size() && !IsForbiddenAt(text, i)) ++i;
  if (i == text.size()) return text;
  storage.assign(text);
  for (; i < storage.size(); ++i) {
    if (IsForbiddenAt(text, i)) storage[i] = kReplacement;
  }
  return storage;
}

}  // namespace orvel::xml
