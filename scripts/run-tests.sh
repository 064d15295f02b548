#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs to build the library and run all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir "${ORVEL_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
