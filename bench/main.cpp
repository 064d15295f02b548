// Runs every benchmark, then prints one table: each step of the library beside
// its reference, as a ratio (times on a shared machine are noise; ratios are
// not). --json prints Google Benchmark's raw figures instead of the console's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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
        const auto [kept, first] = times.emplace(run.benchmark_name(), time);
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

struct Pair {
  std::string step;
  std::string library, reference;
  double target;  // at most this ratio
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
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--loaded-memory") == 0) return MeasureLoadedMemory(argv[2]);
  bool json = false;
  // Three repetitions, of which the table keeps the fastest. Flags given on
  // the command line come later and win.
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

  std::vector<Pair> pairs;
  for (const auto& [step, row] : {std::pair{"Load", "load "}, std::pair{"Save", "save "}}) {
    for (const std::int64_t size : bench::kDocumentSizes) {
      pairs.push_back(
          {row + Thousands(size), DocumentRun(step, "Library", size), DocumentRun(step, "Pugixml", size), 1.25});
    }
  }
  pairs.insert(pairs.end(),
               {
                   {"render, fresh text", "RenderFreshLibrary/real_time", "RenderFreshLibass/real_time", 1.0},
                   // libass draws no blur unless asked; the library's shadow is blurred.
                   {"  libass blurring too", "RenderFreshLibrary/real_time", "RenderFreshLibassBlurred/real_time", 1.0},
                   {"render, repeated text", "RenderRepeatedLibrary/real_time", "RenderRepeatedLibass/real_time", 0.5},
                   {"background fill", "FillLibrary/real_time", "FillMemset/real_time", 1.1},
                   {"begin + 100,000 additions", "ListLibrary/100000/real_time", "ListVector/100000/real_time", 0},
               });
  std::printf("\n%-28s %14s %14s %8s %8s\n", "step (library vs reference)", "library ms", "reference ms", "ratio",
              "target");
  for (const Pair& pair : pairs) {
    const auto library = t.find(pair.library), reference = t.find(pair.reference);
    if (library == t.end() || reference == t.end()) continue;
    const double ratio = library->second / reference->second;
    char target[32] = "-";
    if (pair.target > 0)
      std::snprintf(target, sizeof target, "%s%.2f", ratio <= pair.target ? "ok " : "NO ", pair.target);
    std::printf("%-28s %14.3f %14.3f %8.2f %8s\n", pair.step.c_str(), library->second, reference->second, ratio,
                target);
  }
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
  for (const char* step : {"Load", "Save"}) {
    for (const char* side : {"Library", "Pugixml"}) {
      const double* small = document_time(step, side, 100000);
      const double* large = document_time(step, side, 1000000);
      if (small == nullptr || large == nullptr) continue;
      const bool library = std::strcmp(side, "Library") == 0;
      const std::string row = std::string(step) + " 1M / 100k" + (library ? " (ideal 10)" : ", reference");
      const double ratio = *large / *small;
      std::printf("%-28s %14.3f %14.3f %8.2f %8s\n", row.c_str(), *large, *small, ratio,
                  library ? (ratio <= 11.0 ? "ok 11" : "NO 11") : "-");
    }
  }
  double peak = 0, file = 0;
  const double memory = LoadedMemoryRatio(100000, &peak, &file);
  std::printf("%-28s %11.1f MB %11.1f MB %8.2f %8s\n", "memory, 100,000 loaded", peak, file, memory,
              memory <= 2.5 ? "ok 2.50" : "NO 2.50");
  return 0;
}
