#!/usr/bin/env bash
# The Linux suite again under AddressSanitizer with UndefinedBehaviorSanitizer
# (build-asan/) and under ThreadSanitizer (build-tsan/); the first report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
for preset in asan tsan; do
  scripts/build.sh "$preset"
  ctest --preset "$preset"
done
