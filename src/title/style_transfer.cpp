#include "title/style_transfer.h"

#include <algorithm>
#include <cstring>

namespace orvel {
namespace {

std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

bool EngineKnowsAlignment(std::uint32_t alignment) {
  return alignment == 0 || alignment == 2 || alignment == 6;
}

void TransferFont(TitleHost& engine, const SubtitleStyle& style) {
  TitleFontInfo font;
  engine.GetFontInfo(0, 0, &font);
  std::copy(std::begin(style.font_name), std::end(style.font_name), font.name);
  font.charset = style.font_charset;
  font.height = style.font_height;
  font.bold = style.font_bold;
  font.italic = style.font_italic;
  engine.SetFontInfo(&font);
}

void TransferFace(TitleHost& engine, const SubtitleStyle& style, const RenderSettings& render) {
  TitleFaceInfo face;
  engine.GetFaceInfo(0, 0, &face);
  face.enable = style.face_enable;
  face.color = face.color_2 = render.face_color;
  face.alpha = LowByte(style.face_alpha);
  engine.SetFaceInfo(&face);
}

void TransferBorder(TitleHost& engine, const SubtitleStyle& style, const RenderSettings& render) {
  TitleBorderInfo border;
  engine.GetBorderInfo(0, 0, &border);
  border.enable = style.border_enable;
  border.size = style.border_size;
  border.color = border.color_2 = render.border_color;
  border.alpha = LowByte(style.border_alpha);
  engine.SetBorderInfo(&border);
}

void TransferShadow(TitleHost& engine, const SubtitleStyle& style) {
  TitleShadowInfo shadow;
  engine.GetShadowInfo(0, 0, &shadow);
  shadow.enable = shadow.enable_2 = style.shadow_enable;
  shadow.color = shadow.color_2 = style.shadow_color;  // there is no render shadow colour
  shadow.direction = style.shadow_direction;
  shadow.alpha = LowByte(style.shadow_alpha);
  shadow.blur_radius = style.shadow_blur_radius;
  shadow.offset_x = style.shadow_offset_x;
  shadow.offset_y = style.shadow_offset_y;
  shadow.fill = style.shadow_fill;
  engine.SetShadowInfo(&shadow);
}

void TransferParagraph(TitleHost& engine, const SubtitleStyle& style) {
  TitleParagraphInfo paragraph;
  engine.GetParagraphInfo(0, 0, &paragraph);
  // Any other alignment leaves the engine's own.
  if (EngineKnowsAlignment(style.alignment)) {
    paragraph.alignment = static_cast<std::int32_t>(style.alignment);
  }
  engine.SetParagraphInfo(&paragraph);
}

void TransferCanvas(TitleHost& engine, const RenderSettings& render) {
  TitleCanvasInfo canvas;
  engine.GetCanvasInfo(&canvas);
  canvas.zero_8 = 0;
  canvas.width = canvas.width_2 = render.canvas_width;
  canvas.height = canvas.height_2 = render.canvas_height;
  // Scales are divided in double precision and only then narrowed.
  canvas.width_scale = static_cast<float>(static_cast<double>(render.canvas_width) / 320.0);
  canvas.height_scale = static_cast<float>(static_cast<double>(render.canvas_height) / 240.0);
  std::memset(canvas.zero_36, 0, sizeof canvas.zero_36);
  engine.SetCanvasInfo(&canvas);
}

void TransferAspect(TitleHost& engine, const SubtitleStyle& style) {
  TitleAspectInfo aspect;
  engine.GetAspectInfo(0, 0, &aspect);
  // Single precision, left to right: 4:3 gives exactly 1, 16:9 exactly 0.75.
  // An aspect x of 0 gives an infinite (or NaN) factor, handed over as it is.
  const float quotient = static_cast<float>(style.aspect_y) / static_cast<float>(style.aspect_x);
  aspect.factor = quotient / 3.0f * 4.0f;
  engine.SetAspectInfo(&aspect);
}

}  // namespace

HRESULT TransferStyle(TitleHost* engine, const SubtitleStyle& style, const RenderSettings& render) {
  if (engine == nullptr) return E_FAIL;
  TransferFont(*engine, style);
  TransferFace(*engine, style, render);
  TransferBorder(*engine, style, render);
  TransferShadow(*engine, style);
  TransferParagraph(*engine, style);
  TransferCanvas(*engine, render);
  TransferAspect(*engine, style);  // last, though its slots sit between shadow and paragraph
  return S_OK;
}

}  // namespace orvel
