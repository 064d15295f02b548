// What a client of the library (the command-line tool) uses of it besides the
// public interface: the style's values and the entries of a document, reading
// and writing whole documents through the library's own document code, its
// UTF-8 and UTF-16 codec, the character rule of XML, and the processors the
// library's threads count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/subtitle_list.h"
#include "host/subtitle_style.h"
#include "text/utf8.h"

namespace orvel::reader {

using Style = SubtitleStyle;  // every field a document stores of the style, with the library's defaults
using Entry = SubtitleEntry;  // id, text (lines broken by CR LF, as a host loads them), times, position
using orvel::kFontNameUnits;
using orvel::SetFontName;

// The texts of entries and styles are UTF-16; the tool's files are UTF-8.
using orvel::AppendUtf8;
using orvel::IsValidUtf8;
using orvel::Utf16ToUtf8;
using orvel::Utf8ToUtf16;

struct Document {
  Style style;
  std::vector<Entry> entries;
};

// False, with `document` in no defined state, when the file is not a subtitle
// document with entries. Exhausted memory throws std::bad_alloc.
bool ReadDocument(const std::string& path, Document& document);

// Saves as the library saves (a temporary beside the file, moved over it);
// false when the file could not be written.
bool WriteDocument(const std::string& path, const Style& style, std::vector<Entry> entries);

// Whether XML 1.0 allows the code point in a document.
bool IsXmlCharacter(char32_t code_point);

// The processors the process may keep busy, as the library's threads count them.
std::size_t UsableProcessors();

}  // namespace orvel::reader
