// Runs every benchmark, then prints one table: each step of the library beside
// its reference, as a ratio (times on a shared machine are noise; ratios are
// not). --json prints Google Benchmark's raw figures instead of the console's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "orvel_subtitle.h"
#include "workload.h"

namespace {

// Keeps every run's real time per iteration, in milliseconds, by name.
class Collector : public benchmark::BenchmarkReporter {
 public:
  explicit Collector(benchmark::BenchmarkReporter& shown) : shown_(shown) {}
  bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    shown_.ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        // The fastest repetition: the one the rest of the machine disturbed least.
        const double time = run.GetAdjustedRealTime() * ToMilliseconds(run.time_unit);
        // Runs registered several times, one repetition each, share one name.
        benchmark::BenchmarkName name = run.run_name;
        name.repetitions.clear();
        const auto [kept, first] = times.emplace(name.str(), time);
        if (!first && time < kept->second) kept->second = time;
      }
    }
  }
  void Finalize() override { shown_.Finalize(); }
  std::map<std::string, double> times;

 private:
  static double ToMilliseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1.0;
      default:
        return 1e3;
    }
  }
  benchmark::BenchmarkReporter& shown_;
};

long KilobytesOf(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return 0;
}

// Run as "--loaded-memory PATH" in a process of its own: how much the peak
// memory grows while a host loads the document, in kilobytes.
int MeasureLoadedMemory(const char* path) {
  IOrvel_SubtitleParser* reader = GetSubtitleParserHost();
  const long before = KilobytesOf("VmHWM:");
  reader->LoadFromFileA(path);
  std::printf("%ld\n", KilobytesOf("VmHWM:") - before);
  ReleaseSubtitleParserHost(reader);
  return 0;
}

// The peak memory of a loaded document beside the file's size, measured in a
// fresh process so that nothing else the benchmarks did counts.
double LoadedMemoryRatio(std::int64_t entries, double* peak_mb, double* file_mb) {
  const std::string path = bench::DocumentFor(entries);
  *file_mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' --loaded-memory '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  long grown = 0;
  if (child == nullptr || std::fscanf(child, "%ld", &grown) != 1) grown = 0;
  if (child != nullptr) pclose(child);
  *peak_mb = static_cast<double>(grown) * 1024 / 1e6;
  return *peak_mb / *file_mb;
}

// Run as "--fresh-load library|pugixml PATH" in a process of its own: the
// milliseconds of one load of the document there, caches and allocator cold.
// The library's host is made first: its engine is no part of a load.
int MeasureFreshLoad(const char* side, const char* path) {
  IOrvel_SubtitleParser* reader = std::strcmp(side, "library") == 0 ? GetSubtitleParserHost() : nullptr;
  const auto start = std::chrono::steady_clock::now();
  std::size_t entries = 0;
  if (reader != nullptr) {
    reader->LoadFromFileA(path);
    std::int32_t count = 0;
    reader->GetSubtitleCount(&count);
    entries = static_cast<std::size_t>(count);
  } else {
    entries = bench::PugixmlEntries(path);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %zu\n", ms, entries);
  if (reader != nullptr) ReleaseSubtitleParserHost(reader);
  return 0;
}

// A load of `entries` in fresh processes, library and pugixml taking turns
// (fifteen rounds, the fastest of each kept); false when a side read too few.
bool FreshLoads(std::int64_t entries, double* library_ms, double* reference_ms) {
  const std::string path = bench::DocumentFor(entries);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  *library_ms = *reference_ms = 1e300;
  for (int round = 0; round < 15; ++round) {
    for (const auto& [side, best] : {std::pair{"library", library_ms}, std::pair{"pugixml", reference_ms}}) {
      const std::string command = "'" + self + "' --fresh-load " + side + " '" + path + "'";
      FILE* child = popen(command.c_str(), "r");
      double ms = 0;
      std::size_t read = 0;
      const bool measured = child != nullptr && std::fscanf(child, "%lf %zu", &ms, &read) == 2;
      if (child != nullptr) pclose(child);
      if (!measured || static_cast<std::int64_t>(read) != entries) return false;
      *best = std::min(*best, ms);
    }
  }
  return true;
}

struct Pair {
  std::string step;
  std::string library, reference;
  double target;  // at most this ratio; 0 for none
};

// The name of a document benchmark run: step "Load" or "Save", side
// "Library" or "Pugixml".
std::string DocumentRun(const char* step, const char* side, std::int64_t size) {
  return std::string(step) + side + "/" + std::to_string(size) + "/real_time";
}

// 1000000 as "1,000,000".
std::string Thousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--loaded-memory") == 0) return MeasureLoadedMemory(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--fresh-load") == 0) return MeasureFreshLoad(argv[2], argv[3]);
  bool json = false;
  // Three repetitions, of which the table keeps the fastest, for any run not
  // registered side by side with its reference in alternating rounds. Flags
  // given on the command line come later and win.
  char repetitions[] = "--benchmark_repetitions=3";
  std::vector<char*> arguments = {argv[0], repetitions};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  std::unique_ptr<benchmark::BenchmarkReporter> shown(
      json ? static_cast<benchmark::BenchmarkReporter*>(new benchmark::JSONReporter) : new benchmark::ConsoleReporter);
  Collector collector(*shown);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  if (json) return 0;

  const auto& t = collector.times;
  // The fastest run of a document step on one side at a size, or null when it did not run.
  const auto document_time = [&](const char* step, const char* side, std::int64_t size) -> const double* {
    const auto found = t.find(DocumentRun(step, side, size));
    return found == t.end() ? nullptr : &found->second;
  };

  // Every row: the library's figure beside the reference's, their ratio, and
  // the ratio it must not exceed (none for rows that only report).
  const auto row = [](const std::string& step, const char* format, double library, double reference, double target) {
    const double ratio = library / reference;
    char target_text[16] = "-", verdict[8] = "-";
    if (target > 0) {
      std::snprintf(target_text, sizeof target_text, "%.2f", target);
      std::snprintf(verdict, sizeof verdict, "%s", ratio <= target ? "ok" : "NO");
    }
    char figures[64];
    std::snprintf(figures, sizeof figures, format, library, reference);
    std::printf("%-34s %s %8.2f %8s %8s\n", step.c_str(), figures, ratio, target_text, verdict);
  };
  constexpr const char* kMilliseconds = "%14.3f %14.3f";

  std::vector<Pair> pairs;
  // A load is held to its target at every size; a durable save at 100,000
  // entries, and reported at the others.
  for (const auto& [step, name, target, only_at] : {std::tuple{"Load", "load ", 0.5, std::int64_t{0}},
                                                    std::tuple{"Save", "durable save ", 0.6, std::int64_t{100000}}}) {
    for (const std::int64_t size : bench::kDocumentSizes) {
      pairs.push_back({name + Thousands(size), DocumentRun(step, "Library", size), DocumentRun(step, "Pugixml", size),
                       only_at == 0 || size == only_at ? target : 0});
    }
  }
  pairs.insert(
      pairs.end(),
      {
          {"load 100,000 on one thread", DocumentRun("Load", "LibraryOneThread", 100000),
           DocumentRun("Load", "Pugixml", 100000), 0.5},
          // Reported: a save's threads have no target of their own.
          {"durable save 100,000 on one thread", DocumentRun("Save", "LibraryOneThread", 100000),
           DocumentRun("Save", "Pugixml", 100000), 0},
          // What the flush and move cost: reported, no target.
          {"save 100,000 vs no flush, no move", DocumentRun("Save", "Library", 100000),
           DocumentRun("Save", "PugixmlUnflushed", 100000), 0},
          {"render 720x576, fresh text", "RenderFreshLibrary/720/576/real_time", "RenderFreshLibass/720/576/real_time",
           0.8},
          // libass draws no blur unless asked; the library's shadow is blurred.
          {"  libass blurring too", "RenderFreshLibrary/720/576/real_time",
           "RenderFreshLibassBlurred/720/576/real_time", 0.6},
          {"render 1920x1080, fresh text", "RenderFreshLibrary/1920/1080/real_time",
           "RenderFreshLibass/1920/1080/real_time", 0.8},
          {"  libass blurring too", "RenderFreshLibrary/1920/1080/real_time",
           "RenderFreshLibassBlurred/1920/1080/real_time", 0.6},
          {"render 720x576, repeated text", "RenderRepeatedLibrary/real_time", "RenderRepeatedLibass/real_time", 0.2},
          {"background fill", "FillLibrary/real_time", "FillMemset/real_time", 1.1},
          {"begin + 100,000 additions", "ListLibrary/100000/real_time", "ListVector/100000/real_time", 0},
      });
  std::printf("\n%-34s %14s %14s %8s %8s %8s\n", "step (library vs reference)", "library ms", "reference ms", "ratio",
              "target", "verdict");
  for (const Pair& pair : pairs) {
    const auto library = t.find(pair.library), reference = t.find(pair.reference);
    if (library == t.end() || reference == t.end()) continue;
    row(pair.step, kMilliseconds, library->second, reference->second, pair.target);
  }
  // Growth per entry from 100,000 to 1,000,000 entries: the library's time
  // grows at most a tenth more than the reference's own.
  for (const auto& [step, name] :
       {std::pair{"Load", "load growth, 100k to 1M (x)"}, std::pair{"Save", "durable save growth, 100k to 1M (x)"}}) {
    const double* library_small = document_time(step, "Library", 100000);
    const double* library_large = document_time(step, "Library", 1000000);
    const double* reference_small = document_time(step, "Pugixml", 100000);
    const double* reference_large = document_time(step, "Pugixml", 1000000);
    if (!library_small || !library_large || !reference_small || !reference_large) continue;
    row(name, "%14.2f %14.2f", *library_large / *library_small, *reference_large / *reference_small, 1.1);
  }
  double fresh_library = 0, fresh_reference = 0;
  if (FreshLoads(1000, &fresh_library, &fresh_reference)) {
    row("load 1,000 in a fresh process", kMilliseconds, fresh_library, fresh_reference, 0.5);
  }
  double peak = 0, file = 0;
  LoadedMemoryRatio(100000, &peak, &file);
  row("memory, 100,000 loaded (MB)", "%14.1f %14.1f", peak, file, 2.0);
  // Time per entry at each size, library beside reference, in microseconds.
  for (const char* step : {"Load", "Save"}) {
    std::string line;
    for (const std::int64_t size : bench::kDocumentSizes) {
      const double* library = document_time(step, "Library", size);
      const double* reference = document_time(step, "Pugixml", size);
      if (library == nullptr || reference == nullptr) continue;
      char figures[96];
      std::snprintf(figures, sizeof figures, "  %lld: %.2f / %.2f", static_cast<long long>(size),
                    *library * 1e3 / static_cast<double>(size), *reference * 1e3 / static_cast<double>(size));
      line += figures;
    }
    if (!line.empty()) std::printf("%s per entry, us (library / reference):%s\n", step, line.c_str());
  }
  return 0;
}
