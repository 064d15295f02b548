// A timed text as subtitle files hold it, and the errors of the tool.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "styled_text.h"

namespace tool {

// Where a cue goes: a row and a column of the canvas, as the numpad codes of
// subtitle files name them, and optionally a point of its own.
enum class Row { kTop, kMiddle, kBottom };
enum class Column { kLeft, kCenter, kRight };

struct Placement {
  Row row = Row::kBottom;
  Column column = Column::kCenter;
  std::optional<float> x;  // the anchor of the lines, 0..1 of the canvas width
  std::optional<float> y;  // where the block's `row` edge sits (its top for kTop), 0..1 of the height
};

// A named style of a script (ASS) other than its main one, for convert to
// carry to formats with styles. Lengths count pixels of the reference canvas.
struct NamedStyle {
  std::string name;
  std::string font = "Arial";
  double font_height = 20;                                // the em
  std::uint32_t face = 0x00FFFFFF, border = 0, back = 0;  // 0xAABBGGRR as ASS holds them (alpha 0 is opaque)
  bool bold = false, italic = false, underline = false;
  double outline = 2, shadow = 2;
  int numpad = 2;
  double margin_l = 10, margin_r = 10, margin_v = 10;
};

struct Cue {
  std::int32_t id = 0;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::u16string text;  // lines separated by LF
  Placement placement;
  std::vector<StyledRun> runs;  // the text with its inline styles, for convert; none when plain
  std::string style;            // the NamedStyle it uses, for convert; empty for the main style
};

using Cues = std::vector<Cue>;

// A failure the program reports and exits with: 1 for the work, 2 for usage.
struct ToolError : std::runtime_error {
  ToolError(int exit_code, const std::string& message) : std::runtime_error(message), exit_code(exit_code) {}
  int exit_code;
};

inline ToolError WorkError(const std::string& message) { return ToolError(1, message); }
inline ToolError UsageError(const std::string& message) { return ToolError(2, message); }

}  // namespace tool
