// One output format: how many pictures a frame may show, what a frame becomes,
// and how the pieces are put together in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "disc/picture.h"
#include "disc/timeline.h"

namespace tool::disc {

class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  // Before anything else: the writer may move or leave out frames its format
  // cannot show as planned (with a note in the timeline).
  virtual void Plan(Timeline&) {}
  // Throws, naming the entry, for a frame the format cannot time; called for
  // every frame before anything is drawn.
  virtual void Check(const Frame& frame) const = 0;
  // On any thread, for frames in any order: the frame's share of the output.
  // `pictures` are those of the frame's entries, in its order.
  virtual std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const = 0;
  // In frame order, on the thread that made the writer.
  virtual void Append(std::size_t frame_index, const Frame& frame, std::string encoded) = 0;
  // Completes the output; nothing stands at its path before.
  virtual void Finish() = 0;
};

}  // namespace tool::disc
