#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints the table of ratios against the
# reference tools. Extra arguments go to Google Benchmark; --json prints the
# raw figures instead. Not a test: nothing here passes or fails.
#   scripts/bench.sh
#   scripts/bench.sh --benchmark_filter=Load
set -euo pipefail
cd "$(dirname "$0")/.."
ORVEL_SKIP_WINDOWS=1 scripts/install-deps.sh
scripts/build.sh >/dev/null
build/bin/orvel_bench "$@"
echo
bench/tool_bench.py build/bin/orvel-subtitle build/tool-bench
echo
bench/disc_bench.py build/bin/orvel-subtitle build/disc-bench
