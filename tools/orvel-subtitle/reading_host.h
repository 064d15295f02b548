// Entries drawn as the library's users draw them: through a reading host of
// the public interface, with the title engine the library loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/subtitle_style.h"
#include "orvel_subtitle.h"

namespace tool {

struct RenderColors {
  std::uint32_t face = 0x00FFFFFF, background = 0xFF000000, border = 0x00000000;
};

// A document drawn in its style's face and border colours, over black.
RenderColors ColorsOf(const orvel::SubtitleStyle& style);

class ReadingHost {
 public:
  // Loads the document at `path` for drawing at `width` by `height`.
  ReadingHost(const std::string& path, std::int32_t width, std::int32_t height, RenderColors colors);
  ReadingHost(const ReadingHost&) = delete;
  ReadingHost& operator=(const ReadingHost&) = delete;

  std::int32_t count() const { return count_; }
  // Draws entry `index` into `pixels` (resized to width * height).
  void Render(std::int32_t index, std::vector<std::uint32_t>& pixels);

 private:
  OrvelParserHost host_;
  std::int32_t width_, height_, count_ = 0;
};

}  // namespace tool
