#!/usr/bin/env bash
# Installs the Windows build into a fresh prefix, cross-builds the consumer
# against it with find_package and runs it under Wine, with the installed DLL
# and a stand-in engine found through the DLL search path.
#   tests/consumer/check-installed-windows.sh BUILD_DIR TOOLCHAIN_FILE ENGINE_DIR
# (ENGINE_DIR as Wine sees it; WINEPREFIX and WINEDEBUG come from the caller.)
set -euo pipefail
build_dir=$(cd "$1" && pwd)
toolchain=$2
engine_dir=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for file in bin/Orvel_Subtitle.dll lib/Orvel_Subtitle.dll.a lib/Orvel_Subtitle.def include/orvel_subtitle.h \
    lib/cmake/OrvelSubtitle/OrvelSubtitleConfig.cmake; do
  [ -f "$prefix/$file" ] || { echo "missing from the installed tree: $file"; exit 1; }
done

# The installed tree is one more root for the cross toolchain's searches.
cmake -S "$here" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null

# A path Wine maps to the Unix folder, with Windows separators.
wine_path() { echo "Z:$1" | tr / '\\'; }
(cd "$work" && WINEPATH="$(wine_path "$prefix/bin");$engine_dir" \
  wine "$work/build/consumer.exe" consumer.xml --stand-in-engine)
echo "installed Windows tree, CMake package, consumer under Wine: 1 passed, 0 failed"
