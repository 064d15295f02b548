#!/usr/bin/env bash
# The main job: build the library and run the example client end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir="${ORVEL_BUILD_DIR:-build}"
# The reference title engine draws the entries.
LD_LIBRARY_PATH="$build_dir/engines/reference" "$build_dir/bin/subtitle_demo" "$build_dir/demo-subtitles.xml"
