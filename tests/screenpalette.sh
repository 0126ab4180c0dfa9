#!/usr/bin/env bash
# パレット編集 and 画像出力 on a desktop, in a session of its own under a window manager, from a
# folder with the test's def.pal and a config folder of its own. Opens the palette dialog from
# the Setting menu, loads a GIMP palette through the file dialog, applies it with Enter and finds
# every swatch on screen in its colour; ends the editor and finds the palette again at the next
# start. Then paints a few cells, writes the picture as a PNG at 8 pixels a cell through
# 画像出力… and shows that file in an image viewer.
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
checker="$2"
colour=C81E5A # swatch 13 of both palettes: the start-up cells and background
failed=0
fail() {
    echo "screenpalette: $*" >&2
    failed=1
}
waitForClients() {
    for _ in $(seq 1 50); do
        [ "$(clients | wc -l)" -eq "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
outerHeight() {
    local h t b
    h=$(xwininfo -id "$1" | awk '/Height/ {print $2}')
    read -r _ _ t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo $((h + t + b))
}
startEditor() {
    (cd "$work" && exec env -u QT_QPA_PLATFORM ./kvq-editor) &
    pid=$!
    wait_for_window "KVQ EDITOR" || { echo "screenpalette: the editor showed no window"; exit 1; }
    waitForClients 1
    sleep 1
    main="$(clients | head -1)"
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
}

start_window_manager
trap 'kill $pid 2>/dev/null || true' EXIT
startEditor

xdotool key alt+s
sleep 0.3
xdotool key Return
waitForClients 2 || { echo "screenpalette: no palette dialog"; exit 1; }
dialog="$(clients | grep -vx "$main" | head -1)"
sleep 0.5
xdotool key ctrl+o
waitForClients 3 || { echo "screenpalette: no file dialog"; exit 1; }
sleep 0.8
xdotool type --delay 10 "$work/spring.gpl"
xdotool key Return
waitForClients 2
sleep 0.8
import -frame -window "$dialog" "$work/palette-dialog.png"
xdotool key Return # OK, the default button
waitForClients 1 || fail "the palette dialog did not close"
sleep 0.8
import -window root "$work/palette-applied.png"
"$checker" palette "$work/palette-applied.png" "$colour" "$(outerHeight "$main")" \
    "$work/spring.gpl" || fail "the applied palette is not on screen"
echo "screenpalette: the loaded palette shows in the window"

xdotool key ctrl+q
wait "$pid" || true
startEditor
import -window root "$work/palette-kept.png"
"$checker" palette "$work/palette-kept.png" "$colour" "$(outerHeight "$main")" \
    "$work/spring.gpl" || fail "the palette was not kept for the next start"
echo "screenpalette: the next start shows the palette applied last"

# A few cells in four of the palette's colours, then the picture as a PNG at scale 8.
read -r sx sy cx cy < <("$checker" start "$work/palette-kept.png" "$colour")
paint() { # swatch, then cells as column row pairs (0-based)
    xdotool mousemove $((sx + 24 * ($1 % 16))) $((sy + 24 * ($1 / 16))) click 1
    shift
    while [ $# -gt 0 ]; do
        sleep 0.05
        xdotool mousemove $((cx + 16 * ($1 - 1))) $((cy + 16 * ($2 - 1))) click 1
        shift 2
    done
}
paint 0 4 4 5 4 10 4 11 4 3 5 6 5 9 5 12 5 3 6 12 6 4 9 11 9 5 10 10 10 6 11 7 11 8 11 9 11
paint 20 4 5 5 5 10 5 11 5
paint 40 5 12 6 12 9 12 10 12 7 13 8 13
sleep 0.3
xdotool key alt+f
sleep 0.3
xdotool key Down Down Down Down Down Return
waitForClients 2 || { echo "screenpalette: no image options"; exit 1; }
sleep 0.5
xdotool key ctrl+a type 8
xdotool key Return
waitForClients 2
sleep 0.8
xdotool key ctrl+a
xdotool type --delay 10 "$work/png-scale8.png"
xdotool key Return
for _ in $(seq 1 50); do [ -s "$work/png-scale8.png" ] && break; sleep 0.1; done
[ -s "$work/png-scale8.png" ] || fail "画像出力 wrote no PNG"
read -r w h < <(identify -format '%w %h\n' "$work/png-scale8.png")
[ "$w" -eq 128 ] && [ "$h" -eq 128 ] || fail "the PNG is ${w}x${h}, not 128x128"
"$checker" pixel "$work/png-scale8.png" 36 36 FF2800 || fail "cell (4, 4) is not in swatch 0 in the PNG"
"$checker" pixel "$work/png-scale8.png" 4 4 "$colour" || fail "cell (0, 0) is not $colour"
echo "screenpalette: 画像出力 wrote a 128 x 128 PNG of the picture"
# The same name again: the file dialog asks before it replaces the file, and No leaves it.
before="$(md5sum <"$work/png-scale8.png")"
xdotool key alt+f
sleep 0.3
xdotool key Down Down Down Down Down Return
waitForClients 2 || fail "no image options the second time"
sleep 0.3
xdotool key Return
waitForClients 2
sleep 0.8
xdotool key ctrl+a
xdotool type --delay 10 "$work/png-scale8"
xdotool key Return
if waitForClients 3; then
    sleep 0.3
    import -window root "$work/replace-question.png"
    xdotool key Escape
    sleep 0.3
    xdotool key Escape
    waitForClients 1 || fail "the file dialog did not close"
    echo "screenpalette: the file dialog asked before replacing png-scale8.png"
else
    fail "no question before replacing png-scale8.png (the filter's .png added to the name)"
fi
[ "$(md5sum <"$work/png-scale8.png")" = "$before" ] || fail "the PNG changed after No"
display -title png-scale8 "$work/png-scale8.png" &
viewer=$!
wait_for_window "png-scale8" && sleep 1
import -frame -window "$(xdotool search --name png-scale8 | head -1)" "$work/png-scale8-shown.png" ||
    true
kill "$viewer" 2>/dev/null || true
exit "$failed"
