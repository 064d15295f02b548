// A drawn title: shadow, border and face composed once into straight-alpha
// 0xAARRGGBB pixels, kept with the runs of each row that hold anything, so
// that drawing it again touches only those pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "coverage_layer.h"

namespace kestrin {

class TitleImage {
 public:
  TitleImage(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

  Surface surface() { return {pixels_.data(), left_, top_, width_, height_}; }
  // Finds the runs of visible pixels; call once the image is composed.
  void Seal();
  // Draws the image over the canvas, clipped to it.
  void DrawOnto(std::uint32_t* canvas, std::int32_t canvas_width, std::int32_t canvas_height) const;

 private:
  struct Run {
    std::int32_t row, begin, end;  // [begin, end) within the image
  };
  std::int32_t left_, top_, width_, height_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Run> runs_;
};

}  // namespace kestrin
