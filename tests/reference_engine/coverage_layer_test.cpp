// A coverage layer's blur, however it is computed, gives the cells of three
// plain box blurs each way (at half resolution from radius 4 on, then
// enlarged bilinearly), written here in their plainest form.
#include "coverage_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace kestrin {
namespace {

using Grid = std::vector<std::vector<std::uint32_t>>;  // [y][x]

// One box blur along x (or, with `down`, along y); cells past the edges are 0.
Grid BoxPass(const Grid& in, std::int32_t radius, bool down) {
  const auto height = static_cast<std::int32_t>(in.size()), width = static_cast<std::int32_t>(in[0].size());
  const std::uint32_t reciprocal = (65536u + (2 * radius + 1) / 2) / (2 * radius + 1);
  Grid out = in;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t sum = 0;
      for (std::int32_t d = -radius; d <= radius; ++d) {
        const std::int32_t at = (down ? y : x) + d;
        if (at >= 0 && at < (down ? height : width)) sum += down ? in[at][x] : in[y][at];
      }
      out[y][x] = std::min<std::uint32_t>(255, (sum * reciprocal) >> 16);
    }
  }
  return out;
}

Grid ThreeEachWay(Grid grid, std::int32_t radius) {
  for (int pass = 0; pass < 3; ++pass) grid = BoxPass(grid, radius, false);
  for (int pass = 0; pass < 3; ++pass) grid = BoxPass(grid, radius, true);
  return grid;
}

Grid PlainBlur(const Grid& cells, std::int32_t radius) {
  if (radius < 4) return ThreeEachWay(cells, radius);
  const auto height = static_cast<std::int32_t>(cells.size()), width = static_cast<std::int32_t>(cells[0].size());
  const auto cell = [&](std::int32_t y, std::int32_t x) { return y < height && x < width ? cells[y][x] : 0u; };
  Grid half((height + 1) / 2, std::vector<std::uint32_t>((width + 1) / 2));
  for (std::size_t y = 0; y < half.size(); ++y) {
    for (std::size_t x = 0; x < half[0].size(); ++x) {
      const auto y2 = static_cast<std::int32_t>(2 * y), x2 = static_cast<std::int32_t>(2 * x);
      half[y][x] = (cell(y2, x2) + cell(y2, x2 + 1) + cell(y2 + 1, x2) + cell(y2 + 1, x2 + 1) + 2) / 4;
    }
  }
  half = ThreeEachWay(half, radius / 2);
  const auto half_cell = [&](std::int32_t y, std::int32_t x) {
    return half[std::clamp<std::int32_t>(y, 0, static_cast<std::int32_t>(half.size()) - 1)]
               [std::clamp<std::int32_t>(x, 0, static_cast<std::int32_t>(half[0].size()) - 1)];
  };
  Grid out = cells;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t far_y = y % 2 == 0 ? y / 2 - 1 : y / 2 + 1;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t far_x = x % 2 == 0 ? x / 2 - 1 : x / 2 + 1;
      const auto mixed = [&](std::int32_t column) { return 3 * half_cell(y / 2, column) + half_cell(far_y, column); };
      out[y][x] = (3 * mixed(x / 2) + mixed(far_x) + 8) / 16;
    }
  }
  return out;
}

TEST(CoverageLayer, BlurGivesThePlainBoxBlursCells) {
  std::mt19937 random(21);
  CoverageLayer reused;
  for (const std::int32_t radius : {1, 2, 3, 4, 5, 13, 40}) {
    for (const auto& [width, height] : {std::pair{37, 23}, std::pair{64, 48}, std::pair{17, 70}}) {
      for (const bool cut : {false, true}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius << ", " << width << " by " << height
                                        << (cut ? ", cut" : ""));
        // A glyph of random coverage, with room for the blur's spread on every
        // side, or (cut) a layer barely larger than the glyph, narrower than the blur's windows.
        GlyphMask glyph;
        glyph.width = width, glyph.height = height;
        for (std::int32_t i = 0; i < width * height; ++i) {
          glyph.coverage.push_back(random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(random()));
        }
        const std::int32_t margin = cut ? 1 : 3 * radius, layer_width = width + 2 * margin,
                           layer_height = height + 2 * margin;
        CoverageLayer source(0, 0, layer_width, layer_height);
        source.Stamp(glyph, margin, margin);
        CoverageLayer layer;
        layer.CopyFrom(source);
        layer.Blur(radius);

        // The blurred box is the glyph's grown by three radii, cut to the layer.
        Grid expected(layer_height, std::vector<std::uint32_t>(layer_width, 0));
        for (std::int32_t y = 0; y < height; ++y) {
          for (std::int32_t x = 0; x < width; ++x) expected[margin + y][margin + x] = glyph.coverage[y * width + x];
        }
        expected = PlainBlur(expected, radius);
        const auto differing = [&](CoverageLayer& blurred, const Grid& cells) {
          std::int32_t count = 0;
          for (std::int32_t y = 0; y < layer_height; ++y) {
            const std::uint8_t* row = blurred.Row(0, y, layer_width, 0, 0);
            for (std::int32_t x = 0; x < layer_width; ++x) count += row[x] != cells[y][x] ? 1 : 0;
          }
          return count;
        };
        EXPECT_EQ(differing(layer, expected), 0) << "blurred in place";
        // The same blur taken from the source, by a new layer, and by one that
        // held others: a small dot's blur between the last case's (other
        // rows) and this one's (the same rows).
        CoverageLayer fresh;
        fresh.BlurredFrom(source, radius);
        EXPECT_EQ(differing(fresh, expected), 0) << "blurred from the source";
        CoverageLayer dot(0, 0, layer_width, layer_height);
        dot.Stamp(GlyphMask{0, 0, 3, 3, std::vector<std::uint8_t>(9, 255)}, layer_width / 2, layer_height / 2);
        CoverageLayer dot_blurred;
        dot_blurred.CopyFrom(dot);
        dot_blurred.Blur(radius);  // its half cells are aligned to its own box, not to the layer
        Grid dot_cells(layer_height, std::vector<std::uint32_t>(layer_width));
        for (std::int32_t y = 0; y < layer_height; ++y) {
          const std::uint8_t* row = dot_blurred.Row(0, y, layer_width, 0, 0);
          std::copy(row, row + layer_width, dot_cells[y].begin());
        }
        reused.BlurredFrom(dot, radius);
        EXPECT_EQ(differing(reused, dot_cells), 0) << "a dot over the last case's blur";
        reused.BlurredFrom(source, radius);
        EXPECT_EQ(differing(reused, expected), 0) << "blurred from the source into a used layer";
        reused.BlurredFrom(dot, radius);
        EXPECT_EQ(differing(reused, dot_cells), 0) << "a dot over this case's blur";
      }
    }
  }
}

TEST(CoverageLayer, RowsReadDisplacedAndZeroOffTheLayer) {
  // A layer at (10, 20), 30 by 12, covered by a 7 by 5 glyph of distinct
  // cells; rows read through every displacement and span: inside, reaching
  // past each edge, beyond the layer altogether.
  GlyphMask glyph;
  glyph.width = 7, glyph.height = 5, glyph.left = 0, glyph.top = 0;
  for (int i = 0; i < 35; ++i) glyph.coverage.push_back(static_cast<std::uint8_t>(1 + i * 7));
  const std::int32_t left = 10, top = 20, width = 30, height = 12, glyph_x = 22, glyph_y = 24;
  CoverageLayer layer(left, top, width, height);
  layer.Stamp(glyph, glyph_x, glyph_y);
  const auto cell = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {  // canvas pixel, undisplaced
    const std::int32_t gx = x - glyph_x, gy = y - glyph_y;
    return gx >= 0 && gx < 7 && gy >= 0 && gy < 5 ? glyph.coverage[gy * 7 + gx] : 0;
  };
  struct Span {
    std::int32_t x, count;
  };
  for (const std::int32_t dx : {-40, -3, 0, 2, 31}) {
    for (const std::int32_t dy : {-13, -1, 0, 3}) {
      for (const Span span : {Span{10, 30}, Span{0, 50}, Span{22, 7}, Span{25, 2}, Span{35, 10}, Span{-20, 15}}) {
        for (std::int32_t y = 15; y < 40; ++y) {
          const std::uint8_t* cells = layer.Row(span.x, y, span.count, dx, dy);
          for (std::int32_t i = 0; i < span.count; ++i) {
            ASSERT_EQ(cells[i], cell(span.x + i - dx, y - dy))
                << "dx " << dx << ", dy " << dy << ", row " << y << ", pixel " << span.x + i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrin
