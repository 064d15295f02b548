// The codec's conversions on their own, a megabyte of each kind of text at a
// time: ASCII, accented Latin, CJK, and a mix with emoji. Figures only, no
// reference: the rows compare builds run side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace {

// Text of `kind` in about `bytes` bytes of UTF-8, the same every run.
std::string TextOf(int kind, std::size_t bytes) {
  static const std::vector<std::vector<std::string>> kWords = {
      {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "\n"},
      {"caf\xC3\xA9", "na\xC3\xAFve", "\xC3\xA9t\xC3\xA9", "gar\xC3\xA7on", "le", "de", "\xC3\xA0", "\n"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE5\xAD\x97\xE5\xB9\x95", "\xE3\x80\x82", "\n"},
      {"the", "caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80", "dog", "\xD0\xB4\xD0\xB0", "\n"},
  };
  const std::vector<std::string>& words = kWords[static_cast<std::size_t>(kind)];
  std::mt19937 random(7);
  std::string text;
  while (text.size() < bytes) {
    text += words[random() % words.size()];
    text += ' ';
  }
  return text;
}

constexpr std::size_t kBytes = std::size_t{1} << 20;

void Decode(benchmark::State& state) {
  const std::string utf8 = TextOf(static_cast<int>(state.range(0)), kBytes);
  orvel::WideString out;
  for (auto _ : state) {
    orvel::Utf8ToUtf16(utf8, out, state.range(1) != 0 ? orvel::LineFeeds::kAsCrLf : orvel::LineFeeds::kAsTheyAre);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(utf8.size()));
}

void Encode(benchmark::State& state) {
  const orvel::WideString utf16 = orvel::Utf8ToUtf16(TextOf(static_cast<int>(state.range(0)), kBytes));
  std::string out;
  for (auto _ : state) {
    orvel::Utf16ToUtf8(utf16, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(2 * utf16.size()));
}

void Validate(benchmark::State& state) {
  const std::string utf8 = TextOf(static_cast<int>(state.range(0)), kBytes);
  for (auto _ : state) benchmark::DoNotOptimize(orvel::IsValidUtf8(utf8));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(utf8.size()));
}

// A UTF-16 file's bytes: measured, then written into exactly that room.
void MeasureAndEncodeFileBytes(benchmark::State& state) {
  const orvel::WideString utf16 = orvel::Utf8ToUtf16(TextOf(static_cast<int>(state.range(0)), kBytes));
  std::string bytes;
  for (const orvel::WideChar unit : utf16) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  const auto* const units = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out(3 * utf16.size(), '\0');
  for (auto _ : state) {
    const std::size_t length = orvel::Utf8LengthOfUtf16LeBytes(units, utf16.size());
    benchmark::DoNotOptimize(orvel::Utf16LeBytesToUtf8(units, utf16.size(), out.data(), out.data() + length));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Kinds: 0 ASCII, 1 accented Latin, 2 CJK, 3 mixed with emoji.
const bool kRegistered = [] {
  for (int round = 0; round < 3; ++round) {
    for (int kind = 0; kind < 4; ++kind) {
      benchmark::RegisterBenchmark("Decode", Decode)->Args({kind, 0})->Repetitions(1);
      benchmark::RegisterBenchmark("DecodeWithCrLf", Decode)->Args({kind, 1})->Repetitions(1);
      benchmark::RegisterBenchmark("Validate", Validate)->Arg(kind)->Repetitions(1);
      benchmark::RegisterBenchmark("Encode", Encode)->Arg(kind)->Repetitions(1);
      benchmark::RegisterBenchmark("MeasureAndEncodeFileBytes", MeasureAndEncodeFileBytes)->Arg(kind)->Repetitions(1);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
