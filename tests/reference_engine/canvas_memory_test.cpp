// A title drawn again and again through the canvas memory puts every pixel
// where a plain blend over what the canvas holds puts it, whether the canvas
// holds what it held last time, one other colour, or anything else.
#include "canvas_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blend.h"

namespace kestrin {
namespace {

constexpr std::int32_t kWidth = 160, kRows = 16;
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// Spans of every length round the check's and the copy's steps (four, eight,
// sixteen, thirty-two), two a row, over title pixels that leave black as it
// is (opaque or translucent black) or change it (white, colours, a faint
// tint), with stretches of each wider and narrower than what a change takes
// along.
struct Title {
  std::vector<Span> spans;
  std::vector<std::uint32_t> source;
  Title() {
    const std::int32_t lengths[] = {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 70, 1, 2};
    const std::uint32_t kinds[] = {kBlack, 0x80000000u, kWhite, 0x40FF8000u, 0x01000000u, 0xC0102030u};
    std::size_t n = 0;
    for (std::int32_t row = 0; row < kRows; ++row) {
      std::int32_t x = row % 5;
      for (int k = 0; k < 2; ++k, ++n) {
        const std::int32_t count = lengths[n % std::size(lengths)];
        spans.push_back({static_cast<std::size_t>(row * kWidth + x), source.size(), count});
        for (std::int32_t i = 0; i < count; ++i) {
          // Long spans hold a stretch of 24 pixels that change nothing on black.
          const bool quiet = count >= 40 && i >= 8 && i < 32;
          source.push_back(quiet ? (i % 2 == 0 ? kBlack : 0x80000000u) : kinds[(i * 7 + row + k) % std::size(kinds)]);
        }
        x += count + 3 + row % 4;
      }
    }
  }
  // What a blend of every span over `canvas` makes of it.
  std::vector<std::uint32_t> Over(std::vector<std::uint32_t> canvas) const {
    for (const Span& span : spans)
      OverPixels(canvas.data() + span.canvas_at, source.data() + span.source_at, span.count);
    return canvas;
  }
};

std::vector<std::uint32_t> Filled(std::uint32_t colour) {
  return std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kRows, colour);
}

std::vector<std::uint32_t> Noise() {
  std::vector<std::uint32_t> canvas = Filled(0);
  for (std::size_t i = 0; i < canvas.size(); ++i) canvas[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0x01000000u;
  return canvas;
}

// Black but for one pixel.
std::vector<std::uint32_t> BlackBut(std::size_t at, std::uint32_t pixel = kWhite) {
  std::vector<std::uint32_t> canvas = Filled(kBlack);
  canvas[at] = pixel;
  return canvas;
}

TEST(CanvasMemory, EveryDrawAsABlendOverWhatTheCanvasHolds) {
  const Title title;
  const Span& first = title.spans.front();
  const Span& last = title.spans.back();
  const Span& long_one = title.spans[16];
  ASSERT_EQ(long_one.count, 65);  // a step of 32 past the 64 pixels of two
  struct Step {
    std::string what;
    std::vector<std::uint32_t> canvas;
  };
  const std::vector<Step> steps = {
      {"black", Filled(kBlack)},
      {"black again", Filled(kBlack)},
      {"black a third time", Filled(kBlack)},
      {"white in the first span's first pixel", BlackBut(first.canvas_at)},
      {"black after it", Filled(kBlack)},
      {"white in the last span's last pixel", BlackBut(last.canvas_at + last.count - 1)},
      {"white in a long span's tail", BlackBut(long_one.canvas_at + long_one.count - 1)},
      {"white in a long span's quiet stretch", BlackBut(long_one.canvas_at + 20)},
      {"a clear black pixel in a long span", BlackBut(long_one.canvas_at + 40, 0x00000000u)},
      {"white beside a span", BlackBut(long_one.canvas_at + long_one.count)},
      {"black once more", Filled(kBlack)},
      {"clear", Filled(0)},
      {"clear again", Filled(0)},
      {"white", Filled(kWhite)},
      {"noise", Noise()},
      {"noise again", Noise()},
      {"black after noise", Filled(kBlack)},
      {"black after noise again", Filled(kBlack)},
      {"white in a long span after noise", BlackBut(long_one.canvas_at + 50)},
  };
  CanvasMemory memory;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<std::uint32_t> drawn = step.canvas;
    memory.Draw(title.spans, title.source.data(), drawn.data());
    ASSERT_EQ(drawn, title.Over(step.canvas));
  }
}

TEST(CanvasMemory, ForgottenSpansAreTakenAnew) {
  Title title;
  CanvasMemory memory;
  std::vector<std::uint32_t> canvas = Filled(kBlack);
  memory.Draw(title.spans, title.source.data(), canvas.data());
  // Other spans over other pixels: the memory of the old ones must not leak in.
  for (Span& span : title.spans) span.canvas_at += 1;
  for (std::uint32_t& pixel : title.source) pixel = pixel == kWhite ? 0xFF00FF00u : kWhite;
  memory.Forget();
  for (int draw = 0; draw < 3; ++draw) {
    canvas = Filled(kBlack);
    memory.Draw(title.spans, title.source.data(), canvas.data());
    ASSERT_EQ(canvas, title.Over(Filled(kBlack))) << "draw " << draw;
  }
}

}  // namespace
}  // namespace kestrin
