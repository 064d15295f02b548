// A drawn entry cut down to the box its pixels cover, placed on the canvas.
#pragma once

#include <cstdint>
#include <vector>

namespace tool::disc {

struct Box {
  std::int32_t x = 0, y = 0, width = 0, height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  std::int32_t right() const { return x + width; }
  std::int32_t bottom() const { return y + height; }
  bool Intersects(const Box& other) const;
  Box Union(const Box& other) const;
};

// Straight-alpha 0xAARRGGBB pixels, `box.width` to a row.
struct Picture {
  Box box;
  std::vector<std::uint32_t> pixels;

  bool empty() const { return box.empty(); }
  std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * box.width + x]; }
};

// The smallest box of a canvas holding every pixel that is not fully
// transparent, grown to at least `minimum` pixels each way where the canvas
// allows; empty when nothing was drawn.
Picture CropToDrawn(const std::vector<std::uint32_t>& canvas, std::int32_t width, std::int32_t height,
                    std::int32_t minimum = 1);

// The pictures composited in order (later ones over earlier ones) into one
// picture of their common box.
Picture Composite(const std::vector<Picture>& pictures);

// Pictures whose boxes overlap are composited together until no two overlap,
// and all of them into one when there are more than `most`; order is kept.
std::vector<Picture> Separate(std::vector<Picture> pictures, std::size_t most);

}  // namespace tool::disc
