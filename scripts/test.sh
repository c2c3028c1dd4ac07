#!/usr/bin/env bash
# The test command: install, build, run every test; non-zero on any failure.
# Every failed test's output is shown whole.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
cd "${BB_BUILD_DIR:-$here/build}"
echo "== testing"
ctest --output-on-failure --test-output-size-failed 100000000 -j"$(nproc)" --timeout 600
