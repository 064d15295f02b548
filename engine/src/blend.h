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
// Over puts it: the same numerators, times the divisor's reciprocal in double
// precision. A quotient n / d of these integers (n below 2^25, d below 2^16)
// lies at least 1/d below the next whole number, and the product misses it
// by less than 2^-26: with 2^-20 added, truncation gives Over's quotient.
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
  const __m128d one = _mm_set1_pd(1.0), nudge = _mm_set1_pd(1.0 / (1 << 20));
  const __m128d reciprocal_low = _mm_div_pd(one, _mm_cvtepi32_pd(divisor));
  const __m128d reciprocal_high = _mm_div_pd(one, _mm_cvtepi32_pd(_mm_shuffle_epi32(divisor, 0xEE)));
  const auto divide = [&](__m128i numerator) {
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(numerator), reciprocal_low), nudge);
    const __m128d high =
        _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(numerator, 0xEE)), reciprocal_high), nudge);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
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

// `count` cells of coverage over `target` in the colour (r, g, b) at `alpha`:
// each pixel as Over puts the colour at the cell's coverage times `alpha`
// (the coverage itself at full alpha); an empty cell leaves its pixel. Four
// at a time: the opaque colour where all four cells are full at full alpha,
// a plain mix where all four targets are opaque (as in OverPixels), the
// colour itself where all are clear, OverFour otherwise.
inline void OverCoverage(std::uint32_t* target, const std::uint8_t* cover, std::int32_t count, std::uint32_t r,
                         std::uint32_t g, std::uint32_t b, std::uint32_t alpha) {
  std::int32_t x = 0;
  const auto one_by_one = [&](std::int32_t end) {
    for (; x < end; ++x) {
      const std::uint32_t c = cover[x];
      if (c != 0) target[x] = Over(target[x], r, g, b, alpha == 255 ? c : Div255(c * alpha));
    }
  };
#if KESTRIN_SSE2
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  const __m128i colour = _mm_setr_epi16(static_cast<short>(b), static_cast<short>(g), static_cast<short>(r), 0,
                                        static_cast<short>(b), static_cast<short>(g), static_cast<short>(r), 0);
  const __m128i layer_alpha = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i flat_colour = _mm_set1_epi32(static_cast<int>(r << 16 | g << 8 | b));
  const __m128i splat_r = _mm_set1_epi32(static_cast<int>(r)), splat_g = _mm_set1_epi32(static_cast<int>(g)),
                splat_b = _mm_set1_epi32(static_cast<int>(b));
  // Two pixels in sixteen-bit lanes; `a` holds each one's alpha in its lanes.
  const auto mix = [&](__m128i a, __m128i d) {
    return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(colour, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
  };
  // The four cells from `at`.
  const auto group = [&](std::int32_t at) {
    std::uint32_t cells;
    std::memcpy(&cells, cover + at, 4);
    if (cells == 0) return;
    if (cells == 0xFFFFFFFFu && alpha == 255) {  // inside a stroke, whatever lies below
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at), _mm_or_si128(flat_colour, opaque));
      return;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + at));
    const __m128i target_alpha = _mm_and_si128(d, opaque);
    const bool all_opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(target_alpha, opaque)) == 0xFFFF;
    const bool all_clear = _mm_movemask_epi8(_mm_cmpeq_epi32(target_alpha, zero)) == 0xFFFF;
    const __m128i coverage = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cells)), zero);
    __m128i a = alpha == 255 ? coverage : Div255Lanes(_mm_mullo_epi16(coverage, layer_alpha));
    if (!all_opaque && !all_clear) {
      // Translucent targets, such as a border over its blurred shadow: empty cells keep their pixels.
      const __m128i empty = _mm_cmpeq_epi32(_mm_unpacklo_epi16(coverage, zero), zero);
      const __m128i drawn = OverFour(d, _mm_unpacklo_epi16(a, zero), splat_r, splat_g, splat_b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at),
                       _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, drawn)));
      return;
    }
    if (all_clear) {
      // Over nothing the colour stands as it is, at its alpha; empty cells keep their pixels.
      const __m128i drawn = _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(a, zero), 24), flat_colour);
      const __m128i empty = _mm_cmpeq_epi32(_mm_unpacklo_epi16(coverage, zero), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at),
                       _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, drawn)));
      return;
    }
    a = _mm_unpacklo_epi16(a, a);  // a0 a0 a1 a1 a2 a2 a3 a3
    const __m128i low = mix(_mm_unpacklo_epi32(a, a), _mm_unpacklo_epi8(d, zero));
    const __m128i high = mix(_mm_unpackhi_epi32(a, a), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
  };
  // Sixteen cells at a time where they are all empty, which most of a layer's box is.
  for (; x + 16 <= count; x += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + x));
    const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero));
    if (empty == 0xFFFF) continue;
    for (int k = 0; k < 4; ++k) {
      if (((empty >> (4 * k)) & 0xF) != 0xF) group(x + 4 * k);
    }
  }
  for (; x + 4 <= count; x += 4) group(x);
#endif
  one_by_one(count);
}

// OverCoverage onto targets that are all clear (alpha 0), as a layer's first
// composite onto a fresh image: each covered cell becomes the colour at its
// alpha, with no blend to choose, sixteen cells at a time.
inline void PaintCoverage(std::uint32_t* target, const std::uint8_t* cover, std::int32_t count, std::uint32_t r,
                          std::uint32_t g, std::uint32_t b, std::uint32_t alpha) {
  std::int32_t x = 0;
  const std::uint32_t colour = r << 16 | g << 8 | b;
#if KESTRIN_SSE2
  const __m128i zero = _mm_setzero_si128(), layer_alpha = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i flat_colour = _mm_set1_epi32(static_cast<int>(colour));
  for (; x + 16 <= count; x += 16) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(cells, zero)) == 0xFFFF) continue;
    __m128i low = _mm_unpacklo_epi8(cells, zero), high = _mm_unpackhi_epi8(cells, zero);
    if (alpha != 255) {
      low = Div255Lanes(_mm_mullo_epi16(low, layer_alpha));
      high = Div255Lanes(_mm_mullo_epi16(high, layer_alpha));
    }
    const __m128i alphas = _mm_packus_epi16(low, high);  // sixteen pixel alphas
    const __m128i pairs[2] = {_mm_unpacklo_epi8(zero, alphas), _mm_unpackhi_epi8(zero, alphas)};  // alpha << 8
    const __m128i covered_pairs[2] = {_mm_unpacklo_epi8(cells, cells), _mm_unpackhi_epi8(cells, cells)};
    for (int k = 0; k < 4; ++k) {
      const __m128i& pair = pairs[k / 2];
      // alpha << 24 in each 32-bit lane
      const __m128i shifted = k % 2 == 0 ? _mm_unpacklo_epi16(zero, pair) : _mm_unpackhi_epi16(zero, pair);
      const __m128i covered_pair = covered_pairs[k / 2];
      const __m128i covered =
          k % 2 == 0 ? _mm_unpacklo_epi16(covered_pair, covered_pair) : _mm_unpackhi_epi16(covered_pair, covered_pair);
      const __m128i empty = _mm_cmpeq_epi32(covered, zero);
      __m128i* at = reinterpret_cast<__m128i*>(target + x + 4 * k);
      const __m128i d = _mm_loadu_si128(at);
      _mm_storeu_si128(
          at, _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, _mm_or_si128(shifted, flat_colour))));
    }
  }
#endif
  for (; x < count; ++x) {
    const std::uint32_t c = cover[x];
    if (c != 0) target[x] = (alpha == 255 ? c : Div255(c * alpha)) << 24 | colour;
  }
}

}  // namespace kestrin
