#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the consumer against it with
# find_package and with pkg-config, runs both, and packs the Debian package.
#   tests/consumer/check-installed.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

# CMake package: nothing but the installed tree on the search path.
cmake -S "$here" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
env -u LD_LIBRARY_PATH "$work/cmake-build/consumer" "$work/a.xml"

# pkg-config.
pc_dir=$(dirname "$(find "$prefix" -name orvel-subtitle.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs orvel-subtitle)
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir orvel-subtitle)
# shellcheck disable=SC2086
c++ -std=c++17 "$here/consumer.cpp" $flags -Wl,-rpath,"$libdir" -o "$work/pc-consumer"
env -u LD_LIBRARY_PATH "$work/pc-consumer" "$work/b.xml"

# The Debian package holds the same tree.
(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/deb" >/dev/null)
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb' | head -n 1)
contents=$(dpkg-deb -c "$deb")
for file in libOrvel_Subtitle.so libOrvel_Kestrin.so orvel_subtitle.h OrvelSubtitleConfig.cmake orvel-subtitle.pc bin/orvel-subtitle; do
  grep -q "$file" <<<"$contents" || { echo "missing from $(basename "$deb"): $file"; exit 1; }
done
echo "installed tree, CMake package, pkg-config and $(basename "$deb"): 1 passed, 0 failed"
