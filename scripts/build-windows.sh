#!/usr/bin/env bash
# Cross-compiles the Windows x64 DLL, its import library and the Windows test
# suite into build-mingw/ (or $ORVEL_WINDOWS_BUILD_DIR), and prepares the Wine
# prefix the tests run in.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${ORVEL_WINDOWS_BUILD_DIR:-build-mingw}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DORVEL_BUILD_BENCHMARKS=OFF "$@"
cmake --build "$build_dir"
if [ ! -f "$build_dir/wine-prefix/system.reg" ]; then
  echo "Creating the Wine prefix in $build_dir/wine-prefix"
  WINEPREFIX="$PWD/$build_dir/wine-prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1
  WINEPREFIX="$PWD/$build_dir/wine-prefix" wineserver -w
fi
