#!/usr/bin/env bash
# The editor on a desktop: run inside the screenshot session once the editor has started and
# painted a cell with swatch 0 (black), with a window manager on a 1600 x 1200 screen. Checks the
# framed window's outer size and its palette, that the New dialog stays above the main window,
# and pictures of 10 x 10 (the start-up window at least) and 181 x 181 (the screen at most,
# scrolled to its far corner), made through the New dialog as a user makes them. The New dialog
# opens over the middle of the main window, and the window, moved by the user, comes back to its
# corner after the 181 x 181 picture has filled the screen.
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
checker="$2"
colour=C81E5A # every cell and the background, from swatch 13 at start-up
failed=0

px() { echo $((($1 * 96 + 720) / 1440)); }
fail() {
    echo "screendesk: $*" >&2
    failed=1
}
# x y width height of a window with its frame.
outer() {
    local x y w h l r t b
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4}
        /Absolute upper-left Y/ {y = $4} /Width/ {w = $2} /Height/ {h = $2}
        END {print x, y, w, h}')
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
shot() { import -window root "$work/$1.png"; }
waitForClients() {
    for _ in $(seq 1 50); do
        [ "$(clients | wc -l)" -eq "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

main="$(clients | head -1)"
read -r _ _ w h < <(outer "$main")
echo "screendesk: start-up window ${w}x${h} with its frame"
[ "$w" -eq "$(px 6390)" ] && [ "$h" -eq "$(px 6555)" ] ||
    fail "the start-up window is ${w}x${h}, not $(px 6390)x$(px 6555)"
shot desk-start
"$checker" palette "$work/desk-start.png" "$colour" "$h" "$work/def.pal" || failed=1

# Opens the New dialog from the File menu; prints its window.
openNew() {
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
    xdotool key alt+f
    sleep 0.3
    xdotool key Return
    waitForClients 2 || return 1
    clients | grep -vx "$main" | head -1
}
# Types a size into an open New dialog and presses OK.
fillNew() {
    local dialog="$1" x y
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
    read -r x y < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {x = $4}
        /Absolute upper-left Y/ {y = $4} END {print x, y}')
    # txtWid and txtHei inside Frame1 (240, 720), and cmdOK, at their places in twips.
    xdotool mousemove $((x + $(px 1080) + $(px 615) / 2)) $((y + $(px 1080) + $(px 270) / 2)) \
        click 1 key ctrl+a type "$2"
    xdotool mousemove $((x + $(px 1080) + $(px 615) / 2)) $((y + $(px 1440) + $(px 270) / 2)) \
        click 1 key ctrl+a type "$3"
    xdotool mousemove $((x + $(px 2640) + $(px 1095) / 2)) $((y + $(px 960) + $(px 375) / 2)) \
        click 1
    waitForClients 1 || fail "the New dialog did not close after OK with $2 x $3"
    sleep 0.5
}
makeNew() {
    local dialog
    if dialog="$(openNew)"; then
        fillNew "$dialog" "$1" "$2"
    else
        fail "no New dialog from the File menu"
    fi
}
# The centre of cell (row, column) for a view whose corner stands at x0 y0.
cellCentre() {
    local x0=$1 y0=$2 row=$3 column=$4
    echo $((x0 + ($(px $((100 + 240 * column))) + $(px $((340 + 240 * column))) - 1) / 2)) \
        $((y0 + ($(px $((100 + 240 * row))) + $(px $((340 + 240 * row))) - 1) / 2))
}

# The user puts the window somewhere of their own; rebuilds keep that corner where they can.
xdotool windowmove --sync "$main" 300 150 >/dev/null 2>&1 || xdotool windowmove "$main" 300 150
sleep 0.5
read -r cornerX cornerY _ _ < <(outer "$main")
echo "screendesk: window moved to $cornerX,$cornerY with its frame"

# A click on the disabled main window leaves the New dialog above it; the dialog then makes a
# 10 x 10 picture: the start-up window, the whole palette, the corner cell painted.
if dialog="$(openNew)"; then
    read -r x y w h < <(outer "$main")
    read -r dx dy dw dh < <(outer "$dialog")
    echo "screendesk: New dialog ${dw}x${dh} at $dx,$dy over the window ${w}x${h} at $x,$y"
    # Its middle within a few pixels of the window's: the frames differ a little.
    midX=$((dx + dw / 2 - x - w / 2))
    midY=$((dy + dh / 2 - y - h / 2))
    [ "${midX#-}" -le 4 ] && [ "${midY#-}" -le 4 ] ||
        fail "the New dialog's middle is $midX,$midY pixels off the main window's"
    xdotool mousemove $((x + w - 40)) $((y + h / 2)) click 1
    sleep 0.5
    [ "$(clients | tail -1)" = "$dialog" ] ||
        fail "a click on the main window raised it over the New dialog"
    fillNew "$dialog" 10 10
else
    fail "no New dialog from the File menu"
fi
read -r _ _ w h < <(outer "$main")
[ "$w" -eq "$(px 6390)" ] && [ "$h" -eq "$(px 6555)" ] ||
    fail "the 10 x 10 window is ${w}x${h}, not $(px 6390)x$(px 6555)"
shot desk-10x10
"$checker" palette "$work/desk-10x10.png" "$colour" "$h" "$work/def.pal" || failed=1
read -r ax ay aw ah < <("$checker" area "$work/desk-10x10.png" "$colour")
[ "$aw" -eq "$(px 2750)" ] && [ "$ah" -eq "$(px 2750)" ] ||
    fail "the 10 x 10 view shows ${aw}x${ah}"
read -r cx cy < <(cellCentre "$ax" "$ay" 9 9)
xdotool mousemove "$cx" "$cy" click 1
sleep 0.5
shot desk-10x10-painted
"$checker" pixel "$work/desk-10x10-painted.png" "$cx" "$cy" 000000 || failed=1
"$checker" pixel "$work/desk-10x10-painted.png" $((cx - $(px 240))) "$cy" "$colour" || failed=1

# 181 x 181: the screen's whole area, the whole palette, the far corner painted after scrolling
# down with the wheel and across with Shift and the wheel.
makeNew 181 181
read -r x y w h < <(outer "$main")
echo "screendesk: 181 x 181 window ${w}x${h} at $x,$y with its frame"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1600 ] && [ $((y + h)) -le 1200 ] ||
    fail "the 181 x 181 window ${w}x${h} at $x,$y is not inside the 1600 x 1200 screen"
shot desk-181x181
"$checker" palette "$work/desk-181x181.png" "$colour" "$h" "$work/def.pal" || failed=1
read -r ax ay aw ah < <("$checker" area "$work/desk-181x181.png" "$colour")
xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2))
xdotool click --repeat 40 --delay 10 5
xdotool keydown shift click --repeat 40 --delay 10 5 keyup shift
sleep 0.5
shot desk-181x181-scrolled
read -r ax ay aw ah < <("$checker" area "$work/desk-181x181-scrolled.png" "$colour")
# Scrolled to the end, the view's far corner stands at the corner of its area.
view=$(px 43790)
read -r cx cy < <(cellCentre $((ax + aw - view)) $((ay + ah - view)) 180 180)
# A press one cell further right or down finds no cell there: this is the far corner.
xdotool mousemove "$cx" "$cy" click 1 mousemove $((cx + $(px 240))) "$cy" click 1 \
    mousemove "$cx" $((cy + $(px 240))) click 1
sleep 0.5
shot desk-181x181-painted
for at in "$cx $cy 000000" "$((cx - $(px 240))) $cy $colour" "$((cx + $(px 240))) $cy $colour" \
    "$cx $((cy + $(px 240))) $colour"; do
    # shellcheck disable=SC2086
    "$checker" pixel "$work/desk-181x181-painted.png" $at || failed=1
done

# Back to 16 x 16: the same window as at start-up, back at the corner the user gave it.
makeNew 16 16
read -r x y w h < <(outer "$main")
[ "$w" -eq "$(px 6390)" ] && [ "$h" -eq "$(px 6555)" ] ||
    fail "the 16 x 16 window after a rebuild is ${w}x${h}, not as at start-up"
[ "$x" -eq "$cornerX" ] && [ "$y" -eq "$cornerY" ] ||
    fail "the 16 x 16 window stands at $x,$y, not back at $cornerX,$cornerY"

[ "$failed" -eq 0 ] && echo "screendesk: every desktop check holds"
exit "$failed"
