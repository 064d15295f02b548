/*
 * Converts between placement codes, rows and columns, and document positions. Codes become a row
 * and column first; DocumentPosition then turns these, or an explicit point, into the block's
 * anchor x and top y. NearestCell goes the other way, and NumpadOf turns its answer into a code.
 */
#include "placement.h"

#include <algorithm>
#include <cmath>

#include "orvel_title_engine.h"

namespace tool {
namespace {

// A line's height in reference units, as a multiple of the em.
constexpr float kLineSpacing = 1.2f;
constexpr float kReferenceHeight = orvel::kReferenceCanvasHeight;
constexpr float kEdgeMargin = 0.05f;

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

std::pair<float, float> DocumentPosition(const Placement& p, int lines, float font_height,
                                         std::pair<float, float> fallback) {
  // Two lines at height 20 make 2 * 20 * 1.2 / 240 = 0.2 of the canvas.
  const float block = std::max(1, lines) * font_height * kLineSpacing / kReferenceHeight;
  float x = fallback.first, y = fallback.second;
  if (p.x) {
    x = *p.x;
  } else if (p.column == Column::kLeft) {
    x = kEdgeMargin;
  } else if (p.column == Column::kRight) {
    x = 1.0f - kEdgeMargin;
  }
  if (p.y) {
    // An explicit y names the edge given by the row, so a bottom-row cue at 0.9 with a 0.2 block
    // starts at 0.7.
    y = *p.y - (p.row == Row::kMiddle ? block / 2 : p.row == Row::kBottom ? block : 0.0f);
  } else if (p.row == Row::kTop) {
    y = kEdgeMargin;
  } else if (p.row == Row::kMiddle) {
    y = 0.5f - block / 2;
  }
  if (!std::isfinite(x)) x = fallback.first;
  if (!std::isfinite(y)) y = fallback.second;
  return {x, y};
}

std::pair<float, float> DocumentPosition(const Cue& cue, float font_height, std::pair<float, float> fallback) {
  const int lines = 1 + static_cast<int>(std::count(cue.text.begin(), cue.text.end(), u'\n'));
  return DocumentPosition(cue.placement, lines, font_height, fallback);
}

std::pair<Row, Column> NearestCell(float x, float y) {
  const Row row = y < 0.3f ? Row::kTop : y < 0.6f ? Row::kMiddle : Row::kBottom;
  const Column column = x < 0.3f ? Column::kLeft : x > 0.7f ? Column::kRight : Column::kCenter;
  return {row, column};
}

}  // namespace tool
