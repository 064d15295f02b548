#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs to build the library and run all
# tests: the Linux suite, the same under sanitizers, a bounded fuzz run, then
# the Windows suite under Wine. ORVEL_SKIP_WINDOWS=1 leaves the Windows part out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir "${ORVEL_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
# The benchmarks once, on their smallest sizes, so that they cannot rot.
LD_LIBRARY_PATH="${ORVEL_BUILD_DIR:-build}/engines/reference" "${ORVEL_BUILD_DIR:-build}/bin/orvel_bench" \
  --benchmark_filter='/1000/|Fill|Render|List' --benchmark_min_time=0.01 >/dev/null
scripts/run-sanitized-tests.sh
scripts/fuzz.sh "${ORVEL_FUZZ_SECONDS:-60}"
if [ "${ORVEL_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/build-windows.sh
  ctest --test-dir "${ORVEL_WINDOWS_BUILD_DIR:-build-mingw}" --output-on-failure -j "$(nproc)"
fi
