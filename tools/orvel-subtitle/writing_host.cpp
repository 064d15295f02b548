/*
 * Writes cues through a dumper host: the style first, then the number of cues, then each cue with
 * its computed position, and last the file. Style options without a value call no setter. An empty
 * list or a failed save throws a WorkError naming the path.
 */
#include "writing_host.h"

#include <algorithm>
#include <memory>

#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "placement.h"

namespace tool {
namespace {

// Points into the string without copying, so the result holds only while the string lives
// unchanged.
const OrvelWideChar* Wide(const std::u16string& text) { return reinterpret_cast<const OrvelWideChar*>(text.c_str()); }

}  // namespace

void WriteDocument(Cues cues, const StyleOptions& s, std::pair<float, float> position, const std::string& path) {
  if (cues.empty()) throw WorkError(path + ": nothing to write, the input holds no cues");
  OrvelDumperHost writer(GetSubtitleDumperHost());
  if (s.font_name) writer->SetFontName(Wide(*s.font_name));
  if (s.font_height) writer->SetFontHeight(*s.font_height);
  if (s.bold) writer->SetFontBold(*s.bold);
  if (s.italic) writer->SetFontItalic(*s.italic);
  if (s.charset) writer->SetFontCharset(*s.charset);
  if (s.face) writer->SetFaceEnable(*s.face);
  if (s.face_color) writer->SetFaceColor(*s.face_color);
  if (s.face_alpha) writer->SetFaceAlpha(*s.face_alpha);
  if (s.border) writer->SetBorderEnable(*s.border);
  if (s.border_color) writer->SetBorderColor(*s.border_color);
  if (s.border_alpha) writer->SetBorderAlpha(*s.border_alpha);
  if (s.border_size) writer->SetBorderSize(*s.border_size);
  if (s.shadow) writer->SetShadowEnable(*s.shadow);
  if (s.shadow_color) writer->SetShadowColor(*s.shadow_color);
  if (s.shadow_alpha) writer->SetShadowAlpha(*s.shadow_alpha);
  if (s.shadow_offset) writer->SetShadowOffset(s.shadow_offset->first, s.shadow_offset->second);
  if (s.shadow_direction) writer->SetShadowDirection(*s.shadow_direction);
  if (s.shadow_fill) writer->SetShadowFill(*s.shadow_fill);
  if (s.alignment) writer->SetAlignment(*s.alignment);
  // Positions depend on the font height, so when the options name none, the default of
  // SubtitleStyle is used for them.
  const float font_height = s.font_height.value_or(orvel::SubtitleStyle{}.font_height);
  writer->BeginSubtitleList(static_cast<std::int32_t>(cues.size()));
  for (Cue& cue : cues) {
    const auto [x, y] = DocumentPosition(cue, font_height, position);
    writer->AddSubtitle(cue.id, Wide(cue.text), cue.start_ms, cue.end_ms, x, y);
    // Swapping with an empty string frees the memory at once, which clear() need not do. It must
    // follow AddSubtitle, whose argument points into this text.
    std::u16string().swap(cue.text);
  }
  Cues().swap(cues);
  if (writer->SaveToFileA(path.c_str()) != S_OK) throw WorkError(path + ": the document could not be saved");
}

}  // namespace tool
