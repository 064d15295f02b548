// The composition eight pixels at a time, for processors with AVX2: the same
// arithmetic as ComposeInto's SSE2 code, lane for lane, so the same pixels.
#include <cstring>

#include "compose_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Everything below, lambdas too, for AVX2; the blend's inline functions above
// stay as the rest of the engine has them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace kestrin {
namespace {

inline __m256i Opaque8() { return _mm256_set1_epi32(static_cast<int>(0xFF000000u)); }

inline bool AllOpaque(__m256i pixels) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(pixels, Opaque8()), Opaque8())) == -1;
}

// Div255 in each lane of sixteen or thirty-two bits, for values up to 255 * 255.
inline __m256i Div255Lanes16(__m256i v) {
  v = _mm256_add_epi16(v, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}
inline __m256i Div255Lanes32(__m256i v) {
  v = _mm256_add_epi32(v, _mm256_set1_epi32(128));
  return _mm256_srli_epi32(_mm256_add_epi32(v, _mm256_srli_epi32(v, 8)), 8);
}

// Over's plain mix of `colour` (b, g, r, 0 in sixteen-bit lanes, twice a
// half) at the alphas `a` (a 32-bit lane each) over eight opaque pixels.
inline __m256i MixOverOpaque(__m256i d, __m256i a, __m256i colour) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
  const __m256i pairs = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
  // Unpacks work within each half: the low one takes pixels 0, 1 and 4, 5.
  const __m256i low_a = _mm256_unpacklo_epi32(pairs, pairs), high_a = _mm256_unpackhi_epi32(pairs, pairs);
  const auto mix = [&](__m256i weight, __m256i under) {
    return Div255Lanes16(_mm256_add_epi16(_mm256_mullo_epi16(colour, weight),
                                          _mm256_mullo_epi16(under, _mm256_sub_epi16(full, weight))));
  };
  return _mm256_or_si256(
      _mm256_packus_epi16(mix(low_a, _mm256_unpacklo_epi8(d, zero)), mix(high_a, _mm256_unpackhi_epi8(d, zero))),
      Opaque8());
}

// OverFour on eight pixels: each lane's operations are OverFour's.
inline __m256i OverEight(__m256i d, __m256i a, __m256i r, __m256i g, __m256i b) {
  const __m256i zero = _mm256_setzero_si256(), low_byte = _mm256_set1_epi32(0xFF);
  const auto times255 = [](__m256i x) { return _mm256_sub_epi32(_mm256_slli_epi32(x, 8), x); };
  const auto multiply = [](__m256i x, __m256i y) {
    return _mm256_or_si256(_mm256_mullo_epi16(x, y), _mm256_slli_epi32(_mm256_mulhi_epu16(x, y), 16));
  };
  const __m256i da = _mm256_srli_epi32(d, 24);
  const __m256i dst_weight = multiply(da, _mm256_sub_epi32(low_byte, a));
  const __m256i out_a255 = _mm256_add_epi32(times255(a), dst_weight);
  const __m256i over_nothing = _mm256_cmpeq_epi32(da, zero);
  const __m256i divisor = _mm256_or_si256(out_a255, _mm256_and_si256(over_nothing, _mm256_set1_epi32(1)));
  const __m256i rounding = _mm256_srli_epi32(out_a255, 1);
  const __m256 divisor_float = _mm256_cvtepi32_ps(divisor);
  const auto channel = [&](__m256i src, int shift) {
    const __m256i dst = _mm256_and_si256(_mm256_srli_epi32(d, shift), low_byte);
    const __m256i numerator =
        _mm256_add_epi32(_mm256_add_epi32(times255(multiply(src, a)), multiply(dst, dst_weight)), rounding);
    return _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(numerator), divisor_float)), shift);
  };
  const __m256i alpha = Div255Lanes32(out_a255);
  const __m256i mixed = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(alpha, 24), channel(r, 16)),
                                        _mm256_or_si256(channel(g, 8), channel(b, 0)));
  const __m256i source = _mm256_or_si256(
      _mm256_slli_epi32(a, 24), _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_or_si256(_mm256_slli_epi32(g, 8), b)));
  return _mm256_blendv_epi8(mixed, source, over_nothing);
}

// Where composed pixels go, eight at a time (the first `count` of eight for
// Part), as KeepPixels and DrawPixels put them.
struct KeepEight {
  static constexpr bool kOverCanvas = false;
  std::uint32_t* out;
  void Eight(std::int32_t at, __m256i pixels) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), pixels);
  }
  void Opaque(std::int32_t at, __m256i pixels) const { Eight(at, pixels); }
  void Clear(std::int32_t at) const { Eight(at, _mm256_setzero_si256()); }
  void Part(std::int32_t at, __m256i pixels, std::int32_t count) const {
    std::uint32_t eight[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(eight), pixels);
    std::memcpy(out + at, eight, sizeof *eight * static_cast<std::size_t>(count));
  }
};
struct DrawEight {
  static constexpr bool kOverCanvas = true;
  std::uint32_t* canvas;
  __m256i Load(std::int32_t at) const { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(canvas + at)); }
  void Store(std::int32_t at, __m256i pixels) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(canvas + at), pixels);
  }
  // Whether the canvas pixels [at, at + 32) are all opaque.
  bool OpaqueUnder32(std::int32_t at) const {
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(Load(at), Load(at + 8)), _mm256_and_si256(Load(at + 16), Load(at + 24)));
    return AllOpaque(all);
  }
  void Eight(std::int32_t at, __m256i pixels) const {
    const __m256i d = Load(at);
    if (AllOpaque(d)) {
      // As OverVisibleFour: over opaque targets the plain mix at each pixel's
      // own alpha is exact, hidden pixels giving their targets.
      const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
      const auto mix = [&](__m256i s, __m256i t) {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
        return Div255Lanes16(
            _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(t, _mm256_sub_epi16(full, a))));
      };
      const __m256i low = mix(_mm256_unpacklo_epi8(pixels, zero), _mm256_unpacklo_epi8(d, zero));
      const __m256i high = mix(_mm256_unpackhi_epi8(pixels, zero), _mm256_unpackhi_epi8(d, zero));
      Store(at, _mm256_or_si256(_mm256_packus_epi16(low, high), Opaque8()));
      return;
    }
    OverVisibleFour(canvas + at, _mm256_castsi256_si128(pixels));
    OverVisibleFour(canvas + at + 4, _mm256_extracti128_si256(pixels, 1));
  }
  void Opaque(std::int32_t at, __m256i pixels) const { Store(at, pixels); }
  void Clear(std::int32_t) const {}
  void Part(std::int32_t at, __m256i pixels, std::int32_t count) const {
    std::uint32_t eight[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(eight), pixels);
    OverVisiblePixels(canvas + at, eight, count);
  }
};

template <typename Pixels>
void ComposeEights(const Pixels& put, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
                   std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  const __m256i zero = _mm256_setzero_si256(), opaque = Opaque8();
  const auto flat = [](const Ink& ink) {
    return _mm256_set1_epi32(static_cast<int>(ink.r << 16 | ink.g << 8 | ink.b));
  };
  const auto spread = [](const Ink& ink) {
    const auto r = static_cast<short>(ink.r), g = static_cast<short>(ink.g), b = static_cast<short>(ink.b);
    return _mm256_setr_epi16(b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r, 0);
  };
  const __m256i face_opaque = _mm256_or_si256(flat(face_ink), opaque);
  const __m256i border_opaque = _mm256_or_si256(flat(border_ink), opaque);
  const __m256i shadow_colour = flat(shadow_ink), shadow_spread = spread(shadow_ink);
  const auto lanes = [](std::uint64_t cells) {
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(cells)));
  };
  // Each cell's alpha in the ink, a 32-bit lane each (products below 2^16, so
  // sixteen-bit multiplies give them whole).
  const auto alphas = [&](__m256i cells, const Ink& ink) {
    if (ink.alpha == 255) return cells;
    return Div255Lanes32(_mm256_mullo_epi16(cells, _mm256_set1_epi32(static_cast<int>(ink.alpha))));
  };
  const auto over = [&](__m256i pixels, std::uint64_t cells, const Ink& ink) {
    const __m256i covers = lanes(cells), a = alphas(covers, ink);
    const __m256i drawn = AllOpaque(pixels) ? MixOverOpaque(pixels, a, spread(ink))
                                            : OverEight(pixels, a, _mm256_set1_epi32(static_cast<int>(ink.r)),
                                                        _mm256_set1_epi32(static_cast<int>(ink.g)),
                                                        _mm256_set1_epi32(static_cast<int>(ink.b)));
    return _mm256_blendv_epi8(drawn, pixels, _mm256_cmpeq_epi32(covers, zero));
  };
  enum Kind { kClear, kOpaque, kMixed };
  // Eight pixels from eight cells of each layer, and which of put's cases they are.
  const auto eight = [&](const std::uint8_t* s_at, const std::uint8_t* b_at, const std::uint8_t* f_at, Kind& kind) {
    std::uint64_t s, b, f;
    std::memcpy(&s, s_at, 8), std::memcpy(&b, b_at, 8), std::memcpy(&f, f_at, 8);
    constexpr std::uint64_t kFull = ~std::uint64_t{0};
    kind = kOpaque;
    if (f == kFull && face_ink.alpha == 255) return face_opaque;
    if (b == kFull && border_ink.alpha == 255) return f == 0 ? border_opaque : over(border_opaque, f, face_ink);
    kind = kMixed;
    if ((s | b | f) == 0) {
      kind = kClear;
      return zero;
    }
    __m256i pixels = zero;
    if (s != 0) {
      const __m256i covers = lanes(s);
      pixels = _mm256_andnot_si256(_mm256_cmpeq_epi32(covers, zero),
                                   _mm256_or_si256(_mm256_slli_epi32(alphas(covers, shadow_ink), 24), shadow_colour));
    }
    if (b != 0) pixels = over(pixels, b, border_ink);
    if (f != 0) pixels = over(pixels, f, face_ink);
    return pixels;
  };
  const auto group = [&](std::int32_t at) {
    Kind kind;
    const __m256i pixels = eight(shadow + at, border + at, face + at, kind);
    if (kind == kOpaque) {
      put.Opaque(at, pixels);
    } else if (kind == kClear) {
      put.Clear(at);
    } else {
      put.Eight(at, pixels);
    }
  };
  std::int32_t x = 0;
  // Thirty-two at a time: with no border or face among them (most of a
  // title's box: clear, or shadow alone) in one stretch of code, else eight
  // by eight.
  for (; x + 32 <= count; x += 32) {
    const auto load = [&](const std::uint8_t* cells) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + x));
    };
    const __m256i s32 = load(shadow), drawn_over = _mm256_or_si256(load(border), load(face));
    if (!_mm256_testz_si256(drawn_over, drawn_over)) {
      for (int k = 0; k < 4; ++k) group(x + 8 * k);
      continue;
    }
    if (_mm256_testz_si256(s32, s32)) {
      for (int k = 0; k < 4; ++k) put.Clear(x + 8 * k);
      continue;
    }
    __m256i shadow_covers[4], shadow_alphas[4];
    for (int k = 0; k < 4; ++k) {
      std::uint64_t s;
      std::memcpy(&s, shadow + x + 8 * k, 8);
      shadow_covers[k] = lanes(s);
      shadow_alphas[k] = alphas(shadow_covers[k], shadow_ink);
    }
    if constexpr (Pixels::kOverCanvas) {
      if (put.OpaqueUnder32(x)) {
        // An empty cell's alpha, 0, mixes to the pixel as it was.
        for (int k = 0; k < 4; ++k) {
          put.Store(x + 8 * k, MixOverOpaque(put.Load(x + 8 * k), shadow_alphas[k], shadow_spread));
        }
        continue;
      }
    }
    for (int k = 0; k < 4; ++k) {
      const __m256i empty = _mm256_cmpeq_epi32(shadow_covers[k], zero);  // a hidden shadow keeps its colour
      put.Eight(x + 8 * k,
                _mm256_andnot_si256(empty, _mm256_or_si256(_mm256_slli_epi32(shadow_alphas[k], 24), shadow_colour)));
    }
  }
  for (; x + 8 <= count; x += 8) group(x);
  if (x < count) {
    const auto rest = static_cast<std::size_t>(count - x);
    std::uint8_t cells[3][8] = {};
    std::memcpy(cells[0], shadow + x, rest), std::memcpy(cells[1], border + x, rest);
    std::memcpy(cells[2], face + x, rest);
    Kind kind;
    put.Part(x, eight(cells[0], cells[1], cells[2], kind), count - x);
  }
}

void Avx2Cells(std::uint32_t* out, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
               std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  ComposeEights(KeepEight{out}, shadow, border, face, count, shadow_ink, border_ink, face_ink);
}

void Avx2Onto(std::uint32_t* canvas, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
              std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  ComposeEights(DrawEight{canvas}, shadow, border, face, count, shadow_ink, border_ink, face_ink);
}

// BlurColumns' SSE2 step on sixteen cells at a time: the same lanes.
std::size_t Avx2BlurRow(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
                        const std::uint8_t* leaving, std::size_t width, std::uint16_t reciprocal) {
  const __m256i scale = _mm256_set1_epi16(static_cast<short>(reciprocal));
  std::size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i* const at = reinterpret_cast<__m256i*>(sums + x);
    const __m256i sum = _mm256_loadu_si256(at);
    const __m256i mean = _mm256_mulhi_epu16(sum, scale);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_packus_epi16(_mm256_castsi256_si128(mean), _mm256_extracti128_si256(mean, 1)));
    const __m256i in = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x)));
    const __m256i off = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)));
    _mm256_storeu_si256(at, _mm256_sub_epi16(_mm256_add_epi16(sum, in), off));
  }
  return x;
}

// Thirty-two means of 2 by 2 cells a step: pairs summed by a multiply-add
// with ones, the in-lane pack's order put right by a permute.
std::size_t Avx2ShrinkRow(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, std::size_t pairs) {
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  const auto means = [&](std::size_t at) {
    const auto load = [&](const std::uint8_t* cells) {
      return _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + at)), ones);
    };
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(load(top), load(bottom)), two), 2);
  };
  std::size_t x = 0;
  for (; x + 32 <= pairs; x += 32) {
    const __m256i packed = _mm256_packus_epi16(means(2 * x), means(2 * x + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return x;
}

// Sixteen half columns a step, each giving its two cells as one sixteen-bit
// lane (every mix is at most 255, so the pair needs no saturation).
std::size_t Avx2EnlargeRow(const std::uint16_t* mixed, std::uint8_t* row, std::size_t pairs) {
  const __m256i eight = _mm256_set1_epi16(8);
  std::size_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const auto load = [&](std::size_t at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + at)); };
    const __m256i centre = load(i + 1);
    const __m256i own = _mm256_add_epi16(_mm256_add_epi16(centre, _mm256_slli_epi16(centre, 1)), eight);
    const __m256i left = _mm256_srli_epi16(_mm256_add_epi16(own, load(i)), 4);
    const __m256i right = _mm256_srli_epi16(_mm256_add_epi16(own, load(i + 2)), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 2 * i), _mm256_or_si256(left, _mm256_slli_epi16(right, 8)));
  }
  return i;
}

constexpr ComposeKernelSet kAvx2Set = {Avx2Cells, Avx2Onto, Avx2BlurRow, Avx2ShrinkRow, Avx2EnlargeRow};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const ComposeKernelSet* Avx2ComposeKernels() { return __builtin_cpu_supports("avx2") ? &kAvx2Set : nullptr; }

}  // namespace kestrin

#else

namespace kestrin {
const ComposeKernelSet* Avx2ComposeKernels() { return nullptr; }
}  // namespace kestrin

#endif
