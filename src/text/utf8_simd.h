// The vector kernels of the codec (utf8.cpp), as sets of the same members:
// each kernel takes a block of text the fast way and returns how much it took,
// and the codec's one-character rules do the rest. ScalarKernels take nothing,
// so that the codec runs its plain loops alone. Only utf8.cpp includes this.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/wide_string.h"

// Every x86-64 processor has SSE2; SSSE3 is asked of the processor at run time,
// where the compiler can build a function for it.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVEL_CODEC_SSE2 1
#else
#define ORVEL_CODEC_SSE2 0
#endif
#if ORVEL_CODEC_SSE2 && defined(__GNUC__)
#include <tmmintrin.h>
#define ORVEL_CODEC_SSSE3 1
#define ORVEL_CODEC_TARGET_SSSE3 __attribute__((target("ssse3")))
#else
#define ORVEL_CODEC_SSSE3 0
#define ORVEL_CODEC_TARGET_SSSE3
#endif

namespace orvel::codec {

// The kernel sets from the plainest up; a later one is built for and runs on
// processors that have what the earlier ones need.
enum class Kernels { kScalar, kSse2, kSsse3 };

// The set the codec runs on: the processor's best, chosen at first use, or a
// plainer one that the environment's ORVEL_CODEC names ("scalar", "sse2").
Kernels KernelsInUse();

// The sets are local to the codec's file, which lets the compiler call its
// kernels by their own conventions.
namespace {

// A set without blocks: every kernel a codec calls is behind one of these flags.
struct ScalarKernels {
  static constexpr Kernels kKind = Kernels::kScalar;
  static constexpr bool kBlocks = false;        // WidenAscii, NarrowAscii, EncodeEight, MeasureEight
  static constexpr bool kDecodesMixed = false;  // DecodeMixed
  // The codec's whole conversion, `run()`, built for this set's processors.
  template <typename Run>
  static auto Within(Run run) {
    return run();
  }
};

#if ORVEL_CODEC_SSE2
static_assert(std::endian::native == std::endian::little, "the kernels read UTF-16 units as little-endian");

struct Sse2Kernels {
  static constexpr Kernels kKind = Kernels::kSse2;
  static constexpr bool kBlocks = true;
  static constexpr bool kDecodesMixed = false;
  template <typename Run>
  static auto Within(Run run) {
    return run();
  }

  // The ASCII run at the start of `utf8`, widened into `out` sixteen bytes at
  // a time while the loads stay among `readable` bytes; returns how many bytes
  // it took, the whole run where it ends in such a block. The units past the
  // run are written over by the caller: `out` has a unit of room for every
  // byte and sixteen more. With `kStopAtLineFeed` a line feed ends the run too.
  template <bool kStopAtLineFeed>
  static std::size_t WidenAscii(const char* utf8, std::size_t size, std::size_t readable, WideChar* out) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i < size && i + 16 <= readable; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
      const __m128i ends = kStopAtLineFeed ? _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))) : bytes;
      const unsigned past_end = size - i < 16 ? ~0u << (size - i) : 0;
      const unsigned run_ends = static_cast<unsigned>(_mm_movemask_epi8(ends)) | past_end;
      if (run_ends != 0) return i + static_cast<std::size_t>(std::countr_zero(run_ends));
    }
    return i;
  }

  // The ASCII run at the start of `units` little-endian UTF-16 units,
  // narrowed into `out`, which has `room` bytes, sixteen at a time; returns
  // how many units it took, the whole run where it ends in such a block.
  static std::size_t NarrowAscii(const void* units, std::size_t size, char* out, std::size_t room) {
    const auto* const blocks = static_cast<const __m128i*>(units);
    const __m128i above_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= size && i + 16 <= room; i += 16) {
      const __m128i low = _mm_loadu_si128(blocks + i / 8);
      const __m128i high = _mm_loadu_si128(blocks + i / 8 + 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
      // Two mask bits a unit: set for an ASCII unit.
      const unsigned ascii =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(low, above_ascii), zero))) |
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(high, above_ascii), zero))) << 16;
      if (ascii != ~0u) return i + static_cast<std::size_t>(std::countr_one(ascii)) / 2;
    }
    return i;
  }

  // Eight little-endian UTF-16 units at `units` written as UTF-8 at `out`,
  // which has kEncodeEightRoom bytes; returns the end of what was written, or
  // null (nothing written) when one is a surrogate. Each character is put down
  // as four bytes, the last over the next one's start.
  static constexpr std::size_t kEncodeEightRoom = 28;  // two sixteen-byte stores, the second at most twelve on
  static char* EncodeEight(const void* units, char* out) {
    __m128i lanes[2];
    unsigned bits = 0;
    if (!EncodeEightInLanes(units, lanes, bits)) return nullptr;
    alignas(16) std::uint32_t encoded[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(encoded), lanes[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(encoded) + 1, lanes[1]);
    for (int i = 0; i < 8; ++i) {
      std::memcpy(out, &encoded[i], 4);
      out += 3 - static_cast<int>((bits >> i) & 1) - static_cast<int>((bits >> (i + 8)) & 1);
    }
    return out;
  }

  // How many UTF-8 bytes eight little-endian UTF-16 units take, or
  // kSurrogateInside when one is a surrogate: a byte each, one more from
  // U+0080 and another from U+0800. A comparison's lane is -1 where the unit
  // stays below, so 2 plus both is each unit's extra bytes, summed by _mm_sad_epu8.
  static constexpr std::size_t kSurrogateInside = SIZE_MAX;
  static std::size_t MeasureEight(const void* units) {
    const __m128i zero = _mm_setzero_si128(), top5 = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i block = _mm_loadu_si128(static_cast<const __m128i*>(units));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, top5), _mm_set1_epi16(static_cast<short>(0xD800))))) {
      return kSurrogateInside;
    }
    const __m128i below_80 = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i below_800 = _mm_cmpeq_epi16(_mm_and_si128(block, top5), zero);
    const __m128i sums = _mm_sad_epu8(_mm_add_epi16(_mm_add_epi16(below_80, below_800), _mm_set1_epi16(2)), zero);
    return 8 + static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }

 protected:
  // Eight units, none a surrogate, as UTF-8: each character's bytes in a
  // 32-bit lane of `lanes` in the order they are written, and two mask bits a
  // unit in `bits` (bit i: unit i takes one byte; bit 8 + i: at most two).
  // False, nothing made, when one is a surrogate. Text that mixes accents or
  // CJK with ASCII goes this way without a branch per character.
  static bool EncodeEightInLanes(const void* units, __m128i (&lanes)[2], unsigned& bits) {
    const __m128i block = _mm_loadu_si128(static_cast<const __m128i*>(units));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top5 = _mm_set1_epi16(static_cast<short>(0xF800));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, top5), _mm_set1_epi16(static_cast<short>(0xD800))))) {
      return false;
    }
    const auto blend = [](__m128i where, __m128i then, __m128i otherwise) {
      return _mm_or_si128(_mm_and_si128(where, then), _mm_andnot_si128(where, otherwise));
    };
    const __m128i below_80 = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i below_800 = _mm_cmpeq_epi16(_mm_and_si128(block, top5), zero);
    // Every byte a character may take, in the 16-bit lane of its unit: its
    // first and second bytes in one vector, its third (a last byte) in another.
    const __m128i six_bits = _mm_set1_epi16(0x3F), continuation = _mm_set1_epi16(0x80);
    const __m128i last = _mm_or_si128(_mm_and_si128(block, six_bits), continuation);
    const __m128i above_six = _mm_srli_epi16(block, 6);
    const __m128i middle = _mm_or_si128(_mm_and_si128(above_six, six_bits), continuation);
    const __m128i lead = blend(below_800, _mm_or_si128(above_six, _mm_set1_epi16(0xC0)),
                               _mm_or_si128(_mm_srli_epi16(block, 12), _mm_set1_epi16(0xE0)));
    const __m128i first = blend(below_80, block, lead);
    const __m128i second = blend(below_800, last, middle);
    const __m128i first_two = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    lanes[0] = _mm_unpacklo_epi16(first_two, last);
    lanes[1] = _mm_unpackhi_epi16(first_two, last);
    bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(below_80, below_800)));
    return true;
  }
};
#else
using Sse2Kernels = ScalarKernels;
#endif

#if ORVEL_CODEC_SSSE3
// A byte shuffle that gathers some bytes of a vector to its front, in order
// (-1, that is 0x80, leaves a zero behind them), and how many bytes it gathers.
struct Gathering {
  alignas(16) std::int8_t shuffle[16];
  std::uint8_t count;
};

// One for each 8-bit key, made by `gather(key, put)`, which puts the bytes to
// gather with put(index).
template <typename Gather>
constexpr std::array<Gathering, 256> GatheringsBy(Gather gather) {
  std::array<Gathering, 256> gatherings{};
  for (unsigned key = 0; key < 256; ++key) {
    Gathering& gathering = gatherings[key];
    gather(key, [&](unsigned index) { gathering.shuffle[gathering.count++] = static_cast<std::int8_t>(index); });
    for (unsigned rest = gathering.count; rest < 16; ++rest) gathering.shuffle[rest] = -1;
  }
  return gatherings;
}

// The bytes of four characters out of their 32-bit lanes, for each pattern of
// four "one byte" bits (low nibble) and four "at most two" bits (high nibble).
inline constexpr auto kCharacterGatherings = GatheringsBy([](unsigned key, auto put) {
  for (unsigned unit = 0; unit < 4; ++unit) {
    const unsigned bytes = (key >> unit & 1) != 0 ? 1 : (key >> (4 + unit) & 1) != 0 ? 2 : 3;
    for (unsigned byte = 0; byte < bytes; ++byte) put(4 * unit + byte);
  }
});

// The 16-bit lanes of the bits set in an 8-bit key.
inline constexpr auto kLaneGatherings = GatheringsBy([](unsigned key, auto put) {
  for (unsigned lane = 0; lane < 8; ++lane) {
    if ((key >> lane & 1) == 0) continue;
    put(2 * lane);
    put(2 * lane + 1);
  }
});

struct Ssse3Kernels : Sse2Kernels {
  static constexpr Kernels kKind = Kernels::kSsse3;
  static constexpr bool kDecodesMixed = true;
  template <typename Run>
  ORVEL_CODEC_TARGET_SSSE3 static auto Within(Run run) {
    return run();
  }

  // EncodeEight with a byte shuffle a half: two stores instead of eight.
  ORVEL_CODEC_TARGET_SSSE3 static char* EncodeEight(const void* units, char* out) {
    __m128i lanes[2];
    unsigned bits = 0;
    if (!EncodeEightInLanes(units, lanes, bits)) return nullptr;
    for (int half = 0; half < 2; ++half) {
      const Gathering& gathering =
          kCharacterGatherings[(bits >> (4 * half) & 0xF) | (bits >> (8 + 4 * half) & 0xF) << 4];
      const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(gathering.shuffle));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(lanes[half], shuffle));
      out += gathering.count;
    }
    return out;
  }

  // The characters of one, two and three bytes at the start of the sixteen
  // bytes at `block` that are well formed and lie wholly among its first
  // `size` (1 to 16), decoded into `next`, which has room for sixteen units
  // more than it takes: each character's unit made at its first byte's lane,
  // then those lanes gathered by byte shuffles, without a branch a character.
  // Returns how many bytes they take, none when the first character is of
  // another kind (four bytes, malformed, or under kStopAtLineFeed a line
  // feed), which the caller decodes.
  template <bool kStopAtLineFeed>
  ORVEL_CODEC_TARGET_SSSE3 static std::size_t DecodeMixed(const char* block, std::size_t size, WideChar*& next) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const auto bits = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
    const auto top_bits_are = [&](int top, int value) {
      return bits(_mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(top))),
                                 _mm_set1_epi8(static_cast<char>(value))));
    };
    const unsigned ascii = ~bits(bytes) & 0xFFFF;
    const unsigned continuation = top_bits_are(0xC0, 0x80);
    const unsigned lead2 = top_bits_are(0xE0, 0xC0) & ~top_bits_are(0xFE, 0xC0);  // C0 and C1 would be overlong
    const unsigned lead3 = top_bits_are(0xF0, 0xE0);
    // After E0 a continuation of A0 or more, after ED one below A0: else the
    // character is overlong or a surrogate.
    const unsigned next_below_a0 =
        bits(_mm_cmpeq_epi8(_mm_and_si128(_mm_srli_si128(bytes, 1), _mm_set1_epi8(0x20)), _mm_setzero_si128()));
    const unsigned bad_three = (top_bits_are(0xFF, 0xE0) & next_below_a0) | (top_bits_are(0xFF, 0xED) & ~next_below_a0);
    // Where the bytes stop being characters of those kinds: a continuation
    // where none belongs or none where one does, another lead, the end.
    unsigned stops = ((continuation ^ (lead2 << 1 | lead3 << 1 | lead3 << 2)) & 0xFFFF) |
                     (~(ascii | continuation | lead2 | lead3) & 0xFFFF) | bad_three | (~0u << size);
    if (kStopAtLineFeed) stops |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    const unsigned ends = (ascii | lead2 << 1 | lead3 << 2) & ((1u << std::countr_zero(stops)) - 1);
    if (ends == 0) return 0;
    const unsigned taken = 32 - static_cast<unsigned>(std::countl_zero(ends));
    const unsigned starts = (ascii | lead2 | lead3) & ((1u << taken) - 1);
    const __m128i zero = _mm_setzero_si128(), six_bits = _mm_set1_epi16(0x3F);
    const __m128i second = _mm_srli_si128(bytes, 1), third = _mm_srli_si128(bytes, 2);
    for (int half = 0; half < 2; ++half) {
      const __m128i b0 = half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
      const __m128i b1 =
          _mm_and_si128(half == 0 ? _mm_unpacklo_epi8(second, zero) : _mm_unpackhi_epi8(second, zero), six_bits);
      const __m128i b2 =
          _mm_and_si128(half == 0 ? _mm_unpacklo_epi8(third, zero) : _mm_unpackhi_epi8(third, zero), six_bits);
      const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), b1);
      const __m128i three =
          _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(b1, 6)), b2);  // the lane drops E0's top
      const __m128i is_one = _mm_cmplt_epi16(b0, _mm_set1_epi16(0x80));
      const __m128i is_three = _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF));
      const __m128i units = _mm_or_si128(
          _mm_and_si128(is_one, b0),
          _mm_andnot_si128(is_one, _mm_or_si128(_mm_and_si128(is_three, three), _mm_andnot_si128(is_three, two))));
      const Gathering& gathering = kLaneGatherings[starts >> (8 * half) & 0xFF];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(next),
                       _mm_shuffle_epi8(units, _mm_load_si128(reinterpret_cast<const __m128i*>(gathering.shuffle))));
      next += gathering.count / 2;
    }
    return taken;
  }
};

}  // namespace

// The best set this processor runs, asked once.
inline Kernels BestKernels() {
  static const bool has_ssse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has_ssse3 ? Kernels::kSsse3 : Kernels::kSse2;
}
#else
using Ssse3Kernels = Sse2Kernels;
}  // namespace
inline Kernels BestKernels() { return ORVEL_CODEC_SSE2 ? Kernels::kSse2 : Kernels::kScalar; }
#endif

}  // namespace orvel::codec
