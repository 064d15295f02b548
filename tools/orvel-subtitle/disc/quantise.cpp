#include "disc/quantise.h"

#include <algorithm>
#include <cmath>

namespace tool::disc {
namespace {

// Squared distance over red, green and blue; the top byte is left out, so alpha has no say. The
// largest sum is 3 * 255 * 255 = 195075, well within an int.
int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// A colour with premultiplied alpha, where blending is a straight line.
struct Premultiplied {
  int r, g, b, a;
};

Premultiplied Premultiply(std::uint32_t argb) {
  const int a = static_cast<int>(argb >> 24);
  auto channel = [a](std::uint32_t value) { return (static_cast<int>(value & 0xFF) * a + 127) / 255; };
  return {channel(argb >> 16), channel(argb >> 8), channel(argb), a};
}

std::uint32_t Straight(const Premultiplied& p) {
  if (p.a == 0) return 0;
  auto channel = [&](int value) { return static_cast<std::uint32_t>(std::min(255, (value * 255 + p.a / 2) / p.a)); };
  return static_cast<std::uint32_t>(p.a) << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b);
}

// Alpha counts twice: a wrong opacity shows over any video, a wrong shade of a
// faint pixel hardly.
int Distance(const Premultiplied& x, const Premultiplied& y) {
  const int r = x.r - y.r, g = x.g - y.g, b = x.b - y.b, a = x.a - y.a;
  return r * r + g * g + b * b + 2 * a * a;
}

// Transparency, face, border, shadow, and blends of every pair of them.
std::vector<Premultiplied> Candidates(const StyleColours& colours) {
  const Premultiplied ends[] = {
      {0, 0, 0, 0}, Premultiply(colours.face), Premultiply(colours.border), Premultiply(colours.shadow)};
  std::vector<Premultiplied> out(std::begin(ends), std::end(ends));
  // Shares of the first colour in 32nds.
  std::vector<int> blends, fade = {1, 2, 4, 8, 12, 16, 20, 24, 28};
  for (int k = 1; k <= kBlendLevels; ++k) blends.push_back((32 * k + (kBlendLevels + 1) / 2) / (kBlendLevels + 1));
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i + 1; j < 4; ++j) {
      // Pairs are (transparency, the shadow) for i == 0, j == 3: the share is the shadow's.
      for (int share : i == 0 && j == 3 ? fade : blends) {
        auto mix = [&](int x, int y) { return (y * share + x * (32 - share) + 16) / 32; };
        out.push_back({mix(ends[i].r, ends[j].r), mix(ends[i].g, ends[j].g), mix(ends[i].b, ends[j].b),
                       mix(ends[i].a, ends[j].a)});
      }
    }
  }
  return out;
}

// The nearest candidate of each pixel colour, remembered: a picture holds few
// colours, most of them in long runs.
class NearestCandidate {
 public:
  explicit NearestCandidate(std::vector<Premultiplied> candidates) : candidates_(std::move(candidates)) {}

  std::uint8_t operator()(std::uint32_t pixel) {
    if ((pixel >> 24) == 0) return 0;
    Slot& slot = slots_[(pixel * 2654435761u) >> (32 - kSlotBits)];
    if (slot.filled && slot.pixel == pixel) return slot.index;
    const Premultiplied p = Premultiply(pixel);
    std::size_t best = 0;
    int best_distance = Distance(p, candidates_[0]);
    for (std::size_t i = 1; i < candidates_.size(); ++i) {
      const int d = Distance(p, candidates_[i]);
      if (d < best_distance) best = i, best_distance = d;
    }
    slot = {pixel, static_cast<std::uint8_t>(best), true};
    return slot.index;
  }

 private:
  static constexpr int kSlotBits = 12;
  struct Slot {
    std::uint32_t pixel = 0;
    std::uint8_t index = 0;
    bool filled = false;
  };
  std::vector<Premultiplied> candidates_;
  std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << kSlotBits);
};

}  // namespace

std::vector<IndexedPicture> Quantise(const std::vector<Picture>& pictures, const StyleColours& colours,
                                     Palette& palette) {
  const std::vector<Premultiplied> candidates = Candidates(colours);
  NearestCandidate nearest(candidates);
  std::vector<IndexedPicture> out;
  std::vector<bool> used(candidates.size(), false);
  used[0] = true;
  for (const Picture& picture : pictures) {
    IndexedPicture indexed{picture.box, std::vector<std::uint8_t>(picture.pixels.size())};
    std::uint32_t last = 0;
    std::uint8_t last_index = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      const std::uint32_t pixel = picture.pixels[i];
      if (pixel != last) last = pixel, last_index = nearest(pixel);
      indexed.indices[i] = last_index;
      used[last_index] = true;
    }
    out.push_back(std::move(indexed));
  }
  // Only the entries used, in candidate order, transparency first.
  std::vector<std::uint8_t> renumbered(candidates.size(), 0);
  palette.colours.clear();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!used[i]) continue;
    renumbered[i] = static_cast<std::uint8_t>(palette.colours.size());
    palette.colours.push_back(Straight(candidates[i]));
  }
  for (IndexedPicture& picture : out) {
    for (std::uint8_t& index : picture.indices) index = renumbered[index];
  }
  return out;
}

std::array<std::uint32_t, 4> StylePalette(const StyleColours& colours) {
  // The order is a contract with ReduceToStyle, whose indices are positions in this array.
  return {0x00000000u, colours.face, colours.border, colours.shadow};
}

IndexedPicture ReduceToStyle(const Picture& picture, const StyleColours& colours) {
  const std::array<std::uint32_t, 4> palette = StylePalette(colours);
  IndexedPicture out{picture.box, std::vector<std::uint8_t>(picture.pixels.size(), 0)};
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t p = picture.pixels[i];
    // Alpha 0x7F stays at index 0, 0x80 takes a style colour.
    if ((p >> 24) < 0x80) continue;
    int best = 1;
    for (int c = 2; c < 4; ++c) {
      // A tie keeps the lower index. With a white face, black border and 0x808080 shadow, 0xC0C0C0
      // is 11907 from the face, 110592 from the border and 12288 from the shadow, so it becomes
      // face.
      if (Distance(p, palette[c]) < Distance(p, palette[best])) best = c;
    }
    out.indices[i] = static_cast<std::uint8_t>(best);
  }
  return out;
}

}  // namespace tool::disc
