#!/usr/bin/env bash
# Screenshots of the comparison dialog and its result window, taken under Xvfb
# with the CJK fonts, into build/screenshots/ (or the folder given).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BB_BUILD_DIR:-$here/build}"
outdir="${1:-$build/screenshots}"
cmake --build "$build" --target compare_screenshots -- -j2 >/dev/null
mkdir -p "$outdir"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/compare_screenshots" "$outdir"
