#!/usr/bin/env bash
# Builds the fuzzers with clang (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs them side by side: the load fuzzer (a document
# drawn through the recording engine) and the presentation graphics fuzzer (a
# document drawn by the reference engine, written as a .sup and read back)
# from fuzz/corpus, and the reader fuzzers (SRT, WebVTT, ASS, MicroDVD, SBV,
# SAMI, TTML) from fuzz/readers/<format>.
#   scripts/fuzz.sh          # the test command's run: a fixed seed and a fixed
#                            # number of inputs each, so every run is the same
#   scripts/fuzz.sh 3600     # explore for an hour from a random seed, keeping
#                            # new inputs in build-fuzz/corpus/<fuzzer>
# An input that fails is written to build-fuzz/artifacts/ and the script exits
# non-zero: copy it into fuzz/regressions/ (document fuzzers) or
# fuzz/readers/<format>/ so that the normal suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-}"
build_dir=build-fuzz  # the "fuzz" preset
readers=(srt vtt ass microdvd sbv sami ttml)
# Inputs of the fixed run on this project's machines: about a minute for each
# document fuzzer, half a minute for each reader.
declare -A fixed_runs=([load]=150000 [pgs]=25000 [srt]=100000 [vtt]=100000 [ass]=40000 [microdvd]=80000 [sbv]=120000
  [sami]=60000 [ttml]=60000)
scripts/build.sh fuzz
mkdir -p "$build_dir/artifacts"
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=tests/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# fuzz NAME DICTIONARY SEEDS...: one fuzzer, its output in build-fuzz/NAME.log.
fuzz() {
  local name="$1" dictionary="$2" corpus limits
  shift 2
  if [ -n "$seconds" ]; then
    corpus="$build_dir/corpus/$name"
    limits=(-max_total_time="$seconds")
  else
    # A fresh corpus each time: what a fixed run finds depends only on the seeds.
    corpus="$build_dir/fixed-corpus/$name"
    rm -rf "$corpus"
    limits=(-seed=1 -reload=0 -runs="${fixed_runs[$name]}")
  fi
  mkdir -p "$corpus"
  "$build_dir/bin/orvel_${name}_fuzzer" "${limits[@]}" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -dict="$dictionary" -artifact_prefix="$build_dir/artifacts/$name-" \
    -print_final_stats=1 "$corpus" "$@" >"$build_dir/$name.log" 2>&1
}

pids=()
LD_LIBRARY_PATH="$build_dir/engines/recording" fuzz load fuzz/subtitle.dict fuzz/corpus fuzz/regressions &
pids+=($!)
LD_LIBRARY_PATH="$build_dir/lib" fuzz pgs fuzz/subtitle.dict fuzz/corpus fuzz/regressions &
pids+=($!)
for reader in "${readers[@]}"; do
  fuzz "$reader" fuzz/readers.dict "fuzz/readers/$reader" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for name in load pgs "${readers[@]}"; do
  echo "== $name fuzzer"
  grep -E "^(stat::|INFO: Done|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" "$build_dir/$name.log" \
    || tail -n 25 "$build_dir/$name.log"
done
exit "$status"
