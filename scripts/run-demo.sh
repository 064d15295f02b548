#!/usr/bin/env bash
# The main job: build the library and run the example client end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir="${ORVEL_BUILD_DIR:-build}"
# The recording stand-in engine lets the demo show every step of rendering.
LD_LIBRARY_PATH="$build_dir/engines/recording" "$build_dir/bin/subtitle_demo" "$build_dir/demo-subtitles.xml"
