#!/usr/bin/env bash
# Cross-compiles the Windows x64 DLL, its import library and the Windows test
# suite into build-mingw/ (the "mingw" preset); `ctest --preset mingw` runs the
# suite under Wine, in a prefix of the build tree that its first test makes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh mingw "$@"
