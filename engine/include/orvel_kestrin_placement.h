// Where the reference engine puts a title, and so where the tool's readers and
// writers say a cue goes: one model for both. Positions are fractions of the
// canvas (0..1); a block is the box of its lines, without the outline.
//
// The third of the canvas a position lies in picks the point of the block it
// places: in the top third y is the block's top, in the middle third its
// middle, in the bottom third its bottom; x likewise the block's left edge,
// its centre or its right edge. The paragraph alignment then aligns the lines
// inside the block. A block keeps its place whatever its number of lines.
#ifndef ORVEL_KESTRIN_PLACEMENT_H
#define ORVEL_KESTRIN_PLACEMENT_H

#include <algorithm>

namespace kestrin::placement {

// Text stays this far inside every edge unless a position says otherwise (the
// graphics-safe area of broadcast practice).
constexpr float kSafeInset = 0.05f;
// Cues without a place of their own: bottom centre, the last line's bottom at 90% of the height.
constexpr float kDefaultX = 0.5f;
constexpr float kDefaultY = 0.9f;

enum class Anchor { kStart, kCentre, kEnd };  // top or left, middle, bottom or right

constexpr Anchor AnchorOf(float fraction) {
  return fraction < 1.0f / 3 ? Anchor::kStart : fraction > 2.0f / 3 ? Anchor::kEnd : Anchor::kCentre;
}

// The start edge (top or left) of a block `extent` long placed at `fraction`.
constexpr float StartEdge(float fraction, float extent) {
  const Anchor anchor = AnchorOf(fraction);
  return anchor == Anchor::kStart ? fraction : anchor == Anchor::kEnd ? fraction - extent : fraction - extent / 2;
}

// How long a block placed at `fraction` may be before it leaves the safe area
// (at least a quarter of the canvas, for positions near or past its edges).
constexpr float Room(float fraction) {
  const float before = fraction - kSafeInset, after = 1.0f - kSafeInset - fraction;
  const Anchor anchor = AnchorOf(fraction);
  const float room = anchor == Anchor::kStart ? after : anchor == Anchor::kEnd ? before : 2 * std::min(before, after);
  return std::max(room, 0.25f);
}

// The position that puts a block's start edge at `start`: the block's top (or
// left), middle or bottom, whichever lies in its own third; `preferred` first.
constexpr float PositionOf(float start, float extent, Anchor preferred) {
  const float at[3] = {start, start + extent / 2, start + extent};
  const int first = static_cast<int>(preferred);
  if (AnchorOf(at[first]) == preferred) return at[first];
  for (int i = 0; i < 3; ++i) {
    if (AnchorOf(at[i]) == static_cast<Anchor>(i)) return at[i];
  }
  return at[first];
}

}  // namespace kestrin::placement

#endif  // ORVEL_KESTRIN_PLACEMENT_H
