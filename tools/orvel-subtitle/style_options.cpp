#include "style_options.h"

namespace tool {

StyleOptions Overlay(const StyleOptions& base, const StyleOptions& over) {
  StyleOptions s = base;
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

}  // namespace tool
