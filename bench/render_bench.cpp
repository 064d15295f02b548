// One two-line outlined entry with a shadow drawn at 720 by 576 through
// RenderSubtitle and the reference engine (run with the engine on the library
// path: LD_LIBRARY_PATH=build/engines/reference).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orvel_subtitle.h"

namespace {

constexpr std::int32_t kWidth = 720, kHeight = 576;

std::filesystem::path WriteDocument(int entries) {
  const auto path = std::filesystem::temp_directory_path() / "orvel-render-bench.xml";
  IOrvel_SubtitleDumper* writer = GetSubtitleDumperHost();
  writer->SetShadowEnable(1);
  writer->SetBorderSize(3);
  for (int i = 0; i < entries; ++i) {
    const std::u16string text = u"Subtitle number " + std::u16string(1, u'A' + i % 26) +
                                u" of the film,\nwith a second line below it";
    writer->AddSubtitle(i, reinterpret_cast<const OrvelWideChar*>(text.c_str()), i, i + 1, 0.5f, 0.8f);
  }
  writer->SaveToFileA(path.c_str());
  ReleaseSubtitleDumperHost(writer);
  return path;
}

// `distinct` entries drawn in turn: 1 repeats the same text, many give fresh ones.
void Render(benchmark::State& state, int distinct) {
  const auto path = WriteDocument(distinct);
  IOrvel_SubtitleParser* reader = GetSubtitleParserHost();
  reader->SetCanvasSize(kWidth, kHeight, 0);
  reader->SetRenderColors(0x00FFFFFF, 0, 0);
  if (reader->LoadFromFileA(path.c_str()) != S_OK) state.SkipWithError("no title engine on the library path");
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  std::int32_t index = 0;
  for (auto _ : state) {
    std::int64_t start, end;
    reader->RenderSubtitle(index, pixels.data(), &start, &end);
    benchmark::DoNotOptimize(pixels.data());
    index = (index + 1) % distinct;
  }
  ReleaseSubtitleParserHost(reader);
}

void BM_RenderRepeatedText(benchmark::State& state) { Render(state, 1); }
void BM_RenderFreshText(benchmark::State& state) { Render(state, 26); }
BENCHMARK(BM_RenderRepeatedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFreshText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
