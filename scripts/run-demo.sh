#!/usr/bin/env bash
# The main job: build, then take examples/demo.srt through the library end to
# end: import it with a visible style, read the document back, draw every
# entry into a PNG and all of them into one contact sheet.
set -euo pipefail
cd "$(dirname "$0")/.."
ORVEL_SKIP_WINDOWS=1 scripts/install-deps.sh  # the demo needs no Windows tools
scripts/build.sh
out=build/demo
mkdir -p "$out"
tool=build/bin/orvel-subtitle  # finds the reference engine beside the library, as installed
start=$(date +%s.%N)
"$tool" import examples/demo.srt -o "$out/demo.xml" \
  --shadow on --shadow-offset 1.5,1.5 --shadow-alpha 160 --face-color '#FFFFF0'
"$tool" info "$out/demo.xml"
"$tool" fonts "$out/demo.xml"
"$tool" render "$out/demo.xml" -o "$out/pictures" --sheet "$out/contact-sheet.png" \
  --colors '#FFFFF0,#1E2A38,#000000'
end=$(date +%s.%N)
echo
echo "document:      $out/demo.xml"
echo "pictures:      $out/pictures/entry-0000.png ... (one per entry, 720x576)"
echo "contact sheet: $out/contact-sheet.png"
awk -v s="$start" -v e="$end" 'BEGIN { printf "took %.2f s after the build\n", e - s }'
