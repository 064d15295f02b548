// A coverage mask over part of the canvas, built from glyph masks, softened
// by a blur, and composited in a colour over the caller's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "glyph_mask.h"

namespace kestrin {

// The working cells of a blur, kept with the layer from title to title.
struct BlurScratch {
  std::vector<std::uint8_t> copy, transposed, half, zeros;  // zeros: only ever read
  std::vector<std::uint16_t> sums;
  std::vector<std::int32_t> slots;  // of rows in a sweep's rings
};

class CoverageLayer {
 public:
  CoverageLayer() = default;
  // Covers the canvas rectangle [left, left + width) x [top, top + height).
  CoverageLayer(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

  // Empty again over another rectangle, keeping the memory: only the cells
  // the last use covered are cleared.
  void Reset(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  // The same rectangle and cells as `other`.
  void CopyFrom(const CoverageLayer& other);

  // Adds a glyph whose pen position is at canvas pixel (x, baseline).
  void Stamp(const GlyphMask& glyph, std::int32_t x, std::int32_t baseline);
  // Takes the larger coverage of this layer and `other` (same rectangle).
  void Merge(const CoverageLayer& other);
  // Three box blurs of the given radius each way: close to a Gaussian.
  void Blur(std::int32_t radius);
  // Becomes `source` blurred as Blur blurs it, without copying it first.
  void BlurredFrom(const CoverageLayer& source, std::int32_t radius);

  // The `count` cells that land on canvas pixels [x, x + count) of row y when
  // the layer is drawn displaced by (dx, dy); cells off the layer read as 0.
  // Valid until the next call.
  const std::uint8_t* Row(std::int32_t x, std::int32_t y, std::int32_t count, std::int32_t dx, std::int32_t dy);

  std::int32_t left() const { return left_; }
  std::int32_t top() const { return top_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  // The canvas rectangle outside which every cell is 0, as left, top, right, bottom; empty when nothing is covered.
  void CoveredBox(std::int32_t* x0, std::int32_t* y0, std::int32_t* x1, std::int32_t* y1) const {
    *x0 = left_ + covered_x0_, *y0 = top_ + covered_y0_, *x1 = left_ + covered_x1_, *y1 = top_ + covered_y1_;
  }
  bool empty() const { return covered_x0_ >= covered_x1_; }

 private:
  // Grows the box of covered cells to hold [x0, x1) x [y0, y1), in layer cells.
  void Cover(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::vector<std::uint8_t> coverage_;  // width_ * height_ cells and more, all 0 past them
  BlurScratch scratch_;
  std::vector<std::uint8_t> row_;  // Cells that reach off the layer
  // Cells outside [covered_x0_, covered_x1_) x [covered_y0_, covered_y1_) are all 0.
  std::int32_t covered_x0_ = 0, covered_y0_ = 0, covered_x1_ = 0, covered_y1_ = 0;
};

}  // namespace kestrin
