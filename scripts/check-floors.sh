#!/usr/bin/env bash
# Checks the layering the README's layout section describes: no quoted include
# runs up a floor, the tool reaches the library only through its public
# headers and the one document-reader header, and no
# source file grows past about 600 lines. Prints every breach with its file and
# line; exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly max_lines=650
# The library's floors, from the ground. The style and the list are files of
# src/host/ but lie below the XML layer: the document and the title read them.
floor_of() {
  case "$1" in
    include/* | engine/include/*) echo 0 ;;
    src/platform/* | src/text/*) echo 1 ;;
    src/host/subtitle_style.* | src/host/subtitle_list.*) echo 2 ;;
    src/xml/*) echo 3 ;;
    src/document/* | src/title/*) echo 4 ;;
    src/host/*) echo 5 ;;
    *) echo 6 ;;
  esac
}

# What a client above the library may include of it, besides the public headers:
# for the reference engine the text codec (src/text/, the static library
# orvel_text it shares with the library), for the tool the one document-reader
# header (which hands on the codec's conversions too).
client_may_include() {
  local client=$1 target=$2
  case "$target" in
    include/* | engine/include/* | tools/png/*) return 0 ;;
  esac
  case "$client" in
    engine/*) [[ $target == engine/* || $target == src/text/* ]] ;;
    tools/*) [[ $target == tools/* || $target == src/document/document_reader.h ]] ;;
    examples/*) [[ $target == examples/* ]] ;;
    *) return 0 ;;  # tests, benchmarks and fuzzers reach inside on purpose
  esac
}

resolve() {
  local from_dir=$1 name=$2 root
  for root in "$from_dir" src include engine/include tools tools/png; do
    if [ -f "$root/$name" ]; then
      realpath --relative-to=. "$root/$name"
      return
    fi
  done
}

breaches=0
while IFS= read -r file; do
  lines=$(wc -l <"$file")
  if [ "$lines" -gt "$max_lines" ]; then
    echo "$file: $lines lines (more than $max_lines)"
    breaches=$((breaches + 1))
  fi
  own_floor=$(floor_of "$file")
  while IFS=: read -r line name; do
    target=$(resolve "$(dirname "$file")" "$name")
    [ -n "$target" ] || continue
    if [ "$own_floor" -lt 6 ]; then
      target_floor=$(floor_of "$target")
      if [ "$target_floor" -gt "$own_floor" ]; then
        echo "$file:$line: includes $target, a floor above its own"
        breaches=$((breaches + 1))
      fi
    elif ! client_may_include "$file" "$target"; then
      echo "$file:$line: includes $target, inside the library"
      breaches=$((breaches + 1))
    fi
  done < <(awk '/^[ \t]*#[ \t]*include[ \t]*"/ { split($0, part, "\""); print FNR ":" part[2] }' "$file")
done < <(find src engine tools examples tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)

if [ "$breaches" -gt 0 ]; then
  echo "$breaches breaches of the layout"
  exit 1
fi
echo "layout: every include on its floor, every file under $max_lines lines"
