#include "title_image.h"

#include <algorithm>
#include <bit>

#include "blend.h"
#include "compose.h"

namespace kestrin {

void TitleImage::Reset(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  runs_.clear();
  sealed_ = false;
  spans_width_ = spans_height_ = -1;
  memory_.Forget();
  left_ = left, top_ = top, width_ = std::max(width, 0), height_ = std::max(height, 0);
  for (InkedLayer& layer : layers_) layer.layer = nullptr;
}

void TitleImage::RowCells(std::int32_t row, const std::uint8_t* (&cells)[3]) {
  for (int i = 0; i < 3; ++i) {
    const InkedLayer& layer = layers_[i];
    cells[i] = layer.layer != nullptr ? layer.layer->Row(left_, top_ + row, width_, layer.dx, layer.dy) : zeros_.data();
  }
}

void TitleImage::ComposeRow(std::int32_t row, std::uint32_t* out) {
  const std::uint8_t* cells[3];
  RowCells(row, cells);
  ComposeCells(out, cells[0], cells[1], cells[2], width_, layers_[0].ink, layers_[1].ink, layers_[2].ink);
}

void TitleImage::Compose(const InkedLayer& shadow, const InkedLayer& border, const InkedLayer& face,
                         std::uint32_t* canvas, std::int32_t canvas_width, std::int32_t canvas_height) {
  layers_[0] = shadow, layers_[1] = border, layers_[2] = face;
  const auto width = static_cast<std::size_t>(width_);
  if (zeros_.size() < width) zeros_.assign(width, 0);
  const std::int32_t begin = std::max(0, -left_), end = std::min(width_, canvas_width - left_);
  const bool inside = begin == 0 && end == width_;
  if (!inside && line_.size() < width) line_.resize(width);
  for (std::int32_t row = 0; row < height_; ++row) {
    const std::int32_t y = top_ + row;
    if (y < 0 || y >= canvas_height || begin >= end) continue;
    std::uint32_t* const target = canvas + static_cast<std::ptrdiff_t>(y) * canvas_width + left_;
    if (inside) {  // straight onto the canvas, as every image the engine cuts to it is
      const std::uint8_t* cells[3];
      RowCells(row, cells);
      ComposeOnto(target, cells[0], cells[1], cells[2], width_, layers_[0].ink, layers_[1].ink, layers_[2].ink);
    } else {
      ComposeRow(row, line_.data());
      OverVisiblePixels(target + begin, line_.data() + begin, end - begin);
    }
  }
}

namespace {

// The first pixel of line[x, width) whose alpha is (`visible`) or is not zero,
// or `width`: four pixels at a time through the middle, then one by one.
std::int32_t SkipWhile(const std::uint32_t* line, std::int32_t x, std::int32_t width, bool visible) {
#if KESTRIN_SSE2
  // A bit for each zero alpha byte of four pixels: bits 3, 7, 11 and 15.
  const int stop_at = visible ? 0 : 0x8888;
  for (; x + 4 <= width; x += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(pixels, _mm_setzero_si128())) & 0x8888;
    if (clear != stop_at) return x + std::countr_zero(static_cast<unsigned>(clear ^ stop_at)) / 4;
  }
#endif
  while (x < width && ((line[x] >> 24) != 0) == visible) ++x;
  return x;
}

}  // namespace

void TitleImage::Seal() {
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  if (pixels_.size() < count) pixels_.resize(count);
  for (std::int32_t row = 0; row < height_; ++row)
    ComposeRow(row, pixels_.data() + static_cast<std::size_t>(row) * width_);
  runs_.clear();
  sealed_ = true;
  for (std::int32_t row = 0; row < height_; ++row) {
    const std::uint32_t* line = pixels_.data() + static_cast<std::size_t>(row) * width_;
    for (std::int32_t x = 0; x < width_;) {
      const std::int32_t begin = SkipWhile(line, x, width_, false);
      x = SkipWhile(line, begin, width_, true);
      if (begin < x) runs_.push_back({row, begin, x});
    }
  }
}

void TitleImage::DrawOnto(std::uint32_t* canvas, std::int32_t canvas_width, std::int32_t canvas_height) {
  if (!sealed_) Seal();
  if (spans_width_ != canvas_width || spans_height_ != canvas_height) {
    spans_.clear();
    for (const Run& run : runs_) {
      const std::int32_t y = top_ + run.row;
      if (y < 0 || y >= canvas_height) continue;
      const std::int32_t begin = std::max(run.begin, -left_), end = std::min(run.end, canvas_width - left_);
      if (begin >= end) continue;
      spans_.push_back({static_cast<std::size_t>(y) * canvas_width + left_ + begin,
                        static_cast<std::size_t>(run.row) * width_ + begin, end - begin});
    }
    spans_width_ = canvas_width, spans_height_ = canvas_height;
    memory_.Forget();
  }
  memory_.Draw(spans_, pixels_.data(), canvas);
}

}  // namespace kestrin
