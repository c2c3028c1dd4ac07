#!/usr/bin/env bash
# The run command: install, build, lay out a fresh program folder, run the main job there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
folder="$here/build/program"
rm -rf "$folder"
mkdir -p "$folder"
cp "$here/build/bin/bidbook-cli" "$folder/"
"$folder/bidbook-cli" init --quiet "$folder"
"$folder/bidbook-cli" demo
