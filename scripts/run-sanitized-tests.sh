#!/usr/bin/env bash
# The Linux suite again under AddressSanitizer with UndefinedBehaviorSanitizer
# (build-asan/) and under ThreadSanitizer (build-tsan/); the first report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
for sanitize in address,undefined thread; do
  build_dir="build-${sanitize%%,*}"
  build_dir="${build_dir/address/asan}"
  build_dir="${build_dir/thread/tsan}"
  ORVEL_BUILD_DIR="$build_dir" scripts/build.sh -DORVEL_SANITIZE="$sanitize" -DORVEL_BUILD_BENCHMARKS=OFF
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
done
