#include "kestrin_engine.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "coverage_layer.h"
#include "orvel_kestrin_placement.h"
#include "text/utf8.h"
#include "text_layout.h"

namespace kestrin {
namespace {

// Distances in records are on the 240-line reference canvas.
std::int32_t Pixels(double reference_units, double scale) {
  const double pixels = reference_units * scale;
  return std::isfinite(pixels) ? static_cast<std::int32_t>(std::lround(std::clamp(pixels, -1e6, 1e6))) : 0;
}

// Outlines and blurs wider than this are far past legibility; the bound keeps
// the layers and glyph masks they grow within memory (a document's sizes reach 2^31).
constexpr std::int32_t kWidestSpreadPixels = 128;

// The pixel where a block `extent` pixels long placed at `fraction` of a canvas starts.
std::int32_t StartPixel(float fraction, std::int32_t extent, std::int32_t canvas) {
  const double edge = placement::StartEdge(fraction, static_cast<float>(extent) / canvas) * static_cast<double>(canvas);
  return std::isfinite(edge) ? static_cast<std::int32_t>(std::lround(std::clamp(edge, -1e6, 1e6))) : 0;
}

std::int32_t Floor64(std::int32_t value) { return value >= 0 ? value / 64 : -((-value + 63) / 64); }

// A record's face name (at most 32 units, NUL-terminated) as fontconfig takes it.
std::string FaceName(const OrvelWideChar (&name)[32]) {
  std::size_t length = 0;
  while (length < 32 && name[length] != 0) ++length;
  return orvel::Utf16ToUtf8(orvel::WideStringView(name, length));
}

// The record holds each size twice; where the copies differ the smaller is the
// canvas, so that a buffer of either size is never written past.
std::int32_t CanvasWidth(const orvel::TitleCanvasInfo& canvas) { return std::min(canvas.width, canvas.width_repeated); }
std::int32_t CanvasHeight(const orvel::TitleCanvasInfo& canvas) {
  return std::min(canvas.height, canvas.height_repeated);
}

}  // namespace

KestrinEngine::KestrinEngine() {
  const char16_t arial[] = u"Arial";
  std::copy(std::begin(arial), std::end(arial), font_.name);
  font_.charset = 1;
  font_.height = 24.0f;
  face_.enable = 1;
  face_.color = face_.color_repeated = 0x00FFFFFF;
  face_.alpha = 255;
  border_.enable = 1;
  border_.size = 2;
  border_.alpha = 255;
  shadow_.alpha = 128;
  shadow_.offset_x = shadow_.offset_y = 2.0f;
  aspect_.factor = 1.0f;
  paragraph_.alignment = 6;
  canvas_.width = canvas_.width_repeated = 720;
  canvas_.height = canvas_.height_repeated = 576;
  canvas_.width_scale = 2.25f;
  canvas_.height_scale = 2.4f;
  position_.x = 160.0f;
  position_.y = 200.0f;
}

FontRequest KestrinEngine::RequestFor(const orvel::TitleFontInfo& font) {
  FontRequest request;
  request.family = FaceName(font.name);
  if (request.family.empty()) request.family = "sans-serif";
  request.bold = font.bold != 0;
  request.italic = font.italic != 0;
  request.charset = font.charset;
  return request;
}

HRESULT KestrinEngine::SetTitleText(TitleZero, TitleZero, const OrvelWideChar* text) {
  text_ = orvel::Utf16ToCodePoints(reinterpret_cast<const char16_t*>(text));
  return S_OK;
}

std::string KestrinEngine::Records() const {
  std::string bytes;
  const auto add = [&](const auto& record) { bytes.append(reinterpret_cast<const char*>(&record), sizeof record); };
  add(font_), add(face_), add(border_), add(shadow_), add(aspect_), add(paragraph_), add(position_), add(canvas_);
  return bytes;
}

HRESULT KestrinEngine::RenderToBuffer(std::uint32_t* pixels, float) {
  const std::int32_t width = CanvasWidth(canvas_), height = CanvasHeight(canvas_);
  if (pixels == nullptr || width <= 0 || height <= 0 || std::int64_t{width} * height > INT32_MAX) return E_INVALIDARG;
  std::string records = Records();
  if (!drawn_.valid || drawn_.text != text_ || drawn_.records != records) {
    drawn_.text = text_;
    drawn_.records = std::move(records);
    drawn_.valid = false;
    drawn_.visible = Draw(pixels);
    drawn_.valid = true;
  } else if (drawn_.visible) {
    image_.DrawOnto(pixels, width, height);
  }
  return S_OK;
}

bool KestrinEngine::Draw(std::uint32_t* canvas) {
  const std::int32_t width = CanvasWidth(canvas_), height = CanvasHeight(canvas_);
  const bool face = face_.enable != 0, border = border_.enable != 0 && border_.size > 0;
  const bool shadow = shadow_.enable != 0;
  if (!face && !border && !shadow) return false;
  const double x_scale = canvas_.width_scale, y_scale = canvas_.height_scale;
  const double em = static_cast<double>(font_.height) * y_scale;
  if (!std::isfinite(em) || em < 1.0 || em > 4096.0 || text_.empty()) return false;
  // A document's aspect terms give any float; beyond 1/16 to 16 no text is legible, and
  // the bound keeps every advance and glyph matrix far inside their integer types.
  const double aspect =
      std::isfinite(aspect_.factor) && aspect_.factor > 0 ? std::clamp(double{aspect_.factor}, 1.0 / 16, 16.0) : 1.0;

  fonts_.Select(RequestFor(font_));
  if (fonts_.primary() == nullptr) return false;
  // Where the block goes and how wide it may be: the placement model.
  const float x = static_cast<float>(position_.x / orvel::kReferenceCanvasWidth);
  const float y = static_cast<float>(position_.y / orvel::kReferenceCanvasHeight);
  const std::int32_t stroke = border ? std::min(Pixels(border_.size, y_scale), kWidestSpreadPixels) : 0;
  const std::int32_t room = std::max<std::int32_t>(
      64, static_cast<std::int32_t>(std::min<double>(placement::Room(x) * width - 2 * stroke, width)) * 64);
  fonts_.SetPixelSize(em);
  TextBlock block = LayOut(fonts_, text_, aspect, room, height);
  // A block taller than the safe area is drawn smaller, down to half its size.
  const double safe_height = (1 - 2 * placement::kSafeInset) * height - 2 * stroke;
  if (block.cut || block.height() > safe_height * 64) {
    const double smaller = block.cut ? em / 2 : std::max(em / 2, em * safe_height * 64 / block.height());
    if (smaller >= 1.0) {
      fonts_.SetPixelSize(smaller);
      block = LayOut(fonts_, text_, aspect, room, height);
    }
  }
  if (block.lines.empty()) return false;

  std::int32_t block_width = 0;
  for (const Line& line : block.lines) block_width = std::max(block_width, Floor64(line.width + 63));
  const std::int32_t block_height = Floor64(block.height() + 63);
  std::int32_t block_left = StartPixel(x, block_width, width), top = StartPixel(y, block_height, height);
  // A block that would leave the canvas is moved inside it.
  if (block_left + block_width + stroke > width) block_left = width - block_width - stroke;
  if (block_left - stroke < 0) block_left = stroke;
  if (top + block_height + stroke > height) top = height - block_height - stroke;
  if (top - stroke < 0) top = stroke;
  // Lines of a block placed by its centre follow the paragraph alignment; a
  // block placed by its left or right edge has its lines flush with that edge.
  const placement::Anchor column = placement::AnchorOf(x);
  const std::int32_t alignment = column == placement::Anchor::kStart ? 0
                                 : column == placement::Anchor::kEnd ? 2
                                                                     : paragraph_.alignment;
  std::vector<std::int32_t> lefts;
  for (const Line& line : block.lines) {
    const std::int32_t line_width = Floor64(line.width + 63);
    lefts.push_back(alignment == 0   ? block_left
                    : alignment == 2 ? block_left + block_width - line_width
                                     : block_left + (block_width - line_width) / 2);
  }

  const std::int32_t blur = shadow ? std::clamp(Pixels(shadow_.blur_radius, y_scale), 0, kWidestSpreadPixels) : 0;
  // Room for what reaches past the line boxes: accents, the outline, the blur.
  const std::int32_t margin = stroke + 3 * blur + 2 + static_cast<std::int32_t>(em / 4);
  const std::int32_t layer_left = block_left - margin, layer_top = top - margin;
  const std::int32_t layer_width = block_width + 2 * margin;
  const std::int32_t layer_height = block_height + 2 * margin;
  face_layer_.Reset(layer_left, layer_top, layer_width, layer_height);
  border_layer_.Reset(layer_left, layer_top, layer_width, layer_height);
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const std::int32_t baseline = top + Floor64(block.ascender + block.line_height * static_cast<std::int32_t>(i));
    for (const PlacedGlyph& glyph : block.lines[i].glyphs) {
      const std::int32_t x = lefts[i] + Floor64(glyph.x + 32);
      const std::int32_t y = baseline - Floor64(glyph.y + 32);
      face_layer_.Stamp(glyphs_.Get(*glyph.face, glyph.index, aspect, 0), x, y);
      if (border) border_layer_.Stamp(glyphs_.Get(*glyph.face, glyph.index, aspect, stroke * 64), x, y);
    }
  }
  // Shadow under border under face, composed once. The shadow is cast by
  // the border, or by the whole text when its fill flag is set or there is
  // no border.
  const std::int32_t shadow_dx = shadow ? Pixels(shadow_.offset_x, x_scale) : 0;
  const std::int32_t shadow_dy = shadow ? Pixels(shadow_.offset_y, y_scale) : 0;
  if (shadow && shadow_.fill != 0 && border) {
    shadow_layer_.CopyFrom(border_layer_);
    shadow_layer_.Merge(face_layer_);
    shadow_layer_.Blur(blur);
  } else if (shadow) {
    shadow_layer_.BlurredFrom(border ? border_layer_ : face_layer_, blur);
  }
  // The image holds only what shows: the covered cells of the layers drawn
  // (the shadow's displaced), cut to the canvas.
  std::int32_t image_left = width, image_top = height, image_right = 0, image_bottom = 0;
  const auto include = [&](const CoverageLayer& layer, std::int32_t dx, std::int32_t dy) {
    if (layer.empty()) return;
    std::int32_t x0, y0, x1, y1;
    layer.CoveredBox(&x0, &y0, &x1, &y1);
    image_left = std::min(image_left, std::max(0, x0 + dx)), image_top = std::min(image_top, std::max(0, y0 + dy));
    image_right = std::max(image_right, std::min(width, x1 + dx));
    image_bottom = std::max(image_bottom, std::min(height, y1 + dy));
  };
  if (shadow) include(shadow_layer_, shadow_dx, shadow_dy);
  if (border) include(border_layer_, 0, 0);
  if (face) include(face_layer_, 0, 0);
  if (image_left >= image_right || image_top >= image_bottom) {
    image_.Reset(0, 0, 0, 0);
    return false;
  }
  image_.Reset(image_left, image_top, image_right - image_left, image_bottom - image_top);
  // A layer at alpha 0 adds nothing.
  const auto inked = [](bool drawn, CoverageLayer& layer, std::uint32_t bgr, std::uint8_t alpha, std::int32_t dx,
                        std::int32_t dy) {
    return InkedLayer{
        drawn && alpha != 0 ? &layer : nullptr, {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, alpha}, dx, dy};
  };
  image_.Compose(inked(shadow, shadow_layer_, shadow_.color, shadow_.alpha, shadow_dx, shadow_dy),
                 inked(border, border_layer_, border_.color, border_.alpha, 0, 0),
                 inked(face, face_layer_, face_.color, face_.alpha, 0, 0), canvas, width, height);
  return true;
}

}  // namespace kestrin
