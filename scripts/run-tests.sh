#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs to build the library and run all
# tests: the Linux suite (the plain build, with CMake's default generator),
# the same under sanitizers, a fixed fuzz run, then the Windows suite under
# Wine. ORVEL_SKIP_WINDOWS=1 leaves the Windows part out.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the number of jobs
# (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
scripts/install-deps.sh
scripts/check-floors.sh
scripts/build.sh
ctest --preset default
# The benchmarks once, on their smallest sizes, so that they cannot rot.
build/bin/orvel_bench --benchmark_filter='/1000/|Fill|Render|List' --benchmark_min_time=0.01 >/dev/null
scripts/run-sanitized-tests.sh
scripts/fuzz.sh
if [ "${ORVEL_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/build-windows.sh
  ctest --preset mingw
fi
