// Cue placement: numpad codes ({\an8}), document positions and back.
#pragma once

#include <optional>
#include <utility>

#include "cues.h"

namespace tool {

// Numpad layout: 7 8 9 top, 4 5 6 middle, 1 2 3 bottom.
Placement PlacementOfNumpad(int code);
int NumpadOf(Row row, Column column);
// SSA's legacy codes ({\a6}): 1-3 bottom, 5-7 top, 9-11 middle; as numpad, 0 if none.
int NumpadOfLegacy(int code);

// The document position (x of the line anchor, y of the block's top, 0..1)
// of a cue. `lines` and `font_height` (reference units of 240) estimate the
// block's height for cues placed by their middle or bottom edge; cues without
// a point of their own at the bottom centre go to `fallback`.
std::pair<float, float> DocumentPosition(const Placement& placement, int lines, float font_height,
                                         std::pair<float, float> fallback);

// The same for a cue, whose lines are counted; the fallback is the library's default.
std::pair<float, float> DocumentPosition(const Cue& cue, float font_height,
                                         std::pair<float, float> fallback = {0.5f, 0.9f});

// The row and column a document position is nearest, for formats that name
// placement by code.
std::pair<Row, Column> NearestCell(float x, float y);

}  // namespace tool
