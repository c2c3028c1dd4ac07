#!/usr/bin/env bash
# The run command: install, build, lay out a fresh program folder, run the main job there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
folder="$here/build/program"
rm -rf "$folder"
mkdir -p "$folder"
cp "$here/build/bin/bidbook-cli" "$here/build/bin/bidbook-docview" "$folder/"
"$folder/bidbook-cli" init --quiet --demo "$folder"
"$folder/bidbook-cli" -P "$folder" generate "2026年投标项目/滨江新区滨河路道路及排水改造工程投标文件" "$folder/滨江新区滨河路道路及排水改造工程投标文件.docx" --toc --header "滨江新区滨河路道路及排水改造工程（二标段）投标文件" --footer "江城市政建设集团有限公司" --keep-body-styles --exact-pages
