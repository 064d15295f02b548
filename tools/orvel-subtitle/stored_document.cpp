#include "stored_document.h"

#include <filesystem>

#include "files.h"
#include "placement.h"

namespace tool {
namespace {

// A loaded text breaks its lines with CR LF, whether the file held LF or
// CR LF; a cue breaks them with LF alone.
std::u16string StoredText(const std::u16string& loaded) {
  std::u16string text;
  text.reserve(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i] == u'\r' && i + 1 < loaded.size() && loaded[i + 1] == u'\n') continue;
    text += loaded[i];
  }
  return text;
}

StoredDocument ReadDocument(const std::string& path) {
  StoredDocument document;
  orvel::reader::Document read;
  if (!orvel::reader::ReadDocument(path, read)) throw WorkError(path + ": not a subtitle document with entries");
  document.style = read.style;
  document.cues.reserve(read.entries.size());
  for (const orvel::reader::Entry& entry : read.entries) {
    Cue cue;
    cue.id = entry.id;
    cue.start_ms = entry.start_time;
    cue.end_ms = entry.end_time;
    cue.text = StoredText(entry.text);
    cue.placement = PlacementOfPosition(entry.position_x, entry.position_y);
    document.cues.push_back(std::move(cue));
  }
  return document;
}

}  // namespace

StoredDocument ReadStoredDocument(const std::string& path) {
  CheckReadableFile(path);
  try {
    return ReadDocument(path);
  } catch (const std::bad_alloc&) {
    throw WorkError(path + ": out of memory reading the document");
  }
}

orvel::TitleFontInfo FontRecord(const orvel::reader::Style& style) {
  orvel::TitleFontInfo font{};
  orvel::FillFontRecord(font, style.font_name, style.font_charset, style.font_height, style.font_bold,
                        style.font_italic);
  return font;
}

}  // namespace tool
