#!/usr/bin/env bash
# Starts the desktop program on a program folder with the demonstration library
# (build/program-desktop/, made on the first run and kept afterwards, so what
# you change there stays). Installs and builds like the run command.
# Without a display it runs under Xvfb (xvfb-run).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
folder="${BB_PROGRAM_FOLDER:-$here/build/program-desktop}"
if [ ! -d "$folder/userfile" ]; then
  mkdir -p "$folder"
  "$here/build/bin/bidbook-cli" init --quiet --demo "$folder"
else
  # The document view's files (edit guard, fonts) are program code: brought up to date, data kept.
  "$here/build/bin/bidbook-cli" init --quiet "$folder"
fi
# Run from the build, where the document view's server (bidbook-docview) sits beside the program.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$here/build/bin/bidbook" -P "$folder" "$@"
fi
exec "$here/build/bin/bidbook" -P "$folder" "$@"
