// What a title's draws found on a canvas and what they left there, so that a
// draw that finds the canvas as the last one found it copies instead of
// blending (a host fills the same background before every render).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas_recall.h"

namespace kestrin {

class CanvasMemory {
 public:
  // Forgets everything: the spans of the next draws may be others.
  void Forget() { valid_ = false; }

  // The source's pixels of each span over the canvas, as OverPixels puts
  // them. `spans` are disjoint and the same from draw to draw until Forget.
  void Draw(const std::vector<Span>& spans, const std::uint32_t* source, std::uint32_t* canvas);

 private:
  // Where every remembered pixel found one colour, the pixels that the title
  // changed, for the check that reads only the canvas.
  void FindChanges(const std::vector<Span>& spans);

  bool valid_ = false;                // under_ and over_ hold the spans' pixels before and after the last draw
  std::vector<std::size_t> offsets_;  // of each span in under_ and over_, and their size
  std::vector<std::uint32_t> under_;  // the spans one after another
  std::vector<std::uint32_t> over_;
  bool one_colour_ = false;  // every pixel of under_ is colour_
  std::uint32_t colour_ = 0;
  std::vector<Change> changes_;  // stretches where over_ is not colour_ (with short gaps that it is)
  std::vector<std::uint32_t> changed_;
  std::vector<std::size_t> first_change_;  // of each span, and the count
};

}  // namespace kestrin
