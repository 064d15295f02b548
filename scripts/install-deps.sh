#!/usr/bin/env bash
# Installs the Debian 12 packages the builds and the tests need, if any is missing.
# The Windows packages (mingw-w64, Wine, GoogleTest sources) are left out with
# ORVEL_SKIP_WINDOWS=1.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config dpkg-dev libgtest-dev libbenchmark-dev
  libpugixml-dev locales libxml2-utils
  libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev libunibreak-dev libpng-dev zlib1g-dev
  libass-dev libuchardet-dev libxml2-dev fonts-liberation fonts-dejavu-core fonts-wqy-microhei
  libavcodec-dev libavformat-dev libavutil-dev ffmpeg dvdauthor mkvtoolnix tesseract-ocr
  tesseract-ocr-eng iso-codes mpv)
# Debian's npm conflicts with a Node.js that brings its own npm: take the packages only without one.
command -v npm >/dev/null || packages+=(nodejs npm)
if [ "${ORVEL_SKIP_WINDOWS:-0}" != 1 ]; then
  packages+=(g++-mingw-w64-x86-64 googletest wine wine64)
fi

# The IMSC1 processor the TTML export is checked with, from npm (tests/tools/imsc/package.json).
install_imsc() {
  local dir
  dir="$(dirname "$0")/../tests/tools/imsc"
  [ -d "$dir/node_modules/imsc" ] || npm install --prefix "$dir" --no-audit --no-fund --silent
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_imsc
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_imsc
