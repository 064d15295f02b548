#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, unless it is there already.
#   tests/support/make-wine-prefix.sh PREFIX_DIR
set -euo pipefail
prefix=$1
[ -f "$prefix/system.reg" ] && exit 0
echo "Creating the Wine prefix in $prefix"
WINEPREFIX="$prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w
