/*
 * Converts between the bytes of text files and UTF-16 strings, and reads and writes whole files in
 * binary. Both readers of UTF-8 step through their input with one strict sequence decoder and
 * append through one helper that splits large values into surrogates. They part ways on invalid
 * input: DecodeTextFile throws with the line number, while FromUtf8 puts in U+FFFD and goes on.
 */
#include "text_encoding.h"

#include <fstream>
#include <iterator>

#include "cues.h"

namespace tool {
namespace {

// Decodes one UTF-8 sequence at `i`; false when it is not valid.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The high bits of the lead give the length: 0xE2 & 0xF0 is 0xE0, so three bytes. A stray
  // continuation byte such as 0x80 fits no case and gets 0.
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return false;
  // Keeps the payload bits of the lead; for length 3 the mask is 0x0F, so E2 82 AC builds up 0x2,
  // 0x82, 0x20AC.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest value for each length, which refuses overlong forms: C0 AF decodes to 0x2F, below
  // 0x80.
  static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  // Only success moves `i`, so on failure a caller still stands at the bad sequence.
  i += length;
  out = value;
  return true;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600 after the subtraction, which splits into 0xD83D and 0xDE00.
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

}  // namespace

std::u16string DecodeTextFile(const std::string& bytes, const std::string& file_name) {
  std::u16string text;
  if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool little = bytes[0] == '\xFF';
    if (bytes.size() % 2 != 0) throw WorkError(file_name + ": UTF-16 text of odd length");
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      text.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return text;
  }
  std::string_view utf8 = bytes;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  int line = 1;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c;
    if (!NextUtf8(utf8, i, c)) {
      throw WorkError(file_name + ":" + std::to_string(line) +
                      ": not UTF-8 (and no UTF-16 byte order mark); convert the file to UTF-8 first");
    }
    if (c == '\n') ++line;
    AppendUtf16(text, c);
  }
  return text;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate counts only with a low one right after it, which `++i` then consumes; a
    // lone half becomes U+FFFD, as UTF-8 has no form for it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    if (!NextUtf8(text, i, c)) {
      c = 0xFFFD;
      // Skips a single byte, so a valid sequence right behind the bad one is still found.
      ++i;
    }
    AppendUtf16(out, c);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WorkError(path + ": cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing before the test brings out errors on bytes still in the buffer, which the destructor
  // would swallow.
  if (!out.flush()) throw WorkError(path + ": cannot be written");
}

}  // namespace tool
