// BeginSubtitleList and N AddSubtitle beside push_back of equal entries into
// a reserved std::vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel_subtitle.h"
#include "side_by_side.h"
#include "workload.h"

namespace bench {
namespace {

// Each pass takes a new writer, so the time covers getting it, announcing the count and adding the
// entries.
void ListLibrary(benchmark::State& state) {
  const std::vector<Entry> entries = MakeEntries(state.range(0));
  for (auto _ : state) {
    IOrvel_SubtitleDumper* writer = GetSubtitleDumperHost();
    writer->BeginSubtitleList(static_cast<std::int32_t>(entries.size()));
    for (const Entry& e : entries) {
      writer->AddSubtitle(e.id, reinterpret_cast<const OrvelWideChar*>(e.text.c_str()), e.start, e.end, e.x, e.y);
    }
    // The release is kept out of the time, as the delete is in ListVector, so both sides count
    // only building the list.
    state.PauseTiming();
    ReleaseSubtitleDumperHost(writer);
    state.ResumeTiming();
  }
}

void ListVector(benchmark::State& state) {
  const std::vector<Entry> entries = MakeEntries(state.range(0));
  for (auto _ : state) {
    auto* list = new std::vector<Entry>();
    list->reserve(entries.size() + 3);
    // The text is built from a bare pointer and scanned for its terminating zero, since
    // AddSubtitle is given no length either.
    for (const Entry& e : entries)
      list->push_back(Entry{e.id, std::u16string(e.text.c_str()), e.start, e.end, e.x, e.y});
    benchmark::DoNotOptimize(list->data());
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
}

// main.cpp looks these runs up as ListLibrary/100000/real_time and ListVector/100000/real_time;
// another name, argument or clock drops their row from the table without an error.
const bool kRegistered = [] {
  RegisterSideBySide(
      {{"ListLibrary", ListLibrary}, {"ListVector", ListVector}},
      [](benchmark::internal::Benchmark* run) { run->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime(); });
  return true;
}();

}  // namespace
}  // namespace bench
