// Pictures reduced to palettes: up to 256 colours by libimagequant, or the
// four colours of a DVD subpicture by nearest style colour.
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

// All pictures share one palette of at most `most` colours (2 to 256). The
// result depends on the pixels alone: the same pictures give the same bytes.
std::vector<IndexedPicture> Quantise(const std::vector<Picture>& pictures, int most, Palette& palette);

// The three colours a subtitle is drawn in, straight-alpha 0xAARRGGBB.
struct StyleColours {
  std::uint32_t face, border, shadow;
};

// Four colours: 0 transparent, then face, border and shadow; each pixel takes
// the nearest of the three where it is at least half opaque.
IndexedPicture ReduceToStyle(const Picture& picture, const StyleColours& colours);
std::array<std::uint32_t, 4> StylePalette(const StyleColours& colours);

}  // namespace tool::disc
