// Straight-alpha "over" of one colour onto 0xAARRGGBB pixels.
#pragma once

#include <cstdint>
#include <cstring>

// SSE2, which every x86-64 processor has, takes four pixels at a time; other
// processors run the pixel-by-pixel loops, which give the same pixels.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KESTRIN_SSE2 1
#else
#define KESTRIN_SSE2 0
#endif

namespace kestrin {

// v / 255, rounded, for v up to 255 * 255.
inline std::uint32_t Div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

#if KESTRIN_SSE2
// Div255 in each of eight sixteen-bit lanes.
inline __m128i Div255Lanes(__m128i v) {
  v = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}
#endif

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

#if KESTRIN_SSE2
// The colour (splat in `r`, `g`, `b`, one value a 32-bit lane) at the alphas
// `a` (0 to 255, a lane each) over four pixels of any alpha, each exactly as
// Over puts it: the same numerators and divisors, divided in single
// precision. Both are exact as floats (n at most 255.5 * 65025, below 2^24;
// d at most 65025), and a quotient below 256 that is not whole lies at least
// 1/d > 2^-16 below the next whole number, while the rounded quotient is
// within half a unit, 2^-17, of it: truncation gives Over's quotient.
inline __m128i OverFour(__m128i d, __m128i a, __m128i r, __m128i g, __m128i b) {
  const __m128i zero = _mm_setzero_si128(), low_byte = _mm_set1_epi32(0xFF);
  const auto times255 = [](__m128i x) { return _mm_sub_epi32(_mm_slli_epi32(x, 8), x); };
  // Products of lanes below 2^16 with lanes below 2^16 (their upper halves 0), in 32 bits.
  const auto multiply = [](__m128i x, __m128i y) {
    return _mm_or_si128(_mm_mullo_epi16(x, y), _mm_slli_epi32(_mm_mulhi_epu16(x, y), 16));
  };
  const __m128i da = _mm_srli_epi32(d, 24);
  const __m128i dst_weight = multiply(da, _mm_sub_epi32(low_byte, a));  // da * (255 - a)
  const __m128i out_a255 = _mm_add_epi32(times255(a), dst_weight);      // alpha times 255
  const __m128i over_nothing = _mm_cmpeq_epi32(da, zero);               // where Over returns the source
  const __m128i divisor = _mm_or_si128(out_a255, _mm_and_si128(over_nothing, _mm_set1_epi32(1)));  // never 0
  const __m128i rounding = _mm_srli_epi32(out_a255, 1);
  const __m128 divisor_float = _mm_cvtepi32_ps(divisor);
  const auto divide = [&](__m128i numerator) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), divisor_float));
  };
  const auto channel = [&](__m128i src, int shift) {
    const __m128i dst = _mm_and_si128(_mm_srli_epi32(d, shift), low_byte);
    const __m128i numerator =
        _mm_add_epi32(_mm_add_epi32(times255(multiply(src, a)), multiply(dst, dst_weight)), rounding);
    return _mm_slli_epi32(divide(numerator), shift);
  };
  const __m128i rounded = _mm_add_epi32(out_a255, _mm_set1_epi32(128));
  const __m128i alpha = _mm_srli_epi32(_mm_add_epi32(rounded, _mm_srli_epi32(rounded, 8)), 8);  // Div255
  const __m128i mixed =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), channel(r, 16)), _mm_or_si128(channel(g, 8), channel(b, 0)));
  const __m128i source =
      _mm_or_si128(_mm_slli_epi32(a, 24), _mm_or_si128(_mm_slli_epi32(r, 16), _mm_or_si128(_mm_slli_epi32(g, 8), b)));
  return _mm_or_si128(_mm_and_si128(over_nothing, source), _mm_andnot_si128(over_nothing, mixed));
}
#endif

// A 0xAARRGGBB pixel over `dst`.
inline std::uint32_t OverPixel(std::uint32_t dst, std::uint32_t src) {
  return Over(dst, (src >> 16) & 0xFF, (src >> 8) & 0xFF, src & 0xFF, src >> 24);
}

// `count` pixels of `source` over `target`, each as OverPixel puts it (an
// opaque one replaces the target), four at a time where each of the four is
// opaque or over a clear target (the source as it is), or all four targets
// are opaque: the plain mix of Over, whose sums fit sixteen bits.
inline void OverPixels(std::uint32_t* target, const std::uint32_t* source, std::int32_t count) {
  std::int32_t x = 0;
  const auto one_by_one = [&](std::int32_t end) {
    for (; x < end; ++x) target[x] = (source[x] >> 24) == 255 ? source[x] : OverPixel(target[x], source[x]);
  };
#if KESTRIN_SSE2
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  // Two pixels in sixteen-bit lanes, each channel Div255(s * a + d * (255 - a)).
  const auto mix = [&](__m128i s, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);  // each pixel's alpha in its lanes
    return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
  };
  while (x + 4 <= count) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + x));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    // An opaque source, or any over a clear target, stands as it is.
    const __m128i as_it_is = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque),
                                          _mm_cmpeq_epi32(_mm_and_si128(d, opaque), zero));
    if (_mm_movemask_epi8(as_it_is) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), s);
      x += 4;
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, opaque), opaque)) != 0xFFFF) {
      one_by_one(x + 4);
      continue;
    }
    const __m128i low = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    x += 4;
  }
#endif
  one_by_one(count);
}

// A layer's colour and alpha.
struct Ink {
  std::uint32_t r, g, b, alpha;
};

// A cell's coverage as an alpha in `ink` (the coverage itself at full alpha).
inline std::uint32_t InkAlpha(std::uint32_t cover, const Ink& ink) {
  return ink.alpha == 255 ? cover : Div255(cover * ink.alpha);
}

// One title pixel from its cells: the shadow onto a clear pixel, the border
// over it, the face over that; an empty cell adds nothing.
inline std::uint32_t ComposePixel(std::uint32_t shadow, std::uint32_t border, std::uint32_t face, const Ink& shadow_ink,
                                  const Ink& border_ink, const Ink& face_ink) {
  std::uint32_t pixel = 0;
  const auto add = [&](std::uint32_t cover, const Ink& ink) {
    if (cover != 0) pixel = Over(pixel, ink.r, ink.g, ink.b, InkAlpha(cover, ink));
  };
  add(shadow, shadow_ink), add(border, border_ink), add(face, face_ink);
  return pixel;
}

#if KESTRIN_SSE2
// Four pixels of `source` over `target` as OverPixels puts them, except that
// a source pixel of alpha 0 leaves its target as it is.
inline void OverVisibleFour(std::uint32_t* target, __m128i source) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  __m128i* const at = reinterpret_cast<__m128i*>(target);
  const __m128i d = _mm_loadu_si128(at);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, opaque), opaque)) == 0xFFFF) {
    // Over opaque targets the plain mix is exact for every source alpha: an
    // opaque source gives itself, a hidden one its target.
    const auto mix = [&](__m128i s, __m128i t) {
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
      return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(t, _mm_sub_epi16(full, a))));
    };
    const __m128i low = mix(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(at, _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    return;
  }
  std::uint32_t pixels[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), source);
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t a = pixels[k] >> 24;
    if (a != 0) target[k] = a == 255 ? pixels[k] : OverPixel(target[k], pixels[k]);
  }
}
#endif

// `count` pixels of `source` over `target` as OverPixels puts them, except
// that a source pixel of alpha 0 leaves its target as it is.
inline void OverVisiblePixels(std::uint32_t* target, const std::uint32_t* source, std::int32_t count) {
  std::int32_t x = 0;
#if KESTRIN_SSE2
  for (; x + 4 <= count; x += 4) {
    OverVisibleFour(target + x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
  }
#endif
  for (; x < count; ++x) {
    const std::uint32_t a = source[x] >> 24;
    if (a != 0) target[x] = a == 255 ? source[x] : OverPixel(target[x], source[x]);
  }
}

// Where composed pixels go: kept as they are (an image), or drawn over a
// canvas at once. `Clear` takes four pixels that nothing covers.
struct KeepPixels {
  static constexpr bool kOverCanvas = false;
  std::uint32_t* out;
#if KESTRIN_SSE2
  void Four(std::int32_t at, __m128i pixels) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), pixels); }
  void Opaque(std::int32_t at, __m128i pixels) const { Four(at, pixels); }
  void Clear(std::int32_t at) const { Four(at, _mm_setzero_si128()); }
#endif
  void One(std::int32_t at, std::uint32_t pixel) const { out[at] = pixel; }
};
struct DrawPixels {
  static constexpr bool kOverCanvas = true;
  std::uint32_t* canvas;
#if KESTRIN_SSE2
  // Whether the canvas pixels [at, at + count) are all opaque; `count` a multiple of four.
  bool OpaqueUnder(std::int32_t at, std::int32_t count) const {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i all = opaque;
    for (std::int32_t k = 0; k < count; k += 4) {
      all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(canvas + at + k)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(all, opaque)) == 0xFFFF;
  }
  void Four(std::int32_t at, __m128i pixels) const { OverVisibleFour(canvas + at, pixels); }
  // Four pixels of alpha 255, which replace what they cover.
  void Opaque(std::int32_t at, __m128i pixels) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(canvas + at), pixels);
  }
  void Clear(std::int32_t) const {}
#endif
  void One(std::int32_t at, std::uint32_t pixel) const { OverVisiblePixels(canvas + at, &pixel, 1); }
};

// Title pixels, each as ComposePixel puts it, from three rows of cells, handed
// to `put` four or one at a time. Four at a time: nothing where no cell covers
// them, the opaque face or border where that covers all four fully, else each
// layer over the pixels so far (a plain mix where they are all opaque,
// OverFour otherwise).
template <typename Pixels>
void ComposeInto(const Pixels& put, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
                 std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  std::int32_t x = 0;
#if KESTRIN_SSE2
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i full = _mm_set1_epi16(255);
  const auto flat = [](const Ink& ink) { return _mm_set1_epi32(static_cast<int>(ink.r << 16 | ink.g << 8 | ink.b)); };
  const __m128i face_opaque = _mm_or_si128(flat(face_ink), opaque);
  const __m128i border_opaque = _mm_or_si128(flat(border_ink), opaque);
  const __m128i shadow_colour = flat(shadow_ink);
  // Each cell's alpha in the ink, a 32-bit lane each.
  const auto alphas = [&](std::uint32_t cells, const Ink& ink) {
    __m128i lanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cells)), zero);
    if (ink.alpha != 255) lanes = Div255Lanes(_mm_mullo_epi16(lanes, _mm_set1_epi16(static_cast<short>(ink.alpha))));
    return _mm_unpacklo_epi16(lanes, zero);
  };
  const auto empty_cells = [&](std::uint32_t cells) {
    return _mm_cmpeq_epi32(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cells)), zero), zero), zero);
  };
  // The ink at the cells' alphas over four pixels; empty cells keep theirs.
  const auto over = [&](__m128i pixels, std::uint32_t cells, const Ink& ink) {
    const __m128i a = alphas(cells, ink);
    __m128i drawn;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, opaque), opaque)) == 0xFFFF) {
      // Over opaque pixels: Over's plain mix, whose sums fit sixteen bits.
      const __m128i colour =
          _mm_setr_epi16(static_cast<short>(ink.b), static_cast<short>(ink.g), static_cast<short>(ink.r), 0,
                         static_cast<short>(ink.b), static_cast<short>(ink.g), static_cast<short>(ink.r), 0);
      const __m128i halves = _mm_packs_epi32(a, a);
      const __m128i pairs = _mm_unpacklo_epi16(halves, halves);  // a0 a0 a1 a1 a2 a2 a3 a3
      const __m128i low_a = _mm_unpacklo_epi32(pairs, pairs), high_a = _mm_unpackhi_epi32(pairs, pairs);
      const auto mix = [&](__m128i weight, __m128i d) {
        return Div255Lanes(
            _mm_add_epi16(_mm_mullo_epi16(colour, weight), _mm_mullo_epi16(d, _mm_sub_epi16(full, weight))));
      };
      drawn = _mm_or_si128(
          _mm_packus_epi16(mix(low_a, _mm_unpacklo_epi8(pixels, zero)), mix(high_a, _mm_unpackhi_epi8(pixels, zero))),
          opaque);
    } else {
      drawn = OverFour(pixels, a, _mm_set1_epi32(static_cast<int>(ink.r)), _mm_set1_epi32(static_cast<int>(ink.g)),
                       _mm_set1_epi32(static_cast<int>(ink.b)));
    }
    const __m128i empty = empty_cells(cells);
    return _mm_or_si128(_mm_and_si128(empty, pixels), _mm_andnot_si128(empty, drawn));
  };
  const auto group = [&](std::int32_t at) {
    std::uint32_t s, b, f;
    std::memcpy(&s, shadow + at, 4), std::memcpy(&b, border + at, 4), std::memcpy(&f, face + at, 4);
    if (f == 0xFFFFFFFFu && face_ink.alpha == 255) return put.Opaque(at, face_opaque);
    if (b == 0xFFFFFFFFu && border_ink.alpha == 255) {  // the opaque border hides the shadow
      // and whatever lies over it stays opaque
      return put.Opaque(at, f == 0 ? border_opaque : over(border_opaque, f, face_ink));
    }
    __m128i pixels = zero;
    {
      if (s != 0) {  // onto clear pixels: the colour at each cell's alpha
        const __m128i empty = empty_cells(s);
        pixels = _mm_andnot_si128(empty, _mm_or_si128(_mm_slli_epi32(alphas(s, shadow_ink), 24), shadow_colour));
      }
      if (b != 0) pixels = over(pixels, b, border_ink);
    }
    if (f != 0) pixels = over(pixels, f, face_ink);
    put.Four(at, pixels);
  };
  const __m128i shadow_alpha = _mm_set1_epi16(static_cast<short>(shadow_ink.alpha));
  // Sixteen at a time: with no border or face among them (most of a title's
  // box: clear, or shadow alone) in one stretch of code, else four by four.
  for (; x + 16 <= count; x += 16) {
    const auto load = [&](const std::uint8_t* cells) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
    };
    const __m128i s16 = load(shadow), drawn_over = _mm_or_si128(load(border), load(face));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(drawn_over, zero)) == 0xFFFF) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(s16, zero)) == 0xFFFF) {
        for (int k = 0; k < 4; ++k) put.Clear(x + 4 * k);
        continue;
      }
      __m128i low = _mm_unpacklo_epi8(s16, zero), high = _mm_unpackhi_epi8(s16, zero);
      if (shadow_ink.alpha != 255) {
        low = Div255Lanes(_mm_mullo_epi16(low, shadow_alpha));
        high = Div255Lanes(_mm_mullo_epi16(high, shadow_alpha));
      }
      if constexpr (Pixels::kOverCanvas) {
        if (put.OpaqueUnder(x, 16)) {
          // Straight over opaque pixels: Over's plain mix at each cell's alpha, where an empty cell (alpha 0)
          // mixes to the pixel as it was.
          const __m128i colour = _mm_setr_epi16(static_cast<short>(shadow_ink.b), static_cast<short>(shadow_ink.g),
                                                static_cast<short>(shadow_ink.r), 0, static_cast<short>(shadow_ink.b),
                                                static_cast<short>(shadow_ink.g), static_cast<short>(shadow_ink.r), 0);
          for (int k = 0; k < 4; ++k) {
            const __m128i& eight = k < 2 ? low : high;
            const __m128i four = k % 2 == 0 ? _mm_unpacklo_epi16(eight, eight) : _mm_unpackhi_epi16(eight, eight);
            __m128i* const at = reinterpret_cast<__m128i*>(put.canvas + x + 4 * k);
            const __m128i d = _mm_loadu_si128(at);
            const auto mix = [&](__m128i weight, __m128i under) {
              return Div255Lanes(
                  _mm_add_epi16(_mm_mullo_epi16(colour, weight), _mm_mullo_epi16(under, _mm_sub_epi16(full, weight))));
            };
            const __m128i mixed = _mm_packus_epi16(mix(_mm_unpacklo_epi32(four, four), _mm_unpacklo_epi8(d, zero)),
                                                   mix(_mm_unpackhi_epi32(four, four), _mm_unpackhi_epi8(d, zero)));
            _mm_storeu_si128(at, _mm_or_si128(mixed, opaque));
          }
          continue;
        }
      }
      const __m128i alpha_bytes = _mm_packus_epi16(low, high);
      // Covered cells as 0xFF bytes, so that empty ones give clear pixels.
      const __m128i covered = _mm_xor_si128(_mm_cmpeq_epi8(s16, zero), _mm_set1_epi8(-1));
      const __m128i alpha_pairs[2] = {_mm_unpacklo_epi8(zero, alpha_bytes), _mm_unpackhi_epi8(zero, alpha_bytes)};
      const __m128i covered_pairs[2] = {_mm_unpacklo_epi8(covered, covered), _mm_unpackhi_epi8(covered, covered)};
      for (int k = 0; k < 4; ++k) {
        const __m128i& pair = alpha_pairs[k / 2];
        const __m128i shifted = k % 2 == 0 ? _mm_unpacklo_epi16(zero, pair) : _mm_unpackhi_epi16(zero, pair);
        const __m128i& cp = covered_pairs[k / 2];
        const __m128i mask = k % 2 == 0 ? _mm_unpacklo_epi16(cp, cp) : _mm_unpackhi_epi16(cp, cp);
        put.Four(x + 4 * k, _mm_and_si128(mask, _mm_or_si128(shifted, shadow_colour)));
      }
      continue;
    }
    const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(s16, drawn_over), zero));
    for (int k = 0; k < 4; ++k) {
      if (((empty >> (4 * k)) & 0xF) == 0xF) {
        put.Clear(x + 4 * k);
      } else {
        group(x + 4 * k);
      }
    }
  }
  for (; x + 4 <= count; x += 4) group(x);
#endif
  for (; x < count; ++x) put.One(x, ComposePixel(shadow[x], border[x], face[x], shadow_ink, border_ink, face_ink));
}

}  // namespace kestrin
