#include "xml/xml_characters.h"

#include <algorithm>

namespace orvel::xml {
namespace {

constexpr WideChar kReplacement = 0xFFFD;

bool IsHighSurrogate(WideChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether the unit at `i` starts no allowed character: a lone surrogate takes
// its neighbour into account.
bool IsForbiddenAt(WideStringView text, std::size_t i) {
  const WideChar unit = text[i];
  if (unit >= 0x20 && unit < 0xD800) return false;  // nearly every unit of a real text
  if (unit < 0x20) return unit != '\t' && unit != '\n' && unit != '\r';
  if (IsHighSurrogate(unit)) return i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(unit)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return unit == 0xFFFE || unit == 0xFFFF;
}

}  // namespace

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
