// A drawn title: shadow, border and face composed once into straight-alpha
// 0xAARRGGBB pixels, kept with the runs of each row that hold anything, so
// that drawing it again touches only those pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "blend.h"
#include "canvas_memory.h"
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

  // The image's first draw: composes it row by row from the layers (shadow
  // under border under face) straight over the canvas. The image keeps the
  // layers, which must stay as they are while it is drawn: its own pixels
  // are made from them only if it is drawn again.
  void Compose(const InkedLayer& shadow, const InkedLayer& border, const InkedLayer& face, std::uint32_t* canvas,
               std::int32_t canvas_width, std::int32_t canvas_height);
  // Draws the image over the canvas, clipped to it, again: a canvas that
  // holds what the last draw found takes what that left (CanvasMemory).
  void DrawOnto(std::uint32_t* canvas, std::int32_t canvas_width, std::int32_t canvas_height);

 private:
  // The cells of each layer under row `row` of the image.
  void RowCells(std::int32_t row, const std::uint8_t* (&cells)[3]);
  // Row `row` of the image, composed from the layers into `out`.
  void ComposeRow(std::int32_t row, std::uint32_t* out);
  // Composes the image's pixels and finds the runs of visible ones.
  void Seal();

  struct Run {
    std::int32_t row, begin, end;  // [begin, end) within the image
  };
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  InkedLayer layers_[3] = {};          // shadow, border, face
  std::vector<std::uint32_t> pixels_;  // once sealed: width_ * height_ pixels and more
  std::vector<std::uint32_t> line_;    // a row composed for a first draw cut by the canvas
  std::vector<Run> runs_;
  bool sealed_ = false;  // pixels_ holds the image and runs_ its runs
  // The runs cut to the canvas of this size, -1 when there are none.
  std::int32_t spans_width_ = -1, spans_height_ = -1;
  std::vector<Span> spans_;
  CanvasMemory memory_;
  std::vector<std::uint8_t> zeros_;  // the cells of an absent layer
};

}  // namespace kestrin
