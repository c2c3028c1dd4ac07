#!/usr/bin/env bash
# Configures (once) and builds into build/; extra arguments go to cmake's configure step.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BB_BUILD_DIR:-$here/build}"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build "$build" -- -j"$(nproc)" | grep -E 'error|warning|FAILED' || true
test "${PIPESTATUS[0]}" -eq 0
