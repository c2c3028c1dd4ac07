#!/usr/bin/env bash
# Drives the desktop program from outside as a person would, under Xvfb with
# xdotool: starts `bidbook -P` on a fresh program folder with the
# demonstration library, logs in, opens the bid in the outline, edits its
# first document in the page view (typing), saves, leaves editing mode,
# generates the book, leaves the book view and closes the program. Then it
# checks with bidbook-cli that the typed text is in the store and that the
# document's node took its new name. A screenshot of every step goes to the
# output folder (default build/drive-desktop/).
#
#   bash scripts/drive-desktop.sh [OUTPUT_FOLDER]
#
# Exit 0 when every check held. Coordinates are those of the main window at
# its default size (1200x800 at the screen's top left: Xvfb has no window
# manager to maximise it); the trees are walked with the keyboard.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BB_BUILD_DIR:-$here/build}"
bin="$build/bin"
out="${1:-$build/drive-desktop}"
marker="Typed from outside"  # what the script types; the store must hold it

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "drive-desktop: $tool is missing (deps/debian-packages.txt)" >&2; exit 2; }
done
[ -x "$bin/bidbook" ] && [ -x "$bin/bidbook-cli" ] && [ -x "$bin/bidbook-docview" ] ||
  { echo "drive-desktop: build first ($bin)" >&2; exit 2; }

mkdir -p "$out"
rm -f "$out"/*.png
folder="$(mktemp -d /tmp/bidbook-drive.XXXXXX)"
"$bin/bidbook-cli" init --quiet --demo "$folder"

# A display of our own (another program may take a free number at the same
# moment: then its Xvfb ends at once and the next number is tried).
display=""
xvfb=""
app=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    kill -0 "$xvfb" 2>/dev/null || break
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then display=":$n"; break; fi
    sleep 0.2
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$display" ] || { echo "drive-desktop: no display could be started" >&2; exit 2; }
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -z "${BB_KEEP:-}" ]; then rm -rf "$folder"; else echo "program folder kept: $folder"; fi
}
trap cleanup EXIT
export DISPLAY="$display"

step=0
shot() {  # shot NAME: the whole screen
  step=$((step + 1))
  sleep "${2:-0.8}"
  import -window root "$out/$(printf %02d "$step")-$1.png"
}
fail() {
  echo "drive-desktop: FAILED: $*" >&2
  shot failure 0.2 || true
  exit 1
}
# wait_for TITLE [SECONDS]: the window id of a visible window with that title.
wait_for() {
  local id=""
  for _ in $(seq $(( ${2:-30} * 5 ))); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.4; }
key() { xdotool key --delay 120 "$@"; sleep 0.3; }

QT_QPA_PLATFORM=xcb "$bin/bidbook" -P "$folder" >"$out/bidbook.log" 2>&1 &
app=$!

# Log in: the administrator is preselected and the initial password filled in.
login="$(wait_for 登录 40)" || fail "no login window"
shot login 0.3
xdotool windowfocus --sync "$login"
key Return
main="$(wait_for 标书工坊 30)" || fail "no main window after the login"
xdotool windowfocus --sync "$main"
shot main-window 2

# The library tree: 资料库 › 2026年投标项目 › the bid, then "编辑" opens it in the outline.
click 67 138
key Down Right Down
shot bid-selected
click 314 108
shot outline-opened 1.5

# The outline: the bid › (its cover 封面) › 投标函及投标函附录 › 投标函, shown read-only.
click 189 159
key Down Down Right Down
shot document-shown 1.5

# "编辑文档" (Ctrl+E in the outline): the page view becomes the editor.
key ctrl+e
shot editing-mode 2
click 806 346
key ctrl+Home
xdotool type --delay 60 "$marker. "
shot typed 1

# "保存", then "退出" from editing mode.
click 825 44
shot saved 1.5
click 911 44
shot editing-left 1.5

# "生成" on the bid: the style dialog first ("确定" is its default button),
# then the stop window while it runs, the book view, and "制作完成！".
click 189 159
click 314 108
styles="$(wait_for 格式设置 30)" || fail "no style dialog before generation"
shot style-dialog 1.5
xdotool windowfocus --sync "$styles"
key Return
done_box="$(wait_for 提示 120)" || fail "generation did not finish"
shot generated 0.5
xdotool windowfocus --sync "$done_box"
key Return
shot book-view 1.5

# "退出" from the book view: "是否保存?" answered 否.
click 1155 44
question="$(wait_for 退出 10)" || fail "no question when leaving the book view"
shot leave-book-question 0.3
xdotool windowfocus --sync "$question"
key alt+n
shot browse-again 1.5

# Close the program from its menu ("系统管理" › "退出系统").
click 33 10
shot system-menu 0.5
key Up Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
kill -0 "$app" 2>/dev/null && fail "the program did not close"
app=""

# The store holds what was typed, and the node took its first words as name.
found=""
while IFS= read -r -d '' f; do
  if "$bin/bidbook-cli" doc text "$f" 2>/dev/null | grep -q "$marker"; then found="$f"; fi
done < <(find "$folder" -name 'book*.doc' -print0)
[ -n "$found" ] || fail "the typed text is not in any stored document"
"$bin/bidbook-cli" -P "$folder" library show >"$out/library.txt"
grep -q "Typed from outside..." "$out/library.txt" || fail "the document was not renamed after its first words"
echo "drive-desktop: typed text stored in $(basename "$found"); node renamed; screenshots in $out"
