#include "placement.h"

#include <algorithm>
#include <cmath>

#include "orvel_title_engine.h"

namespace tool {
namespace {

namespace model = kestrin::placement;

// Rough sizes of a block, as fractions of a 4:3 canvas: lines 1.15 em apart,
// characters half an em wide.
constexpr float kLineSpacing = 1.15f;
constexpr float kCharacterWidth = 0.5f;

model::Anchor AnchorOfRow(Row row) {
  return row == Row::kTop ? model::Anchor::kStart : row == Row::kBottom ? model::Anchor::kEnd : model::Anchor::kCentre;
}
model::Anchor AnchorOfColumn(Column column) {
  return column == Column::kLeft    ? model::Anchor::kStart
         : column == Column::kRight ? model::Anchor::kEnd
                                    : model::Anchor::kCentre;
}

// The position for a block whose `anchor` edge is at `edge`.
float Along(float edge, model::Anchor anchor, float extent) {
  if (model::AnchorOf(edge) == anchor) return edge;
  const float start = anchor == model::Anchor::kStart ? edge
                      : anchor == model::Anchor::kEnd ? edge - extent
                                                      : edge - extent / 2;
  return model::PositionOf(start, extent, anchor);
}

}  // namespace

// Code 8 gives the top row and (8 - 1) % 3 = 1, the centre; codes outside 1 to 9 give a default
// Placement.
Placement PlacementOfNumpad(int code) {
  Placement placement;
  if (code < 1 || code > 9) return placement;
  placement.row = code >= 7 ? Row::kTop : code >= 4 ? Row::kMiddle : Row::kBottom;
  const int column = (code - 1) % 3;
  placement.column = column == 0 ? Column::kLeft : column == 1 ? Column::kCenter : Column::kRight;
  return placement;
}

int NumpadOf(Row row, Column column) {
  const int base = row == Row::kTop ? 7 : row == Row::kMiddle ? 4 : 1;
  return base + (column == Column::kLeft ? 0 : column == Column::kCenter ? 1 : 2);
}

// 6 becomes 8 and 10 becomes 5.
int NumpadOfLegacy(int code) {
  if (code >= 1 && code <= 3) return code;
  if (code >= 5 && code <= 7) return code + 2;
  if (code >= 9 && code <= 11) return code - 5;
  return 0;
}

std::pair<float, float> DocumentPosition(const Placement& p, int lines, int characters, float font_height,
                                         std::pair<float, float> fallback) {
  const float em = std::isfinite(font_height) ? std::clamp(font_height, 0.0f, 240.0f) : 0.0f;
  const float height = std::max(1, lines) * em * kLineSpacing / orvel::kReferenceCanvasHeight;
  const float width = std::max(1, characters) * em * kCharacterWidth / orvel::kReferenceCanvasWidth;
  float x = fallback.first, y = fallback.second;
  if (p.x) {
    x = Along(*p.x, AnchorOfColumn(p.column), std::min(width, 1.0f - 2 * model::kSafeInset));
  } else if (p.column == Column::kLeft) {
    x = model::kSafeInset;
  } else if (p.column == Column::kRight) {
    x = 1.0f - model::kSafeInset;
  }
  if (p.y) {
    y = Along(*p.y, AnchorOfRow(p.row), height);
  } else if (p.row == Row::kTop) {
    y = 1.0f - model::kDefaultY;  // as far from the top as default cues from the bottom
  } else if (p.row == Row::kMiddle) {
    y = 0.5f;
  }
  if (!std::isfinite(x)) x = fallback.first;
  if (!std::isfinite(y)) y = fallback.second;
  return {x, y};
}

std::pair<float, float> DocumentPosition(const Cue& cue, float font_height, std::pair<float, float> fallback) {
  int lines = 1, characters = 0, longest = 0;
  for (const char16_t c : cue.text) {
    if (c == u'\n') {
      ++lines, characters = 0;
    } else if ((c & 0xFC00) != 0xDC00) {
      longest = std::max(longest, ++characters);
    }
  }
  return DocumentPosition(cue.placement, lines, longest, font_height, fallback);
}

Placement PlacementOfPosition(float x, float y) {
  Placement placement;
  const model::Anchor row = model::AnchorOf(y), column = model::AnchorOf(x);
  placement.row = row == model::Anchor::kStart ? Row::kTop : row == model::Anchor::kEnd ? Row::kBottom : Row::kMiddle;
  placement.column = column == model::Anchor::kStart ? Column::kLeft
                     : column == model::Anchor::kEnd ? Column::kRight
                                                     : Column::kCenter;
  placement.x = x;
  placement.y = y;
  return placement;
}

}  // namespace tool
