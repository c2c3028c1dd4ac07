#!/usr/bin/env bash
# The test command: install, build, run every test; non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
cd "${BB_BUILD_DIR:-$here/build}"
ctest --output-on-failure -j"$(nproc)" --timeout 600 2>&1 | tail -n 40
exit "${PIPESTATUS[0]}"
