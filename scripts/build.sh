#!/usr/bin/env bash
# Configures (once) and builds into build/ with the build's own progress and
# errors on the terminal; extra arguments go to cmake's configure step. A
# failed configure or build fails this script.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BB_BUILD_DIR:-$here/build}"
if [[ ! -f "$build/build.ninja" ]]; then
  echo "== configuring $build"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
echo "== building in $build ($(nproc) jobs)"
# No pipe here: a filter would hide the build's exit status and its errors.
cmake --build "$build" -- -j"$(nproc)"
echo "== built: $build/bin/bidbook-cli (and the program folder $build/bin/)"
