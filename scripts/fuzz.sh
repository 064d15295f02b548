#!/usr/bin/env bash
# Builds the fuzzers with clang (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs each for the given number of seconds (default 60),
# side by side: the load fuzzer (a document drawn through the recording
# engine) and the presentation graphics fuzzer (a document drawn by the
# reference engine, written as a .sup and read back) from fuzz/corpus, and the
# SRT, WebVTT and ASS reader fuzzers from fuzz/readers/<format>. New inputs go
# to build-fuzz/corpus/<fuzzer>; an input that fails is written to
# build-fuzz/artifacts/ and the script exits non-zero: copy it into
# fuzz/regressions/ (document fuzzers) or fuzz/readers/<format>/ so that the
# normal suite replays it.
#   scripts/fuzz.sh 3600     # an hour
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build_dir=build-fuzz  # the "fuzz" preset
readers=(srt vtt ass)
scripts/build.sh fuzz
mkdir -p "$build_dir/artifacts"
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=tests/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# fuzz NAME DICTIONARY SEEDS...: one fuzzer, its output in build-fuzz/NAME.log.
fuzz() {
  local name="$1" dictionary="$2"
  shift 2
  mkdir -p "$build_dir/corpus/$name"
  "$build_dir/bin/orvel_${name}_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -dict="$dictionary" -artifact_prefix="$build_dir/artifacts/$name-" \
    -print_final_stats=1 "$build_dir/corpus/$name" "$@" >"$build_dir/$name.log" 2>&1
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
  echo "== $name fuzzer: $(grep -c . <(ls "$build_dir/corpus/$name")) inputs in its corpus"
  grep -E "^(stat::|INFO: Done|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" "$build_dir/$name.log" \
    || tail -n 25 "$build_dir/$name.log"
done
exit "$status"
