#include "title/engine_canvas.h"

#include <cstring>

#include "title/engine_record.h"

namespace orvel {

void EngineCanvas::HandOver(TitleHost& engine, const RenderSettings& render) {
  EngineRecord<TitleCanvasInfo> record;
  TitleCanvasInfo& canvas = *record.get();
  engine.GetCanvasInfo(&canvas);
  canvas.cleared_8 = 0;
  canvas.width = canvas.width_repeated = render.canvas_width;
  canvas.height = canvas.height_repeated = render.canvas_height;
  // Scales are divided in double precision and only then narrowed.
  canvas.width_scale = static_cast<float>(static_cast<double>(render.canvas_width) / kReferenceCanvasWidth);
  canvas.height_scale = static_cast<float>(static_cast<double>(render.canvas_height) / kReferenceCanvasHeight);
  std::memset(canvas.cleared_36, 0, sizeof canvas.cleared_36);
  engine.SetCanvasInfo(&canvas);
  handed_ = true;
  width_ = render.canvas_width;
  height_ = render.canvas_height;
}

void EngineCanvas::HandOverIfChanged(TitleHost& engine, const RenderSettings& render) {
  if (!handed_ || width_ != render.canvas_width || height_ != render.canvas_height) HandOver(engine, render);
}

}  // namespace orvel
