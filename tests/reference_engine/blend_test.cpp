// The engine's row blends, four pixels at a time where the processor can,
// put every pixel exactly where the pixel-by-pixel "over" puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blend.h"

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

// Each cell as Over puts the colour at its coverage times the layer's alpha.
std::vector<std::uint32_t> CellByCell(std::vector<std::uint32_t> target, const std::vector<std::uint8_t>& cover,
                                      std::uint32_t colour, std::uint32_t alpha) {
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (cover[i] == 0) continue;
    target[i] = Over(target[i], colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF,
                     alpha == 255 ? cover[i] : Div255(cover[i] * alpha));
  }
  return target;
}

TEST(CoverageBlend, EveryCoverageAndLayerAlphaAsCellByCell) {
  std::mt19937 random(11);
  const std::uint32_t target_alphas[] = {0, 1, 128, 254, 255};
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
    for (const std::uint32_t colour : {0x000000u, 0xFFFFFFu, 0x80FF01u}) {
      // Every coverage, then full coverage as inside a stroke, over opaque
      // targets, clear ones (colour left in them) and mixed ones; the length
      // leaves a tail of three past the fours.
      std::vector<std::uint8_t> cover(275, 255);
      for (std::size_t i = 0; i < 256; ++i) cover[i] = static_cast<std::uint8_t>(i);
      for (const std::uint32_t targets_alpha : {255u, 0u, 1000u}) {  // 1000: a mix
        std::vector<std::uint32_t> target(cover.size());
        for (std::uint32_t& pixel : target) {
          const std::uint32_t a = targets_alpha <= 255 ? targets_alpha
                                  : random() % 2 == 0  ? target_alphas[random() % 5]
                                                       : static_cast<std::uint32_t>(random() % 256);
          pixel = a << 24 | (static_cast<std::uint32_t>(random()) & 0xFFFFFF);
        }
        std::vector<std::uint32_t> blended = target;
        OverCoverage(blended.data(), cover.data(), static_cast<std::int32_t>(cover.size()), colour >> 16 & 0xFF,
                     colour >> 8 & 0xFF, colour & 0xFF, alpha);
        ASSERT_EQ(blended, CellByCell(target, cover, colour, alpha))
            << "alpha " << alpha << ", targets " << targets_alpha;
        if (targets_alpha == 0) {  // the first layer onto a fresh image
          std::vector<std::uint8_t> gappy = cover;
          for (std::size_t i = 40; i < 90; ++i) gappy[i] = 0;  // sixteen and more empty cells
          std::vector<std::uint32_t> painted = target;
          PaintCoverage(painted.data(), gappy.data(), static_cast<std::int32_t>(gappy.size()), colour >> 16 & 0xFF,
                        colour >> 8 & 0xFF, colour & 0xFF, alpha);
          ASSERT_EQ(painted, CellByCell(target, gappy, colour, alpha)) << "painted, alpha " << alpha;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrin
