#include "coverage_layer.h"

#include <algorithm>

namespace kestrin {
namespace {

// One box blur pass along rows (step 1) or columns (step width).
void BoxPass(std::vector<std::uint8_t>& data, std::int32_t count, std::int32_t lines, std::int32_t step,
             std::int32_t line_step, std::int32_t radius) {
  std::vector<std::uint8_t> line(static_cast<std::size_t>(count));
  const std::int32_t window = 2 * radius + 1;
  for (std::int32_t l = 0; l < lines; ++l) {
    std::uint8_t* base = data.data() + static_cast<std::ptrdiff_t>(l) * line_step;
    for (std::int32_t i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = base[static_cast<std::ptrdiff_t>(i) * step];
    std::int32_t sum = 0;
    for (std::int32_t i = -radius; i <= radius; ++i) {
      if (i >= 0 && i < count) sum += line[static_cast<std::size_t>(i)];
    }
    for (std::int32_t i = 0; i < count; ++i) {
      base[static_cast<std::ptrdiff_t>(i) * step] = static_cast<std::uint8_t>(sum / window);
      const std::int32_t out = i - radius, in = i + radius + 1;
      if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
      if (in < count) sum += line[static_cast<std::size_t>(in)];
    }
  }
}

std::uint32_t Over(std::uint32_t dst, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  const std::uint32_t da = dst >> 24;
  const std::uint32_t out_a255 = a * 255 + da * (255 - a);  // alpha times 255
  if (out_a255 == 0) return dst;
  const auto channel = [&](std::uint32_t src, std::uint32_t shift) {
    const std::uint32_t d = (dst >> shift) & 0xFF;
    return (src * a * 255 + d * da * (255 - a) + out_a255 / 2) / out_a255;
  };
  return ((out_a255 + 127) / 255) << 24 | channel(r, 16) << 16 | channel(g, 8) << 8 | channel(b, 0);
}

}  // namespace

CoverageLayer::CoverageLayer(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    : left_(left), top_(top), width_(std::max(width, 0)), height_(std::max(height, 0)),
      coverage_(static_cast<std::size_t>(width_) * height_, 0) {}

void CoverageLayer::Stamp(const GlyphMask& glyph, std::int32_t x, std::int32_t baseline) {
  const std::int32_t x0 = x + glyph.left - left_, y0 = baseline - glyph.top - top_;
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
}

void CoverageLayer::Blur(std::int32_t radius) {
  if (radius <= 0) return;
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(coverage_, width_, height_, 1, width_, radius);
    BoxPass(coverage_, height_, width_, width_, 1, radius);
  }
}

void CoverageLayer::Composite(std::uint32_t bgr, std::uint8_t alpha, std::int32_t dx, std::int32_t dy,
                              std::uint32_t* pixels, std::int32_t canvas_width, std::int32_t canvas_height) const {
  if (alpha == 0) return;
  const std::uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  for (std::int32_t row = 0; row < height_; ++row) {
    const std::int32_t y = top_ + dy + row;
    if (y < 0 || y >= canvas_height) continue;
    for (std::int32_t column = 0; column < width_; ++column) {
      const std::int32_t x = left_ + dx + column;
      const std::uint8_t cover = coverage_[static_cast<std::size_t>(row) * width_ + column];
      if (cover == 0 || x < 0 || x >= canvas_width) continue;
      std::uint32_t& pixel = pixels[static_cast<std::size_t>(y) * canvas_width + x];
      pixel = Over(pixel, r, g, b, (cover * alpha + 127) / 255);
    }
  }
}

}  // namespace kestrin
