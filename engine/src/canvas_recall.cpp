#include "canvas_recall.h"

#include "blend.h"
#include "compose.h"

namespace kestrin {
namespace {

// Whether all `count` words are `value`, sixteen a step, fetching the words
// from `ahead` (another row's, `ahead_count` of them) meanwhile: the
// processor's own fetching starts over on every short row.
bool Sse2WordsAre(const std::uint32_t* words, std::int32_t count, std::uint32_t value, const std::uint32_t* ahead,
                  std::int32_t ahead_count) {
  std::int32_t x = 0;
#if KESTRIN_SSE2
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
  const auto differ = [&](std::int32_t at) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + at)), wanted);
  };
  for (; x + 16 <= count; x += 16) {
    if (x < ahead_count) _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(differ(x), differ(x + 4)), _mm_or_si128(differ(x + 8), differ(x + 12)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return false;
  }
  for (; x + 4 <= count; x += 4) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(differ(x), _mm_setzero_si128())) != 0xFFFF) return false;
  }
#endif
  for (; x < count; ++x) {
    if (words[x] != value) return false;
  }
  return true;
}

void Sse2Copy(std::uint32_t* to, const std::uint32_t* from, std::int32_t count) {
#if KESTRIN_SSE2
  if (count >= 4) {  // fours, the last one ending at the end
    const auto four = [&](std::int32_t at) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    };
    for (std::int32_t x = 0; x + 4 < count; x += 4) four(x);
    four(count - 4);
    return;
  }
#endif
  for (std::int32_t x = 0; x < count; ++x) to[x] = from[x];
}

std::size_t Sse2Recall(const Span* spans, std::size_t count, std::size_t first, std::uint32_t colour,
                       const Change* changes, const std::size_t* first_change, const std::uint32_t* changed,
                       std::uint32_t* canvas) {
  for (std::size_t i = first; i < count; ++i) {
    const bool last = i + 1 == count;
    if (!Sse2WordsAre(canvas + spans[i].canvas_at, spans[i].count, colour,
                      last ? nullptr : canvas + spans[i + 1].canvas_at, last ? 0 : spans[i + 1].count)) {
      return i;
    }
    for (std::size_t c = first_change[i]; c < first_change[i + 1]; ++c) {
      Sse2Copy(canvas + changes[c].canvas_at, changed + changes[c].at, changes[c].count);
    }
  }
  return count;
}

}  // namespace

std::size_t RecallSpans(const Span* spans, std::size_t count, std::size_t first, std::uint32_t colour,
                        const Change* changes, const std::size_t* first_change, const std::uint32_t* changed,
                        std::uint32_t* canvas) {
  static const RecallFunction chosen = [] {
    const RecallFunction avx2 = Avx2Recall();
    return ComposeKernelsInUse() == ComposeKernels::kAvx2 && avx2 != nullptr ? avx2 : Sse2Recall;
  }();
  return chosen(spans, count, first, colour, changes, first_change, changed, canvas);
}

}  // namespace kestrin
