// The repeated draw's loop thirty-two pixels a check step for processors with
// AVX2: the loads of a canvas just filled keep up with the cache only this wide.
#include "canvas_recall.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Everything below, lambdas too, for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace kestrin {
namespace {

// As the SSE2 loop's: fetches the words from `ahead` meanwhile.
bool WordsAre(const std::uint32_t* words, std::int32_t count, std::uint32_t value, const std::uint32_t* ahead,
              std::int32_t ahead_count) {
  const __m256i wanted = _mm256_set1_epi32(static_cast<int>(value));
  const auto differ = [&](std::int32_t at) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + at)), wanted);
  };
  std::int32_t x = 0;
  for (; x + 32 <= count; x += 32) {
    if (x < ahead_count) _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
    if (x + 16 < ahead_count) _mm_prefetch(reinterpret_cast<const char*>(ahead + x + 16), _MM_HINT_T0);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(differ(x), differ(x + 8)), _mm256_or_si256(differ(x + 16), differ(x + 24)));
    if (!_mm256_testz_si256(any, any)) return false;
  }
  for (; x + 8 <= count; x += 8) {
    const __m256i any = differ(x);
    if (!_mm256_testz_si256(any, any)) return false;
  }
  for (; x < count; ++x) {
    if (words[x] != value) return false;
  }
  return true;
}

void Copy(std::uint32_t* to, const std::uint32_t* from, std::int32_t count) {
  if (count >= 8) {  // eights, the last one ending at the end
    const auto eight = [&](std::int32_t at) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at)));
    };
    for (std::int32_t x = 0; x + 8 < count; x += 8) eight(x);
    eight(count - 8);
  } else if (count >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 4),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 4)));
  } else {
    for (std::int32_t x = 0; x < count; ++x) to[x] = from[x];
  }
}

std::size_t Recall(const Span* spans, std::size_t count, std::size_t first, std::uint32_t colour, const Change* changes,
                   const std::size_t* first_change, const std::uint32_t* changed, std::uint32_t* canvas) {
  for (std::size_t i = first; i < count; ++i) {
    const bool last = i + 1 == count;
    if (!WordsAre(canvas + spans[i].canvas_at, spans[i].count, colour, last ? nullptr : canvas + spans[i + 1].canvas_at,
                  last ? 0 : spans[i + 1].count)) {
      return i;
    }
    for (std::size_t c = first_change[i]; c < first_change[i + 1]; ++c) {
      Copy(canvas + changes[c].canvas_at, changed + changes[c].at, changes[c].count);
    }
  }
  return count;
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

RecallFunction Avx2Recall() { return __builtin_cpu_supports("avx2") ? Recall : nullptr; }

}  // namespace kestrin

#else

namespace kestrin {
RecallFunction Avx2Recall() { return nullptr; }
}  // namespace kestrin

#endif
