#!/usr/bin/env bash
# Builds the load fuzzer with clang (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs it for the given number of seconds (default 60),
# starting from fuzz/corpus. New inputs go to build-fuzz/corpus; an input that
# fails is written to build-fuzz/artifacts/ and the script exits non-zero: copy
# it into fuzz/regressions/ so that the normal suite replays it.
#   scripts/fuzz.sh 3600     # an hour
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build_dir=build-fuzz  # the "fuzz" preset
scripts/build.sh fuzz
mkdir -p "$build_dir/corpus" "$build_dir/artifacts"
LD_LIBRARY_PATH="$build_dir/engines/recording" \
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=tests/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build_dir/bin/orvel_load_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=4096 -dict=fuzz/subtitle.dict -artifact_prefix="$build_dir/artifacts/" \
  -print_final_stats=1 "$build_dir/corpus" fuzz/corpus fuzz/regressions 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
echo "fuzz corpus: $(ls "$build_dir/corpus" | wc -l) inputs found, $(ls fuzz/corpus | wc -l) seeds"
exit "$status"
