// Cues shown at the same time at the same place stack, as players stack them:
// one that starts while another is showing there moves clear of it (above
// for a bottom cue, below for a top or middle one) and keeps that place while
// it shows. `render` and the disc exports both move their pictures by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading_host.h"

namespace tool {

// The box of a drawn entry on the canvas, in pixels (right and bottom past the last pixel).
struct DrawnBox {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// The box of every pixel of `pixels` that is not `background`.
DrawnBox BoxOf(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
               std::uint32_t background);

// When and where an entry shows: its times and its document position.
struct Shown {
  std::int64_t start_ms = 0, end_ms = 0;
  float x = 0, y = 0;
};

// How far each entry moves down (negative: up), in pixels, given the boxes
// they draw (only those of entries that overlap another in time are read) and
// the gap to keep between stacked entries.
std::vector<std::int32_t> StackOffsets(const std::vector<Shown>& shown, const std::vector<DrawnBox>& boxes,
                                       std::int32_t gap);

// Entries that share some time with another entry at the same position.
std::vector<bool> SharingTheScreen(const std::vector<Shown>& shown);

// The offsets for a document's entries drawn at `width` by `height`: the
// entries that share the screen are drawn once on `jobs` threads to measure them.
std::vector<std::int32_t> StackOffsetsOf(const SharedDocument& document, std::int32_t width, std::int32_t height,
                                         RenderColors colors, std::size_t jobs);

// Moves a drawn canvas down by `offset` rows (up when negative), filling with `background`.
void MoveRows(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height, std::int32_t offset,
              std::uint32_t background);

}  // namespace tool
