#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json (default: "default",
# the plain build into build/); further arguments go to the configure step.
#   scripts/build.sh                 # build/
#   scripts/build.sh asan            # build-asan/
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
[ $# -gt 0 ] && shift
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset "$preset" "$@"
cmake --build --preset "$preset"
