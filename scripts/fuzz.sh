#!/usr/bin/env bash
# Builds the fuzzers with clang (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs them side by side for the given number of seconds
# (default 60), starting from fuzz/corpus:
#   orvel_load_fuzzer  loads a document and draws it through the recording engine;
#   orvel_pgs_fuzzer   draws it with the reference engine, writes its Blu-ray
#                      presentation graphics and reads the stream back.
# New inputs go to build-fuzz/corpus (and corpus-pgs); an input that fails is
# written to build-fuzz/artifacts/ and the script exits non-zero: copy it into
# fuzz/regressions/ so that the normal suite replays it.
#   scripts/fuzz.sh 3600     # an hour
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build_dir=build-fuzz
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEL_SANITIZE=address,undefined \
  -DORVEL_BUILD_FUZZERS=ON -DORVEL_BUILD_TESTS=OFF -DORVEL_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --target orvel_load_fuzzer orvel_pgs_fuzzer
mkdir -p "$build_dir/corpus" "$build_dir/corpus-pgs" "$build_dir/artifacts"

# fuzz NAME ENGINE CORPUS
fuzz() {
  LD_LIBRARY_PATH="$build_dir/engines/$2" \
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=tests/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build_dir/bin/$1" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -dict=fuzz/subtitle.dict -artifact_prefix="$build_dir/artifacts/" \
    -print_final_stats=1 "$3" fuzz/corpus fuzz/regressions >"$build_dir/$1.log" 2>&1
}
fuzz orvel_load_fuzzer recording "$build_dir/corpus" & load=$!
fuzz orvel_pgs_fuzzer reference "$build_dir/corpus-pgs" & pgs=$!
status=0
wait "$load" || status=$?
wait "$pgs" || status=$?
for name in orvel_load_fuzzer orvel_pgs_fuzzer; do
  echo "== $name"
  tail -n 25 "$build_dir/$name.log"
done
echo "fuzz corpus: $(ls "$build_dir/corpus" | wc -l) and $(ls "$build_dir/corpus-pgs" | wc -l) inputs found, $(ls fuzz/corpus | wc -l) seeds"
exit "$status"
