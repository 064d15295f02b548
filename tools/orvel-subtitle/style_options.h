// The document style as the tool sets it: every setter of the writing
// interface, each optional. Options on the command line and styles read from
// a file (ASS) both come as one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "document/document_reader.h"

namespace tool {

struct StyleOptions {
  std::optional<std::u16string> font_name;
  std::optional<float> font_height;
  std::optional<bool> bold, italic;
  std::optional<std::uint8_t> charset;
  std::optional<bool> face, border, shadow, shadow_fill;
  std::optional<std::uint32_t> face_color, border_color, shadow_color, shadow_direction, alignment;
  std::optional<std::int32_t> face_alpha, border_alpha, shadow_alpha, border_size;
  std::optional<std::pair<float, float>> shadow_offset;
};

// `over`'s values where it has them, `base`'s elsewhere.
StyleOptions Overlay(const StyleOptions& base, const StyleOptions& over);

// The style of the documents the tool writes, under what a file (ASS) and the
// options say: a one-line cue about 5 to 7% of the frame's height, so that 42
// characters fit the safe width, in white with a black outline.
StyleOptions ToolStyle();

// The style a document made from a subtitle file takes: the tool's, under the
// file's own (ASS), under the options.
StyleOptions ImportedStyle(const StyleOptions& from_file, const StyleOptions& options = {});

// The options' values set on a document style.
void Apply(const StyleOptions& options, orvel::reader::Style& style);

}  // namespace tool
