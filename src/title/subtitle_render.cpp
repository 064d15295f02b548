#include "title/subtitle_render.h"

#include <cstring>
#include <limits>

#include "platform/word_fill.h"
#include "title/engine_record.h"

namespace orvel {

void FillBackground(const RenderSettings& render, std::uint32_t* pixels) {
  const std::int64_t count = std::int64_t{render.canvas_width} * render.canvas_height;
  if (count <= 0 || count > std::numeric_limits<std::int32_t>::max()) return;
  const std::uint32_t value = render.background_color;
  // Repeats the low byte four times: 0x80808080 matches and memset will do, while 0xFF000000
  // yields 0 and needs the word fill.
  if ((value & 0xFF) * 0x01010101u == value) {
    std::memset(pixels, static_cast<int>(value & 0xFF), static_cast<std::size_t>(count) * sizeof *pixels);
  } else {
    platform::FillWords(pixels, static_cast<std::size_t>(count), value);
  }
}

HRESULT RenderSubtitle(TitleHost* engine, const RenderSettings& render, EngineCanvas& canvas,
                       const SubtitleList& entries, std::int32_t index, std::uint32_t* pixels, std::int64_t* start,
                       std::int64_t* end) {
  if (pixels == nullptr || start == nullptr || end == nullptr) return E_POINTER;
  if (engine == nullptr) return E_FAIL;
  FillBackground(render, pixels);
  if (index < 0 || index >= entries.count()) return E_INVALIDARG;
  const SubtitleEntry& entry = entries.at(static_cast<std::size_t>(index));
  // The buffer holds the current canvas: an engine still drawing for the one
  // of the last load, a larger one, would write past it.
  canvas.HandOverIfChanged(*engine, render);

  EngineRecord<TitlePositionInfo> record;
  TitlePositionInfo& position = *record.get();
  engine->GetPositionInfo(0, &position);
  position.x = entry.position_x * static_cast<float>(kReferenceCanvasWidth);
  position.y = entry.position_y * static_cast<float>(kReferenceCanvasHeight);
  engine->SetPositionInfo(&position);

  engine->PreTextFirst();
  engine->PreTextSecond();
  engine->SetTitleText(0, 0, entry.text.c_str());
  engine->RenderToBuffer(pixels, 1.0f);

  *start = entry.start_time;
  *end = entry.end_time;
  return S_OK;
}

}  // namespace orvel
