#include "text/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "text/utf8_simd.h"

namespace orvel {
namespace {

using codec::Kernels;

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsSurrogate(char32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// One UTF-8 character at `bytes`, of which `left` may be read: a lead byte
// takes the continuation bytes its form allows; a sequence cut short,
// overlong, a surrogate, beyond U+10FFFF or a stray byte is U+FFFD for the
// bytes it took. The one rule of every UTF-8 reading here.
struct Character {
  char32_t code_point;
  std::size_t taken;
  bool valid;
};
[[gnu::always_inline]] inline Character DecodeCharacter(const unsigned char* bytes, std::size_t left) {
  const unsigned lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true};
  const std::size_t length = lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
  if (length == 0) return {kReplacement, 1, false};
  char32_t code_point = lead & (0x7F >> length);
  const std::size_t available = std::min(length, left);
  std::size_t taken = 1;
  for (; taken < available && IsContinuation(bytes[taken]); ++taken) {
    code_point = code_point << 6 | (bytes[taken] & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      taken == length && code_point >= kLeast[length] && code_point <= 0x10FFFF && !IsSurrogate(code_point);
  return {valid ? code_point : kReplacement, taken, valid};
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

// The decoder: UTF-8 into `out`, which has room for Utf16Room units; returns
// the end of what was written. Loads may reach `readable` bytes from the start.
template <typename K, LineFeeds kLineFeeds>
WideChar* Decode(std::string_view utf8, std::size_t readable, WideChar* const out) {
  constexpr bool kCrLf = kLineFeeds == LineFeeds::kAsCrLf;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  WideChar* next = out;
  for (std::size_t i = 0; i < size;) {
    if constexpr (K::kBlocks) {
      const std::size_t ascii = K::template WidenAscii<kCrLf>(utf8.data() + i, size - i, readable - i, next);
      i += ascii, next += ascii;
    }
    for (; i < size && bytes[i] < 0x80 && !(kCrLf && bytes[i] == '\n'); ++i) *next++ = bytes[i];
    if (i == size) break;
    if (bytes[i] == '\n') {  // under kAsCrLf
      next = PutLineFeedAsCrLf(next, out);
      ++i;
      continue;
    }
    if constexpr (K::kDecodesMixed) {
      // Mixed text goes on sixteen bytes at a time, its ASCII included, up to
      // a character these blocks do not take.
      std::size_t mixed = 0;
      for (std::size_t taken = 1; taken > 0 && i < size; i += taken, mixed += taken) {
        const std::size_t left = size - i;
        char last_bytes[16] = {};  // the last bytes, from a copy
        const bool copied = readable - i < 16;
        if (copied) std::memcpy(last_bytes, utf8.data() + i, left);
        taken = K::template DecodeMixed<kCrLf>(copied ? last_bytes : utf8.data() + i, std::min<std::size_t>(left, 16),
                                               next);
      }
      if (mixed > 0) continue;
    }
    const Character character = DecodeCharacter(bytes + i, size - i);
    next = PutUtf16(next, character.code_point);
    i += character.taken;
  }
  return next;
}

// UTF-16 units for the encoder: in the machine's own order, or little-endian
// bytes. Blocks hands the kernels their storage, which is little-endian
// wherever there are kernels.
template <typename Unit>
struct NativeUnits {
  const Unit* units;
  std::size_t size;
  char32_t operator[](std::size_t i) const { return static_cast<char16_t>(units[i]); }
  const void* Blocks(std::size_t i) const { return units + i; }
};
struct LittleEndianUnits {
  const unsigned char* bytes;
  std::size_t size;
  char32_t operator[](std::size_t i) const { return bytes[2 * i] | bytes[2 * i + 1] << 8; }
  const void* Blocks(std::size_t i) const { return bytes + 2 * i; }
};

// What the encoder does with a surrogate that has no partner.
enum class LoneSurrogates { kReplace, kRefuse };

// The encoder's sinks: each takes code points (Put) and, with kernels, blocks
// of units from the start of `units` (Blocks: how many it took; the unit after
// them is for the one-character rules).
class Utf8Writer {
 public:
  Utf8Writer(char* out, const char* end) : next_(out), end_(end) {}
  char* end() const { return next_; }
  void Put(char32_t code_point) { next_ = PutUtf8(next_, code_point); }
  // ASCII runs, each with eight units of what follows it.
  template <typename K>
  std::size_t Blocks(const void* units, std::size_t size) {
    const auto* const bytes = static_cast<const char*>(units);
    for (std::size_t taken = 0;;) {
      const std::size_t ascii = K::NarrowAscii(bytes + 2 * taken, size - taken, next_, Room());
      next_ += ascii, taken += ascii;
      if (size - taken < 8 || Room() < K::kEncodeEightRoom) return taken;
      char* const end = K::EncodeEight(bytes + 2 * taken, next_);
      if (end == nullptr) return taken;
      next_ = end, taken += 8;
    }
  }

 private:
  std::size_t Room() const { return static_cast<std::size_t>(end_ - next_); }
  char* next_;
  const char* end_;
};

class Utf8Counter {
 public:
  std::size_t length() const { return length_; }
  void Put(char32_t code_point) {
    length_ += code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
  }
  template <typename K>
  std::size_t Blocks(const void* units, std::size_t size) {
    const auto* const bytes = static_cast<const char*>(units);
    std::size_t taken = 0;
    for (; taken + 8 <= size; taken += 8) {
      const std::size_t length = K::MeasureEight(bytes + 2 * taken);
      if (length == K::kSurrogateInside) break;
      length_ += length;
    }
    return taken;
  }

 private:
  std::size_t length_ = 0;
};

class CodePointCollector {
 public:
  explicit CodePointCollector(std::u32string& out) : out_(out) {}
  void Put(char32_t code_point) { out_.push_back(code_point); }

 private:
  std::u32string& out_;
};

// The encoder: UTF-16 units into a sink, a pair as its one code point;
// false at a lone surrogate under kRefuse, with the sink's content up to it.
template <typename K, LoneSurrogates kLone, typename Units, typename Sink>
bool Encode(Units units, Sink& sink) {
  for (std::size_t i = 0; i < units.size;) {
    if constexpr (K::kBlocks) {
      i += sink.template Blocks<K>(units.Blocks(i), units.size - i);
      if (i == units.size) break;
    }
    const char32_t unit = units[i];
    if (!IsSurrogate(unit)) {
      sink.Put(unit);
      ++i;
    } else if (unit < 0xDC00 && i + 1 < units.size && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      sink.Put(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      i += 2;
    } else if constexpr (kLone == LoneSurrogates::kRefuse) {
      return false;
    } else {
      sink.Put(kReplacement);
      ++i;
    }
  }
  return true;
}

// The conversions of one kernel set, each built for its processors.
template <typename K>
struct Conversions {
  template <LineFeeds kLineFeeds>
  static WideChar* DecodeUtf8(std::string_view utf8, std::size_t readable, WideChar* out) {
    return K::Within([&] { return Decode<K, kLineFeeds>(utf8, readable, out); });
  }
  static char* EncodeWide(WideStringView utf16, char* out, const char* end) {
    return K::Within([&] {
      Utf8Writer writer(out, end);
      Encode<K, LoneSurrogates::kReplace>(NativeUnits<WideChar>{utf16.data(), utf16.size()}, writer);
      return writer.end();
    });
  }
  static char* EncodeLittleEndian(const unsigned char* bytes, std::size_t units, char* out, const char* end) {
    return K::Within([&]() -> char* {
      Utf8Writer writer(out, end);
      return Encode<K, LoneSurrogates::kRefuse>(LittleEndianUnits{bytes, units}, writer) ? writer.end() : nullptr;
    });
  }
  static std::size_t MeasureLittleEndian(const unsigned char* bytes, std::size_t units) {
    return K::Within([&] {
      Utf8Counter counter;
      return Encode<K, LoneSurrogates::kRefuse>(LittleEndianUnits{bytes, units}, counter) ? counter.length()
                                                                                          : kHoldsLoneSurrogate;
    });
  }
};

struct Codec {
  WideChar* (*decode)(std::string_view, std::size_t, WideChar*);
  WideChar* (*decode_with_cr_lf)(std::string_view, std::size_t, WideChar*);
  char* (*encode_wide)(WideStringView, char*, const char*);
  char* (*encode_little_endian)(const unsigned char*, std::size_t, char*, const char*);
  std::size_t (*measure_little_endian)(const unsigned char*, std::size_t);
};

template <typename K>
constexpr Codec kCodec = {Conversions<K>::template DecodeUtf8<LineFeeds::kAsTheyAre>,
                          Conversions<K>::template DecodeUtf8<LineFeeds::kAsCrLf>, Conversions<K>::EncodeWide,
                          Conversions<K>::EncodeLittleEndian, Conversions<K>::MeasureLittleEndian};

// The processor's best set, or a plainer one that ORVEL_CODEC names
// ("scalar", "sse2"), which the tests run the codec on too.
Kernels ChosenKernels() {
  const Kernels best = codec::BestKernels();
  const char* const setting = std::getenv("ORVEL_CODEC");
  if (setting == nullptr) return best;
  const std::string_view asked = setting;
  if (asked == "scalar") return Kernels::kScalar;
  if (asked == "sse2") return std::min(best, Kernels::kSse2);
  return best;
}

const Codec& TheCodec() {
  static const Codec& codec = []() -> const Codec& {
    switch (ChosenKernels()) {
      case Kernels::kScalar:
        return kCodec<codec::ScalarKernels>;
      case Kernels::kSse2:
        return kCodec<codec::Sse2Kernels>;
      case Kernels::kSsse3:
        break;
    }
    return kCodec<codec::Ssse3Kernels>;
  }();
  return codec;
}

}  // namespace

namespace codec {
Kernels KernelsInUse() {
  const Codec& in_use = TheCodec();
  if (&in_use == &kCodec<ScalarKernels>) return Kernels::kScalar;
  return &in_use == &kCodec<Sse2Kernels> ? Kernels::kSse2 : Kernels::kSsse3;
}
}  // namespace codec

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
  const Codec& codec = TheCodec();
  return (line_feeds == LineFeeds::kAsCrLf ? codec.decode_with_cr_lf : codec.decode)(utf8, readable, out);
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
  const char* const end = TheCodec().encode_wide(utf16, out.data(), out.data() + out.size());
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* Utf16LeBytesToUtf8(const unsigned char* bytes, std::size_t units, char* out, const char* out_end) {
  return TheCodec().encode_little_endian(bytes, units, out, out_end);
}

std::size_t Utf8LengthOfUtf16LeBytes(const unsigned char* bytes, std::size_t units) {
  return TheCodec().measure_little_endian(bytes, units);
}

std::u32string Utf16ToCodePoints(std::u16string_view utf16) {
  utf16 = utf16.substr(0, utf16.find(u'\0'));
  std::u32string decoded;
  decoded.reserve(utf16.size());
  CodePointCollector collector(decoded);
  Encode<codec::ScalarKernels, LoneSurrogates::kReplace>(NativeUnits<char16_t>{utf16.data(), utf16.size()}, collector);
  return decoded;
}

std::u32string Utf16ToCodePoints(const char16_t* terminated) {
  return terminated != nullptr ? Utf16ToCodePoints(std::u16string_view(terminated)) : std::u32string();
}

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point > 0x10FFFF || IsSurrogate(code_point)) code_point = kReplacement;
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

bool IsValidUtf8(std::string_view utf8) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t i = 0; i < utf8.size();) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const Character character = DecodeCharacter(bytes + i, utf8.size() - i);
    if (!character.valid) return false;
    i += character.taken;
  }
  return true;
}

}  // namespace orvel
