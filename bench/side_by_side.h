// Runs of the library and of its reference, registered to alternate round by
// round, one repetition each (the table keeps each one's fastest): on a
// shared machine whose speed changes by the second, both sides then meet it
// in the same states, which back-to-back repetitions of one side do not.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {

struct NamedRun {
  const char* name;
  void (*run)(benchmark::State&);
};

inline constexpr int kRounds = 3;
inline constexpr int kSaveRounds = 9;

// `runs` in `rounds` rounds, each run set up by `configure` (its arguments, its unit).
template <typename Configure>
void RegisterSideBySide(const std::vector<NamedRun>& runs, Configure configure, int rounds = kRounds) {
  for (int round = 0; round < rounds; ++round) {
    for (const NamedRun& run : runs) configure(benchmark::RegisterBenchmark(run.name, run.run)->Repetitions(1));
  }
}

}  // namespace bench
