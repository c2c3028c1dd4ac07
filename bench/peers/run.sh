#!/usr/bin/env bash
# Generation against what users would use instead, on the same 200 documents
# built from the corpus: bidbook-cli generate, python3-docxcompose appending to
# the same template, and LibreOffice inserting them through its automation API.
# Installs the peers (Debian packages) when missing. Not run by the tests.
#   bench/peers/run.sh [BIN_FOLDER] [COUNT]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$here/build/bin}"
count="${2:-200}"
missing=()
for p in python3-docxcompose python3-uno; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# Either Writer package serves; the one with the GUI is what the document view needs.
dpkg -s libreoffice-writer >/dev/null 2>&1 || dpkg -s libreoffice-writer-nogui >/dev/null 2>&1 ||
  missing+=(libreoffice-writer-nogui)
if ((${#missing[@]})); then
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
/usr/bin/python3 "$here/bench/peers/peers.py" --cli "$bin/bidbook-cli" --corpus "$here/tests/data/corpus" \
  --validator "$here/tests/data/tools/ooxml-validate" --count "$count"
