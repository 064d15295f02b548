// Cue placement: numpad codes ({\an8}), document positions and back, by the
// reference engine's placement model (orvel_kestrin_placement.h): a document
// position's third of the canvas picks the point of the block it places.
#pragma once

#include <optional>
#include <utility>

#include "cues.h"
#include "orvel_kestrin_placement.h"

namespace tool {

// Numpad layout: 7 8 9 top, 4 5 6 middle, 1 2 3 bottom.
Placement PlacementOfNumpad(int code);
int NumpadOf(Row row, Column column);
// SSA's legacy codes ({\a6}): 1-3 bottom, 5-7 top, 9-11 middle; as numpad, 0 if none.
int NumpadOfLegacy(int code);

// Where cues without a place of their own go: bottom centre.
constexpr std::pair<float, float> kDefaultPosition{kestrin::placement::kDefaultX, kestrin::placement::kDefaultY};

// The document position of a cue. A cue's own point (an edge of its block
// that its row or column names) is kept when it lies in that edge's third of
// the canvas, and otherwise moved to the point of the block that does, by the
// block's size estimated from `lines`, `characters` of the longest line and
// `font_height` (reference units of 240). Rows and columns without a point go
// to the safe area's edges, the bottom row and the centre column to `fallback`.
std::pair<float, float> DocumentPosition(const Placement& placement, int lines, int characters, float font_height,
                                         std::pair<float, float> fallback);

// The same for a cue, whose lines are counted.
std::pair<float, float> DocumentPosition(const Cue& cue, float font_height,
                                         std::pair<float, float> fallback = kDefaultPosition);

// The placement a document position stands for: the row and column of its
// thirds, the position itself as the point.
Placement PlacementOfPosition(float x, float y);

}  // namespace tool
