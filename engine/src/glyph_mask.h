// One glyph's coverage, as the glyph cache keeps it and coverage layers stamp it.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrin {

struct GlyphMask {
  std::int32_t left = 0;  // pixels right of the pen position
  std::int32_t top = 0;   // pixels above the baseline
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, row by row
};

}  // namespace kestrin
