#!/usr/bin/env bash
# A heart drawn by halves in the real editor under Xvfb and a window manager, as a user draws
# one: the left half with the pen, then selected (S), copied, pasted, flipped from the Edit menu,
# moved with Shift and an arrow and placed with Enter; the page HTML出力 writes must be, byte for
# byte, the page of the whole heart. The screenshot of the placed heart is left in
# $KVQ_SCREENSHOT_OUT when it is set.
set -euo pipefail
editor="$1"
checker="$2"
converter="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
need_tools screenheart xvfb-run import xdotool openbox
export KVQ_TEST_LIB="$here/lib.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$editor" "$work/kvq-editor"
test_palette >"$work/def.pal"

# The whole heart, 16 x 16, symmetric about its upright axis; its left half is what is drawn.
cat >"$work/heart.txt" <<'HEART'
................
..XXX......XXX..
.XXXXX....XXXXX.
XXXXXXX..XXXXXXX
XXXXXXXXXXXXXXXX
XXXXXXXXXXXXXXXX
XXXXXXXXXXXXXXXX
.XXXXXXXXXXXXXX.
..XXXXXXXXXXXX..
...XXXXXXXXXX...
....XXXXXXXX....
.....XXXXXX.....
......XXXX......
.......XX.......
................
................
HEART
# The expected page: the whole heart as a picture file (black on the start-up colour), written
# as a page by the converter, which writes the same bytes as HTML出力.
{
    printf 'JQX\x10\x10\xc8\x1e\x5a'
    while IFS= read -r row; do
        for ((i = 0; i < 16; i++)); do
            if [ "${row:i:1}" = X ]; then printf '\x00\x00\x00'; else printf '\xc8\x1e\x5a'; fi
        done
    done <"$work/heart.txt"
} >"$work/heart.kvq"
"$converter" --page -o "$work/expected.html" "$work/heart.kvq"

cat >"$work/session.sh" <<'EOS'
#!/usr/bin/env bash
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
checker="$2"
start_window_manager
cd "$work"
env -u QT_QPA_PLATFORM "$work/kvq-editor" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for_window "KVQ EDITOR" || { echo "screenheart: the editor showed no window"; exit 1; }
sleep 1
import -window root "$work/start.png"
read -r sx sy cx cy < <("$checker" start "$work/start.png" C81E5A)
# Cell 17 is (1, 1); cells are 16 pixels apart at 96 dpi.
cell() { echo $((cx + 16 * ($1 - 1))) $((cy + 16 * ($2 - 1))); }
xdotool mousemove "$sx" "$sy" click 1 # swatch 0, black, for the left pen
clicks=()
y=0
while IFS= read -r row; do
    for ((x = 0; x < 8; x++)); do
        [ "${row:x:1}" = X ] && clicks+=(mousemove $(cell "$x" "$y") click 1 sleep 0.02)
    done
    y=$((y + 1))
done <"$work/heart.txt"
xdotool "${clicks[@]}"
sleep 0.3
import -window root "$work/heart-left-half.png"
# The left half selected, copied, pasted, flipped, moved eight cells right and placed.
xdotool key s
xdotool mousemove $(cell 0 0) mousedown 1 sleep 0.1 mousemove $(cell 3 8) sleep 0.1 \
    mousemove $(cell 7 15) sleep 0.1 mouseup 1
sleep 0.2
xdotool key ctrl+c sleep 0.2 key ctrl+v sleep 0.3
xdotool key alt+e sleep 0.4 key h sleep 0.3
xdotool key shift+Right sleep 0.3
import -window root "$work/heart-floating.png"
xdotool key Return
sleep 0.3
import -window root "$work/heart-by-halves.png"
# HTML出力 from the File menu, into the file it proposes: new.html beside the program.
xdotool key alt+f sleep 0.4
for _ in 1 2 3 4; do xdotool key Down sleep 0.1; done
xdotool key Return
for _ in $(seq 1 30); do
    xwininfo -root -tree | grep -q "HTML" && break
    sleep 0.2
done
sleep 0.5
xdotool key Return
for _ in $(seq 1 50); do
    [ -s "$work/new.html" ] && break
    sleep 0.1
done
sleep 0.3
EOS
chmod +x "$work/session.sh"
status=0
XDG_DATA_HOME="$work/data" xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$work/session.sh" "$work" "$checker" || status=$?
if [ -n "${KVQ_SCREENSHOT_OUT:-}" ]; then
    cp "$work"/heart-*.png "$KVQ_SCREENSHOT_OUT" 2>/dev/null || true
fi
[ "$status" -eq 0 ] || exit "$status"
if ! [ -f "$work/new.html" ]; then
    echo "screenheart: HTML出力 wrote no new.html"
    exit 1
fi
if ! cmp "$work/new.html" "$work/expected.html"; then
    echo "screenheart: the page of the heart drawn by halves differs from the whole heart's"
    exit 1
fi
echo "screenheart: the heart drawn by halves exports as the whole heart, byte for byte"
