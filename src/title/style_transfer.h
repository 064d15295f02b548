// Hands the style, the render colours and the canvas size to the engine, one
// record at a time: get, change the fields the host owns, set.
#pragma once

#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "orvel_title_engine.h"
#include "title/engine_canvas.h"

namespace orvel {

// E_FAIL without an engine, else S_OK; the engine's own results are not read.
// `canvas` keeps the size handed over.
HRESULT TransferStyle(TitleHost* engine, const SubtitleStyle& style, const RenderSettings& render,
                      EngineCanvas& canvas);

}  // namespace orvel
