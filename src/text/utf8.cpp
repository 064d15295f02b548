#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Every x86-64 processor has SSE2; elsewhere the ASCII runs go eight at a time.
// ORVEL_SCALAR_CODEC builds the plain loops alone, which the tests run too.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ORVEL_SCALAR_CODEC)
#include <emmintrin.h>
#define ORVEL_SSE2 1
#else
#define ORVEL_SSE2 0
#endif
// Where the compiler can build one function for SSSE3 and the processor is
// asked at run time which to use.
#if ORVEL_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define ORVEL_SSSE3_DISPATCH 1
#else
#define ORVEL_SSSE3_DISPATCH 0
#endif

namespace orvel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The ASCII run at the start of `utf8`, widened into `out`; returns its length.
// Most text of most documents is such runs, also after an accent or a CJK
// character. Sixteen bytes are widened at once even where the run ends among
// them: `out` has a unit of room for every byte of `utf8` and sixteen more,
// and the units past the run are written again by the caller. The loads may
// reach `readable` bytes, past the end. With `kStopAtLineFeed` a line feed
// ends the run too.
template <bool kStopAtLineFeed>
std::size_t WidenAscii(const char* utf8, std::size_t size, std::size_t readable, WideChar* out) {
  std::size_t i = 0;
#if ORVEL_SSE2
  const __m128i zero = _mm_setzero_si128();
  for (; i < size && i + 16 <= readable; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    const __m128i ends = kStopAtLineFeed ? _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))) : bytes;
    const unsigned past_end = size - i < 16 ? ~0u << (size - i) : 0;
    const unsigned run_ends = static_cast<unsigned>(_mm_movemask_epi8(ends)) | past_end;
    if (run_ends != 0) return i + static_cast<std::size_t>(std::countr_zero(run_ends));
  }
#endif
  for (; i < size && static_cast<unsigned char>(utf8[i]) < 0x80 && !(kStopAtLineFeed && utf8[i] == '\n'); ++i) {
    out[i] = static_cast<unsigned char>(utf8[i]);
  }
  return i;
}

#if ORVEL_SSE2
// Sixteen little-endian UTF-16 units at `units` narrowed into sixteen bytes at
// `out`; returns how many of them, from the first, are ASCII. The bytes past
// those are of no use, and `out` must have room for all sixteen.
std::size_t NarrowSixteenAscii(const void* units, char* out) {
  const __m128i low = _mm_loadu_si128(static_cast<const __m128i*>(units));
  const __m128i high = _mm_loadu_si128(static_cast<const __m128i*>(units) + 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
  const __m128i above_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  // Two mask bits a unit: set for an ASCII unit.
  const unsigned ascii =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(low, above_ascii), zero))) |
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(high, above_ascii), zero))) << 16;
  return static_cast<std::size_t>(std::countr_one(ascii)) / 2;
}

// Eight little-endian UTF-16 units at `units`, none a surrogate, as UTF-8:
// each character's bytes in a 32-bit lane of `lanes` in the order they are
// written, and two mask bits a unit, in `bits` (bit i: unit i takes one byte;
// bit 8 + i: at most two). False, nothing made, when one is a surrogate. Text
// that mixes accents or CJK with ASCII goes this way without a branch per
// character.
bool EncodeEightInLanes(const void* units, __m128i (&lanes)[2], unsigned& bits) {
  const __m128i block = _mm_loadu_si128(static_cast<const __m128i*>(units));
  const __m128i zero = _mm_setzero_si128();
  const __m128i top5 = _mm_set1_epi16(static_cast<short>(0xF800));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, top5), _mm_set1_epi16(static_cast<short>(0xD800)))) != 0) {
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

// The eight units written at `out`, which has room for kEncodeEightRoom
// bytes; returns the end of what was written, or null (nothing written) when
// one is a surrogate. Each character is put down as four bytes, the last over
// the next one's start.
char* EncodeEightWithoutSurrogates(const void* units, char* out) {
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
// Two sixteen-byte stores, the second at most twelve bytes on.
constexpr std::size_t kEncodeEightRoom = 28;

#if ORVEL_SSSE3_DISPATCH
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
constexpr auto kGatherings = GatheringsBy([](unsigned key, auto put) {
  for (unsigned unit = 0; unit < 4; ++unit) {
    const unsigned bytes = (key >> unit & 1) != 0 ? 1 : (key >> (4 + unit) & 1) != 0 ? 2 : 3;
    for (unsigned byte = 0; byte < bytes; ++byte) put(4 * unit + byte);
  }
});

// The same with a byte shuffle a half: two stores instead of eight.
__attribute__((target("ssse3"))) char* EncodeEightWithoutSurrogatesByShuffles(const void* units, char* out) {
  __m128i lanes[2];
  unsigned bits = 0;
  if (!EncodeEightInLanes(units, lanes, bits)) return nullptr;
  for (int half = 0; half < 2; ++half) {
    const Gathering& gathering = kGatherings[(bits >> (4 * half) & 0xF) | (bits >> (8 + 4 * half) & 0xF) << 4];
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(gathering.shuffle));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(lanes[half], shuffle));
    out += gathering.count;
  }
  return out;
}

// Whether the processor has SSSE3, asked once.
bool HasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}

char* (*const kEncodeEight)(const void*, char*) =
    HasSsse3() ? EncodeEightWithoutSurrogatesByShuffles : EncodeEightWithoutSurrogates;
#else
char* (*const kEncodeEight)(const void*, char*) = EncodeEightWithoutSurrogates;
#endif
#endif

// The ASCII run at the start of UTF-16 little-endian bytes, narrowed into
// `out`, which has `room` bytes; returns its length.
std::size_t NarrowAscii(const unsigned char* bytes, std::size_t units, char* out, std::size_t room) {
  std::size_t i = 0;
#if ORVEL_SSE2
  for (; i + 16 <= units && i + 16 <= room; i += 16) {
    const std::size_t ascii = NarrowSixteenAscii(bytes + 2 * i, out + i);
    if (ascii < 16) return i + ascii;
  }
#endif
  for (; i < units && bytes[2 * i] < 0x80 && bytes[2 * i + 1] == 0; ++i) out[i] = static_cast<char>(bytes[2 * i]);
  return i;
}

// The same for UTF-16 text in the machine's own order.
std::size_t NarrowAscii(WideStringView units, char* out) {
  std::size_t i = 0;
#if ORVEL_SSE2  // x86 is little-endian
  for (; i + 16 <= units.size(); i += 16) {
    const std::size_t ascii = NarrowSixteenAscii(units.data() + i, out + i);
    if (ascii < 16) return i + ascii;
  }
#endif
  for (; i < units.size() && static_cast<char16_t>(units[i]) < 0x80; ++i) out[i] = static_cast<char>(units[i]);
  return i;
}

// Writers into storage sized for the worst case beforehand: no reallocation,
// no per-character bookkeeping, which the hot paths of loads and saves need.
WideChar* PutUtf16(WideChar* out, char32_t code_point) {
  if (code_point < 0x10000) {
    *out++ = static_cast<WideChar>(code_point);
  } else {
    code_point -= 0x10000;
    *out++ = static_cast<WideChar>(0xD800 + (code_point >> 10));
    *out++ = static_cast<WideChar>(0xDC00 + (code_point & 0x3FF));
  }
  return out;
}

char* PutUtf8(char* out, char32_t code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

#if ORVEL_SSSE3_DISPATCH
// The 16-bit lanes of the bits set in an 8-bit key.
constexpr auto kLaneGatherings = GatheringsBy([](unsigned key, auto put) {
  for (unsigned lane = 0; lane < 8; ++lane) {
    if ((key >> lane & 1) == 0) continue;
    put(2 * lane);
    put(2 * lane + 1);
  }
});

// The characters of one, two and three bytes at the start of the sixteen
// bytes at `block` that are well formed and lie wholly among its first `size`
// (1 to 16), decoded into `next`, which has room for sixteen units more than
// it takes: each character's unit made at its first byte's lane, then those
// lanes gathered by byte shuffles, without a branch a character (text that
// mixes accents or CJK with ASCII). Returns how many bytes they take, none
// when the first character is of another kind (four bytes, malformed, or
// under kStopAtLineFeed a line feed), which the caller decodes.
template <bool kStopAtLineFeed>
__attribute__((target("ssse3"))) std::size_t DecodeMixedByShuffles(const char* block, std::size_t size,
                                                                     WideChar*& next) {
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
    const __m128i b1 = _mm_and_si128(half == 0 ? _mm_unpacklo_epi8(second, zero) : _mm_unpackhi_epi8(second, zero),
                                     six_bits);
    const __m128i b2 = _mm_and_si128(half == 0 ? _mm_unpacklo_epi8(third, zero) : _mm_unpackhi_epi8(third, zero),
                                     six_bits);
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
#endif

// The conversion into `out`, which has room for Utf16Room units; returns the
// end of what was written. `kShuffles`: with DecodeMixedByShuffles.
template <LineFeeds kLineFeeds, bool kShuffles>
WideChar* DecodeUtf8(std::string_view utf8, std::size_t readable, WideChar* const out) {
  constexpr bool kCrLf = kLineFeeds == LineFeeds::kAsCrLf;
  WideChar* next = out;
  size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t ascii = WidenAscii<kCrLf>(utf8.data() + i, utf8.size() - i, readable - i, next);
    i += ascii, next += ascii;
    if (i == utf8.size()) break;
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {  // a line feed, under kAsCrLf
      next = PutLineFeedAsCrLf(next, out);
      ++i;
      continue;
    }
#if ORVEL_SSSE3_DISPATCH
    if constexpr (kShuffles) {
      // Mixed text goes on sixteen bytes at a time, its ASCII included, up to
      // a character these blocks do not take.
      std::size_t mixed = 0;
      for (std::size_t taken = 1; taken > 0 && i < utf8.size(); i += taken, mixed += taken) {
        const std::size_t left = utf8.size() - i;
        char last_bytes[16] = {};  // the last bytes, from a copy
        const bool copied = readable - i < 16;
        if (copied) std::memcpy(last_bytes, utf8.data() + i, left);
        taken =
            DecodeMixedByShuffles<kCrLf>(copied ? last_bytes : utf8.data() + i, std::min<std::size_t>(left, 16), next);
      }
      if (mixed > 0) continue;
    }
#endif
    // Two- and three-byte characters (accents, CJK) the short way when well formed.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
    if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && i + 1 < utf8.size() && IsContinuation(byte(1))) {
      *next++ = static_cast<WideChar>((lead & 0x1F) << 6 | (byte(1) & 0x3F));
      i += 2;
      continue;
    }
    if ((lead & 0xF0) == 0xE0 && i + 2 < utf8.size() && IsContinuation(byte(1)) && IsContinuation(byte(2))) {
      const char32_t code_point = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
      if (code_point >= 0x800 && (code_point < 0xD800 || code_point > 0xDFFF)) {
        *next++ = static_cast<WideChar>(code_point);
        i += 3;
        continue;
      }
    }
    size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code_point = lead & 0x07, minimum = 0x10000;
    }
    size_t taken = 1;
    while (length != 0 && taken < length && i + taken < utf8.size() &&
           IsContinuation(static_cast<unsigned char>(utf8[i + taken]))) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    const bool valid = length != 0 && taken == length && code_point >= minimum && code_point <= 0x10FFFF &&
                       (code_point < 0xD800 || code_point > 0xDFFF);
    next = PutUtf16(next, valid ? code_point : kReplacement);
    i += taken;
  }
  return next;
}

using DecodeFunction = WideChar* (*)(std::string_view, std::size_t, WideChar*);
#if ORVEL_SSSE3_DISPATCH
// The decoding with byte shuffles, built for processors that have SSSE3.
template <LineFeeds kLineFeeds>
__attribute__((target("ssse3"))) WideChar* DecodeUtf8ByShuffles(std::string_view utf8, std::size_t readable,
                                                                 WideChar* out) {
  return DecodeUtf8<kLineFeeds, true>(utf8, readable, out);
}
const DecodeFunction kDecodeUtf8 =
    HasSsse3() ? DecodeUtf8ByShuffles<LineFeeds::kAsTheyAre> : DecodeUtf8<LineFeeds::kAsTheyAre, false>;
const DecodeFunction kDecodeUtf8WithCrLf =
    HasSsse3() ? DecodeUtf8ByShuffles<LineFeeds::kAsCrLf> : DecodeUtf8<LineFeeds::kAsCrLf, false>;
#else
const DecodeFunction kDecodeUtf8 = DecodeUtf8<LineFeeds::kAsTheyAre, false>;
const DecodeFunction kDecodeUtf8WithCrLf = DecodeUtf8<LineFeeds::kAsCrLf, false>;
#endif

}  // namespace

WideString Utf8ToUtf16(std::string_view utf8) {
  WideString out;
  Utf8ToUtf16(utf8, out);
  return out;
}

void Utf8ToUtf16(std::string_view utf8, WideString& out, LineFeeds line_feeds) {
  out.resize(Utf16Room(utf8.size(), line_feeds));
  out.resize(static_cast<std::size_t>(Utf8ToUtf16(utf8, out.data(), line_feeds) - out.data()));
}

WideChar* Utf8ToUtf16(std::string_view utf8, WideChar* out, LineFeeds line_feeds, std::size_t readable) {
  readable = std::max(readable, utf8.size());
  return line_feeds == LineFeeds::kAsCrLf ? kDecodeUtf8WithCrLf(utf8, readable, out) : kDecodeUtf8(utf8, readable, out);
}

std::string Utf16ToUtf8(WideStringView utf16) {
  std::string out;
  Utf16ToUtf8(utf16, out);
  return out;
}

void Utf16ToUtf8(WideStringView utf16, std::string& out) {
  // Short plain ASCII, the usual case for names and numbers: one byte per
  // unit, in the string's own storage.
  if (utf16.size() <= 15 &&
      std::all_of(utf16.begin(), utf16.end(), [](WideChar unit) { return static_cast<char16_t>(unit) < 0x80; })) {
    out.assign(utf16.begin(), utf16.end());
    return;
  }
  out.resize(utf16.size() * 3);  // at most three bytes per unit
  char* next = out.data();
  for (size_t i = 0; i < utf16.size(); ++i) {
    const std::size_t ascii = NarrowAscii(utf16.substr(i), next);
    i += ascii, next += ascii;
    if (i == utf16.size()) break;
#if ORVEL_SSE2  // x86 is little-endian; ten units or more leave room for kEncodeEightRoom bytes
    if (i + 10 <= utf16.size()) {
      if (char* const end = kEncodeEight(utf16.data() + i, next)) {
        next = end, i += 7;  // and one more with the loop's
        continue;
      }
    }
#endif
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    if (unit < 0x80) {
      *next++ = static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() &&
               static_cast<char16_t>(utf16[i + 1]) >= 0xDC00 && static_cast<char16_t>(utf16[i + 1]) <= 0xDFFF) {
      const char32_t low = static_cast<char16_t>(utf16[++i]);
      next = PutUtf8(next, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      next = PutUtf8(next, kReplacement);
    } else {
      next = PutUtf8(next, unit);
    }
  }
  out.resize(static_cast<size_t>(next - out.data()));
}

char* Utf16LeBytesToUtf8(const unsigned char* bytes, std::size_t units, char* out, const char* out_end) {
  const auto unit_at = [bytes](std::size_t i) -> char32_t { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
  std::size_t i = 0;
  while (i < units) {
    const std::size_t ascii = NarrowAscii(bytes + 2 * i, units - i, out, static_cast<std::size_t>(out_end - out));
    i += ascii, out += ascii;
    if (i == units) break;
#if ORVEL_SSE2
    if (i + 8 <= units && static_cast<std::size_t>(out_end - out) >= kEncodeEightRoom) {
      if (char* const end = kEncodeEight(bytes + 2 * i, out)) {
        out = end, i += 8;
        continue;
      }
    }
#endif
    const char32_t unit = unit_at(i);
    if (unit < 0xD800 || unit >= 0xE000) {
      out = PutUtf8(out, unit);
      ++i;
    } else if (unit < 0xDC00 && i + 1 < units && unit_at(i + 1) >= 0xDC00 && unit_at(i + 1) < 0xE000) {
      out = PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00));
      i += 2;
    } else {
      return nullptr;
    }
  }
  return out;
}

std::size_t Utf8LengthOfUtf16LeBytes(const unsigned char* bytes, std::size_t units) {
  const auto unit_at = [bytes](std::size_t i) -> char32_t { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < units) {
#if ORVEL_SSE2
    // Eight units without a surrogate: a byte each, one more from U+0080 and
    // another from U+0800. A comparison's lane is -1 where the unit stays
    // below, so 2 plus both is each unit's extra bytes, summed by _mm_sad_epu8.
    const __m128i zero = _mm_setzero_si128(), top5 = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i above_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i surrogates = _mm_set1_epi16(static_cast<short>(0xD800)), two = _mm_set1_epi16(2);
    for (; i + 8 <= units; i += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, top5), surrogates)) != 0) break;
      const __m128i below_80 = _mm_cmpeq_epi16(_mm_and_si128(block, above_ascii), zero);
      const __m128i below_800 = _mm_cmpeq_epi16(_mm_and_si128(block, top5), zero);
      const __m128i sums = _mm_sad_epu8(_mm_add_epi16(_mm_add_epi16(below_80, below_800), two), zero);
      length += 8 + static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
    if (i == units) break;
#endif
    const char32_t unit = unit_at(i);
    if (unit < 0xD800 || unit >= 0xE000) {
      length += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
      ++i;
    } else if (unit < 0xDC00 && i + 1 < units && unit_at(i + 1) >= 0xDC00 && unit_at(i + 1) < 0xE000) {
      length += 4;
      i += 2;
    } else {
      return kHoldsLoneSurrogate;
    }
  }
  return length;
}

std::u32string Utf16ToCodePoints(std::u16string_view utf16) {
  std::u32string decoded;
  decoded.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size() && utf16[i] != 0; ++i) {
    const char32_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      decoded.push_back(0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else {
      decoded.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
  }
  return decoded;
}

std::u32string Utf16ToCodePoints(const char16_t* terminated) {
  return terminated != nullptr ? Utf16ToCodePoints(std::u16string_view(terminated)) : std::u32string();
}

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = kReplacement;
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(PutUtf8(bytes, code_point) - bytes));
}

std::size_t CompleteUtf8Length(std::string_view utf8) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, utf8.size()); ++back) {
    const auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
    if (IsContinuation(byte)) continue;  // look further back for the lead
    const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    return length > back ? utf8.size() - back : utf8.size();
  }
  return utf8.size();
}

bool IsValidUtf8(std::string_view bytes) {
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(byte)) return false;
      value = (value << 6) | (byte & 0x3F);
    }
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace orvel
