#!/usr/bin/env bash
# A CUPS server of the tests' own with one PDF printer (cups-pdf), so printing
# is tested against a real queue without touching the machine's printers.
#   cups-test-server.sh start STATE_FILE   starts it; STATE_FILE gets the
#                                          server's folder (socket, output)
#   cups-test-server.sh stop STATE_FILE    stops it and removes everything
# The server listens only on a socket in its folder; the queue "BidBookTestPDF"
# writes each job as a PDF into <folder>/out. cups-pdf must run as root and
# reads the settings of its device from /etc/cups/cups-pdf-<device>.conf, so
# starting needs root; without it (or without cupsd) the start fails and says
# why. Each server has a device name of its own, so test runs of several build
# folders at once never write into each other's output.
set -euo pipefail
queue=BidBookTestPDF
action=${1:-}
state=${2:-}
[[ -n "$action" && -n "$state" ]] || { echo "usage: $0 start|stop STATE_FILE" >&2; exit 2; }

fail() { echo "CUPS test server: $*" >&2; exit 1; }

stop() {
    [[ -f "$state" ]] || return 0
    local dir
    dir=$(cat "$state")
    if [[ -f "$dir/cupsd.pid" ]]; then
        kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break; sleep 0.1; done
    fi
    [[ -f "$dir/cups-pdf.conf.path" ]] && rm -f "$(cat "$dir/cups-pdf.conf.path")"
    [[ "$dir" == /tmp/bidbook-cups.* ]] && rm -rf "$dir"
    rm -f "$state"
}

if [[ "$action" == stop ]]; then stop; exit 0; fi
[[ "$action" == start ]] || fail "unknown action $action"

stop
command -v cupsd >/dev/null || fail "cupsd is not installed (Debian package cups)"
[[ -x /usr/lib/cups/backend/cups-pdf ]] || fail "the cups-pdf backend is not installed (printer-driver-cups-pdf)"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[[ -f "$ppd" ]] || fail "$ppd is missing (printer-driver-cups-pdf)"
[[ $(id -u) == 0 ]] || fail "must run as root: cups-pdf runs only as root and reads its settings from /etc/cups"

# Under /tmp so the filters, which run as user lp, can reach the spool.
dir=$(mktemp -d /tmp/bidbook-cups.XXXXXX)
chmod 755 "$dir"
echo "$dir" > "$state"
device="bidbooktest-${dir##*.}"
conf="/etc/cups/cups-pdf-$device.conf"
echo "$conf" > "$dir/cups-pdf.conf.path"
mkdir -p "$dir/etc/ppd" "$dir/spool" "$dir/tmp" "$dir/state" "$dir/cache" "$dir/log" "$dir/out" "$dir/cups-pdf-spool"
chmod 1777 "$dir/out" "$dir/tmp"
cp "$ppd" "$dir/etc/ppd/$queue.ppd"

cat > "$dir/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > "$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
StateDir $dir/state
CacheDir $dir/cache
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice No
EOF
cat > "$dir/etc/printers.conf" <<EOF
<DefaultPrinter $queue>
PrinterId 1
Info BidBook test PDF printer
DeviceURI cups-pdf:/$device
State Idle
Accepting Yes
Shared No
</DefaultPrinter>
EOF
cat > "$conf" <<EOF
Out $dir/out
Spool $dir/cups-pdf-spool
AnonDirName $dir/out
Log $dir/log
Grp root
LogType 3
EOF

setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 < /dev/null &
echo $! > "$dir/cupsd.pid"
for _ in $(seq 100); do
    if [[ -S "$dir/cups.sock" ]] && lpstat -h "$dir/cups.sock" -p "$queue" >/dev/null 2>&1; then
        echo "CUPS test server running in $dir (queue $queue)"
        exit 0
    fi
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
    sleep 0.1
done
echo "cupsd output:" >&2
cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
stop
fail "cupsd did not start"
