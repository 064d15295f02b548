// Pictures reduced to palettes made of the subtitle's own colours: face,
// border and shadow and a few blends of each pair for the anti-aliased edges
// (presentation graphics), or the four colours of a DVD subpicture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disc/picture.h"

namespace tool::disc {

constexpr std::size_t kMostDvdSubpictureBytes = 53220;  // a DVD decoder's subpicture buffer

// One byte a pixel into `palette` (straight-alpha 0xAARRGGBB).
struct IndexedPicture {
  Box box;
  std::vector<std::uint8_t> indices;
};

struct Palette {
  std::vector<std::uint32_t> colours;  // entry 0 is the most transparent one
};

// The three colours a subtitle is drawn in, straight-alpha 0xAARRGGBB.
struct StyleColours {
  std::uint32_t face, border, shadow;
};

// Blends between two of face, border, shadow and transparency that a palette
// offers besides the colours themselves: enough for edges that look smooth,
// few enough that runs stay long. A blurred shadow fades out over many
// pixels, where a step from nothing to its faintest level shows as an edge:
// its fade has levels from 1/32 of its opacity up, closer together where faint.
constexpr int kBlendLevels = 3;

// All pictures share one palette: each pixel takes the nearest of the style's
// colours and their blends (measured with premultiplied alpha), and only the
// entries used are kept, transparency first. The same pictures give the same bytes.
std::vector<IndexedPicture> Quantise(const std::vector<Picture>& pictures, const StyleColours& colours,
                                     Palette& palette);

// Four colours: 0 transparent, then face, border and shadow; each pixel takes
// the nearest of the three where it is at least half opaque.
IndexedPicture ReduceToStyle(const Picture& picture, const StyleColours& colours);
std::array<std::uint32_t, 4> StylePalette(const StyleColours& colours);

}  // namespace tool::disc
