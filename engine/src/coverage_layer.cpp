#include "coverage_layer.h"

#include <algorithm>

#include "blend.h"

namespace kestrin {
namespace {

// One box blur along every row, in place.
void BlurRows(std::vector<std::uint8_t>& data, std::int32_t width, std::int32_t height, std::int32_t radius) {
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
  const std::uint32_t window = 2 * static_cast<std::uint32_t>(radius) + 1;
  const std::uint32_t reciprocal = (65536u + window / 2) / window;  // 16.16
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = data.data() + static_cast<std::ptrdiff_t>(y) * width;
    if (std::all_of(row, row + width, [](std::uint8_t c) { return c == 0; })) continue;  // nothing to spread
    std::copy(row, row + width, line.begin());
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i <= radius && i < width; ++i) sum += line[static_cast<std::size_t>(i)];
    for (std::int32_t x = 0; x < width; ++x) {
      row[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (sum * reciprocal) >> 16));
      if (x - radius >= 0) sum -= line[static_cast<std::size_t>(x - radius)];
      if (x + radius + 1 < width) sum += line[static_cast<std::size_t>(x + radius + 1)];
    }
  }
}

// One box blur down every column, row by row so that memory is read in order.
void BlurColumns(std::vector<std::uint8_t>& data, std::int32_t width, std::int32_t height, std::int32_t radius) {
  const std::vector<std::uint8_t> source = data;
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(width), 0);
  const std::uint32_t window = 2 * static_cast<std::uint32_t>(radius) + 1;
  const std::uint32_t reciprocal = (65536u + window / 2) / window;
  const auto row = [&](std::int32_t y) { return source.data() + static_cast<std::ptrdiff_t>(y) * width; };
  for (std::int32_t y = 0; y <= radius && y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += row(y)[x];
  }
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* out = data.data() + static_cast<std::ptrdiff_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      out[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (sums[static_cast<std::size_t>(x)] * reciprocal) >> 16));
    }
    if (y - radius >= 0) {
      for (std::int32_t x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] -= row(y - radius)[x];
    }
    if (y + radius + 1 < height) {
      for (std::int32_t x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += row(y + radius + 1)[x];
    }
  }
}

}  // namespace

CoverageLayer::CoverageLayer(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    : left_(left), top_(top), width_(std::max(width, 0)), height_(std::max(height, 0)),
      coverage_(static_cast<std::size_t>(width_) * height_, 0) {}

void CoverageLayer::Cover(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_), y1 = std::min(y1, height_);
  if (x0 >= x1 || y0 >= y1) return;
  if (covered_x0_ >= covered_x1_) {
    covered_x0_ = x0, covered_y0_ = y0, covered_x1_ = x1, covered_y1_ = y1;
    return;
  }
  covered_x0_ = std::min(covered_x0_, x0), covered_y0_ = std::min(covered_y0_, y0);
  covered_x1_ = std::max(covered_x1_, x1), covered_y1_ = std::max(covered_y1_, y1);
}

void CoverageLayer::Stamp(const GlyphMask& glyph, std::int32_t x, std::int32_t baseline) {
  const std::int32_t x0 = x + glyph.left - left_, y0 = baseline - glyph.top - top_;
  Cover(x0, y0, x0 + glyph.width, y0 + glyph.height);
  for (std::int32_t row = 0; row < glyph.height; ++row) {
    const std::int32_t y = y0 + row;
    if (y < 0 || y >= height_) continue;
    for (std::int32_t column = 0; column < glyph.width; ++column) {
      const std::int32_t cx = x0 + column;
      if (cx < 0 || cx >= width_) continue;
      std::uint8_t& cell = coverage_[static_cast<std::size_t>(y) * width_ + cx];
      cell = std::max(cell, glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column]);
    }
  }
}

void CoverageLayer::Merge(const CoverageLayer& other) {
  for (std::size_t i = 0; i < coverage_.size() && i < other.coverage_.size(); ++i) {
    coverage_[i] = std::max(coverage_[i], other.coverage_[i]);
  }
  Cover(other.covered_x0_, other.covered_y0_, other.covered_x1_, other.covered_y1_);
}

void CoverageLayer::Blur(std::int32_t radius) {
  if (radius <= 0) return;
  for (int pass = 0; pass < 3; ++pass) BlurRows(coverage_, width_, height_, radius);
  for (int pass = 0; pass < 3; ++pass) BlurColumns(coverage_, width_, height_, radius);
  // Three passes spread the coverage by three radii each way.
  Cover(covered_x0_ - 3 * radius, covered_y0_ - 3 * radius, covered_x1_ + 3 * radius, covered_y1_ + 3 * radius);
}

void CoverageLayer::Composite(std::uint32_t bgr, std::uint8_t alpha, std::int32_t dx, std::int32_t dy,
                              const Surface& surface) const {
  if (alpha == 0) return;
  const std::uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  for (std::int32_t row = covered_y0_; row < covered_y1_; ++row) {
    const std::int32_t y = top_ + dy + row - surface.top;
    if (y < 0 || y >= surface.height) continue;
    for (std::int32_t column = covered_x0_; column < covered_x1_; ++column) {
      const std::int32_t x = left_ + dx + column - surface.left;
      const std::uint8_t cover = coverage_[static_cast<std::size_t>(row) * width_ + column];
      if (cover == 0 || x < 0 || x >= surface.width) continue;
      std::uint32_t& pixel = surface.pixels[static_cast<std::size_t>(y) * surface.width + x];
      pixel = Over(pixel, r, g, b, Div255(cover * alpha));
    }
  }
}

}  // namespace kestrin
