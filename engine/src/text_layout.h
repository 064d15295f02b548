// Lays a text out in lines of placed glyphs: a new line at every line break,
// wrapping at line-break opportunities (libunibreak) into lines of even
// widths, runs
// per face and direction shaped by HarfBuzz and put in visual order (FriBidi).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "font_set.h"

namespace kestrin {

struct PlacedGlyph {
  const Face* face;
  std::uint32_t index;
  std::int32_t x;  // pen position in 1/64 pixel from the line's left edge
  std::int32_t y;  // offset in 1/64 pixel above the baseline
};

struct Line {
  std::vector<PlacedGlyph> glyphs;
  std::int32_t width = 0;  // 1/64 pixel
};

struct TextBlock {
  std::vector<Line> lines;
  std::int32_t ascender = 0;     // 1/64 pixel above the baseline
  std::int32_t line_height = 0;  // 1/64 pixel between baselines
  std::int32_t descender = 0;    // 1/64 pixel below the baseline
  bool cut = false;              // lines past what the canvas shows were left out

  // From the top of the first line to the bottom of the last, 1/64 pixel.
  std::int32_t height() const {
    return lines.empty() ? 0 : line_height * static_cast<std::int32_t>(lines.size() - 1) + ascender + descender;
  }
};

// `aspect` scales every horizontal distance; lines wider than `max_width`
// (1/64 pixel) are wrapped, a word wider than that inside itself. Only what a canvas `max_height` pixels tall can
// show is laid out, so that the work is bounded by the canvas, not the text:
// two lines more than fit, and of each paragraph no more characters than
// those lines hold at one pixel each.
TextBlock LayOut(FontSet& fonts, std::u32string_view text, double aspect, std::int32_t max_width,
                 std::int32_t max_height);

}  // namespace kestrin
