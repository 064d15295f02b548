// Straight-alpha "over" of one colour onto 0xAARRGGBB pixels.
#pragma once

#include <cstdint>

namespace kestrin {

// v / 255, rounded, for v up to 255 * 255.
inline std::uint32_t Div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Colour (r, g, b) at alpha `a` over the pixel `dst`.
inline std::uint32_t Over(std::uint32_t dst, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  const std::uint32_t da = dst >> 24;
  if (a == 255) return 0xFF000000u | r << 16 | g << 8 | b;
  if (da == 0) return a << 24 | r << 16 | g << 8 | b;  // over nothing: the source as it is
  if (da == 255) {                                     // over an opaque pixel: a plain mix, the usual case
    const auto mix = [&](std::uint32_t src, std::uint32_t shift) {
      return Div255(src * a + ((dst >> shift) & 0xFF) * (255 - a));
    };
    return 0xFF000000u | mix(r, 16) << 16 | mix(g, 8) << 8 | mix(b, 0);
  }
  const std::uint32_t out_a255 = a * 255 + da * (255 - a);  // alpha times 255, at least 255
  // One division for the three channels: numerators stay below 2^25 and the
  // divisor below 2^16, so with 41 bits of reciprocal the quotient is exact.
  const std::uint64_t reciprocal = (std::uint64_t{1} << 41) / out_a255 + 1;
  const auto channel = [&](std::uint32_t src, std::uint32_t shift) {
    const std::uint32_t d = (dst >> shift) & 0xFF;
    const std::uint64_t numerator = src * a * 255 + d * da * (255 - a) + out_a255 / 2;
    return static_cast<std::uint32_t>((numerator * reciprocal) >> 41);
  };
  return Div255(out_a255) << 24 | channel(r, 16) << 16 | channel(g, 8) << 8 | channel(b, 0);
}

// A 0xAARRGGBB pixel over `dst`.
inline std::uint32_t OverPixel(std::uint32_t dst, std::uint32_t src) {
  return Over(dst, (src >> 16) & 0xFF, (src >> 8) & 0xFF, src & 0xFF, src >> 24);
}

}  // namespace kestrin
