// The canvas size an engine holds, as far as its host knows: the one it was
// last handed. A render hands the current one over when it differs, so that
// no engine draws for a canvas larger than the caller's buffer.
#pragma once

#include <cstdint>

#include "host/subtitle_style.h"
#include "orvel_title_engine.h"

namespace orvel {

class EngineCanvas {
 public:
  // Gets the canvas record, sets size and scales from `render`, sets it back.
  void HandOver(TitleHost& engine, const RenderSettings& render);
  // The same, only when the engine was never handed this size.
  void HandOverIfChanged(TitleHost& engine, const RenderSettings& render);

 private:
  bool handed_ = false;
  std::int32_t width_ = 0, height_ = 0;
};

}  // namespace orvel
