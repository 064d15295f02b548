// A drawn title: shadow, border and face composed once into straight-alpha
// 0xAARRGGBB pixels, kept with the runs of each row that hold anything, so
// that drawing it again touches only those pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "blend.h"
#include "coverage_layer.h"

namespace kestrin {

// A layer as a title draws it: displaced by (dx, dy), in its ink; a null
// layer draws nothing.
struct InkedLayer {
  CoverageLayer* layer;
  Ink ink;
  std::int32_t dx, dy;
};

class TitleImage {
 public:
  TitleImage() = default;

  // Takes another rectangle of the canvas, keeping the memory.
  void Reset(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

  // Composes every pixel of the image from the layers (shadow under border
  // under face) and draws it over the canvas in the same pass, as the image's
  // first draw.
  void Compose(const InkedLayer& shadow, const InkedLayer& border, const InkedLayer& face, std::uint32_t* canvas,
               std::int32_t canvas_width, std::int32_t canvas_height);
  // Draws the image over the canvas, clipped to it. From the second draw of
  // an image on, the canvas pixels under each run are remembered with what
  // they became: a run that finds the same pixels again takes its result as
  // it was, a copy instead of a blend (a host fills the same background
  // before every render).
  void DrawOnto(std::uint32_t* canvas, std::int32_t canvas_width, std::int32_t canvas_height);

 private:
  // Finds the runs of visible pixels.
  void Seal();

  struct Run {
    std::int32_t row, begin, end;  // [begin, end) within the image
    std::size_t remembered;        // where its pixels start in under_ and over_
  };
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;  // width_ * height_ pixels and more
  std::vector<Run> runs_;
  bool sealed_ = false;  // runs_ holds the runs of the image
  std::size_t run_pixels_ = 0;
  int draws_ = 0;  // of this image
  // The canvas size under_ and over_ hold pixels of; -1 when they hold none.
  std::int32_t remembered_width_ = -1, remembered_height_ = -1;
  std::vector<std::uint32_t> under_, over_;
  std::vector<std::uint8_t> zeros_;  // the cells of an absent layer
};

}  // namespace kestrin
