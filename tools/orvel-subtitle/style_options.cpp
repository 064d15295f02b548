#include "style_options.h"

#include "document/document_reader.h"

namespace tool {

StyleOptions Overlay(const StyleOptions& base, const StyleOptions& over) {
  StyleOptions s = base;
  // from is an optional, so the test asks for presence: an explicit false for bold still replaces
  // a true in base, while an empty one keeps it.
  const auto take = [](auto& into, const auto& from) {
    if (from) into = from;
  };
  take(s.font_name, over.font_name), take(s.font_height, over.font_height), take(s.bold, over.bold);
  take(s.italic, over.italic), take(s.charset, over.charset), take(s.face, over.face);
  take(s.border, over.border), take(s.shadow, over.shadow), take(s.shadow_fill, over.shadow_fill);
  take(s.face_color, over.face_color), take(s.border_color, over.border_color);
  take(s.shadow_color, over.shadow_color), take(s.shadow_direction, over.shadow_direction);
  take(s.alignment, over.alignment), take(s.face_alpha, over.face_alpha), take(s.border_alpha, over.border_alpha);
  take(s.shadow_alpha, over.shadow_alpha), take(s.border_size, over.border_size);
  take(s.shadow_offset, over.shadow_offset);
  return s;
}

StyleOptions ImportedStyle(const StyleOptions& from_file, const StyleOptions& options) {
  return Overlay(Overlay(ToolStyle(), from_file), options);
}

StyleOptions ToolStyle() {
  StyleOptions s;
  s.font_height = 11.0f;  // reference units of 240: 26 pixels an em at 576 lines, 50 at 1080
  s.face = true, s.face_color = 0x00FFFFFF, s.face_alpha = 255;
  s.border = true, s.border_color = 0x00000000, s.border_alpha = 255, s.border_size = 2;
  return s;
}

void Apply(const StyleOptions& o, orvel::reader::Style& s) {
  if (o.font_name) orvel::reader::SetFontName(s, o.font_name->c_str());
  if (o.font_height) s.font_height = *o.font_height;
  if (o.bold) s.font_bold = *o.bold;
  if (o.italic) s.font_italic = *o.italic;
  if (o.charset) s.font_charset = *o.charset;
  if (o.face) s.face_enable = *o.face;
  if (o.face_color) s.face_color = *o.face_color;
  if (o.face_alpha) s.face_alpha = *o.face_alpha;
  if (o.border) s.border_enable = *o.border;
  if (o.border_color) s.border_color = *o.border_color;
  if (o.border_alpha) s.border_alpha = *o.border_alpha;
  if (o.border_size) s.border_size = *o.border_size;
  if (o.shadow) s.shadow_enable = *o.shadow;
  if (o.shadow_color) s.shadow_color = *o.shadow_color;
  if (o.shadow_alpha) s.shadow_alpha = *o.shadow_alpha;
  if (o.shadow_offset) s.shadow_offset_x = o.shadow_offset->first, s.shadow_offset_y = o.shadow_offset->second;
  if (o.shadow_direction) s.shadow_direction = *o.shadow_direction;
  if (o.shadow_fill) s.shadow_fill = *o.shadow_fill;
  if (o.alignment) s.alignment = *o.alignment;
}

}  // namespace tool
