// Rendered glyph shapes, kept per engine: the filled glyph, and the glyph
// grown by the border (FreeType's stroker, round joins). Repeated texts draw
// from here without touching FreeType again.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "font_set.h"
#include "glyph_mask.h"

namespace kestrin {

class GlyphCache {
 public:
  GlyphCache();
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // `border` is the stroke radius in 1/64 pixel; 0 gives the filled glyph.
  const GlyphMask& Get(const Face& face, std::uint32_t glyph, double aspect, std::int32_t border);

 private:
  GlyphMask Render(const Face& face, std::uint32_t glyph, double aspect, std::int32_t border);

  using Key = std::tuple<int, std::uint32_t, long, long, std::int32_t>;  // face, glyph, size, aspect, border
  std::map<Key, GlyphMask> masks_;
  std::size_t mask_bytes_ = 0;  // coverage held by masks_
  void* stroker_ = nullptr;     // FT_Stroker, created on first use
};

}  // namespace kestrin
