#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Writers into storage sized for the worst case beforehand: no reallocation,
// no per-character bookkeeping, which the hot paths of loads and saves need.
WideChar* PutUtf16(WideChar* out, char32_t code_point) {
  if (code_point < 0x10000) {
    *out++ = static_cast<WideChar>(code_point);
  } else {
    code_point -= 0x10000;
    *out++ = static_cast<WideChar>(0xD800 + (code_point >> 10));
    *out++ = static_cast<WideChar>(0xDC00 + (code_point & 0x3FF));
  }
  return out;
}

char* PutUtf8(char* out, char32_t code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace

WideString Utf8ToUtf16(std::string_view utf8) {
  WideString out;
  Utf8ToUtf16(utf8, out);
  return out;
}

void Utf8ToUtf16(std::string_view utf8, WideString& out) {
  out.resize(utf8.size());  // never more units than bytes
  WideChar* next = out.data();
  size_t i = 0;
  while (i < utf8.size()) {
    // Eight ASCII bytes at a time, which is most text of most documents, also
    // after an accent or a CJK character.
    for (std::uint64_t chunk; i + 8 <= utf8.size(); i += 8, next += 8) {
      std::memcpy(&chunk, utf8.data() + i, 8);
      if ((chunk & 0x8080808080808080u) != 0) break;
      for (size_t k = 0; k < 8; ++k) next[k] = static_cast<unsigned char>(utf8[i + k]);
    }
    if (i == utf8.size()) break;
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      *next++ = static_cast<WideChar>(lead);
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code_point = lead & 0x07, minimum = 0x10000;
    }
    size_t taken = 1;
    while (length != 0 && taken < length && i + taken < utf8.size() &&
           IsContinuation(static_cast<unsigned char>(utf8[i + taken]))) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    const bool valid = length != 0 && taken == length && code_point >= minimum && code_point <= 0x10FFFF &&
                       (code_point < 0xD800 || code_point > 0xDFFF);
    next = PutUtf16(next, valid ? code_point : kReplacement);
    i += taken;
  }
  out.resize(static_cast<size_t>(next - out.data()));
}

std::string Utf16ToUtf8(WideStringView utf16) {
  // Plain ASCII, the usual case for names and numbers: one byte per unit, and
  // short texts stay in the string's own storage.
  if (std::all_of(utf16.begin(), utf16.end(), [](WideChar unit) { return static_cast<char16_t>(unit) < 0x80; })) {
    return std::string(utf16.begin(), utf16.end());
  }
  std::string out(utf16.size() * 3, '\0');  // at most three bytes per unit
  char* next = out.data();
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    if (unit < 0x80) {
      *next++ = static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() &&
               static_cast<char16_t>(utf16[i + 1]) >= 0xDC00 && static_cast<char16_t>(utf16[i + 1]) <= 0xDFFF) {
      const char32_t low = static_cast<char16_t>(utf16[++i]);
      next = PutUtf8(next, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      next = PutUtf8(next, kReplacement);
    } else {
      next = PutUtf8(next, unit);
    }
  }
  out.resize(static_cast<size_t>(next - out.data()));
  return out;
}

char* Utf16LeBytesToUtf8DroppingLoneSurrogates(const unsigned char* bytes, std::size_t units, char* out) {
  // Bytes of a unit below 0x80 are masked to zero, in either byte order of the machine.
  static constexpr unsigned char kNotAsciiBytes[8] = {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF};
  std::uint64_t not_ascii;
  std::memcpy(&not_ascii, kNotAsciiBytes, 8);
  const auto unit_at = [bytes](std::size_t i) -> char32_t { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
  std::size_t i = 0;
  while (i < units) {
    // Eight ASCII units at a time: most of any document.
    for (std::uint64_t low, high; i + 8 <= units; i += 8, out += 8) {
      std::memcpy(&low, bytes + 2 * i, 8);
      std::memcpy(&high, bytes + 2 * i + 8, 8);
      if (((low | high) & not_ascii) != 0) break;
      for (std::size_t k = 0; k < 8; ++k) out[k] = static_cast<char>(bytes[2 * (i + k)]);
    }
    if (i == units) break;
    const char32_t unit = unit_at(i);
    if (unit < 0xD800 || unit >= 0xE000) {
      out = PutUtf8(out, unit);
      ++i;
    } else if (unit < 0xDC00 && i + 1 < units && unit_at(i + 1) >= 0xDC00 && unit_at(i + 1) < 0xE000) {
      out = PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00));
      i += 2;
    } else {
      ++i;  // a lone surrogate
    }
  }
  return out;
}

std::u32string Utf16ToCodePoints(std::u16string_view utf16) {
  std::u32string decoded;
  decoded.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size() && utf16[i] != 0; ++i) {
    const char32_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      decoded.push_back(0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else {
      decoded.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
  }
  return decoded;
}

std::u32string Utf16ToCodePoints(const char16_t* terminated) {
  return terminated != nullptr ? Utf16ToCodePoints(std::u16string_view(terminated)) : std::u32string();
}

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = kReplacement;
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(PutUtf8(bytes, code_point) - bytes));
}

bool IsValidUtf8(std::string_view bytes) {
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(byte)) return false;
      value = (value << 6) | (byte & 0x3F);
    }
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace orvel
