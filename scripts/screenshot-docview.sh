#!/bin/sh
# Screenshots of the page widget under Xvfb, for the docs and to look at.
# Usage: scripts/screenshot-docview.sh [BUILD_DIR] [OUT_DIR]
set -e
build=${1:-build}
out=${2:-$build/screenshots}
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/docview_shot" "$out"
