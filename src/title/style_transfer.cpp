#include "title/style_transfer.h"

#include <cmath>

#include "title/engine_record.h"

namespace orvel {
namespace {

std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

bool EngineKnowsAlignment(std::uint32_t alignment) {
  const auto value = static_cast<std::int32_t>(alignment);
  return value == kAlignLeft || value == kAlignRight || value == kAlignCentre;
}

void TransferFont(TitleHost& engine, const SubtitleStyle& style) {
  EngineRecord<TitleFontInfo> record;
  TitleFontInfo& font = *record.get();
  engine.GetFontInfo(0, 0, &font);
  FillFontRecord(font, style.font_name, style.font_charset, style.font_height, style.font_bold, style.font_italic);
  engine.SetFontInfo(&font);
}

void TransferFace(TitleHost& engine, const SubtitleStyle& style, const RenderSettings& render) {
  EngineRecord<TitleFaceInfo> record;
  TitleFaceInfo& face = *record.get();
  engine.GetFaceInfo(0, 0, &face);
  face.enable = style.face_enable;
  face.color = face.color_repeated = render.face_color;
  face.alpha = LowByte(style.face_alpha);
  engine.SetFaceInfo(&face);
}

void TransferBorder(TitleHost& engine, const SubtitleStyle& style, const RenderSettings& render) {
  EngineRecord<TitleBorderInfo> record;
  TitleBorderInfo& border = *record.get();
  engine.GetBorderInfo(0, 0, &border);
  border.enable = style.border_enable;
  border.size = style.border_size;
  border.color = border.color_repeated = render.border_color;
  border.alpha = LowByte(style.border_alpha);
  engine.SetBorderInfo(&border);
}

void TransferShadow(TitleHost& engine, const SubtitleStyle& style) {
  EngineRecord<TitleShadowInfo> record;
  TitleShadowInfo& shadow = *record.get();
  engine.GetShadowInfo(0, 0, &shadow);
  shadow.enable = shadow.enable_repeated = style.shadow_enable;
  shadow.color = shadow.color_repeated = style.shadow_color;  // there is no render shadow colour
  shadow.direction = style.shadow_direction;
  shadow.alpha = LowByte(style.shadow_alpha);
  shadow.blur_radius = style.shadow_blur_radius;
  shadow.offset_x = style.shadow_offset_x;
  shadow.offset_y = style.shadow_offset_y;
  shadow.fill = style.shadow_fill;
  engine.SetShadowInfo(&shadow);
}

void TransferParagraph(TitleHost& engine, const SubtitleStyle& style) {
  EngineRecord<TitleParagraphInfo> record;
  TitleParagraphInfo& paragraph = *record.get();
  engine.GetParagraphInfo(0, 0, &paragraph);
  // Any other alignment leaves the engine's own.
  if (EngineKnowsAlignment(style.alignment)) {
    paragraph.alignment = static_cast<std::int32_t>(style.alignment);
  }
  engine.SetParagraphInfo(&paragraph);
}

void TransferAspect(TitleHost& engine, const SubtitleStyle& style) {
  EngineRecord<TitleAspectInfo> record;
  TitleAspectInfo& aspect = *record.get();
  engine.GetAspectInfo(0, 0, &aspect);
  // Single precision, left to right: 4:3 gives exactly 1, 16:9 exactly 0.75.
  // A factor that is not finite or not positive (aspect x 0, a negative term)
  // goes out as that of the defaults: no engine is handed a division by zero.
  const float quotient = static_cast<float>(style.aspect_y) / static_cast<float>(style.aspect_x);
  const float factor = quotient / 3.0f * 4.0f;
  aspect.factor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
  engine.SetAspectInfo(&aspect);
}

}  // namespace

HRESULT TransferStyle(TitleHost* engine, const SubtitleStyle& style, const RenderSettings& render,
                      EngineCanvas& canvas) {
  if (engine == nullptr) return E_FAIL;
  TransferFont(*engine, style);
  TransferFace(*engine, style, render);
  TransferBorder(*engine, style, render);
  TransferShadow(*engine, style);
  TransferParagraph(*engine, style);
  canvas.HandOver(*engine, render);
  TransferAspect(*engine, style);  // last, though its slots sit between shadow and paragraph
  return S_OK;
}

}  // namespace orvel
