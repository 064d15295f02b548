#include "title_image.h"

#include <algorithm>

#include "blend.h"

namespace kestrin {

TitleImage::TitleImage(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    : left_(left),
      top_(top),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0) {}

void TitleImage::Seal() {
  runs_.clear();
  for (std::int32_t row = 0; row < height_; ++row) {
    const std::uint32_t* line = pixels_.data() + static_cast<std::size_t>(row) * width_;
    for (std::int32_t x = 0; x < width_;) {
      // Four pixels at a time through the middle of a gap or a run, then one
      // by one to its edge.
      while (x + 4 <= width_ && ((line[x] | line[x + 1] | line[x + 2] | line[x + 3]) >> 24) == 0) x += 4;
      while (x < width_ && (line[x] >> 24) == 0) ++x;
      const std::int32_t begin = x;
      while (x + 4 <= width_ &&
             std::min(std::min(line[x], line[x + 1]), std::min(line[x + 2], line[x + 3])) >= 0x01000000u) {
        x += 4;
      }
      while (x < width_ && (line[x] >> 24) != 0) ++x;
      if (begin < x) runs_.push_back({row, begin, x});
    }
  }
}

void TitleImage::DrawOnto(std::uint32_t* canvas, std::int32_t canvas_width, std::int32_t canvas_height) const {
  for (const Run& run : runs_) {
    const std::int32_t y = top_ + run.row;
    if (y < 0 || y >= canvas_height) continue;
    const std::int32_t begin = std::max(run.begin, -left_), end = std::min(run.end, canvas_width - left_);
    const std::uint32_t* source = pixels_.data() + static_cast<std::size_t>(run.row) * width_;
    std::uint32_t* target = canvas + static_cast<std::size_t>(y) * canvas_width + left_;
    if (begin < end) OverPixels(target + begin, source + begin, end - begin);
  }
}

}  // namespace kestrin
