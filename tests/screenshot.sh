#!/usr/bin/env bash
# Starts the real editor under Xvfb from a folder of its own, with a palette whose start-up
# colour is unmistakable; checks the canvas in a screenshot, paints one cell with the mouse and
# checks again, then undoes the paint with Ctrl+Z and checks once more. Then does it all once more
# under a window manager on a larger screen, and there goes on with the checks of screendesk.sh.
set -euo pipefail
editor="$1"
checker="$2"
here="$(cd "$(dirname "$0")" && pwd)"
export KVQ_TEST_LIB="$here/lib.sh"
. "$KVQ_TEST_LIB"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$editor" "$work/kvq-editor"
test_palette >"$work/def.pal"
cat >"$work/session.sh" <<'EOS'
#!/usr/bin/env bash
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
checker="$2"
desktop="${3:-}"
if [ -n "$desktop" ]; then
    start_window_manager
fi
# The test environment may ask Qt for its offscreen platform; this run needs the X server.
env -u QT_QPA_PLATFORM "$work/kvq-editor" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for_window "KVQ EDITOR" || { echo "screenshot: the editor showed no window"; exit 1; }
sleep 1
import -window root "$work/start.png"
read -r sx sy cx cy < <("$checker" start "$work/start.png" C81E5A)
echo "screenshot: palette swatch 0 at $sx,$sy, cell 17 at $cx,$cy"
xdotool mousemove "$sx" "$sy" click 1
sleep 0.3
xdotool mousemove "$cx" "$cy" click 1
sleep 0.5
import -window root "$work/painted.png"
"$checker" painted "$work/painted.png" C81E5A 000000
# Ctrl+Z takes the paint back: cell 17 shows the start-up colour again.
xdotool key ctrl+z
sleep 0.5
import -window root "$work/undone.png"
"$checker" painted "$work/undone.png" C81E5A C81E5A
echo "screenshot: Ctrl+Z gave cell 17 back its start-up colour"
if [ -n "$desktop" ]; then
    # The tools with the mouse: a closed stroke (D) in black, a fill (G) of its inside in
    # swatch 20 and a line (L) in swatch 40, each move a jump of its own; then three Ctrl+Z.
    cell() { echo $((cx + 16 * ($1 - 1))) $((cy + 16 * ($2 - 1))); }
    swatch() { xdotool mousemove $((sx + 24 * ($1 % 16))) $((sy + 24 * ($1 / 16))) click 1; }
    drag() {
        xdotool mousemove $(cell "$1" "$2") mousedown 1
        shift 2
        while [ $# -gt 0 ]; do sleep 0.1; xdotool mousemove $(cell "$1" "$2"); shift 2; done
        sleep 0.1
        xdotool mouseup 1
    }
    xdotool key d
    drag 2 2 9 2 9 9 2 9 2 2
    swatch 20
    xdotool key g
    drag 5 5
    swatch 40
    xdotool key l
    drag 0 15 7 12 15 10
    sleep 0.5
    import -window root "$work/tools.png"
    "$checker" tools "$work/tools.png" C81E5A 000000 3C2814 785028
    xdotool key ctrl+z key ctrl+z key ctrl+z key b
    swatch 0
    sleep 0.5
    import -window root "$work/tools-undone.png"
    "$checker" start "$work/tools-undone.png" C81E5A 000000 >/dev/null
    echo "screenshot: three Ctrl+Z took back the line, the fill and the stroke"
fi
[ -z "$desktop" ] || "$desktop" "$work" "$checker"
[ -z "$desktop" ] || bash "$work/screenrecovery.sh" "$work" "$checker" "$pid"
EOS
chmod +x "$work/session.sh"
status=0
# Each session keeps its recovery copies in a data folder of its own, and finds no palette kept
# by the user's own editor: a config folder of its own too.
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$work/session.sh" "$work" "$checker" || status=$?
# The same under a window manager, in a folder of its own.
mkdir "$work/desktop"
cp "$work/kvq-editor" "$work/def.pal" "$work/session.sh" "$work/desktop/"
cp "$here/screendesk.sh" "$here/screenrecovery.sh" "$work/desktop/"
XDG_DATA_HOME="$work/desktop/data" XDG_CONFIG_HOME="$work/desktop/config" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" "$work/desktop/session.sh" "$work/desktop" \
    "$checker" "$work/desktop/screendesk.sh" || status=$?
# The palette dialog and the image export, in a folder and a config folder of their own.
mkdir "$work/palette"
cp "$work/kvq-editor" "$work/def.pal" "$work/palette/"
for k in $(seq 0 63); do
    if [ "$k" -eq 13 ]; then echo "200 30 90	start"; else echo "$((255 - 3 * k)) $((40 + 2 * k)) $((4 * k))	c$k"; fi
done | { printf 'GIMP Palette\r\nName: テスト\r\n# 13 keeps the start-up colour\r\n'; sed 's/$/\r/'; } \
    >"$work/palette/spring.gpl"
XDG_DATA_HOME="$work/palette/data" XDG_CONFIG_HOME="$work/palette/config" \
    xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$here/screenpalette.sh" "$work/palette" \
    "$checker" || status=$?
if [ -n "${KVQ_SCREENSHOT_OUT:-}" ]; then
    cp "$work"/palette/*.png "$KVQ_SCREENSHOT_OUT" 2>/dev/null || true
    cp "$work"/*.png "$KVQ_SCREENSHOT_OUT" 2>/dev/null || true
    for f in "$work"/desktop/*.png; do
        cp "$f" "$KVQ_SCREENSHOT_OUT/desktop-$(basename "$f")" 2>/dev/null || true
    done
fi
exit "$status"
