#include "disc/picture.h"

#include <algorithm>

namespace tool::disc {

// Boxes that merely touch do not intersect: one covering x 0 to 9 and one starting at x 10 stay
// separate.
bool Box::Intersects(const Box& other) const {
  return !empty() && !other.empty() && x < other.right() && other.x < right() && y < other.bottom() &&
         other.y < bottom();
}

Box Box::Union(const Box& other) const {
  // An empty box adds nothing; otherwise its 0,0 position would stretch the union to the canvas
  // corner.
  if (empty()) return other;
  if (other.empty()) return *this;
  const std::int32_t left = std::min(x, other.x), top = std::min(y, other.y);
  return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
}

Picture CropToDrawn(const std::vector<std::uint32_t>& canvas, std::int32_t width, std::int32_t height,
                    std::int32_t minimum) {
  std::int32_t left = width, right = -1, top = height, bottom = -1;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = canvas.data() + static_cast<std::size_t>(y) * width;
    // Most rows are empty: a loop without an early exit, which the compiler vectorises, finds them.
    std::uint32_t alphas = 0;
    for (std::int32_t i = 0; i < width; ++i) alphas |= row[i];
    if ((alphas >> 24) == 0) continue;
    std::int32_t x = 0;
    while (x < width && (row[x] >> 24) == 0) ++x;
    if (x == width) continue;
    std::int32_t last = width - 1;
    while ((row[last] >> 24) == 0) --last;
    left = std::min(left, x), right = std::max(right, last);
    top = std::min(top, y), bottom = y;
  }
  Picture picture;
  if (right < 0) return picture;
  // Grown around the drawn box, kept inside the canvas.
  auto grow = [minimum](std::int32_t& low, std::int32_t& high, std::int32_t limit) {
    std::int32_t missing = minimum - (high - low + 1);
    if (missing <= 0) return;
    low = std::max(0, low - missing / 2);
    high = std::min(limit - 1, low + minimum - 1);
    low = std::max(0, high - minimum + 1);
  };
  grow(left, right, width);
  grow(top, bottom, height);
  picture.box = {left, top, right - left + 1, bottom - top + 1};
  picture.pixels.resize(static_cast<std::size_t>(picture.box.width) * picture.box.height);
  for (std::int32_t y = 0; y < picture.box.height; ++y) {
    const std::uint32_t* row = canvas.data() + static_cast<std::size_t>(top + y) * width + left;
    std::copy(row, row + picture.box.width,
              picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.box.width);
  }
  return picture;
}

namespace {

// Straight-alpha "over".
std::uint32_t Over(std::uint32_t top, std::uint32_t bottom) {
  const std::uint32_t top_alpha = top >> 24, bottom_alpha = bottom >> 24;
  // Besides being shortcuts, these leave top_alpha at 1 or more, so the division by alpha below is
  // never by zero.
  if (top_alpha == 255 || bottom_alpha == 0) return top;
  if (top_alpha == 0) return bottom;
  // White at alpha 128 over opaque black: below is 127, alpha 255, and each channel (255 * 128 +
  // 127) / 255 = 128, giving 0xFF808080.
  const std::uint32_t below = bottom_alpha * (255 - top_alpha) / 255, alpha = top_alpha + below;
  std::uint32_t out = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t channel =
        (((top >> shift) & 0xFF) * top_alpha + ((bottom >> shift) & 0xFF) * below + alpha / 2) / alpha;
    out |= channel << shift;
  }
  return out;
}

}  // namespace

Picture Composite(const std::vector<Picture>& pictures) {
  Picture out;
  for (const Picture& picture : pictures) out.box = out.box.Union(picture.box);
  if (out.empty()) return out;
  // Starts fully transparent, so areas of the common box that no picture covers stay so.
  out.pixels.assign(static_cast<std::size_t>(out.box.width) * out.box.height, 0);
  for (const Picture& picture : pictures) {
    for (std::int32_t y = 0; y < picture.box.height; ++y) {
      // Shifts from canvas coordinates to the common box, whose origin is never right of or below
      // the picture's.
      std::uint32_t* row = out.pixels.data() + static_cast<std::size_t>(picture.box.y - out.box.y + y) * out.box.width +
                           (picture.box.x - out.box.x);
      for (std::int32_t x = 0; x < picture.box.width; ++x) row[x] = Over(picture.at(x, y), row[x]);
    }
  }
  return out;
}

std::vector<Picture> Separate(std::vector<Picture> pictures, std::size_t most) {
  pictures.erase(std::remove_if(pictures.begin(), pictures.end(), [](const Picture& p) { return p.empty(); }),
                 pictures.end());
  // Counted before any merging, so three pictures with a limit of two become one even if merging
  // an overlapping pair would have left two.
  if (pictures.size() > most) return {Composite(pictures)};
  // Starts over after each merge, because the grown box may now overlap a picture already passed.
  // Every merge removes one picture, so the loop ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < pictures.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < pictures.size() && !merged; ++j) {
        if (!pictures[i].box.Intersects(pictures[j].box)) continue;
        // The earlier picture goes underneath and the result keeps its place in the list.
        pictures[i] = Composite({pictures[i], pictures[j]});
        pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
    }
  }
  return pictures;
}

}  // namespace tool::disc
