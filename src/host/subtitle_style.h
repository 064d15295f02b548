// The one text style of a host, and the render settings beside it.
#pragma once

#include <cstdint>

#include "text/wide_string.h"

namespace orvel {

// Capacity of the font name field, terminator included.
constexpr int kFontNameUnits = 32;

struct SubtitleStyle {
  std::uint8_t face_enable = 1;
  std::uint32_t face_color = 0;
  std::int32_t face_alpha = 255;
  std::uint8_t border_enable = 1;
  std::uint32_t border_color = 0;
  std::int32_t border_alpha = 255;
  std::int32_t border_size = 3;
  std::uint8_t shadow_enable = 0;
  std::uint32_t shadow_color = 0;
  std::int32_t shadow_alpha = 255;
  std::int32_t shadow_blur_radius = 3;
  float shadow_offset_x = 3.0f;
  float shadow_offset_y = 3.0f;
  std::uint32_t shadow_direction = 0;
  std::uint8_t shadow_fill = 0;
  WideChar font_name[kFontNameUnits] = {'A', 'r', 'i', 'a', 'l', 0};
  std::uint8_t font_italic = 0;
  std::uint8_t font_bold = 0;
  float font_height = 24.0f;
  std::uint8_t font_charset = 1;  // the platform's default character set
  std::uint32_t alignment = 6;    // 0 left, 2 right, 6 centre
  std::int32_t aspect_x = 4;
  std::int32_t aspect_y = 3;
};

// Copies a NUL-terminated name into the font name field. A name that does not
// fit in 31 units, or null, leaves the field empty: a name is never truncated.
void SetFontName(SubtitleStyle& style, const WideChar* name);

// Settings that concern drawing only; they never appear in a document.
struct RenderSettings {
  std::uint32_t face_color = 0;
  std::uint32_t background_color = 0;
  std::uint32_t border_color = 0;
  std::int32_t canvas_width = 0;
  std::int32_t canvas_height = 0;
};

}  // namespace orvel
