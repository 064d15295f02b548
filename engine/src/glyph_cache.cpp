/*
 * Turns a glyph index into an 8-bit coverage mask and keeps the result by face, size, aspect and
 * border. Get answers from its map and otherwise calls Render, which squeezes the outline, widens
 * it when a border is asked for, and rasterises it. A glyph that FreeType cannot load or rasterise
 * yields an empty mask, cached like the others. The face must already have its pixel size, since
 * the key and the rendering both take it from there.
 */
#include "glyph_cache.h"

#include <ft2build.h>
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <cstring>
#include <memory>

namespace kestrin {
namespace {

// Beyond either the cache starts afresh; a glyph at the largest size is 16 MB.
constexpr std::size_t kMostMasks = 8192;
constexpr std::size_t kMostMaskBytes = std::size_t{64} << 20;

struct GlyphDeleter {
  void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};

}  // namespace

GlyphCache::GlyphCache() = default;

GlyphCache::~GlyphCache() {
  if (stroker_ != nullptr) FT_Stroker_Done(static_cast<FT_Stroker>(stroker_));
}

const GlyphMask& GlyphCache::Get(const Face& face, std::uint32_t glyph, double aspect, std::int32_t border) {
  const Key key{face.id, glyph, static_cast<long>(face.ft->size->metrics.y_scale), std::lround(aspect * 65536.0),
                border};
  if (auto found = masks_.find(key); found != masks_.end()) return found->second;
  GlyphMask mask = Render(face, glyph, aspect, border);
  // The limits are tested before the new mask goes in, so the returned reference survives; one
  // from an earlier Get may not.
  if (masks_.size() >= kMostMasks || mask_bytes_ + mask.coverage.size() > kMostMaskBytes) {
    masks_.clear();
    mask_bytes_ = 0;
  }
  mask_bytes_ += mask.coverage.size();
  return masks_.emplace(key, std::move(mask)).first->second;
}

GlyphMask GlyphCache::Render(const Face& face, std::uint32_t glyph, double aspect, std::int32_t border) {
  GlyphMask mask;
  // Only x is scaled, in 16.16 fixed point: an aspect of 0.5 gives 32768 beside 65536 for y. The
  // border is added later, so it stays equally wide both ways.
  FT_Matrix squeeze = {static_cast<FT_Fixed>(std::lround(aspect * 65536.0)), 0, 0, 0x10000};
  FT_Set_Transform(face.ft, &squeeze, nullptr);
  const FT_Error loaded = FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  // The transform stays on the face, so it is taken off even after a failed load.
  FT_Set_Transform(face.ft, nullptr, nullptr);
  if (loaded != 0) return mask;
  FT_Glyph raw = nullptr;
  if (FT_Get_Glyph(face.ft->glyph, &raw) != 0) return mask;
  std::unique_ptr<FT_GlyphRec_, GlyphDeleter> shape(raw);
  if (border > 0 && shape->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (stroker_ == nullptr) {
      FT_Stroker stroker = nullptr;
      FT_Stroker_New(face.ft->glyph->library, &stroker);
      stroker_ = stroker;
    }
    auto* stroker = static_cast<FT_Stroker>(stroker_);
    FT_Stroker_Set(stroker, border, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph grown = shape.release();
    // The outer side of the stroke: the glyph grown by the border on all sides.
    if (FT_Glyph_StrokeBorder(&grown, stroker, 0, 1) != 0) return mask;
    shape.reset(grown);
  }
  // FreeType frees the glyph it replaces, so ownership leaves the pointer first and returns with
  // the bitmap.
  FT_Glyph bitmap = shape.release();
  if (FT_Glyph_To_Bitmap(&bitmap, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
    FT_Done_Glyph(bitmap);
    return mask;
  }
  shape.reset(bitmap);
  const auto* rendered = reinterpret_cast<FT_BitmapGlyph>(shape.get());
  mask.left = rendered->left;
  mask.top = rendered->top;
  mask.width = static_cast<std::int32_t>(rendered->bitmap.width);
  mask.height = static_cast<std::int32_t>(rendered->bitmap.rows);
  mask.coverage.resize(static_cast<std::size_t>(mask.width) * mask.height);
  // A bitmap of no width has rows but no buffer to copy from (or to).
  for (std::int32_t row = 0; mask.width > 0 && row < mask.height; ++row) {
    // Mask rows are packed, whereas FreeType's pitch may include padding or be negative.
    std::memcpy(mask.coverage.data() + static_cast<std::size_t>(row) * mask.width,
                rendered->bitmap.buffer + static_cast<std::ptrdiff_t>(row) * rendered->bitmap.pitch,
                static_cast<std::size_t>(mask.width));
  }
  return mask;
}

}  // namespace kestrin
