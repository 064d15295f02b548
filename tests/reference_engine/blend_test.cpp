// The engine's row blends and its composition of a title's layers, four or
// sixteen pixels at a time where the processor can, put every pixel exactly
// where the pixel-by-pixel "over" puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "blend.h"
#include "compose.h"

namespace kestrin {
namespace {

// Each pixel as OverPixel puts it, an opaque source replacing its target.
std::vector<std::uint32_t> OneByOne(std::vector<std::uint32_t> target, const std::vector<std::uint32_t>& source) {
  for (std::size_t i = 0; i < target.size(); ++i) {
    target[i] = (source[i] >> 24) == 255 ? source[i] : OverPixel(target[i], source[i]);
  }
  return target;
}

TEST(RowBlend, EverySourceAlphaAndColourOverOpaqueTargetsAsPixelByPixel) {
  // Sources of every alpha with extreme and middle channels, over opaque
  // targets of every grey: runs of sixteen, a whole number of fours.
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
    std::vector<std::uint32_t> source, target;
    for (std::uint32_t grey = 0; grey < 256; ++grey) {
      for (const std::uint32_t colour : {0x000000u, 0xFFFFFFu, 0x80FF01u, 0x0180FEu}) {
        source.push_back(alpha << 24 | colour);
        target.push_back(0xFF000000u | grey * 0x010101u);
      }
    }
    std::vector<std::uint32_t> blended = target;
    OverPixels(blended.data(), source.data(), static_cast<std::int32_t>(source.size()));
    ASSERT_EQ(blended, OneByOne(target, source)) << "alpha " << alpha;
  }
}

TEST(RowBlend, MixedTargetsAndEveryLengthAsPixelByPixel) {
  // Transparent, translucent and opaque targets side by side, and runs of
  // every length round the four-pixel step; some runs over clear targets
  // throughout, some of opaque sources.
  std::mt19937 random(7);
  const std::uint32_t target_alphas[] = {0, 1, 128, 254, 255};
  for (int length = 0; length <= 13; ++length) {
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<std::uint32_t> source(static_cast<std::size_t>(length)), target(source.size());
      for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint32_t>(random());
        target[i] = target_alphas[random() % 5] << 24 | (static_cast<std::uint32_t>(random()) & 0xFFFFFF);
        if (trial % 2 == 0) target[i] |= 0xFF000000u;  // half the runs opaque throughout
        if (trial % 4 == 1) target[i] &= 0x00FFFFFFu;  // a quarter clear throughout
        if (trial % 8 == 3) source[i] |= 0xFF000000u;  // an eighth of opaque sources
      }
      std::vector<std::uint32_t> blended = target;
      OverPixels(blended.data(), source.data(), length);
      ASSERT_EQ(blended, OneByOne(target, source)) << "length " << length << ", trial " << trial;
    }
  }
}

TEST(RowBlend, HiddenSourcesLeaveTheirTargets) {
  // As OverPixels, but a source of alpha 0 (colour bits set or not) leaves
  // its target, clear or not; runs of every length round the step of four.
  std::mt19937 random(5);
  const std::uint32_t alphas[] = {0, 0, 1, 128, 254, 255};
  for (int length = 0; length <= 21; ++length) {
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<std::uint32_t> source(static_cast<std::size_t>(length)), target(source.size());
      for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = alphas[random() % 6] << 24 | (static_cast<std::uint32_t>(random()) & 0xFFFFFF);
        target[i] = alphas[random() % 6] << 24 | (static_cast<std::uint32_t>(random()) & 0xFFFFFF);
        if (trial % 3 == 0) target[i] |= 0xFF000000u;                // opaque targets throughout
        if (trial % 5 == 1) target[i] &= 0x00FFFFFFu;                // clear ones throughout
        if (trial % 7 == 2 && i % 5 != 0) source[i] &= 0x00FFFFFFu;  // mostly hidden
      }
      std::vector<std::uint32_t> expected = OneByOne(target, source);
      for (std::size_t i = 0; i < source.size(); ++i) {
        if ((source[i] >> 24) == 0) expected[i] = target[i];
      }
      std::vector<std::uint32_t> blended = target;
      OverVisiblePixels(blended.data(), source.data(), length);
      ASSERT_EQ(blended, expected) << "length " << length << ", trial " << trial;
    }
  }
}

// A title pixel layer by layer: the shadow, border and face cells in turn,
// each as Over puts its colour at the cell's coverage times its alpha over
// the pixel so far, starting from a clear one; empty cells add nothing.
std::uint32_t LayerByLayer(const std::uint8_t (&cells)[3], const Ink (&inks)[3]) {
  std::uint32_t pixel = 0;
  for (int layer = 0; layer < 3; ++layer) {
    if (cells[layer] == 0) continue;
    const Ink& ink = inks[layer];
    pixel = Over(pixel, ink.r, ink.g, ink.b, ink.alpha == 255 ? cells[layer] : Div255(cells[layer] * ink.alpha));
  }
  return pixel;
}

struct LayerRows {
  std::vector<std::uint8_t> rows[3];
  void Add(std::uint8_t shadow, std::uint8_t border, std::uint8_t face) {
    rows[0].push_back(shadow), rows[1].push_back(border), rows[2].push_back(face);
  }
};

void ExpectComposedLayerByLayer(const LayerRows& cells, const Ink (&inks)[3], const std::string& what) {
  const auto count = static_cast<std::int32_t>(cells.rows[0].size());
  std::vector<std::uint32_t> composed(cells.rows[0].size(), 0xDEADBEEFu);
  ComposeCells(composed.data(), cells.rows[0].data(), cells.rows[1].data(), cells.rows[2].data(), count, inks[0],
               inks[1], inks[2]);
  for (std::int32_t x = 0; x < count; ++x) {
    const std::uint8_t at[3] = {cells.rows[0][x], cells.rows[1][x], cells.rows[2][x]};
    ASSERT_EQ(composed[x], LayerByLayer(at, inks))
        << what << ", cell " << x << ": " << int{at[0]} << " " << int{at[1]} << " " << int{at[2]};
  }
}

TEST(ComposeBlend, EveryCoverageAndAlphaOfEachLayerAsLayerByLayer) {
  // Each layer alone, every coverage, then full cover as inside a stroke; the
  // length leaves a tail of three past the sixteens. Then the same layer over
  // the others at fixed cover: over a translucent shadow, over the full
  // border (opaque or not).
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
    for (const std::uint32_t colour : {0x000000u, 0xFFFFFFu, 0x80FF01u}) {
      const Ink ink{colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, alpha};
      for (int layer = 0; layer < 3; ++layer) {
        for (const std::uint8_t others : {0, 100, 255}) {
          Ink inks[3] = {{1, 2, 3, 128}, {200, 100, 50, 255}, {9, 8, 7, 200}};
          inks[layer] = ink;
          LayerRows cells;
          for (std::uint32_t c = 0; c < 275; ++c) {
            std::uint8_t at[3] = {others, others, others};
            at[layer] = static_cast<std::uint8_t>(c < 256 ? c : 255);
            cells.Add(at[0], at[1], at[2]);
          }
          ExpectComposedLayerByLayer(cells, inks,
                                     "layer " + std::to_string(layer) + ", alpha " + std::to_string(alpha) +
                                         ", others " + std::to_string(others));
        }
      }
    }
  }
}

TEST(ComposeBlend, StretchesOfEveryKindAsLayerByLayer) {
  // Rows made of stretches of random lengths, each of one kind: nothing,
  // shadow alone, full face, full border (with a partial face or shadow
  // beside it), random cells of all three, sparse cells. Inks of extreme
  // and random alphas, so that the fast cases meet their neighbours at every
  // offset of the steps of four and sixteen; composed as an image, and drawn
  // straight over a canvas.
  std::mt19937 random(13);
  const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  const std::uint32_t alphas[] = {0, 1, 128, 254, 255, 255};
  for (int trial = 0; trial < 3000; ++trial) {
    Ink inks[3];
    for (Ink& ink : inks) {
      ink = {byte(), byte(), byte(), random() % 4 == 0 ? byte() : alphas[random() % 6]};
    }
    LayerRows cells;
    const std::size_t length = random() % 300;
    while (cells.rows[0].size() < length) {
      const int kind = static_cast<int>(random() % 7);
      for (std::uint32_t n = 1 + random() % 40; n > 0; --n) {
        switch (kind) {
          case 0:
            cells.Add(0, 0, 0);
            break;
          case 1:
            cells.Add(byte(), 0, 0);
            break;
          case 2:
            cells.Add(byte(), byte(), 255);
            break;
          case 3:
            cells.Add(byte(), 255, random() % 2 == 0 ? 0 : byte());
            break;
          case 4:
            cells.Add(byte(), byte(), byte());
            break;
          case 5:
            cells.Add(random() % 5 == 0 ? byte() : 0, random() % 7 == 0 ? byte() : 0, 0);
            break;
          default:
            cells.Add(0, random() % 2 == 0 ? 255 : byte(), random() % 3 == 0 ? 255 : 0);
            break;
        }
      }
    }
    ExpectComposedLayerByLayer(cells, inks, "trial " + std::to_string(trial));

    // Drawn straight over a canvas (opaque, clear with colour bits left in
    // it, or of any alpha), as each pixel over it, hidden ones leaving it.
    std::vector<std::uint32_t> canvas(cells.rows[0].size());
    const int kind = trial % 3;
    for (std::uint32_t& pixel : canvas) {
      const std::uint32_t rgb = static_cast<std::uint32_t>(random()) & 0xFFFFFF;
      pixel = (kind == 0 ? 255u : kind == 1 ? 0u : alphas[random() % 6]) << 24 | rgb;
    }
    std::vector<std::uint32_t> expected = canvas;
    for (std::size_t x = 0; x < canvas.size(); ++x) {
      const std::uint8_t at[3] = {cells.rows[0][x], cells.rows[1][x], cells.rows[2][x]};
      const std::uint32_t pixel = LayerByLayer(at, inks);
      if ((pixel >> 24) != 0) expected[x] = (pixel >> 24) == 255 ? pixel : OverPixel(canvas[x], pixel);
    }
    ComposeOnto(canvas.data(), cells.rows[0].data(), cells.rows[1].data(), cells.rows[2].data(),
                static_cast<std::int32_t>(canvas.size()), inks[0], inks[1], inks[2]);
    ASSERT_EQ(canvas, expected) << "drawn, trial " << trial;
  }
}

TEST(ComposeKernels, TheEnvironmentForcesSse2ElseTheProcessorsBest) {
  const char* const setting = std::getenv("ORVEL_ENGINE_KERNELS");
  const bool forced = setting != nullptr && std::string_view(setting) == "sse2";
  const ComposeKernels expected =
      forced || !__builtin_cpu_supports("avx2") ? ComposeKernels::kSse2 : ComposeKernels::kAvx2;
  EXPECT_EQ(ComposeKernelsInUse(), expected);
}

}  // namespace
}  // namespace kestrin
