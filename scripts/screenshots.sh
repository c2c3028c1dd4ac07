#!/usr/bin/env bash
# Screenshots of every window of the desktop program, taken under Xvfb with
# the CJK fonts, into build/screenshots/ (or the folder given).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BB_BUILD_DIR:-$here/build}"
outdir="${1:-$build/screenshots}"
cmake --build "$build" --target desktop_screenshots -- -j2 >/dev/null
mkdir -p "$outdir"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/desktop_screenshots" "$outdir"
