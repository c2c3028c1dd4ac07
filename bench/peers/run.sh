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
for p in python3-docxcompose libreoffice-writer-nogui python3-uno; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
/usr/bin/python3 "$here/bench/peers/peers.py" --cli "$bin/bidbook-cli" --corpus "$here/tests/data/corpus" --count "$count"
