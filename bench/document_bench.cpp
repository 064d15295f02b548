// Saving and loading documents of growing size through the public interfaces.
// Both should grow linearly with the number of entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "orvel_subtitle.h"

namespace {

std::filesystem::path DocumentPath(std::int64_t entries) {
  return std::filesystem::temp_directory_path() /
         ("orvel-bench-" + std::to_string(entries) + ".xml");
}

void SaveDocument(std::int64_t entries, const std::filesystem::path& path) {
  IOrvel_SubtitleDumper* writer = GetSubtitleDumperHost();
  writer->BeginSubtitleList(static_cast<std::int32_t>(entries));
  for (std::int64_t i = 0; i < entries; ++i) {
    writer->AddSubtitle(static_cast<std::int32_t>(i), ORVEL_WIDE("A subtitle of ordinary length,\nin two lines."),
                        i * 2000, i * 2000 + 1500, 0.5f, 0.9f);
  }
  if (writer->SaveToFileA(path.c_str()) != S_OK) std::abort();
  ReleaseSubtitleDumperHost(writer);
}

void BM_Save(benchmark::State& state) {
  const auto path = DocumentPath(state.range(0));
  for (auto _ : state) SaveDocument(state.range(0), path);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_Load(benchmark::State& state) {
  const auto path = DocumentPath(state.range(0));
  SaveDocument(state.range(0), path);
  for (auto _ : state) {
    IOrvel_SubtitleParser* reader = GetSubtitleParserHost();
    reader->LoadFromFileA(path.c_str());
    std::int32_t count = 0;
    reader->GetSubtitleCount(&count);
    if (count != state.range(0)) state.SkipWithError("entries lost");
    ReleaseSubtitleParserHost(reader);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Save)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Load)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
