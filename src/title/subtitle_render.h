// Draws one entry into the caller's pixel buffer: background fill by the host,
// then position, text and drawing by the engine.
#pragma once

#include <cstdint>

#include "host/subtitle_list.h"
#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "orvel_title_engine.h"
#include "title/engine_canvas.h"

namespace orvel {

// Checks, in order: buffer or a time pointer null (E_POINTER, nothing
// touched), no engine (E_FAIL, nothing touched), index out of range
// (E_INVALIDARG, buffer already filled). An engine that holds another canvas
// than the current one is handed the current one before it draws.
HRESULT RenderSubtitle(TitleHost* engine, const RenderSettings& render, EngineCanvas& canvas,
                       const SubtitleList& entries, std::int32_t index, std::uint32_t* pixels, std::int64_t* start,
                       std::int64_t* end);

// Writes the background into the first width * height pixels; nothing when
// the product is not positive or does not fit a signed 32-bit count.
void FillBackground(const RenderSettings& render, std::uint32_t* pixels);

}  // namespace orvel
